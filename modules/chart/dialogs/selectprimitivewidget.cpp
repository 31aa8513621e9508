/*
 * Lets the user pick one series of a chart window and reports the decision back to that window.
 * FillListBox loads the combo box and m_primitives side by side, so a row index finds its series
 * in GetCurrentPrimitive. Mouse and keyboard both end in confirm or Cancel, which only call the
 * window's slots; neither closes the dialog or returns a result itself. Without a window the list
 * stays empty and those calls do nothing.
 */
#include "modules/chart/dialogs/selectprimitivewidget.h"

#include "modkit/records/coremessages.h"
#include "modkit/records/dparecords.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/window/graphwidget.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>

#include <cstring>
#include <string>

namespace {
// The trade overlay's sign series are no place for an indicator or a template.
bool IsTradeSign(const QString& name)
{
    // Names are compared whole and case-sensitively, so a series called "Deal long 2" would still
    // be offered.
    static const char* const names[] = {"Deal long",  "Deal short",  "Order long",
                                        "Order short", "Close long", "Close short"};
    for (const char* sign : names)
        if (name == QLatin1String(sign))
            return true;
    return false;
}

// Reads at most 255 units and stops at the first zero. A series without an array gives an empty
// name, which matches no trade sign, so it stays in the list.
QString SourceName(const CVPrimitive* primitive)
{
    const fxDataPointArray* header = primitive->array();
    if (!header)
        return QString();
    const unsigned short* name = header->instrument.name;
    int n = 0;
    while (n < 255 && name[n])
        ++n;
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(name), n);
}

// A child widget does not paint its Window colour by itself; auto-fill makes the palette change
// visible.
void SetBackgroundColor(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}
} // namespace

namespace gui {
Button::Button(const QString& text, CSelectPrimitiveWidget* owner) : QPushButton(text, owner), m_owner(owner) {}

// Accepting each key keeps QPushButton from clicking on Space and stops the event from travelling
// up to the picker, where Return would confirm. The derived buttons then add back the keys they
// want.
void Button::keyPressEvent(QKeyEvent* event)
{
    event->accept();
}

void ButtonHelp::keyPressEvent(QKeyEvent* event)
{
    // Help opens a page in the browser, which Enter never does: Return and
    // Enter go on to the picker, which selects; Space asks for the help.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->ignore();
        return;
    }
    event->accept();
    if (event->key() == Qt::Key_Space)
        m_owner->OnHelp();
}

void ButtonCancel::keyPressEvent(QKeyEvent* event)
{
    event->accept();
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        m_owner->Cancel();
}
} // namespace gui

