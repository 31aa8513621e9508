// The settings page's sounds item: a check box for all sounds over a plain
// list of the sound events, each ticked while its sound plays.
#pragma once

#include "modkit/gui/propertywork.h"

#include <QPointer>

class CIdsObject;
class CIdsProperty;
class QCheckBox;
class QListWidget;
class QWidget;

class CSoundProperty : public COneProperty
{
public:
    enum { Width = 300, Height = 170 };

    CSoundProperty(CPropertyWork* page, int tag, int group, CIdsObject* session, CIdsProperty* settings,
                   const QString& name, const QString& hint);
    ~CSoundProperty() override;

    void changeValue(QVariant& value, stateChangeProperty& state) override;
    int AddProperty(const QString& name, const QString& hint) override;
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
    QString m_name;
    QPointer<QWidget> m_editor;
};
