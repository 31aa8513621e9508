// The account statement in a window of its own: the page the session's
// statement makes, shown read-only, to print, to save as an HTML file, to
// open in a spreadsheet program, with a link to client support.
#pragma once

#include <QByteArray>
#include <QDialog>
#include <QPointer>
#include <QString>

#include <vector>

class CIdsObject;
class CToolButtonQuarne;
class LabelAction;
class QFrame;
class QLabel;
class QTextEdit;
class QToolButton;

namespace events {
// Sent (not posted) to the opener when the viewer is closed: the opener
// forgets it and must not delete it while it handles the event.
enum { ReportViewerClosing = 64011 };
} // namespace events

class CViewReportQN : public QDialog
{
    Q_OBJECT
public:
    // The page starts with this head; the body element stays open.
    static const QString& PageHead();
    // The width the statement is laid out at, whatever the window's.
    enum { PageWidth = 960 };
    // The most table rows the view shows at once: Qt lays a table out whole,
    // so a statement of thousands of rows is shown a screen at a time, each
    // continued table under its column heads again.
    enum { RowsPerScreen = 1000 };

    // The kind is accepted for the opener's sake and not used.
    CViewReportQN(int kind, CIdsObject* session, QWidget* parent);

    // Builds the page again from the session's statement and shows it.
    void InitData();
    QString GenerateReport() const;
    // The whole page as one document gives it, for printing (no encoding)
    // and saving (the encoding named in its head), whatever screen is shown.
    QString PageHtml(const QByteArray& encoding = QByteArray()) const;
    // Shows the screen of that number (from 0) of the page; out of range,
    // nothing changes.
    void ShowScreen(int screen);
    int screenCount() const { return int(m_cuts.size()) + 1; }
    int currentScreen() const { return m_screen; }
    // The whole page as HTML in UTF-8 (its head says so), replacing the file
    // whole; false, after the error box, when it could not be written.
    bool SaveDataToFile(const QString& path);
    void ReshowCaption();
    void languageChange();
    void ApplySkinData();
    void SendMessageForClose();

    // The page last set by InitData.
    const QString& page() const { return m_page; }
    QTextEdit* pageView() const { return m_view; }
    QFrame* topBar() const { return m_topBar; }
    CToolButtonQuarne* printButton() const { return m_print; }
    CToolButtonQuarne* saveButton() const { return m_save; }
    CToolButtonQuarne* exportButton() const { return m_export; }
    LabelAction* supportLink() const { return m_link; }
    QFrame* screenBar() const { return m_screenBar; }
    QToolButton* previousScreenButton() const { return m_previous; }
    QToolButton* nextScreenButton() const { return m_next; }
    QLabel* screenLabel() const { return m_screenLabel; }

protected slots:
    void SaveAs();
    void print();
    void StartExecl();
    void MailSupportPressed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void customEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

    // Where the files go, from the module object; empty without one.
    virtual QString userFolder() const;
    virtual QString workFolder() const;
    virtual QString transportConfig() const;

private:
    // Where a screen after the first starts in the parsed page, and the
    // start tag and column heads of the table it continues (none when it
    // starts between tables).
    struct ScreenCut
    {
        int at;
        QString resumed;
    };

    static std::vector<ScreenCut> screenCuts(const QString& parsed);
    QString screenText(int screen) const;
    void InitDataWidget();
    void placeView();

    QPointer<QWidget> m_opener;
    QPointer<CIdsObject> m_session;
    CToolButtonQuarne* m_print = nullptr;
    CToolButtonQuarne* m_save = nullptr;
    CToolButtonQuarne* m_export = nullptr;
    QTextEdit* m_view = nullptr;
    QFrame* m_topBar = nullptr;
    LabelAction* m_link = nullptr;
    QFrame* m_screenBar = nullptr;
    QToolButton* m_previous = nullptr;
    QToolButton* m_next = nullptr;
    QLabel* m_screenLabel = nullptr;
    QString m_page;
    // The page as the view parses it, and where its screens start.
    QString m_parsed;
    std::vector<ScreenCut> m_cuts;
    int m_screen = 0;
};
