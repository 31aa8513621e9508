// The order wizard's first page: the currency pair (first currency, then
// the currencies it trades against) and the direction of the new deal.
#pragma once

#include <QWidget>

class CIdsObject;
class CInstrument;
class CMyWizardDlg;
class QComboBox;
class QLabel;
class QRadioButton;
struct WizardParams;

namespace gui {
class WizardStepOne : public QWidget
{
    Q_OBJECT
public:
    WizardStepOne(WizardParams& params, CMyWizardDlg* frame, CIdsObject* session, QWidget* parent);

    // Lists the session's pairs again and selects the instrument's two
    // currencies; without one, the first pair listed.
    void SetPositionData(const CInstrument* instrument);
    // False, after telling the trader, when there is no pair to trade.
    bool TestShow();

    QComboBox* firstList() const { return m_first; }
    QComboBox* secondList() const { return m_second; }
    QRadioButton* buyButton() const { return m_buy; }
    QRadioButton* sellButton() const { return m_sell; }

private slots:
    void FirstChanged(int index);
    void SecondChanged(int index);
    void DirectionChanged();

private:
    void fillSecond(const QString& select);
    void takePair();

    WizardParams& m_params;
    CMyWizardDlg* m_frame;
    CIdsObject* m_session;
    QLabel* m_text = nullptr;
    QComboBox* m_first = nullptr;
    QLabel* m_against = nullptr;
    QComboBox* m_second = nullptr;
    QRadioButton* m_buy = nullptr;
    QRadioButton* m_sell = nullptr;
};
} // namespace gui
