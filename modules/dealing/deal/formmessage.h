// The dealing plug-in's message form and its two variants: a small modal
// form with a text, a link to client support and a close button, whose
// icon and sound tell a notice, a success and an error apart.
// CCustomErrorMessage's link opens the product page instead of support;
// CNotWorkTimeMessage tells the trader the server does not deal now and
// offers to switch to game mode.
//
// A text that came from the server is shown as plain text, never read as
// markup: pass it as dealing::ServerText. The module's own texts may carry
// markup and links of its own.
#pragma once

#include <QDialog>
#include <QString>
#include <QUrl>

class CIdsObject;
class LabelAction;
class QPushButton;
class QTextBrowser;

enum FormMessageStatus : int { FMS_NOTICE = 0, FMS_SUCCESS = 1, FMS_ERROR = 2 };

namespace dealing {
struct ServerText
{
    QString text;
};
// The server's text as a piece of HTML that shows it literally.
QString EscapedServerText(const QString& text);
// Opens a support or product address: a bare e-mail address as mail, the
// rest in the web browser.
void OpenAddress(const QString& address);
} // namespace dealing

class CIdsObject;
class QWidget;
namespace dealing {
// The terminal's own word about the trader's input, in a notice form over
// parent run to its end: no server spoke, so there is no support link, and
// the whole text is shown.
void TellOwnNotice(CIdsObject* session, QWidget* parent, const QString& title, const QString& text);
} // namespace dealing

class CMyFormMessage : public QDialog
{
    Q_OBJECT
public:
    // The event code is shown under the text when it is above 0 and is not
    // 106 (the not-working-time code); an empty title is "Server message".
    // The session only plays the status' sound; it may be null.
    CMyFormMessage(CIdsObject* session, FormMessageStatus status, int code, const QString& text, const QString& title,
                   QWidget* parent = nullptr);
    CMyFormMessage(CIdsObject* session, FormMessageStatus status, int code, const dealing::ServerText& text,
                   const QString& title, QWidget* parent = nullptr);
    // The session's own notices, which play no sound.
    CMyFormMessage(const QString& title, const QString& text, int status, int code, QWidget* parent = nullptr);

    // The message as the caller gave it.
    QString text() const { return m_text; }
    // What the form shows: the message and the event-code line, as HTML.
    const QString& body() const { return m_body; }
    QString caption() const { return m_caption; }
    int status() const { return m_status; }
    int code() const { return m_code; }
    CIdsObject* session() const { return m_session; }
    QTextBrowser* browser() const { return m_browser; }
    LabelAction* link() const { return m_link; }
    QPushButton* closeButton() const { return m_closeButton; }

    void ReshowCaption();
    virtual void languageChange();
    // Hides the support link and makes the form tall enough for its whole
    // text, up to a few times its height: a notice the trader must read to
    // the end (what to change to send) should not hide its end below a
    // scroll.
    void fitOwnNotice();

public slots:
    void MailSupportPressed();
    void MyLinkClicked(const QUrl& link);

protected:
    // The message as HTML that the form may show as it is.
    struct Html
    {
        QString html;
    };
    CMyFormMessage(CIdsObject* session, int status, int code, const QString& text, const Html& html,
                   const QString& title, QWidget* parent);
    void changeEvent(QEvent* event) override;
    void initWidgetData();

    CIdsObject* m_session;
    int m_status;
    int m_code;
    QString m_text;
    QString m_caption;
    QString m_body;
    QTextBrowser* m_browser = nullptr;
    LabelAction* m_link = nullptr;
    QPushButton* m_closeButton = nullptr;
};

class CCustomErrorMessage : public CMyFormMessage
{
    Q_OBJECT
public:
    // The link shows the link text and opens the product page; the fourth
    // text is kept and never shown.
    CCustomErrorMessage(CIdsObject* session, FormMessageStatus status, int code, const dealing::ServerText& text,
                        const QString& title, const QString& linkText, const QString& extra, QWidget* parent = nullptr);
    void languageChange() override;
    const QString& extraText() const { return m_extra; }

public slots:
    void LoginClassicPressed();

private:
    void finish();

    QString m_linkText;
    QString m_extra;
};

class CNotWorkTimeMessage : public CMyFormMessage
{
    Q_OBJECT
public:
    // The text is the server's not-working-time text.
    CNotWorkTimeMessage(CIdsObject* session, FormMessageStatus status, int code, const QString& text,
                        const QString& title, QWidget* parent = nullptr);
    void languageChange() override;
    QTextBrowser* notice() const { return m_notice; }
    QPushButton* switchButton() const { return m_switchButton; }

public slots:
    void switchTogame();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QTextBrowser* m_notice = nullptr;
    QPushButton* m_switchButton = nullptr;
};
