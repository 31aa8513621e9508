// The order wizard's first page: "I expect that <currency> will go <up or
// down> against <currency>". The choice becomes an instrument of the session
// and a buy or a sell; only pairs the session offers and the account holds no
// position or order in can be chosen.
#pragma once

#include "modules/dealing/wizard/wizardparams.h"

#include <QStringList>
#include <QWidget>

class CIdsObject;
class CInstrument;
class CMyWizardDlg;
class LabelAction;
class QComboBox;
class QLabel;
class WizardUppComponent;

namespace gui {
// A box already holds an item of this currency code.
bool isExistNameInComboSource(const QComboBox* box, const QString& code);

class WizardStepOne : public QWidget
{
    Q_OBJECT
public:
    WizardStepOne(WizardParams& params, CMyWizardDlg* frame, CIdsObject* session, QWidget* parent);

    // False, after telling the trader, when there is no pair to trade.
    bool TestShow();
    // Lists the pairs again and selects the instrument's currencies; without
    // one, the first items and "up".
    void SetPositionData(const CInstrument* instrument);

    QComboBox* sourceBox() const { return m_source; }
    QComboBox* directionBox() const { return m_direction; }
    QComboBox* destinationBox() const { return m_destination; }
    QLabel* sentenceLabel() const { return m_sentence; }
    WizardUppComponent* header() const { return m_header; }
    LabelAction* helpLink() const { return m_help; }

protected slots:
    void ChangeSource(const QString& text);
    void ChangeDestion(int);
    void ChangeOperationData(int);
    void BtnHelpPressed();

private:
    void createListInstrSource();
    void createListInstrDestion(const QString& text);
    void createOperationData();
    bool isEnableAddSymbol(const QString& first, const QString& second) const;
    bool isTestNameForEnabled(const QString& code) const;
    QString getSourceInstrText() const;
    QString getDestionInstrText() const;
    const CInstrument* getOperationInstr(CurrentOperation& operation, QString& source, QString& destination) const;
    void ShowLabelOperation();
    void ShowPicture();
    void SetInstrToGraph();
    void addItem(QComboBox* box, const QString& code, const QString& description);

    CMyWizardDlg* m_frame;
    CIdsObject* m_session;
    WizardParams& m_params;
    WizardUppComponent* m_header = nullptr;
    QStringList m_pictures;
    QLabel* m_expect = nullptr;
    QComboBox* m_direction = nullptr;
    QLabel* m_sentence = nullptr;
    QLabel* m_willBe = nullptr;
    QLabel* m_against = nullptr;
    QLabel* m_willGo = nullptr;
    QComboBox* m_source = nullptr;
    QComboBox* m_destination = nullptr;
    LabelAction* m_help = nullptr;
};
} // namespace gui
