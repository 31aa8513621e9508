/*
 * Keeps the tool bars, buttons and combo boxes that are requested by message, and shows them in
 * the main window. ReceiveMessageWrap passes a message to its handler, which works on lists of
 * shared info records; new ids are written back into the sender's record. Records can exist
 * without widgets: with no main window only the record is stored, and while m_replay is set the
 * create messages find stored records by id and build their widgets. Changes and deletions are
 * accepted only from the owner named in the record. User actions travel the other way, from the
 * widget's id through its record to the owner's handle.
 */
#include "modules/mainwindow/maintoolbar.h"

#include "modules/mainwindow/tbwidgets.h"

#include "modkit/records/coremessages.h"
#include "modkit/records/interfacenames.h"
#include "modkit/text/unicodestring.h"

#include <QBuffer>
#include <QIcon>
#include <QImage>
#include <QMainWindow>
#include <QPixmap>

#include <cstring>
#include <utility>

namespace {
constexpr int kTextUnits = 255; // 254 units and the closing zero

// Both handle and object must match. Ids are plain running numbers, so an id alone does not
// entitle a sender to change or delete a record.
template <class Record, class Info> bool sameOwner(const Record& record, const Info& info)
{
    return info.record.ownerHandle == record.ownerHandle && info.record.ownerObject == record.ownerObject;
}

// Gives the position in the list, not the id, or -1 when the id is unknown. Positions shift when
// an entry is removed, so don't keep one across a deletion.
template <class List> int findById(const List& list, int id)
{
    for (int i = 0; i < list.size(); ++i)
        if (list.at(i)->record.id == id)
            return i;
    return -1;
}
} // namespace

CToolBarInfo::CToolBarInfo(const tb_ToolBar& from, int id)
{
    std::memset(&record, 0, sizeof(record));
    record.ownerHandle = from.ownerHandle;
    record.ownerObject = from.ownerObject;
    setCaption(from);
    // At most 255 bytes, and the copy stays closed by a zero.
    std::memcpy(record.objectName, from.objectName, sizeof(record.objectName));
    record.objectName[sizeof(record.objectName) - 1] = 0;
    record.id = id;
}

void CToolBarInfo::setCaption(const tb_ToolBar& from)
{
    eStrCpyUni(record.caption, kTextUnits, from.caption);
}

CToolButtonInfo::CToolButtonInfo(const tb_ToolButton& from, int id)
{
    std::memset(&record, 0, sizeof(record));
    record.ownerHandle = from.ownerHandle;
    record.ownerObject = from.ownerObject;
    record.parentId = from.parentId;
    setTextAndPicture(from);
    record.id = id;
}

void CToolButtonInfo::setTextAndPicture(const tb_ToolButton& from)
{
    eStrCpyUni(record.text, kTextUnits, from.text);
    // QByteArray copies the bytes here, so the record does not depend on the sender's picture
    // buffer afterwards. A zero size or a null pointer removes the picture.
    if (from.pictureSize && from.picture)
        pictureBytes = QByteArray(static_cast<const char*>(from.picture), int(from.pictureSize));
    else
        pictureBytes.clear();
    record.pictureSize = uint32_t(pictureBytes.size());
    // The record points into pictureBytes, so size and pointer must be set again after each change
    // of the bytes. A copy of the record borrows this pointer and does not own the picture.
    record.picture = pictureBytes.isEmpty() ? nullptr : pictureBytes.data();
}

QIcon CToolButtonInfo::getImage() const
{
    if (pictureBytes.isEmpty())
        return QIcon();
    QImage image;
    // Only PNG data is accepted; anything else gives an empty icon, and the button is left with
    // its text.
    if (!image.loadFromData(pictureBytes, "PNG"))
        return QIcon();
    return QIcon(QPixmap::fromImage(image));
}

CComboBoxInfo::CComboBoxInfo(const tb_ComboBox& from, int id)
{
    std::memset(&record, 0, sizeof(record));
    record.ownerHandle = from.ownerHandle;
    record.ownerObject = from.ownerObject;
    record.parentId = from.parentId;
    setItems(from);
    // Must follow setItems, which sets the itemCount tested here. With three items an index of 2
    // is kept, while 3 or -1 becomes 0; an empty list also gives 0.
    record.currentIndex = from.currentIndex >= 0 && from.currentIndex < record.itemCount ? from.currentIndex : 0;
    record.id = id;
}

