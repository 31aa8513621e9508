// The trader changes the password of the logged-in account: the current
// password, the new one twice. The dialog runs modally and waits, with its
// fields locked, for the server's answer; the texts typed stay in the
// fields only.
#pragma once

#include <QDialog>

class CIdsObject;
class QLabel;
class QLineEdit;
class QPushButton;

class CMyChangePassword : public QDialog
{
    Q_OBJECT
public:
    enum statePass { spIncomplete = 0, spReady = 1, spWaiting = 2 };
    enum { MaxPasswordLength = 20 };

    CMyChangePassword(CIdsObject* session, QWidget* parent);

    void SetState(statePass state);
    statePass state() const { return m_state; }
    // All three fields hold more than blanks.
    bool TestText() const;
    void ReshowCaption();
    virtual void languageChange();

    QLineEdit* currentEdit() const { return m_current; }
    QLineEdit* newEdit() const { return m_new; }
    QLineEdit* confirmEdit() const { return m_confirm; }
    QPushButton* changeButton() const { return m_change; }
    QPushButton* cancelButton() const { return m_cancel; }

protected slots:
    void ReInitDeal();
    void PasswordChange();
    void PasswordChangeFailed(int code, const QString& text, int kind);
    void CloseSession(int reason);
    void CheckChangedText(const QString& text);
    void StartChangePasst();
    void CancelDialog();

protected:
    void changeEvent(QEvent* event) override;

private:
    void initWidgetData();
    void SetContentGeometry();
    void AdjustContentSize();
    void limitText(QLineEdit* edit, const QString& text);
    void showError(int code, const QString& text);
    void forgetPending();

    CIdsObject* m_session;
    statePass m_state = spIncomplete;
    // The new password while its change is on its way; nowhere else.
    QString m_pending;
    QLabel* m_newLabel = nullptr;
    QLabel* m_currentLabel = nullptr;
    QLabel* m_confirmLabel = nullptr;
    QLineEdit* m_current = nullptr;
    QLineEdit* m_new = nullptr;
    QLineEdit* m_confirm = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_change = nullptr;
};
