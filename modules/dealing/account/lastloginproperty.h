// The settings page's "Remember me" item: hosts the remember-login editor on
// the owner's switch and hands the editor's flag on when the page is applied.
// Passwords are never remembered.
#pragma once

#include "modkit/gui/propertywork.h"

#include <QPointer>

class CIdsObject;
class CIdsProperty;
class CLastLoginWidget;
class QCheckBox;
class QPushButton;
class QWidget;

class CLastLoginProperty : public COneProperty
{
public:
    enum { Width = 300, Height = 20 };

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
    QPushButton* clearButton() const;
    CLastLoginWidget* editor() const;

private:
    void build();

    CIdsObject* m_session;
    CIdsProperty* m_settings;
    bool& m_remember;
    QString m_name;
    // Destroyed with its host when the page goes away.
    QPointer<QWidget> m_editor;
};
