// A settings item of the dealing module that the page does not build: a
// check box bound to the dealing window's remember-account-name flag.
#pragma once

#include "modkit/gui/propertywork.h"

class CWidgetIdsStandart;

class CRemAcctName : public COneProperty
{
public:
    CRemAcctName(CPropertyWork* page, int tag, int group, CWidgetIdsStandart* window, const QString& name,
                 const QString& hint);

    void changeValue(QVariant& value, stateChangeProperty& state) override;
    int AddProperty(const QString& name, const QString& hint) override;
    int SetProperty() override;

protected:
    // Another flag of the same window.
    CRemAcctName(CPropertyWork* page, int tag, int group, CWidgetIdsStandart* window, bool* flag, const QString& name,
                 const QString& hint);

    CWidgetIdsStandart* m_window;
    bool* m_flag;
};
