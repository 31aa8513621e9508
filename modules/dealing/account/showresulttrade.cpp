/*
 * Adds a refresh to the flag-bound check box: the base class stores the value first, so
 * ChangeGlobalData() runs with the new flag, and without a session only the flag changes.
 */
#include "modules/dealing/account/showresulttrade.h"

#include "modules/dealing/session/idsobject.h"

CShowResultTrade::CShowResultTrade(CPropertyWork* page, int tag, int group, bool& flag, CIdsObject* session,
                                   const QString& name, const QString& hint)
    : CRemAcctName(page, tag, group, flag, name, hint), m_session(session)
{
}

void CShowResultTrade::changeValue(QVariant& value, stateChangeProperty& state)
{
    CRemAcctName::changeValue(value, state);
    if (m_session)
        m_session->ChangeGlobalData();
}
