/*
 * Wraps a button group in a frame and forwards its signals. Buttons are registered and looked up
 * through thin calls to the inner group, which holds all the state. A click, press or release
 * there runs two slots, one with the button and one with its id, and each re-emits the matching
 * overload of the frame's own signal.
 */
#include "modules/dealing/wizard/fxbuttongroup.h"

#include <QAbstractButton>
#include <QButtonGroup>

namespace gui {

// The frame is the group's parent, so the group is deleted with it. Both signal overloads fire for
// one user action, so a receiver connected to both handles it twice.
CFxButtonGroup::CFxButtonGroup(QWidget* parent) : QFrame(parent), m_buttonGroup(new QButtonGroup(this))
{
    connect(m_buttonGroup, qOverload<QAbstractButton*>(&QButtonGroup::buttonClicked), this,
            qOverload<QAbstractButton*>(&CFxButtonGroup::buttonClickedSlot));
    connect(m_buttonGroup, &QButtonGroup::idClicked, this, qOverload<int>(&CFxButtonGroup::buttonClickedSlot));
    connect(m_buttonGroup, qOverload<QAbstractButton*>(&QButtonGroup::buttonPressed), this,
            qOverload<QAbstractButton*>(&CFxButtonGroup::buttonPressedSlot));
    connect(m_buttonGroup, &QButtonGroup::idPressed, this, qOverload<int>(&CFxButtonGroup::buttonPressedSlot));
    connect(m_buttonGroup, qOverload<QAbstractButton*>(&QButtonGroup::buttonReleased), this,
            qOverload<QAbstractButton*>(&CFxButtonGroup::buttonReleasedSlot));
    connect(m_buttonGroup, &QButtonGroup::idReleased, this, qOverload<int>(&CFxButtonGroup::buttonReleasedSlot));
}

// Without an id the group assigns a negative one, starting at -2, because -1 stands for no button.
// The button joins the group only: placing it in the frame's layout is left to the caller.
void CFxButtonGroup::addButton(QAbstractButton* button)
{
    m_buttonGroup->addButton(button);
}

void CFxButtonGroup::addButton(QAbstractButton* button, int id)
{
    m_buttonGroup->addButton(button, id);
}

void CFxButtonGroup::removeButton(QAbstractButton* button)
{
    m_buttonGroup->removeButton(button);
}

void CFxButtonGroup::setId(QAbstractButton* button, int id)
{
    m_buttonGroup->setId(button, id);
}

int CFxButtonGroup::id(QAbstractButton* button) const
{
    return m_buttonGroup->id(button);
}

// Null when no button has this id.
QAbstractButton* CFxButtonGroup::button(int id) const
{
    return m_buttonGroup->button(id);
}

QList<QAbstractButton*> CFxButtonGroup::buttons() const
{
    return m_buttonGroup->buttons();
}

// Returns -1 when no button is checked.
int CFxButtonGroup::checkedId() const
{
    return m_buttonGroup->checkedId();
}

QAbstractButton* CFxButtonGroup::checkedButton() const
{
    return m_buttonGroup->checkedButton();
}

void CFxButtonGroup::setExclusive(bool exclusive)
{
    m_buttonGroup->setExclusive(exclusive);
}

bool CFxButtonGroup::exclusive() const
{
    return m_buttonGroup->exclusive();
}

void CFxButtonGroup::buttonClickedSlot(QAbstractButton* button)
{
    emit buttonClicked(button);
}

void CFxButtonGroup::buttonClickedSlot(int id)
{
    emit buttonClicked(id);
}

void CFxButtonGroup::buttonPressedSlot(QAbstractButton* button)
{
    emit buttonPressed(button);
}

void CFxButtonGroup::buttonPressedSlot(int id)
{
    emit buttonPressed(id);
}

void CFxButtonGroup::buttonReleasedSlot(QAbstractButton* button)
{
    emit buttonReleased(button);
}

void CFxButtonGroup::buttonReleasedSlot(int id)
{
    emit buttonReleased(id);
}

} // namespace gui
