/*
 * Lays out a row or column of widgets inside a host strip and moves what does not fit into a popup
 * panel. Adding an item goes through AddChildWidget, which runs OnResize at once, so a widget must
 * have its size before it is added. OnResize hides the horizontal items that overflow, and the
 * extend button's click collects exactly those hidden widgets into the panel. The next OnResize or
 * click takes them back, so the parent of a widget tells which of the two places holds it. Mouse
 * moves start two timers, and their ticks decide whether the bar shows or hides.
 */
#include "modules/chart/kit/toolbar.h"

#include "modkit/gui/toolbutton.h"
#include "modules/chart/kit/charttimings.h"

#include <QComboBox>
#include <QCursor>
#include <QFrame>
#include <QMouseEvent>
#include <QPainter>
#include <QSlider>
#include <QTimerEvent>
#include <QToolButton>

#include <algorithm>

// The pictures live in the kit's static library.
static void initChartKitResources()
{
    // Q_INIT_RESOURCE cannot be used inside a namespace, so this function stands outside the
    // anonymous one.
    Q_INIT_RESOURCE(chartkit);
}

namespace {
// Right edge for a row in the panel. With 22-pixel buttons a row starts at x = 3 and steps by 28;
// the sixth would need 143 + 28 = 171, so five fit.
constexpr int kPanelRowLimit = 169;
} // namespace

CToolBar::CToolBar(QWidget* parent, int autoHide, int placement)
    : QWidget(parent, Qt::FramelessWindowHint), m_placement(placement), m_autoHide(autoHide)
{
    // Has to run before the pixmap below is loaded: resources in a static library are not
    // registered by themselves.
    initChartKitResources();
    move(0, 0);
    setObjectName("ToolBar");
    setVisible(!autoHide);
    setMouseTracking(true);
    const QPixmap picture(":/tbextend.png");
    m_extend = new QToolButton(this);
    m_extend->setIcon(picture);
    m_extend->setIconSize(picture.size());
    m_extend->setAutoRaise(true);
    // A missing picture has height 0, so the button falls back to 20 pixels and stays clickable.
    m_extend->setFixedSize(15, picture.isNull() ? 20 : picture.height());
    m_extend->move(0, 0);
    connect(m_extend, &QToolButton::clicked, this, &CToolBar::OnBnClickedExtend);
    m_extend->hide();
    // Made without a parent as a popup window, so it can reach outside the bar and closes on a
    // click elsewhere. The destructor has to delete it for the same reason.
    m_panel = new QFrame(nullptr, Qt::Popup);
    m_panel->setFrameShape(QFrame::Panel);
    m_panel->setAutoFillBackground(true);
    QPalette palette = m_panel->palette();
    palette.setBrush(m_panel->backgroundRole(), QBrush(m_backgroundColour));
    m_panel->setPalette(palette);
    m_panel->hide();
}

CToolBar::~CToolBar()
{
    // Only the records are owned here; the widgets that are children of the bar go with it in the
    // QWidget destructor.
    for (CChildWidget* item : m_items)
        delete item;
    m_items.clear();
    if (m_hideTimer)
        killTimer(m_hideTimer);
    if (m_showTimer)
        killTimer(m_showTimer);
    // Widgets moved into the panel belong to their owners, not to the panel.
    for (QObject* child : m_panel->children())
        if (auto* widget = qobject_cast<QWidget*>(child)) {
            widget->hide();
            widget->setParent(this);
        }
    delete m_panel;
}

QToolButton* CToolBar::AddButton(const QPixmap& picture, const QString& text, QObject* receiver, const char* slot,
                                 int position, bool checkable, bool checked)
{
    auto* button = new CToolButton(picture, QString(), this);
    button->setText(text);
    button->setToolTip(text);
    button->setCheckable(checkable);
    button->setChecked(checked);
    button->setAutoRaise(true);
    // The size is fixed before AddWidget, because the layout that runs there already reads the
    // width.
    button->setFixedSize(m_buttonSize);
    button->setMouseTracking(true);
    if (receiver && slot)
        connect(button, SIGNAL(clicked()), receiver, slot);
    AddWidget(button, position);
    return button;
}

void CToolBar::AddWidget(QWidget* widget, int position)
{
    auto* item = new CChildWidget;
    item->widget = widget;
    item->position = position;
    AddChildWidget(item);
}

void CToolBar::AddSeparator(int position)
{
    auto* item = new CChildWidget;
    item->position = position;
    item->separator = true;
    AddChildWidget(item);
}

QSlider* CToolBar::AddSlider(int position)
{
    auto* slider = new QSlider(Qt::Horizontal, this);
    slider->setTracking(true);
    slider->resize(70, 20);
    AddWidget(slider, position);
    return slider;
}

