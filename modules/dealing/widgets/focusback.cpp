#include "modules/dealing/widgets/focusback.h"

CFocusBack::CFocusBack(QWidget* field)
{
    if (!field || !field->hasFocus())
        return;
    m_field = field;
    field->clearFocus();
}

CFocusBack::~CFocusBack()
{
    try {
        giveBack(m_field);
    } catch (...) {
    }
}

void CFocusBack::giveBack(QWidget* control)
{
    if (!control || !control->isVisible() || !control->isEnabled() || !control->window()->isVisible())
        return;
    // Not a Tab: a field keeps its cursor and selection as they were.
    control->setFocus(Qt::OtherFocusReason);
}
