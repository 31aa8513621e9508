// A settings item of the dealing module that the page does not build: a
// check box bound to the dealing window's show-result flag; taking a value
// back refreshes the window's account labels.
#pragma once

#include "modules/dealing/account/remacctname.h"

class CIdsObject;

class CShowResultTrade : public CRemAcctName
{
public:
    // The flag is the window's and the session the window's own, or null.
    CShowResultTrade(CPropertyWork* page, int tag, int group, bool& flag, CIdsObject* session, const QString& name,
                     const QString& hint);

    void changeValue(QVariant& value, stateChangeProperty& state) override;

private:
    CIdsObject* m_session;
};
