// The profile name and new password, typed twice: the form for a new
// profile, and the change form where the name is shown but fixed.
#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class CMainWindowModule;
class QHBoxLayout;
class QLabel;
class CFxLineEdit;
class QLineEdit;
class QPushButton;
class QSpacerItem;

class CMyNameUser : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kMaxLength = 20;
    // Whether no profile has this (trimmed) name yet.
    using IsNewUser = std::function<bool(const QString& name)>;

    // The change form: the profile's name, shown disabled; nothing of its
    // password is given.
    CMyNameUser(CMainWindowModule& module, const QString& userName, QWidget* parent, const char* name = nullptr,
                bool modal = true, Qt::WindowFlags flags = Qt::WindowFlags());
    // The new-user form.
    CMyNameUser(CMainWindowModule& module, IsNewUser isNewUser, QWidget* parent, const char* name = nullptr,
                bool modal = true, Qt::WindowFlags flags = Qt::WindowFlags());
    ~CMyNameUser() override;

    // Read by the caller once the dialog was accepted, and wiped with
    // wipeTexts() when it has taken them.
    QString m_nameUser;
    QString m_pass2;
    QString m_pass1;

    void wipeTexts();

public slots:
    void ExitControl();
    void clickedHelp();
    void changePass2(const QString& text);
    void changePass1(const QString& text);
    void changeName(const QString& text);
    void languageChange();

protected:
    void changeEvent(QEvent* event) override;

private:
    void InitForms();
    void changeText(QLineEdit* edit, QString& member, const QString& text);
    void refuse(const QString& text);

    CFxLineEdit* m_editPass2;
    CFxLineEdit* m_editPass1;
    CFxLineEdit* m_editName;
    QPushButton* m_help;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    QLabel* m_labelName;
    QLabel* m_labelPass1;
    QLabel* m_labelPass2;
    bool m_newUser;
    CMainWindowModule& m_module;
    IsNewUser m_isNewUser;
    QHBoxLayout* m_layout = nullptr;
    QSpacerItem* m_spacer = nullptr;
};