// The texts, the buffers and the pointers into them are dropped together, and the record's fields
// with them, so that record.items never points at freed buffers.
void CComboBoxInfo::clearItems()
{
    m_items.clear();
    m_pointers.clear();
    m_buffers.clear();
    record.itemCount = 0;
    record.items = nullptr;
}

void CComboBoxInfo::setItems(const tb_ComboBox& from)
{
    clearItems();
    // A null array or a count below one is taken as an empty list.
    const int count = from.items && from.itemCount > 0 ? from.itemCount : 0;
    for (int i = 0; i < count; ++i) {
        // Starts zeroed, so a null entry becomes an empty text instead of being skipped, and the
        // indexes stay the same as the sender's.
        std::vector<unsigned short> buffer(kTextUnits, 0);
        if (from.items[i])
            eStrCpyUni(buffer.data(), kTextUnits, from.items[i]);
        m_items << fromUnicodeField(buffer.data(), kTextUnits);
        m_buffers.push_back(std::move(buffer));
    }
    // record.items needs a plain array of pointers, one for each stored buffer. It is built when
    // the buffers are complete, and both must live as long as the record is in use.
    for (auto& buffer : m_buffers)
        m_pointers.push_back(buffer.data());
    record.itemCount = count;
    record.items = m_pointers.empty() ? nullptr : m_pointers.data();
}

CMainToolBar::CMainToolBar(QMainWindow* parent) : QToolBar(parent)
{
    std::memset(&m_choice, 0, sizeof(m_choice));
}

// Buttons and combo boxes go before the bars that are their parents. A widget that Qt has already
// deleted reads as null here, and deleting null does nothing.
CMainToolBar::~CMainToolBar()
{
    // The widgets live in the main window; without their records they
    // would report to owners nobody knows any more.
    for (const auto& info : m_buttons)
        delete info->widget.data();
    for (const auto& info : m_combos)
        delete info->widget.data();
    for (const auto& info : m_toolBars)
        delete info->widget.data();
}

// Registers this object under a fixed name so that messages can be addressed to it. Without a
// module the handle is null.
void* CMainToolBar::createInterface(CModule* module)
{
    m_handle = module
        ? module->RegisterInterface(iface::MainToolBar, iface::OwnerTolmar, iface::MainToolBarObject, this)
        : nullptr;
    return m_handle;
}

// The result is 0 in all cases; answers such as new ids go back through the record that wparam
// points to. A message without a record is dropped.
int CMainToolBar::ReceiveMessageWrap(void*, int message, FX_WPARAM wparam, FX_LPARAM lparam)
{
    if (!wparam)
        return 0;
    // An exception must not escape through the callback into the sender, so it is reported to the
    // module and ends here.
    try {
        switch (message) {
        case TB_CREATE_TOOLBAR:
            createToolBar(reinterpret_cast<tb_ToolBar*>(wparam));
            break;
        case TB_CHANGE_TOOLBAR:
            changeToolBar(reinterpret_cast<const tb_ToolBar*>(wparam));
            break;
        case TB_DELETE_TOOLBAR:
            deleteToolBar(reinterpret_cast<const tb_ToolBar*>(wparam));
            break;
        case TB_ADD_TOOLBUTTON:
            addToolButton(reinterpret_cast<tb_ToolButton*>(wparam));
            break;
        case TB_CHANGE_TOOLBUTTON:
            changeToolButton(reinterpret_cast<const tb_ToolButton*>(wparam));
            break;
        case TB_DELETE_TOOLBUTTON:
            deleteToolButton(reinterpret_cast<const tb_ToolButton*>(wparam));
            break;
        case TB_ADD_COMBOBOX:
            addComboBox(reinterpret_cast<tb_ComboBox*>(wparam));
            break;
        case TB_CHANGE_COMBOBOX:
            changeComboBox(reinterpret_cast<const tb_ComboBox*>(wparam));
            break;
        case TB_DELETE_COMBOBOX:
            deleteComboBox(reinterpret_cast<const tb_ComboBox*>(wparam));
            break;
        // The one message that uses lparam: it points to the record for the answer, and without it
        // there is nowhere to write.
        case TB_GET_COMBOBOX_ITEM:
            if (lparam)
                getComboBoxItem(reinterpret_cast<const tb_ComboBox*>(wparam),
                                reinterpret_cast<tb_ComboBox_item*>(lparam));
            break;
        default:
            break;
        }
    } catch (...) {
        if (GetModule())
            GetModule()->ReportUnknownThrow("CMainToolBar");
    }
    return 0;
}

