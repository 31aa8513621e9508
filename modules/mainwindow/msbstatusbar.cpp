/*
 * Keeps copies of the text fields and progress bars that callers send in by message, and shows
 * them on a status bar while one is set. A field added without a bar is only stored;
 * SetMSBStatusBar later replays the stored entries and builds their widgets. m_texts runs parallel
 * to m_textLabels, and m_progress to m_progressBars, so an index found by id serves both lists of
 * a pair and every insertion or removal must touch both. m_order separately keeps the placed
 * widgets sorted by orderKey.
 */
#include "modules/mainwindow/msbstatusbar.h"

#include "modules/mainwindow/newstatusbar.h"

#include "modkit/records/interfacenames.h"
#include "modkit/text/unicodestring.h"

#include <QBuffer>
#include <QImageReader>
#include <QProgressBar>

#include <cstring>

namespace {
// Stored texts keep 254 units and the closing zero.
constexpr int kTextUnits = 255;

QString textOf(const msb_text& record)
{
    return fromUnicodeField(record.text, kTextUnits - 1);
}

// Callers get the widget's address itself as a number in the window field, not a handle of the
// window system.
intptr_t windowWord(QWidget* widget)
{
    return reinterpret_cast<intptr_t>(widget);
}
} // namespace

// The sender's record is copied field by field into zeroed storage. Its id and window are not
// taken over: the id comes from this object's counter, and window stays 0 until a widget stands
// for the field.
CMSBTextInfo::CMSBTextInfo(const msb_text& from, int id)
{
    std::memset(&record, 0, sizeof(record));
    record.ownerModule = from.ownerModule;
    record.ownerObject = from.ownerObject;
    record.placement = from.placement;
    eStrCpyUni(record.text, kTextUnits, from.text);
    record.orderKey = from.orderKey;
    record.pictureFlag = from.pictureFlag;
    record.width = from.width;
    record.window = 0;
    record.id = id;
    setPicture(from);
}

void CMSBTextInfo::setPicture(const msb_text& from)
{
    // Copied within the size the sender states: the bytes are only valid
    // during the call.
    if (from.pictureSize && from.picture)
        pictureBytes = QByteArray(static_cast<const char*>(from.picture), int(from.pictureSize));
    else
        pictureBytes.clear();
    // The stored record points into pictureBytes, so size and pointer have to be set again
    // whenever the bytes change.
    record.pictureSize = uint32_t(pictureBytes.size());
    record.picture = pictureBytes.isEmpty() ? nullptr : pictureBytes.data();
}

QPixmap CMSBTextInfo::getImage() const
{
    return MSBStatusBar::pictureFromBytes(pictureBytes.constData(), uint32_t(pictureBytes.size()));
}

CMSBProgressInfo::CMSBProgressInfo(const msb_progress& from, int id) : record(from)
{
    record.window = 0;
    record.id = id;
}

MSBStatusBar::MSBStatusBar(QWidget* parent) : QStatusBar(parent)
{
}

MSBStatusBar::~MSBStatusBar() = default;

void* MSBStatusBar::createInterface(CModule* module)
{
    m_handle = module ? module->RegisterInterface(iface::StatusBar, iface::OwnerTolmar, iface::StatusBarObject, this)
                      : nullptr;
    return m_handle;
}

// Decodes without copying the input, so the bytes must stay valid until read returns; the pixmap
// does not depend on them afterwards. Empty input gives a null pixmap silently, undecodable input
// gives one with a log entry.
QPixmap MSBStatusBar::pictureFromBytes(const void* bytes, uint32_t size)
{
    if (!bytes || !size)
        return QPixmap();
    QByteArray data = QByteArray::fromRawData(static_cast<const char*>(bytes), int(size));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "PNG");
    const QImage image = reader.read();
    if (image.isNull()) {
        if (GetModule())
            GetModule()->TextLog().addMessage(
                QString("Status bar: a picture of %1 bytes is no PNG: %2").arg(size).arg(reader.errorString()), 0);
        return QPixmap();
    }
    return QPixmap::fromImage(image);
}

