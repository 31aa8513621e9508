// The About box: the logo, a headline with the version and build, the
// company profile with its links, a disclaimer and every loaded module with
// its versions, build and description.
#pragma once

#include "modkit/records/corerecords.h"

#include <QDialog>
#include <QTextBrowser>
#include <QTreeWidgetItem>

class QLabel;
class QPushButton;
class QTextEdit;
class QTreeWidget;
class QUrl;

// The fixed form: widgets at fixed places, no layout.
class FrmAbout : public QDialog
{
    Q_OBJECT

public:
    FrmAbout(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags = {});

    QLabel* lbListModule = nullptr;
    QTextEdit* lEditCopyright = nullptr;
    QTextEdit* txtEdCompanyProfile = nullptr;
    QLabel* VormiLabel = nullptr;
    QTextEdit* txtEditLicense = nullptr;
    QTextEdit* txtEdBrokerProfile = nullptr;
    QTreeWidget* pListModules = nullptr;
    QPushButton* buttonOK = nullptr;

    // The three lines of the warranty disclaimer.
    static QString disclaimer();

protected slots:
    virtual void languageChange();

protected:
    void changeEvent(QEvent* event) override;
};

// Links of the company profile open the mail program when they hold an "@",
// else the web browser; the browser never follows them itself.
class CTextBrowser : public QTextBrowser
{
    Q_OBJECT

public:
    CTextBrowser(QWidget* parent, const char* name);

    static void openSite(const QString& text);
    static void openEmail(const QString& text);

public slots:
    void linkBrokerClicked(const QUrl& url);
};

// One row of the module list.
class CIndicatorsViewItem : public QTreeWidgetItem
{
public:
    CIndicatorsViewItem(QTreeWidget* list, const MODULE_INFO* info);

    // A module's text as it was written: UTF-8 when it is, else Windows-1251.
    static QString moduleText(const char* bytes, int size);
};

class CAboutDlg : public FrmAbout
{
    Q_OBJECT

public:
    static const char kHeadline[];

    CAboutDlg(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags = {});

    void SetCustomIcon();
    void initWidgetData();
    CTextBrowser* browser() const { return m_browser; }
    const QString& companyProfile() const { return m_companyProfile; }
    // "Version", the configuration title and " Build(n)".
    const QString& versionLine() const { return m_versionLine; }

private:
    void fillModules();

    QString m_companyProfile;
    CTextBrowser* m_browser = nullptr;
    QString m_versionLine;
};

// Builds the box over parent (may be null), runs it through the dialog
// provider and destroys it.
void ShowAboutBox(QWidget* parent);
