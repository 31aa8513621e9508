// The body views of the news panel: a read-only text view that shows one
// headline's full title and, once it has arrived, its body, always as plain
// text; and the preview window that holds one with a close button and a
// word-wrap check box.
#pragma once

#include <QDialog>
#include <QMutex>
#include <QTextEdit>

#include <memory>

class QCheckBox;
class QPushButton;

// A text edit with its command texts translated and a context menu of its own.
class CFxTextEdit : public QTextEdit
{
    Q_OBJECT

public:
    enum Command { UNDO = 0, REDO, CUT, COPY, PASTE, CLEAR, SELECT_ALL, COMMAND_COUNT };

    explicit CFxTextEdit(QWidget* parent, const QString& text = QString());

    // A null text keeps the default of its command.
    void setPopupMenuText(const QString& undo, const QString& redo, const QString& cut, const QString& copy,
                          const QString& paste, const QString& clear, const QString& selectAll);
    const QString& commandText(int command) const { return m_texts[command]; }
    // The menu of the commands, each entry carrying its number; the caller owns it.
    QMenu* createStandardContextMenu(const QPoint& position);

public slots:
    void clickMenuItem(int command);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QString m_texts[COMMAND_COUNT];
};

namespace fx_news {

class CNewsSkin;
class News;

class CNewsBodyEdit : public CFxTextEdit
{
    Q_OBJECT

public:
    static const char* const NEWS_DELEMITER;
    static const char* const BODY_MISSED_KEY;
    static const char* const BODY_MISSED_TEXT;

    CNewsBodyEdit(const std::shared_ptr<CNewsSkin>& skin, QWidget* parent, const char* name = nullptr);

    void setNews(const std::shared_ptr<News>& news);
    // Redraws only for the headline shown (the same object).
    void updateBody(const std::shared_ptr<News>& news);
    // The body asked for the headline shown (the same object) did not come:
    // the view stops waiting and says so, or shows the body when it is
    // stored after all. Opening the headline again asks anew.
    void showBodyMissed(const std::shared_ptr<News>& news);
    bool bodyMissed() const { return m_missed; }
    void updateNewsText();
    void scrollToTop();
    void setWordWrap(bool on);
    void updateSkin();
    const std::shared_ptr<News>& news() const { return m_news; }

public slots:
    void nextLine();
    void prevLine();

private:
    void draw();

    std::shared_ptr<CNewsSkin> m_skin;
    std::shared_ptr<News> m_news;
    // The request for the shown headline's body ended without it.
    bool m_missed = false;
    // The shown headline's body is what the view draws now.
    bool m_bodyShown = false;
    QMutex m_lock;
};

class CNewsBodyWidget : public QDialog
{
    Q_OBJECT

public:
    CNewsBodyWidget(const std::shared_ptr<CNewsSkin>& skin, const std::shared_ptr<News>& news, QWidget* parent,
                    const QString& name, bool modal, Qt::WindowFlags flags = Qt::WindowFlags());

    void setWordWrap(bool on);
    void setChecked(bool on);
    void updateProperty(const std::shared_ptr<CNewsSkin>& skin);
    void clearBodyWidget();

    CNewsBodyEdit* m_lpEdit = nullptr;
    QPushButton* m_lpButtonClose = nullptr;
    QCheckBox* m_lpCheckWrap = nullptr;

public slots:
    void clickedButton();
    void checkChanged(int state);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::shared_ptr<News> m_news;
    std::shared_ptr<CNewsSkin> m_skin;
};

} // namespace fx_news