// The return value is 0 for each message; answers travel back in the sender's record, as its id
// and window. A null record is ignored, and exceptions are stopped here so that they do not reach
// the sender.
int MSBStatusBar::ReceiveMessageWrap(void*, int message, FX_WPARAM wparam, FX_LPARAM)
{
    try {
        switch (message) {
        case MSB_ADD_TEXT:
            if (wparam)
                addText(reinterpret_cast<msb_text*>(wparam), false);
            break;
        case MSB_CHANGE_TEXT:
            if (wparam)
                changeText(reinterpret_cast<msb_text*>(wparam));
            break;
        case MSB_DELETE_TEXT:
            if (wparam)
                deleteText(reinterpret_cast<msb_text*>(wparam));
            break;
        case MSB_ADD_PROGRESS:
            if (wparam)
                addProgress(reinterpret_cast<msb_progress*>(wparam), false);
            break;
        case MSB_CHANGE_PROGRESS:
            if (wparam)
                changeProgress(reinterpret_cast<msb_progress*>(wparam));
            break;
        case MSB_DELETE_PROGRESS:
            if (wparam)
                deleteProgress(reinterpret_cast<msb_progress*>(wparam));
            break;
        case MSB_ADD_MESSAGE:
            if (wparam)
                addMessage(reinterpret_cast<const msb_message*>(wparam));
            break;
        case MSB_CLEAR_MESSAGE:
            clearMessage();
            break;
        default:
            break;
        }
    } catch (...) {
        if (GetModule())
            GetModule()->ReportUnknownThrow("MSBStatusBar");
    }
    return 0;
}

// An id is not an index: when the first of three fields is deleted, the third moves from index 2
// to 1 but keeps its id. Callers therefore look the index up anew for each message; -1 means
// unknown.
int MSBStatusBar::getNumText(int id) const
{
    for (int i = 0; i < m_texts.size(); ++i)
        if (m_texts.at(i)->record.id == id)
            return i;
    return -1;
}

int MSBStatusBar::getNumProgress(int id) const
{
    for (int i = 0; i < m_progress.size(); ++i)
        if (m_progress.at(i)->record.id == id)
            return i;
    return -1;
}

// Counting starts at 1 because item 0 of the bar is the main text. With stored text keys 10, 20
// and 30, key 25 gives 3. Equal keys do not count, so a field already in m_texts does not count
// itself, and a newcomer lands before its equals.
int MSBStatusBar::getWidgetPosition(int orderKey) const
{
    int position = 1;
    for (const auto& text : m_texts)
        if (text->record.orderKey < orderKey)
            ++position;
    return position;
}

void MSBStatusBar::insertIntoBar(QWidget* widget, int orderKey)
{
    // Qt 5 warns on an index past the end before appending, so the index is
    // kept within the bar's items: the main text, the window's own labels
    // and the fields shown so far.
    int items = 1 + m_bar->labels().size();
    for (const auto& label : m_textLabels)
        items += label ? 1 : 0;
    for (const auto& bar : m_progressBars)
        items += bar ? 1 : 0;
    // The position counts stored texts, shown or not, and can run ahead of the bar during a
    // replay: with three lower keys stored, no labels and nothing shown yet, it is 4 while items
    // is 1, so 1 is used.
    int position = getWidgetPosition(orderKey);
    if (position > items)
        position = items;
    m_bar->insertPermanentWidget(position, widget, 1);
    addWidgetInSB(widget, qobject_cast<QProgressBar*>(widget) ? 1 : 0, orderKey);
}

// Keeps m_order ascending by orderKey, a new entry going before its equals: key 20 added to 10, 20
// lands at index 1.
void MSBStatusBar::addWidgetInSB(QWidget* widget, int kind, int orderKey)
{
    int at = 0;
    while (at < m_order.size() && m_order.at(at).orderKey < orderKey)
        ++at;
    m_order.insert(at, WidgetOrder{widget, kind, orderKey});
}

void MSBStatusBar::deleteWidgetInSB(QWidget* widget)
{
    for (int i = 0; i < m_order.size(); ++i)
        if (m_order.at(i).widget == widget) {
            m_order.removeAt(i);
            return;
        }
}