int CMainToolBar::getNumParentID(int id) const
{
    return findById(m_toolBars, id);
}

int CMainToolBar::getNumButtonfromID(int id) const
{
    return findById(m_buttons, id);
}

int CMainToolBar::getNumCombofromID(int id) const
{
    return findById(m_combos, id);
}

// Drops the message silently when there is no module, no callback or no owner handle.
void CMainToolBar::sendToOwner(void* owner, int message, FX_WPARAM wparam)
{
    CModule* module = GetModule();
    if (module && module->SendCallback() && owner)
        module->SendCallback()(owner, message, wparam, 0);
}

// Needs m_mainWindow, which createToolBar tests before calling. The object name matters beyond
// look-ups: QMainWindow recognises its bars by it when it saves and restores their layout. The bar
// starts hidden.
void CMainToolBar::createToolBarWidget(CToolBarInfo& info)
{
    auto* bar = new CTBToolBar(info.record.id, m_mainWindow);
    bar->setObjectName(QString::fromLocal8Bit(info.record.objectName));
    bar->setWindowTitle(fromUnicodeField(info.record.caption, kTextUnits));
    m_mainWindow->addToolBar(Qt::TopToolBarArea, bar);
    bar->hide();
    info.widget = bar;
}

void CMainToolBar::createToolButtonWidget(CToolButtonInfo& info)
{
    // The bar's record can exist without its widget. The button then stays a record only, so in a
    // replay the bars have to be created before their buttons and combo boxes.
    const int parent = getNumParentID(info.record.parentId);
    CTBToolBar* bar = parent >= 0 ? m_toolBars.at(parent)->widget.data() : nullptr;
    if (!bar)
        return;
    auto* button = new CTBToolButton(this, info.getImage(), fromUnicodeField(info.record.text, kTextUnits - 1),
                                     QString(), bar);
    // This id is what pressToolButton uses to find the record, and through it the owner.
    button->setId(info.record.id);
    info.widget = button;
}

void CMainToolBar::createComboBoxWidget(CComboBoxInfo& info)
{
    const int parent = getNumParentID(info.record.parentId);
    CTBToolBar* bar = parent >= 0 ? m_toolBars.at(parent)->widget.data() : nullptr;
    if (!bar)
        return;
    auto* combo = new CTBComboBox(this, false, bar);
    combo->setId(info.record.id);
    combo->addItemsWithSpacing(info.getItems(), 1);
    // Comes after the items, since the index can name an entry only once the list is filled.
    combo->setCurrentIndex(info.record.currentIndex);
    info.widget = combo;
}

void CMainToolBar::createToolBar(tb_ToolBar* record)
{
    // In a replay the record already carries its id. Only a missing widget is built, and the
    // return comes in either case, so no second record or new id arises.
    if (m_mainWindow && m_replay) {
        const int index = getNumParentID(record->id);
        if (index >= 0 && !m_toolBars.at(index)->widget)
            createToolBarWidget(*m_toolBars.at(index));
        return;
    }
    auto info = std::make_shared<CToolBarInfo>(*record, m_nextToolBarId);
    m_toolBars.append(info);
    // The sender needs this id for later changes and deletions. If the counter stands at 4, both
    // the stored record and the sender's get 4, and the next bar gets 5; ids of deleted bars are
    // not given out again.
    record->id = m_nextToolBarId++;
    if (m_mainWindow)
        createToolBarWidget(*info);
}

void CMainToolBar::changeToolBar(const tb_ToolBar* record)
{
    const int index = getNumParentID(record->id);
    if (index < 0 || !sameOwner(*record, *m_toolBars.at(index)))
        return;
    CToolBarInfo& info = *m_toolBars.at(index);
    // Only the caption can change; the object name stays as it was at creation. The record is
    // updated even without a widget, so one built later shows the new caption.
    info.setCaption(*record);
    if (info.widget)
        info.widget->setWindowTitle(fromUnicodeField(info.record.caption, kTextUnits));
}

