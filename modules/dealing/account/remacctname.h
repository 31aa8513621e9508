// A settings item of the dealing module that the page does not build: a
// check box bound to the dealing window's remember-account-name flag.
#pragma once

#include "modkit/gui/propertywork.h"

class CRemAcctName : public COneProperty
{
public:
    // The flag is the window's; it outlives the item.
    CRemAcctName(CPropertyWork* page, int tag, int group, bool& flag, const QString& name, const QString& hint);

    void changeValue(QVariant& value, stateChangeProperty& state) override;
    int AddProperty(const QString& name, const QString& hint) override;
    int SetProperty() override;

protected:
    bool& m_flag;
};
