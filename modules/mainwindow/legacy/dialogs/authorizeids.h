// The login form of a trading account: offers the remembered account names
// and hands the account and password to whoever opened it. It sends nothing
// itself; the password stays in this form only, and is wiped when the form
// is rejected or goes.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class CFxComboBox;
class CFxLineEdit;
class QEvent;
class QFrame;
class QLabel;
class QPushButton;
class QShowEvent;
namespace gui {
class LabelAction;
}

class CAuthorizeIds : public QDialog
{
    Q_OBJECT

public:
    explicit CAuthorizeIds(QWidget* parent);
    ~CAuthorizeIds() override;

    void initFormData();
    QString& GetLastLogin(QString& login);
    void GetListLastLogin(QStringList& list);
    bool TestText() const;

    // What the opener reads after an accepted result.
    const QString& accountName() const { return m_account; }
    const QString& password() const { return m_password; }

    void done(int result) override;

public slots:
    virtual void languageChange();
    void LoginTextChanged(const QString& text);
    void PasswordTextChanged(const QString& text);
    void ReturnPressed();
    void GetNewAccountClicked();

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void wipe();

    QString m_account;
    QString m_password;
    // Set by the login action until the form is shown again: one Return can
    // reach the action twice (the field and the box both pass it on), and
    // the opener must log in once.
    bool m_loginTaken = false;
    QLabel* m_textLogin = nullptr;
    CFxComboBox* m_comboListLogin = nullptr;
    QLabel* m_textPassword = nullptr;
    CFxLineEdit* m_editPassword = nullptr;
    QPushButton* m_buttonLogin = nullptr;
    QFrame* m_line = nullptr;
    gui::LabelAction* m_newAccount = nullptr;
};
