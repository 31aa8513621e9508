/*
 * Shows coloured text rows in a read-only view inside a floating dock and stores the dock's place
 * in the workspace. Rows arrive through UpdateLocator, which rebuilds the whole text as HTML for
 * each accepted message and keeps the scroll position. Show and hide events set both the closed
 * flag and the tool button, so these two follow the visibility. Loading in Serialize docks,
 * floats, sizes, moves and finally shows or hides the box, in that order.
 */
#include "modules/mainwindow/legacy/layout/locatordock.h"

#include "modules/mainwindow/legacy/layout/legacyseams.h"

#include "modkit/module/module.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/settings/xmlworkdata.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QScrollBar>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

CLocatorDockWidget::CLocatorDockWidget(QMainWindow* window, QToolButton* button)
    : QDockWidget(window), m_button(button), m_window(window)
{
    setObjectName(QStringLiteral("LOCATOR_WIDGET"));
    setWindowTitle(legacy::text("M0402"));
    m_content = new QWidget(this);
    m_content->setMinimumSize(m_defaultWidth, m_defaultHeight);
    m_layout = new QVBoxLayout(m_content);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_text = new QTextEdit(m_content);
    m_text->setReadOnly(true);
    QFont font = m_text->font();
    if (CModule* module = GetModule())
        font.setPointSize(qMax(1, module->getFontSize(8)));
    m_text->setFont(font);
    m_text->verticalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
    m_text->horizontalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
    m_layout->addWidget(m_text);
    setWidget(m_content);
    // With no allowed area the user cannot dock the box by dragging it.
    setAllowedAreas(Qt::NoDockWidgetArea);
    connect(this, &QDockWidget::topLevelChanged, this, &CLocatorDockWidget::OnTopLevelChanged);
    // A dock needs an area to be added in; it floats at once.
    if (window)
        window->addDockWidget(Qt::LeftDockWidgetArea, this);
    hide();
    setFloating(true);
    setMinimumSize(m_defaultWidth, m_defaultHeight);
    setMaximumSize(16777215, 16777215);
    resize(m_defaultWidth, m_defaultHeight);
    move(30, 150);
    m_closed = true;
}

int CLocatorDockWidget::UpdateLocator(mwiLocatorMessage* message)
{
    if (!message || message->count <= 0 || !message->rows)
        return 0;
    // A lone blank row leaves the box as it was, while several blank rows still replace the text.
    if (message->count == 1 && legacy::boundedUtf16(message->rows[0].text, 1024).trimmed().isEmpty())
        return 0;
    QPalette palette = m_text->viewport()->palette();
    palette.setBrush(QPalette::Base, QBrush(QColor(QRgb(message->background & 0xFFFFFF))));
    m_text->viewport()->setPalette(palette);
    // setHtml resets the view, so the position is read before it and put back afterwards.
    m_scroll = m_text->verticalScrollBar()->value();
    QString html;
    for (int i = 0; i < message->count; ++i) {
        const mwiLocatorRow& row = message->rows[i];
        // A chart's or indicator's text is shown as it is, never read as markup.
        QString text = legacy::boundedUtf16(row.text, 1024).toHtmlEscaped();
        // Escaping has to come first, or the tags added here would be escaped too. HTML folds a
        // line break and the space after it into one space, so both are written out as a break tag
        // and a hard space.
        text.replace(QStringLiteral("\n "), QStringLiteral("<br />&nbsp;"));
        // Both values go in with one arg call: a row text that contains %1 is then kept as it is
        // and not taken for a place marker.
        html += QStringLiteral("<font color=\"%1\">%2</font><br />")
                    .arg(QColor(QRgb(row.colour & 0xFFFFFF)).name(), text);
    }
    m_text->setHtml(html);
    m_text->verticalScrollBar()->setValue(m_scroll);
    return 0;
}

void CLocatorDockWidget::ChangeChekedButton(bool on)
{
    if (!m_button)
        return;
    // The button is set only when its state differs, so a toggle handler that shows or hides the
    // dock would not run in circles.
    if (on && !m_button->isChecked())
        m_button->setChecked(true);
    else if (!on && m_button->isChecked())
        m_button->setChecked(false);
}

void CLocatorDockWidget::showEvent(QShowEvent* event)
{
    m_closed = false;
    ChangeChekedButton(true);
    QDockWidget::showEvent(event);
}

void CLocatorDockWidget::hideEvent(QHideEvent* event)
{
    m_closed = true;
    ChangeChekedButton(false);
    QDockWidget::hideEvent(event);
}

QRect CLocatorDockWidget::availableArea() const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // The virtual geometry spans the whole desktop, so a box stored on a second monitor can stay
    // there.
    return screen ? screen->availableVirtualGeometry() : QRect(0, 0, m_defaultWidth, m_defaultHeight);
}

void CLocatorDockWidget::Serialize(CXMLWorkData* parent, int mode)
{
    if (!parent)
        return;
    std::unique_ptr<CXMLWorkData> node(parent->createNode("Locator", 0));
    if (!node)
        return;
    if (mode == 0) {
        node->writeBool("Visible", isVisible());
        node->writeBool("Floating", isFloating());
        node->writeInteger("X", x());
        node->writeInteger("Y", y());
        node->writeInteger("W", width());
        node->writeInteger("H", height());
        // Without a window 0 is stored, which loading turns into the left area.
        node->writeInteger("DockData", m_window ? int(m_window->dockWidgetArea(this)) : 0);
        node->writeParameters();
        return;
    }
    // Read before the dock is changed, since the default is the current visibility.
    const bool visible = node->readBool("Visible", isVisible());
    const bool floating = node->readBool("Floating", true);
    if (floating != isFloating())
        setFloating(floating);
    const int x0 = node->readInteger("X", x());
    const int y0 = node->readInteger("Y", y());
    const int w = node->readInteger("W", m_defaultWidth);
    const int h = node->readInteger("H", m_defaultHeight);
    int area = node->readInteger("DockData", 0);
    // Only a single dock area can take the dock; anything else goes left, as at construction.
    const Qt::DockWidgetArea where = (area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea
                                      || area == Qt::TopDockWidgetArea || area == Qt::BottomDockWidgetArea)
                                         ? Qt::DockWidgetArea(area)
                                         : Qt::LeftDockWidgetArea;
    // Adding the dock to an area can dock it again, hence the second floating test after this
    // call.
    if (m_window)
        m_window->addDockWidget(where, this);
    if (floating != isFloating())
        setFloating(floating);
    // A damaged node must not make a box larger than the screens or put it
    // where nobody can reach it.
    const QRect screens = availableArea();
    // The minimum wins over the screen: on a desktop 1920 wide a stored width of 5000 gives 1920,
    // and one of 10 gives the minimum of 120.
    const int width = qMax(minimumWidth(), qMin(w, screens.width()));
    const int height = qMax(minimumHeight(), qMin(h, screens.height()));
    resize(width, height);
    // QRect::right() is left + width - 1, hence the + 1: for a desktop from 0 to 1919 and a width
    // of 120, a stored X of 5000 becomes 1800 and -50 becomes 0. The inner qMax keeps the upper
    // bound from falling below the lower one when the box is larger than the screens.
    if (isFloating())
        move(qBound(screens.left(), x0, qMax(screens.left(), screens.right() + 1 - width)),
             qBound(screens.top(), y0, qMax(screens.top(), screens.bottom() + 1 - height)));
    else
        move(x0, y0);
    setVisible(visible);
}
