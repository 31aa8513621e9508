// The settings page's sounds item: hosts the sound editor on a copy of the
// settings' sound list and takes the copy back when the page is applied.
#pragma once

#include "modkit/gui/propertywork.h"

#include <QPointer>

class CIdsObject;
class CIdsProperty;
class CPropertySound;
class QCheckBox;
class QWidget;

class CSoundProperty : public COneProperty
{
public:
    enum { Width = 300, Height = 90 };

    CSoundProperty(CPropertyWork* page, int tag, int group, CIdsObject* session, CIdsProperty* settings,
                   const QString& name, const QString& hint);
    ~CSoundProperty() override;

    void changeValue(QVariant& value, stateChangeProperty& state) override;
    int AddProperty(const QString& name, const QString& hint) override;
    int SetProperty() override;
    void inicWidget() override;
    void ReInicWidget() override;

    QCheckBox* checkBox() const;
    CPropertySound* editor() const;

private:
    // A new editor on the saved list: an edit the page dropped is not kept.
    void build(bool fresh);

    CIdsObject* m_session;
    CIdsProperty* m_settings;
    QString m_name;
    QPointer<QWidget> m_editor;
};