void CMainToolBar::deleteToolBar(const tb_ToolBar* record)
{
    const int index = getNumParentID(record->id);
    if (index < 0 || !sameOwner(*record, *m_toolBars.at(index)))
        return;
    const int id = m_toolBars.at(index)->record.id;
    // Each child is deleted by its own id and owner, as a delete message would.
    const auto buttons = m_buttons;
    // Runs over a copy of the list, because deleteToolButton removes entries from m_buttons and
    // would invalidate the loop's iterators. The shared pointers in the copy also keep the records
    // alive meanwhile.
    for (const auto& button : buttons)
        if (button->record.parentId == id) {
            const tb_ToolButton child = button->record;
            deleteToolButton(&child);
        }
    const auto combos = m_combos;
    for (const auto& combo : combos)
        if (combo->record.parentId == id) {
            const tb_ComboBox child = combo->record;
            deleteComboBox(&child);
        }
    // Looked up anew rather than reusing the first position, since closing the children's widgets
    // may run other code in between.
    const int at = getNumParentID(id);
    if (at < 0)
        return;
    // Later: the press of one of its buttons may be what deletes it.
    if (CTBToolBar* bar = m_toolBars.at(at)->widget.data())
        bar->deleteLater();
    m_toolBars.removeAt(at);
}

namespace {
// A widget of a deleted record goes later: its own press or choice may be
// what deleted the record.
template <class Widget> void dropWidget(QPointer<Widget>& widget)
{
    // Closing takes the widget off the screen at once, while the object lives on until control is
    // back in the event loop. The pointer is cleared right away, so the record counts as having no
    // widget and a new one can be built.
    if (Widget* w = widget.data()) {
        w->close();
        w->deleteLater();
    }
    widget = nullptr;
}
} // namespace

void CMainToolBar::addToolButton(tb_ToolButton* record)
{
    // A button needs a known bar. Otherwise nothing is stored and the sender's id stays as it was.
    if (getNumParentID(record->parentId) < 0)
        return;
    if (m_mainWindow && m_replay) {
        const int index = getNumButtonfromID(record->id);
        if (index >= 0) {
            // Unlike a bar, a button that already has a widget is built afresh in a replay; the
            // old one is dropped first so that it does not appear twice.
            dropWidget(m_buttons.at(index)->widget);
            createToolButtonWidget(*m_buttons.at(index));
        }
        return;
    }
    auto info = std::make_shared<CToolButtonInfo>(*record, m_nextButtonId);
    m_buttons.append(info);
    record->id = m_nextButtonId++;
    if (m_mainWindow)
        createToolButtonWidget(*info);
}

void CMainToolBar::changeToolButton(const tb_ToolButton* record)
{
    const int index = getNumButtonfromID(record->id);
    if (index < 0 || !sameOwner(*record, *m_buttons.at(index)))
        return;
    CToolButtonInfo& info = *m_buttons.at(index);
    info.setTextAndPicture(*record);
    // Without a widget the new text and picture wait in the record until one is built.
    if (info.widget) {
        info.widget->setIcon(info.getImage());
        info.widget->setText(fromUnicodeField(info.record.text, kTextUnits - 1));
    }
}

void CMainToolBar::deleteToolButton(const tb_ToolButton* record)
{
    const int index = getNumButtonfromID(record->id);
    if (index < 0 || !sameOwner(*record, *m_buttons.at(index)))
        return;
    dropWidget(m_buttons.at(index)->widget);
    m_buttons.removeAt(index);
}

void CMainToolBar::addComboBox(tb_ComboBox* record)
{
    if (getNumParentID(record->parentId) < 0)
        return;
    if (m_mainWindow && m_replay) {
        const int index = getNumCombofromID(record->id);
        if (index >= 0) {
            // As with buttons, the old widget gives way to one built from the stored items and
            // index.
            dropWidget(m_combos.at(index)->widget);
            createComboBoxWidget(*m_combos.at(index));
        }
        return;
    }
    auto info = std::make_shared<CComboBoxInfo>(*record, m_nextComboId);
    m_combos.append(info);
    record->id = m_nextComboId++;
    if (m_mainWindow)
        createComboBoxWidget(*info);
}

