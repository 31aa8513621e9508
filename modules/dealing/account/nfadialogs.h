// The two answers to a special account state the server reports after a
// login: a temporary password that must be replaced before trading
// (CNFAChagePassword, run modally), and a blocked account (CNFABlocked).
// Both end the session through the dealing window, which receives the
// session's events: the password dialog whenever it ends without a
// confirmed change, the blocked-account window on OK.
#pragma once

#include <QDialog>
#include <QString>

class CFxTextBrowser;
class CIdsObject;
class LabelAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QUrl;

class CNFAChagePassword : public QDialog
{
    Q_OBJECT
public:
    enum { MaxPasswordLength = 20 };

    CNFAChagePassword(CIdsObject* session, QWidget* parent);

    QLineEdit* passwordEdit() const { return m_password; }
    QLineEdit* repeatEdit() const { return m_repeat; }
    QPushButton* confirmButton() const { return m_confirm; }
    QPushButton* cancelButton() const { return m_cancel; }

public slots:
    void accept() override;
    void reject() override;

protected slots:
    void clickedBtnOk();
    void clickedBtnCancel();
    void PasswordChange();
    void PasswordChangeFailed(const QString& text);
    void CloseSession(int reason);
    void textChangedPwd(const QString& text);
    void textChangedPwd1(const QString& text);

private:
    void InitForms();
    void limitText(QLineEdit* edit, const QString& text);
    void detachSession();
    QString newPassword() const;

    QLabel* m_explanation = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_repeat = nullptr;
    QPushButton* m_confirm = nullptr;
    QPushButton* m_cancel = nullptr;
    CIdsObject* m_session;
    bool m_ended = false;
    // The new password while its change is on its way; nowhere else.
    QString m_pending;
};

class CNFABlocked : public QDialog
{
    Q_OBJECT
public:
    // The text is the server's; its markup is shown, nothing it names is
    // fetched, and its links open only web and mail addresses.
    CNFABlocked(CIdsObject* session, const QString& text, QWidget* parent);

    void setText(const QString& text);
    const QString& text() const { return m_text; }
    CFxTextBrowser* view() const { return m_view; }
    LabelAction* linkButton() const { return m_link; }
    QPushButton* okButton() const { return m_ok; }

public slots:
    void reject() override;
    void clickedBtnOk();
    void clickedLabelOk();

protected slots:
    void MyLinkClicked(const QUrl& link);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void InitForms();
    QObject* window() const;
    void SendMessageForClose();

    QString m_text;
    QLabel* m_message = nullptr;
    LabelAction* m_link = nullptr;
    CFxTextBrowser* m_view = nullptr;
    QPushButton* m_ok = nullptr;
    CIdsObject* m_session;
    bool m_closedNotice = false;
};