// Entries whose widget pointer has become null are skipped, so the result can be shorter than
// m_order.
QList<QWidget*> MSBStatusBar::orderedWidgets() const
{
    QList<QWidget*> widgets;
    for (const auto& entry : m_order)
        if (entry.widget)
            widgets << entry.widget.data();
    return widgets;
}

// Builds the label for the stored entry at index. The record is the sender's and gets the widget's
// address; a replay passes null, as only the stored copy is then at hand.
void MSBStatusBar::addTextWidget(int index, msb_text* record)
{
    CMSBTextInfo& info = *m_texts.at(index);
    auto* label = new CFxLabel(m_bar);
    QFont labelFont = m_bar->font();
    const int size = GetModule() ? GetModule()->getFontSize(8) : 0;
    if (size > 0)
        labelFont.setPointSize(size);
    label->setFont(labelFont);
    label->setText(textOf(info.record));
    // Equal minimum and maximum fix the width, so a longer text does not push the neighbours
    // aside.
    label->setMinimumWidth(info.record.width);
    label->setMaximumWidth(info.record.width);
    // The label goes into its slot before it is placed, so the index count
    // of the bar sees only the fields already shown.
    insertIntoBar(label, info.record.orderKey);
    m_textLabels[index] = label;
    info.record.window = windowWord(label);
    if (record)
        record->window = windowWord(label);
    // A QLabel shows either text or a pixmap, so the picture replaces the text set above.
    if (info.record.pictureFlag == 1)
        label->setPixmap(info.getImage());
    label->show();
}

// With replay set, the record belongs to an entry already stored: it keeps its id and only gets
// its display. Otherwise a new entry is stored and its id is written back, which the sender needs
// for later changes. Placement 0 goes to the bar's own main text; other values get a label of
// their own.
void MSBStatusBar::addText(msb_text* record, bool replay)
{
    if (replay) {
        const int index = getNumText(record->id);
        if (index < 0 || !m_bar)
            return;
        if (m_texts.at(index)->record.placement == 0) {
            m_bar->SetStatusText(textOf(m_texts.at(index)->record));
            m_texts.at(index)->record.window = windowWord(m_bar->textLabel());
        } else {
            addTextWidget(index, nullptr);
        }
        return;
    }
    auto info = std::make_shared<CMSBTextInfo>(*record, m_nextTextId);
    record->id = m_nextTextId;
    m_texts.append(info);
    // The slot is appended even if no label follows, as with placement 0 or without a bar, to keep
    // both lists in step.
    m_textLabels.append(nullptr);
    if (m_bar) {
        if (info->record.placement == 0) {
            m_bar->SetStatusText(textOf(info->record));
            info->record.window = windowWord(m_bar->textLabel());
            record->window = info->record.window;
        } else {
            addTextWidget(m_texts.size() - 1, record);
        }
    }
    ++m_nextTextId;
}

// The stored copy is updated before the bar is checked, so a change made without a bar shows up at
// the next replay. Placement, order key and width keep the values they had when the field was
// added.
void MSBStatusBar::changeText(msb_text* record)
{
    const int index = getNumText(record->id);
    if (index < 0)
        return;
    CMSBTextInfo& info = *m_texts.at(index);
    eStrCpyUni(info.record.text, kTextUnits, record->text);
    info.setPicture(*record);
    info.record.pictureFlag = record->pictureFlag;
    if (!m_bar)
        return;
    if (info.record.placement == 0) {
        m_bar->SetStatusText(textOf(info.record));
        return;
    }
    QLabel* label = m_textLabels.at(index);
    if (!label)
        return;
    if (record->pictureFlag == 1)
        label->setPixmap(info.getImage());
    else
        label->setText(textOf(info.record));
}

