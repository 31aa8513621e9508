// The login page of the dealing window: account number with the remembered
// logins, password, "Remember me", the Enter button with its wait
// animation, the forgotten-password link, the logo and the free-demo panel.
// It starts the session's login, shows the server's refusals and remembers
// the login (never the password) once the session works.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QWidget>

class CIdsObject;
class CWaitElement;
class LabelAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

enum MStateAuthNoWork : int { msanwInput = 0, msanwWaiting = 1 };

class CMyNoWork;

// Key presses on the page's two buttons: every one is taken, Return logs
// in (on either button), Space on the new-account button opens its page, and
// Tab moves on.
class BaseEater : public QObject
{
    Q_OBJECT
public:
    explicit BaseEater(CMyNoWork* page);

protected:
    CMyNoWork* m_page;
};

class LogInPressed : public BaseEater
{
    Q_OBJECT
public:
    using BaseEater::BaseEater;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

class NewAccountPressed : public BaseEater
{
    Q_OBJECT
public:
    using BaseEater::BaseEater;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

class CMyNoWork : public QWidget
{
    Q_OBJECT
    friend class LogInPressed;
    friend class NewAccountPressed;

public:
    // The session is not owned; the page starts hidden-flagged so that the
    // first ShowForConnect takes effect.
    CMyNoWork(CIdsObject* session, QWidget* parent = nullptr);
    ~CMyNoWork() override;

    void ShowForConnect();
    void HideForDisconnect();
    void StopWaitElement();
    void SetLastLogin();
    void ApplySkinData();
    // The trimmed texts of both fields.
    void GetLoginPassword(QString& login, QString& password) const;

    int inputState() const { return m_state; }
    bool hiddenFlag() const { return m_hidden; }
    QComboBox* loginField() const { return m_login; }
    QLineEdit* passwordField() const { return m_password; }
    QCheckBox* rememberBox() const { return m_remember; }
    QPushButton* enterButton() const { return m_enter; }
    QPushButton* demoButton() const { return m_demo; }
    LabelAction* logo() const { return m_logo; }
    LabelAction* forgotLink() const { return m_forgot; }
    QLabel* waitPicture() const { return m_waitLabel; }
    QGroupBox* leftBox() const { return m_leftBox; }
    QGroupBox* loginBox() const { return m_loginBox; }
    QGroupBox* rightBox() const { return m_rightBox; }
    QWidget* loginArea() const { return m_loginArea; }
    QWidget* rightArea() const { return m_rightArea; }
    QLabel* demoHeading() const { return m_demoHeading; }
    QLabel* demoText() const { return m_demoText; }
    // Shown while a login waits for a server it cannot reach.
    QLabel* unreachableNotice() const { return m_unreachable; }
    // Shown while a login waits for a server that took both connections and
    // has not answered.
    QLabel* silentServerNotice() const { return m_silent; }

protected slots:
    void OpenSitePressed();
    void ForgetPasswordPressed();
    virtual void LoginTextChanged(const QString& text);
    virtual void PasswordTextChanged(const QString& text);
    virtual void AtBad(int code, const QString& text, int packetType);
    virtual void CancelOperation();
    virtual void CheskSaveLogin();
    void AtBadTerminal(const QString& qsErrStr, const QString& qsNameRef, const QString& qsRef);

public slots:
    virtual void ClickButtonNewAccount();
    virtual void ReturnPressed();
    void AtOk();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    virtual void languageChange();

private:
    void InitFormData();
    void SetStateInputData(int state);
    void TestText();
    void NewAccount();
    // Once the login has waited long enough: one notice says why it waits,
    // the server unreachable while either connection is down, or silent
    // while both are up and the login has no answer.
    void ShowReach();
    void tellUnreachable();

    CIdsObject* m_session;
    CWaitElement* m_wait = nullptr;
    int m_state = msanwInput;
    bool m_hidden = true;
    // A refusal handled while the login request was being made.
    bool m_refusedAtOnce = false;
    QList<int> m_openRefusals;

    QGroupBox* m_leftBox = nullptr;
    LabelAction* m_logo = nullptr;
    QGroupBox* m_loginBox = nullptr;
    QWidget* m_loginArea = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_loginLabel = nullptr;
    QComboBox* m_login = nullptr;
    QCheckBox* m_remember = nullptr;
    QLabel* m_passwordLabel = nullptr;
    QLineEdit* m_password = nullptr;
    QLabel* m_waitLabel = nullptr;
    QLabel* m_unreachable = nullptr;
    QLabel* m_silent = nullptr;
    QTimer* m_reachWait = nullptr;
    // The login has waited past the notice's delay.
    bool m_reachDue = false;
    QPushButton* m_enter = nullptr;
    LabelAction* m_forgot = nullptr;
    QGroupBox* m_rightBox = nullptr;
    QWidget* m_rightArea = nullptr;
    QLabel* m_demoHeading = nullptr;
    QLabel* m_demoText = nullptr;
    QPushButton* m_demo = nullptr;
};
