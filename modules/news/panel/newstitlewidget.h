// The headline pane of the news panel: a one-row list on top holding the
// newest headline and the main list below with the older ones, together at
// most the skin's headlines-on-show count; the splitter that holds the pane
// and the preview view; the popup menu of a headline row.
#pragma once

#include <QFrame>
#include <QMenu>
#include <QSplitter>

#include <memory>

namespace fx_news {

class CNewsListView;
class CNewsSkin;
class CNewsWidget;
class News;

class CNewsTitleWidget : public QFrame
{
public:
    CNewsTitleWidget(CNewsWidget* owner, const std::shared_ptr<CNewsSkin>& skin, QWidget* parent,
                     const char* name = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    void addNewsSmart(const std::shared_ptr<News>& news);
    void checkNewsLists();
    void clearNews();
    QString getTitle() const;
    std::shared_ptr<News> getSelectedNews() const;
    int getRowHeight() const;
    void setListViewFocus();
    CNewsListView* getOppositeFor(const CNewsListView* list) const;
    void onListSelected(CNewsListView* list);
    void goUpFrom(CNewsListView* list);
    void goDownFrom(CNewsListView* list);
    void updateSkin();
    void resizeWidget();

    CNewsWidget* owner() const { return m_owner; }
    CNewsListView* mainList() const { return m_mainList; }
    CNewsListView* topList() const { return m_topList; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void goTo(CNewsListView* from, bool last);

    CNewsWidget* m_owner;
    CNewsListView* m_mainList;
    CNewsListView* m_topList;
    std::shared_ptr<CNewsSkin> m_skin;
};

class CNewsSplitter : public QSplitter
{
public:
    CNewsSplitter(Qt::Orientation orientation, QWidget* parent, const char* name);

protected:
    // The panel lays out both panes itself on every resize.
    void resizeEvent(QResizeEvent*) override {}
    void moveEvent(QMoveEvent*) override {}
};

class NewsPopupMenu : public QMenu
{
    Q_OBJECT

public:
    NewsPopupMenu(const std::shared_ptr<News>& news, bool online, CNewsListView* list, const char* name);

    QAction* openAction() const { return m_open; }
    QAction* markAllAction() const { return m_markAll; }
    QAction* refreshAction() const { return m_refresh; }

public slots:
    void menuOpenNews();
    void menuMarkAllRead();
    void menuReconnect();
    void menuProperty();

private:
    std::shared_ptr<News> m_news;
    CNewsListView* m_list;
    QAction* m_open = nullptr;
    QAction* m_markAll = nullptr;
    QAction* m_refresh = nullptr;
};

} // namespace fx_news
