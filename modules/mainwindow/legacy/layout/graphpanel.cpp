/*
 * Fills a tool bar with sliders and buttons, wires each to a receiver's slot and keeps a record of
 * it for later lookup. The widgets belong to the tool bar through Qt's parent chain, while the
 * records belong to the panel and are freed by its destructor. Lookups walk the records in the
 * order they were added and compare the widgets' current tool tips.
 */
#include "modules/mainwindow/legacy/layout/graphpanel.h"

#include <QMainWindow>
#include <QSlider>
#include <QToolButton>

CGraphPanel::CGraphPanel(QMainWindow* window, const char* name)
    : QToolBar(window), m_sliderBack(QStringLiteral(":/button.png"))
{
    if (name)
        setObjectName(QString::fromLatin1(name));
}

CGraphPanel::~CGraphPanel()
{
    // Frees the records only; the widgets they point to are deleted by the tool bar as its
    // children.
    for (CChildWidget* child : m_children)
        delete child;
}

void CGraphPanel::AddSlider(const QString& toolTip, const QObject* receiver, const char* valueSlot,
                            const char* pressSlot, int number)
{
    auto* slider = new QSlider(this);
    slider->setOrientation(Qt::Horizontal);
    slider->setTracking(true);
    slider->setFixedHeight(30);
    slider->setFixedWidth(100);
    QPalette palette = slider->palette();
    palette.setBrush(slider->backgroundRole(), QBrush(m_sliderBack));
    slider->setPalette(palette);
    // Range and value are set before the connections below, so the receiver isn't called for the
    // starting value 1.
    slider->setRange(0, 1);
    slider->setValue(1);
    slider->setToolTip(toolTip);
    addWidget(slider);
    if (receiver) {
        if (valueSlot)
            connect(slider, SIGNAL(valueChanged(int)), receiver, valueSlot);
        if (pressSlot)
            connect(slider, SIGNAL(sliderPressed()), receiver, pressSlot);
    }
    AddChildWidget(new CChildWidget{slider, number, false});
}

void CGraphPanel::AddButton(const QPixmap& picture, const QString& toolTip, const QObject* receiver,
                            const char* slot, int number, bool checkable, bool checked)
{
    auto* button = new QToolButton(this);
    button->setIcon(QIcon(picture));
    // setChecked() has no effect on a button that isn't checkable yet. Both calls precede the
    // connection, so the starting state doesn't reach the slot.
    button->setCheckable(checkable);
    button->setChecked(checked);
    button->setAutoRaise(true);
    button->setFixedWidth(22);
    button->setMouseTracking(true);
    button->setToolTip(toolTip);
    addWidget(button);
    if (receiver && slot) {
        // The slot's signature must suit the kind of button: a checkable one can pass its new bool
        // state, a plain one passes nothing.
        if (checkable)
            connect(button, SIGNAL(toggled(bool)), receiver, slot);
        else
            connect(button, SIGNAL(clicked()), receiver, slot);
    }
    AddChildWidget(new CChildWidget{button, number, checkable});
}

void CGraphPanel::AddChildWidget(CChildWidget* child)
{
    if (child)
        m_children.push_back(child);
}

QWidget* CGraphPanel::GetSlider(const QString& toolTip) const
{
    for (const CChildWidget* child : m_children)
        if (child->widget && child->widget->toolTip() == toolTip)
            return child->widget;
    return nullptr;
}

// Sliders and plain buttons are recorded as not checkable, so one with the same tool tip is passed
// over and the search goes on.
QWidget* CGraphPanel::GetToolButton(const QString& toolTip) const
{
    for (const CChildWidget* child : m_children)
        if (child->checkable && child->widget && child->widget->toolTip() == toolTip)
            return child->widget;
    return nullptr;
}
