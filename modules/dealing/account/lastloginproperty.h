// The settings page's "Remember me" item: a check box on the owner's
// remember-login switch over a plain list of the logins remembered so far.
// It shows logins only; passwords are never remembered.
#pragma once

#include "modkit/gui/propertywork.h"

#include <QPointer>

class CIdsObject;
class CIdsProperty;
class QCheckBox;
class QListWidget;
class QWidget;

class CLastLoginProperty : public COneProperty
{
public:
    enum { Width = 300, Height = 90 };

    CLastLoginProperty(CPropertyWork* page, int tag, int group, CIdsObject* session, CIdsProperty* settings,
                       bool& remember, const QString& name, const QString& hint);
    ~CLastLoginProperty() override;

    void changeValue(QVariant& value, stateChangeProperty& state) override;
    int AddProperty(const QString& name, const QString& hint) override;
    // Shows the switch's value (the login page changed it).
    int SetProperty() override;
    void inicWidget() override;
    void ReInicWidget() override;

    QCheckBox* checkBox() const;
    QListWidget* list() const;

private:
    void build();
    void fill();

    CIdsObject* m_session;
    CIdsProperty* m_settings;
    bool& m_remember;
    QString m_name;
    QPointer<QWidget> m_editor;
};
