/*
 * Implements a clickable colour sample and a combo box for choosing a candle field, both reporting
 * to or hosted by a CBaseClassLS owner. The chooser first reserves a widget slot in the owner's
 * property list; initField later builds the controls inside the window recorded for that slot.
 * From then on the list and selection methods work only while those controls exist and the owner's
 * page is shown.
 */
#include "modules/drawingtools/toolwidgets.h"

#include "modkit/gui/dialogprovider.h"
#include "modkit/module/module.h"
#include "modkit/records/propertyrecords.h"
#include "modules/drawingtools/baseclassls.h"
#include "modules/drawingtools/propertyframe.h"
#include "modules/mainwindow/shared/fxpropertycombobox.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPaintEvent>
#include <QPointer>
#include <QVBoxLayout>

namespace {
QString noText()
{
    // Without a module the untranslated key itself serves as the text, so the result is never
    // dependent on a translator being present.
    CModule* module = GetModule();
    return module ? module->tr("C0077") : QStringLiteral("C0077");
}

QString fieldText(eCandleField field)
{
    const QString name = candleFieldName(field);
    return name.isEmpty() ? noText() : name;
}
} // namespace

namespace lswidgets {
CColorPreviewFrame::CColorPreviewFrame(QWidget* parent, const QColor& colour, CBaseClassLS* owner)
    : QWidget(parent), m_colour(colour), m_owner(owner)
{
    applyBrush();
}

void CColorPreviewFrame::applyBrush()
{
    QPalette colours = palette();
    // The palette carries the colour to paintEvent, which reads the same role back, so each change
    // of m_colour needs this call to become visible.
    colours.setBrush(QPalette::All, backgroundRole(), QBrush(m_colour, Qt::SolidPattern));
    setPalette(colours);
}

void CColorPreviewFrame::paintEvent(QPaintEvent* event)
{
    try {
        QPainter painter(this);
        painter.fillRect(event->rect(), palette().brush(backgroundRole()).color());
    } catch (...) {
        if (GetModule())
            GetModule()->ReportUnknownThrow("paintEvent");
    }
}

void CColorPreviewFrame::mouseReleaseEvent(QMouseEvent*)
{
    try {
        // The sample may go while the dialog's loop runs (its page closes).
        const QPointer<CColorPreviewFrame> alive(this);
        const QColor picked = fx::Dialogs().getColor(m_colour, nullptr, QStringLiteral("Select Color"));
        if (!alive)
            return;
        // An invalid colour means the dialog was cancelled; the old colour stays and the owner is
        // not told.
        if (picked.isValid()) {
            m_colour = picked;
            if (m_owner)
                m_owner->changeColor(m_colour);
        }
        applyBrush();
    } catch (...) {
        if (GetModule())
            GetModule()->ReportUnknownThrow("mouseReleaseEvent");
    }
}

void CColorPreviewFrame::setNewColorFrame(const QColor& colour)
{
    m_colour = colour;
    applyBrush();
    if (m_owner)
        m_owner->changeColor(m_colour);
}
} // namespace lswidgets

CComboField::CComboField(void* owner_, int group_, const QString& name_, const QString& hint_,
                         fxDataPointArray* array_, eCandleField& field_, bool allowNone_)
    : QObject(nullptr), owner(static_cast<CBaseClassLS*>(owner_)), array(array_), group(group_), name(name_),
      hint(hint_), field(field_), allowNone(allowNone_)
{
    // With no owner, item stays -1, which makes initField and live() refuse all work.
    if (owner)
        item = owner->AddPropertyWidget(group, name, hint, 201, 40);
}

bool CComboField::live() const
{
    return item != -1 && frame && label && combo && owner && owner->pageShown;
}

void CComboField::deleteWidgetProperty()
{
    // Only forgets the widgets; their parent remains responsible for deleting them.
    frame = nullptr;
    label = nullptr;
    combo = nullptr;
    layout = nullptr;
}

