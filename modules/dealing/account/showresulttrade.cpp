#include "modules/dealing/account/showresulttrade.h"

#include "modules/dealing/session/idsobject.h"
#include "modules/dealing/window/widgetidsstandart.h"

CShowResultTrade::CShowResultTrade(CPropertyWork* page, int tag, int group, CWidgetIdsStandart* window,
                                   const QString& name, const QString& hint)
    : CRemAcctName(page, tag, group, window, window ? &window->showResultTrade() : nullptr, name, hint)
{
}

void CShowResultTrade::changeValue(QVariant& value, stateChangeProperty& state)
{
    CRemAcctName::changeValue(value, state);
    if (m_window && m_window->session())
        m_window->session()->ChangeGlobalData();
}
