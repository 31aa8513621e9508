// The trader of an account without real money sets its balance: one whole
// number, proposed as the recommended minimum for the open positions (100
// per trading unit plus the current losses, at least 1000). The dialog runs
// modally and waits, with its field locked, for the server's answer. What
// the field did not take of the amount as typed is told at the press of
// Change, and nothing is sent at that press.
#pragma once

#include <QDialog>

class CIdsObject;
class CMoneyField;
class QLabel;
class QPushButton;

class CMyChangeDeposit : public QDialog
{
    Q_OBJECT
public:
    enum stateDepo { sdEmpty = 0, sdReady = 1, sdWaiting = 2 };
    enum { MaxDeposit = 70000000 };

    CMyChangeDeposit(CIdsObject* session, QWidget* parent);

    float GetMinRecDepo() const;
    void SetState(stateDepo state);
    stateDepo state() const { return m_state; }
    bool TestText() const;
    void ReshowCaption();
    virtual void languageChange();

    CMoneyField* amountEdit() const { return m_amount; }
    QLabel* recommendedLabel() const { return m_recommended; }
    QPushButton* changeButton() const { return m_change; }
    QPushButton* cancelButton() const { return m_cancel; }

protected slots:
    void CancelClicked();
    void CancelDialog(int reason);
    void StartChangeDepo();
    void CheckChangedText(const QString& text);
    void ConfirmChangeDepo();
    void RejectChangeDepo(int code, const QString& text, int kind);
    void ReInitDeal();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void initWidgetData();

    CIdsObject* m_session;
    stateDepo m_state = sdEmpty;
    // The balance asked for while waiting.
    float m_pending = 0;
    CMoneyField* m_amount = nullptr;
    QLabel* m_warning = nullptr;
    QLabel* m_prompt = nullptr;
    QLabel* m_recommended = nullptr;
    QPushButton* m_change = nullptr;
    QPushButton* m_cancel = nullptr;
};
