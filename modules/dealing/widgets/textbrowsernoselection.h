// A read-only text browser for the dialogs' explanatory texts: nothing can
// be selected, there are no scroll bars, and its links answer the mouse.
#pragma once

#include <QTextBrowser>
#include <QUrl>

class TextBrowserNoSelection : public QTextBrowser
{
    Q_OBJECT
public:
    explicit TextBrowserNoSelection(QWidget* parent);

    // While set (the default) a clicked link opens in the web browser.
    void SetOpenLinks(bool open) { m_openLinks = open; }
    bool GetOpenLinks() const { return m_openLinks; }

signals:
    void LinkClicked(const QUrl& link);

protected slots:
    virtual void MyLinkClicked(const QUrl& link);

private:
    bool m_openLinks = true;
};