void CMainToolBar::changeComboBox(const tb_ComboBox* record)
{
    const int index = getNumCombofromID(record->id);
    if (index < 0 || !sameOwner(*record, *m_combos.at(index)))
        return;
    CComboBoxInfo& info = *m_combos.at(index);
    info.setItems(*record);
    info.record.currentIndex = record->currentIndex;
    if (info.widget) {
        // The old entries must go first, as adding appends to what is there.
        info.widget->clear();
        info.widget->addItemsWithSpacing(info.getItems(), 1);
        info.widget->setCurrentIndex(info.record.currentIndex);
    }
}

void CMainToolBar::deleteComboBox(const tb_ComboBox* record)
{
    const int index = getNumCombofromID(record->id);
    if (index < 0 || !sameOwner(*record, *m_combos.at(index)))
        return;
    if (CTBComboBox* combo = m_combos.at(index)->widget.data())
        combo->clear();
    dropWidget(m_combos.at(index)->widget);
    m_combos.removeAt(index);
}

// Answers for any known id without comparing owners, as it changes nothing. For an unknown id the
// answer record is left untouched.
void CMainToolBar::getComboBoxItem(const tb_ComboBox* record, tb_ComboBox_item* answer) const
{
    const int index = getNumCombofromID(record->id);
    if (index < 0)
        return;
    const CComboBoxInfo& info = *m_combos.at(index);
    if (info.widget) {
        // What the user sees is the answer.
        if (info.widget->count() > 0) {
            const QString text = info.widget->currentTextWithoutSpaceing();
            if (!text.isEmpty()) {
                std::memset(answer->text, 0, sizeof(answer->text));
                // At most 254 units are copied, and the zeroing before supplies the closing zero.
                // A unit takes two bytes: a text of 10 units copies 20 bytes, one of 300 is cut to
                // 508.
                std::memcpy(answer->text, text.utf16(), size_t(qMin(text.size(), kTextUnits - 1)) * 2);
            }
        }
        answer->index = info.widget->currentIndex();
        return;
    }
    const int current = info.record.currentIndex;
    // Without a widget the stored items answer. An index outside the list leaves the text alone
    // but is still reported.
    if (current >= 0 && current < info.record.itemCount)
        eStrCpyUni(answer->text, kTextUnits, info.record.items[current]);
    answer->index = current;
}

void CMainToolBar::pressToolButton(int id)
{
    const int index = getNumButtonfromID(id);
    if (index < 0)
        return;
    // The id itself travels as the parameter, not a pointer to a record.
    sendToOwner(m_buttons.at(index)->record.ownerHandle, TB_PRESS_TOOLBUTTON, FX_WPARAM(id));
}

void CMainToolBar::activatedComboBox(int id, int index)
{
    const int at = getNumCombofromID(id);
    if (at < 0)
        return;
    CComboBoxInfo& info = *m_combos.at(at);
    // Kept in the record too, so that a widget built again later starts with the user's choice.
    info.record.currentIndex = index;
    // The owner receives the address of this member, and the next choice overwrites it, so a
    // receiver that needs the values longer has to copy them.
    std::memset(&m_choice, 0, sizeof(m_choice));
    if (info.widget) {
        const QString text = info.widget->currentTextWithoutSpaceing();
        std::memcpy(m_choice.text, text.utf16(), size_t(qMin(text.size(), kTextUnits - 1)) * 2);
        m_choice.index = info.widget->currentIndex();
    } else {
        // Without a widget only the index is known, and the text stays empty.
        m_choice.index = index;
    }
    sendToOwner(info.record.ownerHandle, TB_ACTIVATE_COMBOBOX, reinterpret_cast<FX_WPARAM>(&m_choice));
}

const char* CMainToolBar::getNameFromToolBar(void* widget) const
{
    // Testing for null matters: a bar without a widget holds a null pointer and would otherwise
    // match a null argument. The returned name lies inside the record and is valid only as long as
    // that record exists.
    for (const auto& info : m_toolBars)
        if (widget && info->widget.data() == widget)
            return info->record.objectName;
    return nullptr;
}

CTBToolBar* CMainToolBar::getDataFromToolBar(const char* name) const
{
    if (!name)
        return nullptr;
    // The comparison is case-sensitive and the first match wins, as createToolBar does not require
    // names to be unique. The result is also null when the matching record has no widget.
    for (const auto& info : m_toolBars)
        if (std::strncmp(info->record.objectName, name, sizeof(info->record.objectName)) == 0)
            return info->widget.data();
    return nullptr;
}
