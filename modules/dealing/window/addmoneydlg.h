// The top-up of a demo account: the trader types a whole amount of dollars,
// the server is asked to set the balance to the current one plus that
// amount, and the dialog waits for its answer, tells the outcome and closes.
// What the field did not take of the amount as typed is told at OK, and
// nothing is sent at that press.
#pragma once

#include <QDialog>
#include <QPointer>

class CIdsObject;
class CMoneyField;
class QLabel;
class QPushButton;

namespace gui {
class AddMoneyDlg : public QDialog
{
    Q_OBJECT
public:
    enum stateDepo { sdEmpty = 0, sdReady = 1, sdWaiting = 2 };
    enum { MaximumAmount = 1000000 };

    AddMoneyDlg(CIdsObject* session, QWidget* parent = nullptr);

    stateDepo state() const { return m_state; }
    // The balance asked for by the request under way (the first request's).
    float requestedBalance() const { return m_requested; }
    QLabel* captionLabel() const { return m_caption; }
    CMoneyField* amountField() const { return m_amount; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

protected:
    void showEvent(QShowEvent* event) override;

protected slots:
    void StartAddDepo();
    void CheckChangedText(const QString& text);
    void CancelProcess();
    void CancelOperation(int reason);
    void ReInitDeal();
    void ConfirmChangeDepo();
    void RejectChangeDepo(int code, const QString& text, int packetType);

private:
    void SetState(stateDepo state);
    void ReshowCaption();

    stateDepo m_state = sdReady;
    QPointer<CIdsObject> m_session;
    float m_requested = 0;
    // Set once the dialog is ending: a signal arriving while the outcome's
    // form is up changes nothing more.
    bool m_ending = false;
    QLabel* m_caption = nullptr;
    CMoneyField* m_amount = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};
} // namespace gui