QComboBox* CToolBar::AddCombo(int position)
{
    auto* combo = new QComboBox(this);
    combo->resize(30, 20);
    combo->setInsertPolicy(QComboBox::InsertAtCurrent);
    connect(combo, QOverload<int>::of(&QComboBox::highlighted), this, &CToolBar::OnComboHighlighted);
    connect(combo, QOverload<int>::of(&QComboBox::activated), this, &CToolBar::OnComboActivated);
    AddWidget(combo, position);
    return combo;
}

void CToolBar::AddChildWidget(CChildWidget* item)
{
    if (!item)
        return;
    // The bar owns the record from here on and deletes it in DeleteChildWidget or the destructor,
    // so it must come from new and be added once.
    m_items.push_back(item);
    OnResize();
}

void CToolBar::DeleteChildWidget(int index)
{
    if (index < 0 || index >= int(m_items.size()))
        return;
    // Only the record goes. The widget itself is not deleted, and the remaining items keep their
    // places until the next OnResize.
    delete m_items[size_t(index)];
    m_items.erase(m_items.begin() + index);
}

void CToolBar::DeleteChildWidget(CChildWidget* item)
{
    // The pointer is only compared, so null or a record of another bar is simply not found.
    auto it = std::find(m_items.begin(), m_items.end(), item);
    if (it != m_items.end())
        DeleteChildWidget(int(it - m_items.begin()));
}

void CToolBar::OnResize()
{
    // Takes back widgets that are in the panel or were created under another parent. Changing the
    // parent hides a widget in Qt; the horizontal layout below shows again those that fit.
    for (CChildWidget* item : m_items)
        if (item->widget && item->widget->parentWidget() != this) {
            item->widget->setParent(this);
            item->widget->move(0, 0);
        }
    if (m_placement == 1 || m_placement == 3) {
        if (m_placement == 3 && parentWidget())
            resize(parentWidget()->width() - x(), parentWidget()->height());
        const int left = m_placement == 1 ? 2 : 1;
        int y = 2;
        for (CChildWidget* item : m_items) {
            if (item->separator) {
                y += 10;
            } else if (item->widget) {
                item->widget->move(left, y);
                y += item->widget->height() + 2;
            }
        }
        // The compact column sizes itself by its content: three default buttons bring y from 2 to
        // 74, which gives a height of 84. The width 26 leaves two pixels on each side of a
        // 22-pixel button.
        if (m_placement == 1) {
            if (parentWidget())
                move(parentWidget()->x() - 1, parentWidget()->y() - 1);
            resize(26, y + 10);
        }
        return;
    }
    if (m_placement != 0)
        return;
    if (parentWidget())
        resize(parentWidget()->width(), parentWidget()->height());
    const int barWidth = width();
    int left = 5;
    int right = 2;
    for (CChildWidget* item : m_items) {
        QWidget* widget = item->widget;
        if (item->separator) {
            left += 10;
        } else if (!widget) {
            continue;
        } else if (item->position != 0) {
            // Right items are placed from the edge inwards, so the first one added stands furthest
            // right.
            widget->move(barWidth - widget->width() - right, 1);
            right += widget->width() + 2;
        } else {
            widget->move(left, 1);
            left += widget->width() + 2;
        }
        // Both left and right only grow, so once an item fails this test all later widgets are
        // hidden too and the extend button stays shown. In a bar 100 wide, three 22-pixel left
        // buttons bring left to 77 and fit, as 98 is not below 87; a fourth makes it 101 and is
        // hidden, with the extend button at 85.
        if (barWidth - right < left + 10) {
            if (barWidth < left + 10)
                m_extend->move(barWidth - 15, 2);
            m_extend->show();
            if (widget)
                widget->hide();
        } else {
            m_extend->hide();
            if (widget)
                widget->show();
            m_extend->move(left, 2);
        }
    }
}

void CToolBar::SetAutoHide(int on)
{
    // Switching auto-hide off shows the bar only if SetShowEnable has not forbidden it, which
    // keeps a bar without a host strip out of sight.
    m_autoHide = on;
    if (on)
        hide();
    else if (m_showEnabled)
        show();
}

void CToolBar::SetBackgroundColor(const QColor& colour)
{
    m_backgroundColour = colour;
    update();
}

void CToolBar::SetBackgroundImage(const QImage& image)
{
    m_background = image;
    update();
}

void CToolBar::SetForegroundColor(const QColor& colour)
{
    QPalette palette = this->palette();
    palette.setBrush(QPalette::All, foregroundRole(), QBrush(colour));
    setPalette(palette);
}

bool CToolBar::IsMouseOver() const
{
    // Computed from the geometry and the global cursor, not from mouse events, so it also answers
    // for a hidden bar.
    return QRect(mapToGlobal(QPoint(0, 0)), size()).contains(QCursor::pos());
}

void CToolBar::placeInPanel(QWidget* widget, int& x, int& y, int& rows)
{
    // setParent hides the widget, so show() has to follow it. The caller's x, y and rows carry the
    // position on to the next widget.
    widget->setParent(m_panel);
    widget->show();
    if (x + widget->width() + 6 > kPanelRowLimit) {
        y += 30;
        x = 5;
        ++rows;
    }
    widget->move(x, y);
    x += widget->width() + 6;
}

