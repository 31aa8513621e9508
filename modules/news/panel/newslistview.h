// One list of headlines of the news panel, newest at the top: it places
// headlines by time, refuses duplicates, draws each in its skin colour with
// its state picture, opens a headline when it is pressed, double-clicked or
// chosen with the keyboard, and hands the focus to the other list at its ends.
#pragma once

#include <QMultiHash>
#include <QPoint>
#include <QTreeWidget>

#include <memory>

class QDateTime;

namespace fx_news {

class CNewsSkin;
class CNewsTitleWidget;
class News;

class CNewsListItem : public QTreeWidgetItem
{
public:
    // Inserted after the preceding row, at the top when it is null.
    CNewsListItem(QTreeWidget* list, const std::shared_ptr<CNewsSkin>& skin, const std::shared_ptr<News>& news,
                  QTreeWidgetItem* preceding);

    void markRead();
    void updatePixmap();
    QString getFullTitle();
    void setStyleOptions(QStyleOptionViewItem& option) const;
    const std::shared_ptr<News>& news() const { return m_news; }

private:
    QString m_fullTitle;
    std::shared_ptr<News> m_news;
    std::shared_ptr<CNewsSkin> m_skin;
};

class CNewsListView : public QTreeWidget
{
    Q_OBJECT

public:
    static const QPoint POPUP_POINT;

    CNewsListView(CNewsTitleWidget* pane, const std::shared_ptr<CNewsSkin>& skin, const char* name = nullptr);
    ~CNewsListView() override;

    bool addNewsSmart(const std::shared_ptr<News>& news);
    bool isNewsAlreadyExist(const News& news) const;
    QTreeWidgetItem* findListItemByDateTime(const QDateTime& time) const;
    std::shared_ptr<News> getSelectedNews() const;
    void markAllRead();
    void onMarkAllRead();
    // Marks the headline of the last popup read where a row still shows it.
    void setReadCurrNews();
    void onNewsOpened(const std::shared_ptr<News>& news, bool window);
    void onReconnect();
    void onProperty();
    void applySkin();
    void onItemOpened(QTreeWidgetItem* row, bool window);

    CNewsTitleWidget* pane() const { return m_pane; }
    // The row of the last popup while this list still shows its headline;
    // null once the row is gone (trimmed, cleared, or moved to the other list).
    CNewsListItem* popupRow() const;
    // The row of this list that shows the headline, or null.
    CNewsListItem* rowOf(const News& news) const;

public slots:
    void clickedNews(QTreeWidgetItem* row, int column);
    void doubleClickedNews(QTreeWidgetItem* row, int column);
    void customContextMenuRequestedSlot(const QPoint& point);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    // Rows by title (a title never changes, a body may still arrive): the
    // duplicate check of every new headline looks here instead of walking
    // the list.
    void indexRows(const QModelIndex& parent, int first, int last, bool added);

    QMultiHash<QString, const CNewsListItem*> m_byTitle;
    // The headline of the last popup, not its row: the menu does not block,
    // so newer headlines and account changes delete rows while it is open.
    std::weak_ptr<News> m_popupNews;
    std::shared_ptr<CNewsSkin> m_skin;
    CNewsTitleWidget* m_pane;
};

} // namespace fx_news
