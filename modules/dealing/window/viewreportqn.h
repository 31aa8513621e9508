// The account statement in a window of its own: the page the session's
// statement makes, shown read-only, to print, to save as an HTML file, to
// open in a spreadsheet program, with a link to client support.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

class CIdsObject;
class CToolButtonQuarne;
class LabelAction;
class QFrame;
class QTextEdit;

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

    // The kind is accepted for the opener's sake and not used.
    CViewReportQN(int kind, CIdsObject* session, QWidget* parent);

    // Builds the page again from the session's statement and shows it.
    void InitData();
    QString GenerateReport() const;
    // The page view's document as HTML in UTF-8 (its head says so), replacing
    // the file whole; false, after the error box, when it could not be written.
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
    void InitDataWidget();

    QPointer<QWidget> m_opener;
    QPointer<CIdsObject> m_session;
    CToolButtonQuarne* m_print = nullptr;
    CToolButtonQuarne* m_save = nullptr;
    CToolButtonQuarne* m_export = nullptr;
    QTextEdit* m_view = nullptr;
    QFrame* m_topBar = nullptr;
    LabelAction* m_link = nullptr;
    QString m_page;
};
