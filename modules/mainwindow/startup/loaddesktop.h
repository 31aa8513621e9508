// The start window: how the terminal starts (an empty workspace, the last
// run's, or one chosen from the list), the language, working offline, not
// showing the window again, help, and in multi-user mode the user profile.
// It edits a copy of the start choice; the caller takes the copy back when
// the window is accepted.
#pragma once

#include "modules/mainwindow/startup/listworkpath.h"
#include "modules/mainwindow/startwindow.h"

#include "modkit/records/corerecords.h"
#include "modkit/records/mainwindowrecords.h"

#include <QDialog>
#include <QString>

#include <vector>

class CDesktopItem;
class CMainWindowModule;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;
class fxQLabel;
class fxQRadioButton;

class fxLoadDeskTop : public QDialog
{
    Q_OBJECT

public:
    enum FX_CONNECT_STATUS : int32_t { ONLINE = 0, OFFLINE = 1 };
    // Settings documents whose path is longer do not fit the core's request.
    static constexpr int kMaxDocumentPath = 254;

    fxLoadDeskTop(CMainWindowModule& module, const CStartChoice& start, int status, QWidget* parent,
                  const char* name = nullptr, bool modal = false);
    ~fxLoadDeskTop() override;

    bool testEnableWorkData(int mode);
    int getStartState() const;
    void setStartState(int mode);
    void changeStateButton(int code);
    void readStateData(const QString& folder);
    void createList(const QString& folder);
    void getResultState();
    void enableWorkData(int mode);
    QString getMainRsdFile() const;
    CDesktopItem* findItem(const QString& text) const;

    bool isNewUser(const QString& name) const { return m_profiles.isNewUser(name); }
    QString readLastMultiUser();
    void saveLastMultiUser(const QString& name);
    void setWorkFoldersForMain();

    const CStartChoice& result() const { return m_start; }
    int connectStatus() const { return m_status; }
    const CListWorkPath& profiles() const { return m_profiles; }

public slots:
    void OkPressed(QListWidgetItem* item);
    void CommonRadioButton0();
    void CommonRadioButton1();
    void CommonRadioButton2();
    void clickForAreaOne();
    void clickForAreaTwo();
    void clickedItem(QListWidgetItem* item);
    void exitFromDialog();
    void helpPush();
    void doubleClickInList(QListWidgetItem* item);
    void changeUserFolders(int index);
    void addUser();
    void changeUser();
    void SelectedLanguage(int index);
    void ChangeOFFLineData();

private:
    void build();
    void InitListLang();
    void ChangeLanguge(const QString& language);
    void SetCustom();
    void createDemoDesktops();
    bool CheckEnableAlwaysWindow() const;
    void EnabledAlwaysWindow(bool enabled);
    void paintAreas(int mode);
    // The password question for the current profile; false when refused or
    // there is no profile.
    bool askProfilePassword();
    QString versionLine(bool withBuild) const;

    CMainWindowModule& m_module;
    int32_t m_status;
    CListWorkPath m_profiles;
    QFrame* m_frame = nullptr;
    QWidget* m_noneArea = nullptr;
    QWidget* m_lastArea = nullptr;
    QWidget* m_chosenArea = nullptr;
    QComboBox* m_users = nullptr;
    fxQLabel* m_textLabel7 = nullptr;
    fxQLabel* m_textLabel8 = nullptr;
    QCheckBox* m_checkBox1 = nullptr;
    QLabel* m_textLabel11 = nullptr;
    QLabel* m_textLabel3 = nullptr;
    QLabel* m_textLabel4 = nullptr;
    QLabel* m_logo = nullptr;
    fxQLabel* m_lastScreen = nullptr;
    QListWidget* m_list = nullptr;
    QPushButton* m_cancel = nullptr;
    QRadioButton* m_chosenButton = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_help = nullptr;
    QCheckBox* m_offline = nullptr;
    QGroupBox* m_langGroup = nullptr;
    QComboBox* m_languages = nullptr;
    std::vector<coreLanguageItem> m_languageItems;
    QPushButton* m_newUser = nullptr;
    QPushButton* m_changeUser = nullptr;
    int32_t m_multiUser = 0;
    fxQRadioButton* m_lastButton = nullptr;
    fxQRadioButton* m_noneButton = nullptr;
    mwiGetWorkFolder m_folders;
    bool m_lastRun = false;
    bool m_freeChoice = true;
    CStartChoice m_start;
    QString m_askedName; // NAME_SELECT as given, before the window chose
};
