/*
 * Raises the flag before posting, so isError() already holds when the event is handled.
 */
#include "modules/replayserver/checkerror.h"

#include <QCoreApplication>

namespace main_module {

void CCheckError::switchOnError(int32_t code)
{
    m_flag = 1;
    if (m_eventer)
        QCoreApplication::postEvent(m_eventer, new CEventError(code));
}

} // namespace main_module
