// The dealer's messages to the trader, newest first, in one window the
// dealing window keeps while it is open. The texts come from the server:
// their markup is shown, but nothing they name is fetched, and their links
// open only web and mail addresses.
#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTextCursor>

class QUrl;

class CIdsObject;
class QPushButton;
class QTextBrowser;

class CMyDealerMessage : public QDialog
{
    Q_OBJECT
public:
    // The parent (the dealing window) hears of the closing.
    CMyDealerMessage(CIdsObject* session, const QString& text, QWidget* parent);
    // Messages still waiting for their turn are logged as not shown.
    ~CMyDealerMessage() override;

    // Puts the message above those shown, under a grey rule: at once, or,
    // when one was put in during this turn of the event loop already, in a
    // later turn, in order. Of those waiting, only as many as the window
    // keeps wait: the oldest past them are logged and told at once
    // (messageNotShown), never shown.
    void AddMessage(const QString& text);
    // Takes the messages still waiting for their turn, oldest first: the
    // window puts them in no more. The parent takes them as the window
    // closes; those it leaves are logged as not shown.
    QStringList takeWaiting();
    // Logs a message handed over that was never put in, as the window logs
    // those it no longer shows.
    static void LogNotShown(const QString& text);
    // Has the layout worker load the fonts of the window's view before the
    // first message comes.
    static void WarmUp();
    void ReshowCaption();
    virtual void languageChange();

    QTextBrowser* view() const { return m_view; }
    QPushButton* closeButton() const { return m_close; }

    // The messages shown, oldest first: the newest, as many as the window
    // keeps.
    const QStringList& messages() const { return m_messages; }
    // Messages handed over but not yet put in: they wait for later turns.
    int waitingMessages() const { return m_waiting.size(); }

signals:
    // A message handed over that will never be shown: as many newer ones
    // came before its turn as the window keeps. It is logged already.
    void messageNotShown(const QString& text);

public slots:
    void accept() override;
    void reject() override;
    // Opens web and mail addresses only.
    void MyLinkClicked(const QUrl& link);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void SendMessageForClose();
    void leaveWaiting();
    void showWaiting();
    void keep(const QString& text);
    void placeChildren();

    QWidget* m_notify;
    QPushButton* m_close = nullptr;
    QTextBrowser* m_view = nullptr;
    QStringList m_messages;
    QList<QTextCursor> m_ends; // where each message ends in the view, in the same order
    QList<qint64> m_costs; // one layout of each one's markup in the probe, in microseconds, in the same order
    int m_keptCharacters = 0;
    qint64 m_keptCost = 0;
    QStringList m_waiting; // messages not yet put in, oldest first
    bool m_turnTaken = false; // a message was put in during this turn of the event loop
};