CSelectPrimitiveWidget::CSelectPrimitiveWidget(CVGraphWidget* window, const QString& title, const QString& objectName,
                                               void* dataHandle, const QString& text,
                                               const coreNameInstrument* instrument, bool templateMode)
    : QDialog(window, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      m_window(window), m_objectName(objectName), m_title(title), m_dataHandle(dataHandle),
      m_templateMode(templateMode)
{
    (void)text;
    CVGraphModule* module = window ? window->module() : nullptr;
    // Without a module the key itself serves as the text.
    auto tr = [module](const char* key) { return module ? module->tr(key) : QString::fromLatin1(key); };
    setWindowTitle(title);
    setModal(true);
    resize(400, 128);
    setFixedSize(400, 128);

    // Drops the folder and everything from the first dot on: "Sub/Wave.v2.ex" shows as "Wave". The
    // name is escaped below because the label renders it as rich text, where a "<" would otherwise
    // start markup.
    QString base = QFileInfo(objectName).fileName();
    base = base.section('.', 0, 0);
    m_message = new QLabel(tr("G0058Message") + " <b>" + base.toHtmlEscaped() + "</b>. " + tr("G0084Message") + ".",
                           this);
    // Starting at -1 and being two pixels wider than the dialog pushes the frame's left, top and
    // right edges out of sight; only the bottom edge, at y = 54, remains as a dividing line.
    m_message->setGeometry(-1, -1, width() + 2, 56);
    SetBackgroundColor(m_message, QColor(255, 255, 153));
    m_message->setFrameShape(QFrame::Box);
    m_message->setIndent(5);
    m_message->setWordWrap(true);
    m_caption = new QLabel(tr("C0012DataSource"), this);
    m_caption->setGeometry(10, 65, 130, 20);
    SetBackgroundColor(m_caption, Qt::white);
    m_sourceList = new QComboBox(this);
    m_sourceList->setGeometry(155, 65, 235, 20);
    m_help = new gui::ButtonHelp(QStringLiteral("?"), this);
    m_help->setGeometry(10, 100, 23, 23);
    connect(m_help, &QPushButton::clicked, this, &CSelectPrimitiveWidget::OnHelp);
    m_select = new QPushButton(tr("C0033Select"), this);
    m_select->setGeometry(155, 100, 145, 23);
    m_select->setDefault(true);
    m_select->setAutoDefault(true);
    connect(m_select, &QPushButton::clicked, this, &CSelectPrimitiveWidget::confirm);
    m_cancel = new gui::ButtonCancel(tr("C0007Cancel"), this);
    m_cancel->setGeometry(310, 100, 80, 23);
    connect(m_cancel, &QPushButton::clicked, this, &CSelectPrimitiveWidget::Cancel);
    if (window) {
        // A dialog is a top-level window and moves in screen coordinates, hence the mapping. For a
        // window 1000 wide at x = 200, the left edge lands at 200 + 500 - 200 = 500.
        const QPoint corner = window->mapToGlobal(QPoint(0, 0));
        move(corner.x() + window->width() / 2 - width() / 2, corner.y() + window->height() / 2 - height() / 2);
    }
    // Comes last because it needs the combo box to exist.
    FillListBox(instrument);
}

void CSelectPrimitiveWidget::FillListBox(const coreNameInstrument* instrument)
{
    std::vector<CVPrimitive*> all;
    if (m_window)
        m_window->GetAllPrimitives(all, false);
    // The list and the vector are cleared and filled together; an entry added to or skipped in
    // just one of them would make a row select the wrong series.
    m_primitives.clear();
    m_sourceList->clear();
    for (CVPrimitive* primitive : all) {
        if (IsTradeSign(SourceName(primitive)))
            continue;
        m_primitives.push_back(primitive);
        m_sourceList->addItem(primitive->caption);
    }
    // With no instrument, or no match below, Qt's own choice stands: the first item added to an
    // empty combo box becomes current.
    if (!instrument)
        return;
    for (size_t row = 0; row < m_primitives.size(); ++row) {
        const CVPrimitive* primitive = m_primitives[row];
        const fxDataPointArray* header = primitive->array();
        // A match needs the same name and the same period, letter and count alike. The first one
        // in row order wins.
        if (!header || !primitive->NameIs(instrument->name) ||
            header->instrument.period.letter != instrument->period.letter ||
            header->instrument.period.count != instrument->period.count)
            continue;
        // In a static window these two series can still be picked by hand, but are not
        // preselected.
        const QString source = SourceName(primitive);
        if (m_window && m_window->m_bStatic && (source == QLatin1String("St deal") || source == QLatin1String("St")))
            continue;
        m_sourceList->setCurrentIndex(int(row));
        return;
    }
}

CVPrimitive* CSelectPrimitiveWidget::GetCurrentPrimitive() const
{
    const int row = m_sourceList->currentIndex();
    // The current index is -1 for an empty list, which gives null.
    return row >= 0 && row < int(m_primitives.size()) ? m_primitives[size_t(row)] : nullptr;
}

void CSelectPrimitiveWidget::Cancel()
{
    if (m_window)
        m_window->OnCancelSelectPrimitive();
}

void CSelectPrimitiveWidget::confirm()
{
    if (!m_window)
        return;
    if (m_templateMode)
        m_window->OnApplyTemplate();
    else
        m_window->OnSelectPrimitive();
}

void CSelectPrimitiveWidget::OnHelp()
{
    CVGraphModule* module = m_window ? m_window->module() : nullptr;
    if (!module || !module->SendCallback())
        return;
    // The zeroed buffer supplies the terminator: 11 units, 22 bytes, are copied and the rest stays
    // zero. It lives on the stack, so the pointer is good only until this method returns.
    unsigned short page[1024] = {};
    const std::u16string name = u"gr_win1.htm";
    std::memcpy(page, name.data(), name.size() * 2);
    module->SendCallback()(module->CoreHandle(), CORE_SHOW_HELP, reinterpret_cast<FX_WPARAM>(page), 0);
}

// Replaces QDialog's handling, so Escape goes to the window's cancel slot instead of reject(), and
// Return confirms without relying on the default button.
void CSelectPrimitiveWidget::keyPressEvent(QKeyEvent* event)
{
    event->accept();
    if (!m_window)
        return;
    if (event->key() == Qt::Key_Escape)
        m_window->OnCancelSelectPrimitive();
    else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        confirm();
}

void CSelectPrimitiveWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The white strip lies behind the caption and the list. The yellow fill comes second and
    // covers the row at y = 55, which both rectangles share.
    painter.fillRect(QRect(0, 55, width(), 40), Qt::white);
    painter.fillRect(QRect(QPoint(0, 0), m_message->size()), QColor(255, 255, 153));
}

// Closing from the title bar counts as a cancel, so the window hears of it too.
void CSelectPrimitiveWidget::closeEvent(QCloseEvent* event)
{
    Cancel();
    event->accept();
}
