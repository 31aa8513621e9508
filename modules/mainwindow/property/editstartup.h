// The one item of the start-up settings page: a Widget item whose area
// receives the start-up form each time the page is shown, and whose apply
// takes the form's choices into the start-up parameters.
#pragma once

#include "modkit/gui/propertywork.h"

class CMyFormStartUp;
class CStartUpParameters;

class CEditStartUp : public COneProperty
{
public:
    CEditStartUp(CPropertyWork* page, CStartUpParameters* data, int tag, int group, const QString& name,
                 const QString& hint);
    ~CEditStartUp() override;

    void changeValue(QVariant& value, stateChangeProperty& state) override;
    int AddProperty(const QString& name, const QString& hint) override;
    int SetProperty() override;
    void inicWidget() override;
    void ReInicWidget() override;

    CMyFormStartUp* form() const { return m_form; }

    enum { Width = 205, Height = 125 };

private:
    CMyFormStartUp* m_form = nullptr;
    CStartUpParameters* m_data;
};
