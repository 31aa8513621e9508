// The one item of the proxy page: a Widget item whose area receives the
// proxy form each time the page is shown, and whose apply takes the form's
// values into the proxy setting.
#pragma once

#include "modkit/gui/propertywork.h"

class CMyPropertyProxy;
class CProxyData;

class CEditTypeLot : public COneProperty
{
public:
    CEditTypeLot(CPropertyWork* page, CProxyData* data, int tag, int group, const QString& name, const QString& hint);
    ~CEditTypeLot() override;

    void changeValue(QVariant& value, stateChangeProperty& state) override;
    int AddProperty(const QString& name, const QString& hint) override;
    int SetProperty() override { return 0; }
    void inicWidget() override;
    void ReInicWidget() override;

    CMyPropertyProxy* form() const { return m_form; }

    enum { Width = 205, Height = 195 };

private:
    CMyPropertyProxy* m_form = nullptr;
    CProxyData* m_data;
};