void CToolBar::OnBnClickedExtend()
{
    // What the last opening moved into the panel is still there, shown: it
    // comes back to the bar hidden, so that this opening places it again.
    for (CChildWidget* item : m_items)
        if (item->widget && item->widget->parentWidget() == m_panel) {
            item->widget->setParent(this);
            item->widget->hide();
        }
    int firstRight = -1;
    int lastLeft = -1;
    for (int i = 0; i < int(m_items.size()); ++i) {
        QWidget* widget = m_items[size_t(i)]->widget;
        // isHidden() looks at the widget's own flag. A test of isVisible() would also pick widgets
        // that are unseen merely because the bar is.
        if (!widget || !widget->isHidden())
            continue;
        if (m_items[size_t(i)]->position == 1 && firstRight < 0)
            firstRight = i;
        if (m_items[size_t(i)]->position == 0)
            lastLeft = i;
    }
    int x = 3, y = 3, rows = 1;
    if (lastLeft >= 0) {
        for (int i = 0; i <= lastLeft; ++i) {
            QWidget* widget = m_items[size_t(i)]->widget;
            // The two ranges may overlap; a widget that is already placed has the panel as its
            // parent and is passed over.
            if (widget && widget->isHidden() && widget->parentWidget() == this)
                placeInPanel(widget, x, y, rows);
        }
    }
    if (firstRight >= 0) {
        // Backwards, because the right group is laid out from the edge inwards: this keeps its
        // order from left to right.
        for (int i = int(m_items.size()) - 1; i >= firstRight; --i) {
            QWidget* widget = m_items[size_t(i)]->widget;
            if (widget && widget->isHidden() && widget->parentWidget() == this)
                placeInPanel(widget, x, y, rows);
        }
    }
    // Two 22-pixel buttons in one row leave x at 59, so the panel is 69 by 29. Two rows leave y at
    // 33, so it is 180 by 59.
    m_panel->resize(rows > 1 ? 180 : x + 10, rows > 1 ? y + 26 : 29);
    m_panel->move(m_extend->mapToGlobal(QPoint(0, m_extend->height() - 1)));
    ShowMenu();
}

void CToolBar::ShowMenu()
{
    // The picture is stretched to the panel's present size, so the panel must be resized before
    // this call. Here the picture goes before the colour, the reverse of paintEvent.
    QPalette palette = m_panel->palette();
    if (!m_background.isNull())
        palette.setBrush(QPalette::All, m_panel->backgroundRole(),
                         QBrush(QPixmap::fromImage(m_background.scaled(m_panel->size(), Qt::IgnoreAspectRatio))));
    else if (m_backgroundColour.isValid())
        palette.setBrush(QPalette::All, m_panel->backgroundRole(), QBrush(m_backgroundColour));
    m_panel->setPalette(palette);
    m_panel->show();
}

void CToolBar::OnComboHighlighted()
{
    // While the user moves through the list the mouse may be outside the bar; this 0 keeps the
    // hide timer from hiding it until an entry is activated.
    m_comboClosed = 0;
}

void CToolBar::OnComboActivated()
{
    m_comboClosed = 1;
}

void CToolBar::mouseMoveEvent(QMouseEvent* event)
{
    if (event)
        QWidget::mouseMoveEvent(event);
    if (!IsMouseOver())
        return;
    if (isVisible()) {
        if (m_hideTimer)
            killTimer(m_hideTimer);
        // Restarted at each move over the visible bar, so the delay counts from the last one.
        m_hideTimer = startTimer(ChartTimings::toolBarHideMs);
        return;
    }
    if (!m_autoHide && m_showEnabled)
        show();
    // A running timer is left alone, so further moves do not put off the showing.
    if (!m_showTimer)
        m_showTimer = startTimer(ChartTimings::toolBarShowMs);
}

void CToolBar::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_hideTimer) {
        // The timer keeps repeating, so a tick that finds the mouse over the bar or a list in use
        // does nothing and the next one tests again.
        if (!IsMouseOver() && m_comboClosed && m_autoHide) {
            hide();
            m_panel->hide();
        }
    } else if (event->timerId() == m_showTimer) {
        if (IsMouseOver()) {
            if (m_showEnabled)
                show();
            killTimer(m_showTimer);
            m_showTimer = 0;
        }
    }
}

void CToolBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_backgroundColour.isValid()) {
        painter.fillRect(rect(), m_backgroundColour);
        return;
    }
    // Without a colour of its own the bar keeps its owner's look: the
    // foreground brush under the tiled picture.
    painter.fillRect(rect(), palette().brush(foregroundRole()));
    if (!m_background.isNull())
        painter.drawTiledPixmap(rect(), QPixmap::fromImage(m_background));
}
