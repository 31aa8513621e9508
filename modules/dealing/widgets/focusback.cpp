#include "modules/dealing/widgets/focusback.h"

CFocusBack::CFocusBack(QWidget* field) : m_field(field)
{
    if (!field || !field->hasFocus())
        return;
    m_had = true;
    field->clearFocus();
}

CFocusBack::~CFocusBack()
{
    try {
        if (m_had || m_named)
            giveBack(m_field);
    } catch (...) {
    }
}

void CFocusBack::holdFocus(QWidget* button, QWidget* holder)
{
    if (button && holder && button->hasFocus())
        holder->setFocus(Qt::OtherFocusReason);
}

void CFocusBack::holderReleases(QWidget* holder, QWidget* button)
{
    if (holder && holder->hasFocus())
        giveBack(button);
}

void CFocusBack::giveBack(QWidget* control)
{
    if (!control || !control->isVisible() || !control->isEnabled() || !control->window()->isVisible())
        return;
    // Not a Tab: a field keeps its cursor and selection as they were.
    control->setFocus(Qt::OtherFocusReason);
}