void CComboField::initField(fxDataPointArray* array_)
{
    if (item == -1 || !owner)
        return;
    deleteWidgetProperty();
    array = array_;
    PROPERTY* record = owner->getPropertyItem(group, item);
    if (!record || record->type != PROPERTY_WIDGET || !record->value)
        return;
    hostWindowId = static_cast<PROPERTY_WIDGET_VALUE*>(record->value)->window;
    QWidget* host = reinterpret_cast<QWidget*>(hostWindowId);
    // The stored handle may outlive its window, so its address is looked up among the existing
    // widgets before anything dereferences it.
    if (hostWindowId == -1 || !host || !QApplication::allWidgets().contains(host))
        return;
    try {
        frame = new CMyPropertyFrame(owner, host);
        frame->setFixedWidth(201);
        layout = new QVBoxLayout(frame);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(3);
        label = new QLabel(name, frame);
        label->setFixedHeight(15);
        combo = new CFxPropertyComboBox(frame);
        combo->setEditable(false);
        combo->setFixedHeight(20);
        // 18 is the label's height of 15 plus the spacing of 3; with the combo's 20 the content is
        // 38 high, within the 40 requested from the owner.
        combo->move(0, 18);
        // Needs frame, label and combo already assigned and the owner's pageShown set, otherwise
        // live() fails and the list stays empty.
        setComboList(array, field, allowNone);
        layout->addWidget(label);
        layout->addWidget(combo);
        frame->setVisible(true);
        label->setVisible(true);
        combo->setVisible(true);
    } catch (...) {
        // Deleting the frame also deletes whichever children were created before the throw; a null
        // frame is harmless.
        delete frame;
        deleteWidgetProperty();
    }
}

void CComboField::setComboList(fxDataPointArray* array_, eCandleField& field_, bool allowNone_)
{
    if (!live())
        return;
    texts.clear();
    if (allowNone_)
        texts << noText();
    if (array_ && array_->columns) {
        for (int i = 0; i < array_->columnCount; ++i) {
            // Reads at most 255 characters, so a name lacking a terminator within that length is
            // cut there.
            const QString column =
                QString::fromLatin1(array_->columns[i].name, int(strnlen(array_->columns[i].name, 255)));
            if (candleFieldOf(column) != CF_NONE && !texts.contains(column))
                texts << column;
        }
    }
    const QString wanted = fieldText(field_);
    // A field whose column is absent falls back to the none text, and the caller's variable is
    // then rewritten to match what is shown.
    const QString selected = texts.contains(wanted) ? wanted : noText();
    combo->clear();
    combo->addItems(texts);
    // When allowNone_ is false the none text is not in texts, yet this call still appends it to
    // the combo if it was selected.
    SetCurrentItem(selected);
    field_ = candleFieldOf(selected);
    field = field_;
}

void CComboField::setField(eCandleField& field_)
{
    if (!live())
        return;
    QString wanted = fieldText(field_);
    if (!texts.contains(wanted) && field_ != CF_NONE) {
        // A missing CF_VALUE becomes CF_CLOSE, and any other missing field becomes CF_VALUE. The
        // substitute is not checked against texts; SetCurrentItem adds it if needed.
        field_ = field_ == CF_VALUE ? CF_CLOSE : CF_VALUE;
        wanted = fieldText(field_);
    }
    SetCurrentItem(wanted);
    field = field_;
}

eCandleField CComboField::getField()
{
    if (!live())
        return CF_NONE;
    // Reads the user's present choice from the combo; the field member is not updated by it.
    return candleFieldOf(combo->currentText());
}

bool CComboField::SelectCurrentItem(const QString& text)
{
    if (!combo)
        return false;
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemText(i) == text) {
            combo->setCurrentIndex(i);
            return true;
        }
    }
    return false;
}

bool CComboField::SetCurrentItem(const QString& text)
{
    if (!combo)
        return false;
    // Existing entries are reused, so repeated calls with one text do not add duplicates.
    if (SelectCurrentItem(text))
        return true;
    combo->addItem(text);
    combo->setCurrentIndex(combo->count() - 1);
    return true;
}
