// The settings-page item "Suggest convertion (Mid)": a check box bound to
// the start-up flag that tells whether converting workspaces to middle
// prices is suggested. Applying the page stores the box and writes the
// start-up parameters.
#pragma once

#include "modkit/gui/propertywork.h"

#include <QPointer>
#include <QWidget>

class CStartUpParameters;
class QCheckBox;
class QEvent;
using CStartUpData = CStartUpParameters;

class CSuggestConvertionDialog : public QWidget
{
    Q_OBJECT

public:
    CSuggestConvertionDialog(void* owner, const CStartUpData* data, QWidget* parent, const char* name,
                             Qt::WindowFlags flags);

    void SaveData();
    void UpdateStartState();
    QCheckBox* checkBox() const { return m_check; }

public slots:
    void languageChange();

protected:
    void changeEvent(QEvent* event) override;

private:
    void* m_owner;
    const CStartUpData* m_data;
    QCheckBox* m_check;
};

class CEditSuggestConvertion : public COneProperty
{
public:
    CEditSuggestConvertion(CPropertyWork* page, CStartUpData* data, int tag, int group, const QString& name,
                           const QString& hint);
    ~CEditSuggestConvertion() override;

    void changeValue(QVariant& value, stateChangeProperty& state) override;
    int AddProperty(const QString& name, const QString& hint) override;
    int SetProperty() override;
    void inicWidget() override;
    void ReInicWidget() override;

    CSuggestConvertionDialog* widget() const { return m_widget; }

private:
    CStartUpData* m_data;
    // The page item's host owns it.
    QPointer<CSuggestConvertionDialog> m_widget;
};
