// The password question before a protected profile is changed or opened.
// It holds the profile's stored text (a hash), never a password, and asks
// the module whether an entry is the root password.
#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class CMainWindowModule;
class QFrame;
class QHBoxLayout;
class QLabel;
class CFxLineEdit;
class QPushButton;
class QSpacerItem;

class CMyPasswordDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kMaxLength = 20;
    using RootCheck = std::function<bool(const QString& entered)>;

    // stored: the profile's stored password text; root: the root password
    // test, in constant time.
    CMyPasswordDlg(CMainWindowModule& module, const QString& stored, RootCheck root, QWidget* parent,
                   const char* name = nullptr, bool modal = true, Qt::WindowFlags flags = Qt::WindowFlags());
    ~CMyPasswordDlg() override;

    bool isValidPassword();
    // After an accepted entry of a profile whose stored text is a plain
    // password, the hash to keep in its place; empty otherwise.
    const QString& upgradedPassword() const { return m_upgraded; }

public slots:
    void ExitControl();
    void clickedHelp();
    void getDataFromEdit(const QString& text);
    void languageChange();

protected:
    void changeEvent(QEvent* event) override;
    void done(int result) override;

private:
    void InitForms();

    QPushButton* m_help;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    QLabel* m_caption;
    CFxLineEdit* m_edit;
    QFrame* m_frame;
    RootCheck m_root;
    QString m_stored;
    QString m_entered;
    QString m_upgraded;
    CMainWindowModule& m_module;
    QHBoxLayout* m_layout = nullptr;
    QSpacerItem* m_spacer = nullptr;
};