void MSBStatusBar::deleteText(msb_text* record)
{
    const int index = getNumText(record->id);
    if (index < 0 || !m_bar)
        return;
    QPointer<QLabel> label = m_textLabels.at(index);
    if (label) {
        m_bar->removeWidget(label);
        deleteWidgetInSB(label);
    }
    m_texts.removeAt(index);
    m_textLabels.removeAt(index);
    // QStatusBar's removeWidget only hides a widget, so the label is deleted here. The QPointer is
    // null for a field without a label, and deleting null does nothing.
    delete label.data();
    record->window = 0;
    record->id = -1;
}

void MSBStatusBar::addProgressWidget(int index, msb_progress* record)
{
    CMSBProgressInfo& info = *m_progress.at(index);
    auto* bar = new QProgressBar(m_bar);
    bar->setFixedSize(100, 15);
    bar->setTextVisible(false);
    insertIntoBar(bar, info.record.orderKey);
    m_progressBars[index] = bar;
    info.record.window = windowWord(bar);
    if (record)
        record->window = windowWord(bar);
    // The maximum goes first because QProgressBar ignores a value outside its range: with the
    // default maximum of 100, a value of 150 out of 200 would be dropped.
    bar->setMaximum(info.record.maximum);
    bar->setValue(info.record.value);
}

// Works as addText does, with a separate id counter, so a text and a progress bar may carry the
// same number.
void MSBStatusBar::addProgress(msb_progress* record, bool replay)
{
    if (replay) {
        const int index = getNumProgress(record->id);
        if (index >= 0 && m_bar)
            addProgressWidget(index, nullptr);
        return;
    }
    m_progress.append(std::make_shared<CMSBProgressInfo>(*record, m_nextProgressId));
    m_progressBars.append(nullptr);
    record->id = m_nextProgressId;
    if (m_bar)
        addProgressWidget(m_progress.size() - 1, record);
    ++m_nextProgressId;
}

// Owner, value and maximum are taken over, with or without a bar; the order key stays, so the
// widget keeps its place.
void MSBStatusBar::changeProgress(msb_progress* record)
{
    const int index = getNumProgress(record->id);
    if (index < 0)
        return;
    CMSBProgressInfo& info = *m_progress.at(index);
    info.record.ownerModule = record->ownerModule;
    info.record.ownerObject = record->ownerObject;
    info.record.value = record->value;
    info.record.maximum = record->maximum;
    if (!m_bar)
        return;
    if (QProgressBar* bar = m_progressBars.at(index)) {
        bar->setMaximum(info.record.maximum);
        bar->setValue(info.record.value);
    }
}

void MSBStatusBar::deleteProgress(msb_progress* record)
{
    const int index = getNumProgress(record->id);
    if (index < 0 || !m_bar)
        return;
    QPointer<QProgressBar> bar = m_progressBars.at(index);
    if (bar) {
        // The widget leaves the bar and m_order before it is deleted, and both parallel lists lose
        // the same index. The sender's id becomes -1 to mark the field as gone.
        m_bar->removeWidget(bar);
        deleteWidgetInSB(bar);
    }
    m_progress.removeAt(index);
    m_progressBars.removeAt(index);
    delete bar.data();
    record->window = 0;
    record->id = -1;
}

void MSBStatusBar::addMessage(const msb_message* record)
{
    if (!m_bar)
        return;
    // For showMessage a timeout of 0 means until cleared or replaced; -1 and other negative values
    // are turned into that. Messages are not stored, so one sent without a bar is not shown later.
    const int timeout = record->timeout == -1 ? 0 : record->timeout;
    m_bar->showMessage(fromUnicodeField(record->text, 256), timeout < 0 ? 0 : timeout);
}

void MSBStatusBar::clearMessage()
{
    if (m_bar)
        m_bar->clearMessage();
}

// Sets the bar that later messages act on; null leaves the stored entries waiting for the next
// one. Ids survive a change of bar, so senders can go on using those they hold.
void MSBStatusBar::SetMSBStatusBar(CNewStatusBar* bar)
{
    m_bar = bar;
    if (!m_bar)
        return;
    // The shared pointers keep each entry alive while it is replayed.
    const auto progress = m_progress;
    for (const auto& entry : progress)
        addProgress(&entry->record, true);
    const auto texts = m_texts;
    for (const auto& entry : texts)
        addText(&entry->record, true);
}
