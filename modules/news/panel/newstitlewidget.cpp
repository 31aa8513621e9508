/*
 * Keeps the headlines spread over two lists that look like one. A new headline enters the top list
 * or the main list by its time, and checkNewsLists then pushes surplus top rows down and trims the
 * oldest rows of the main list. Selection and keyboard focus pass between the lists through
 * getOppositeFor, and the popup menu hands its choices to the list it was opened on.
 */
#include "modules/news/panel/newstitlewidget.h"

#include "modkit/module/module.h"
#include "modules/news/model/news.h"
#include "modules/news/panel/newslistview.h"
#include "modules/news/panel/newsskin.h"
#include "modules/news/panel/newswidget.h"

#include <QResizeEvent>
#include <QScrollBar>

namespace fx_news {

namespace {
QString text(const char* key, const char* english)
{
    // The English text stands in when there is no module or the translation is empty.
    const CModule* module = GetModule();
    const QString translated = module ? module->tr(key) : QString();
    return translated.isEmpty() ? QString::fromLatin1(english) : translated;
}
} // namespace

// ---- CNewsTitleWidget

CNewsTitleWidget::CNewsTitleWidget(CNewsWidget* owner, const std::shared_ptr<CNewsSkin>& skin, QWidget* parent,
                                   const char* name, Qt::WindowFlags flags)
    : QFrame(parent, flags), m_owner(owner), m_skin(skin)
{
    m_mainList = new CNewsListView(this, skin);
    m_topList = new CNewsListView(this, skin);
    if (name)
        setObjectName(QString::fromLatin1(name));
    // A starting height of 20, used until resizeWidget has a row to measure.
    m_topList->resize(width(), 20);
    m_mainList->resize(width(), height() - m_topList->height());
    m_mainList->move(0, m_topList->height());
    m_mainList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_mainList->verticalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
    m_mainList->setFrameShape(QFrame::NoFrame);
    m_topList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void CNewsTitleWidget::addNewsSmart(const std::shared_ptr<News>& news)
{
    if (!news)
        return;
    // The top row decides: with 10:05 on top, a 10:03 headline goes to the main list, while 10:05
    // or later, or a headline for an empty top list, becomes the new top row.
    const auto* top = dynamic_cast<CNewsListItem*>(m_topList->topLevelItem(0));
    if (top && top->news() && news->getDateTime() < top->news()->getDateTime())
        m_mainList->addNewsSmart(news);
    else
        new CNewsListItem(m_topList, m_skin, news, nullptr);
    checkNewsLists();
    update();
}

void CNewsTitleWidget::checkNewsLists()
{
    // Rows leave from the bottom and enter the main list at its top, which keeps the order: with
    // A, B, C on top, C moves first, then B above it, and A stays.
    while (m_topList->topLevelItemCount() > 1) {
        QTreeWidgetItem* last = m_topList->topLevelItem(m_topList->topLevelItemCount() - 1);
        // Taken out of the list, a row no longer knows it was selected.
        const bool selected = last->isSelected();
        // Taking a row out makes this code its owner until it is inserted below or deleted.
        m_topList->takeTopLevelItem(m_topList->topLevelItemCount() - 1);
        if (!dynamic_cast<CNewsListItem*>(last)) {
            delete last;
            continue;
        }
        m_mainList->insertTopLevelItem(0, last);
        if (selected) {
            m_mainList->setFocus(Qt::OtherFocusReason);
            m_mainList->setCurrentItem(last);
        }
    }
    m_topList->clearSelection();
    m_topList->setCurrentItem(nullptr);
    // One place of the count belongs to the top list: 30 on show leaves 29 rows here.
    const int limit = m_skin ? int(m_skin->getNewsToDisplayCount()) - 1 : 29;
    while (m_mainList->topLevelItemCount() > qMax(0, limit))
        delete m_mainList->takeTopLevelItem(m_mainList->topLevelItemCount() - 1);
}

void CNewsTitleWidget::clearNews()
{
    m_topList->clear();
    m_mainList->clear();
    if (m_owner)
        m_owner->UpdateTitle();
}

QString CNewsTitleWidget::getTitle() const
{
    // Without a current row the newest headline names the window; without headlines the text is
    // empty, so the ", " is not left standing alone.
    QTreeWidgetItem* row = m_topList->currentItem();
    if (!row)
        row = m_topList->topLevelItem(0);
    auto* headline = dynamic_cast<CNewsListItem*>(row);
    return headline ? QStringLiteral(", ") + headline->getFullTitle() : QString();
}

std::shared_ptr<News> CNewsTitleWidget::getSelectedNews() const
{
    // A selection in the top list wins over one in the main list.
    std::shared_ptr<News> news = m_topList->getSelectedNews();
    return news ? news : m_mainList->getSelectedNews();
}

int CNewsTitleWidget::getRowHeight() const
{
    // Measures the first child of the first main row: 0 without a row or child, -1 when the child
    // has no valid size hint.
    QTreeWidgetItem* first = m_mainList->topLevelItem(0);
    if (!first || first->childCount() == 0)
        return 0;
    const QSize hint = first->child(0)->sizeHint(0);
    return hint.isValid() ? hint.height() : -1;
}

void CNewsTitleWidget::setListViewFocus()
{
    if (m_mainList->currentItem())
        m_mainList->setFocus(Qt::OtherFocusReason);
    else
        m_topList->setFocus(Qt::OtherFocusReason);
}

CNewsListView* CNewsTitleWidget::getOppositeFor(const CNewsListView* list) const
{
    return list == m_mainList ? m_topList : m_mainList;
}

void CNewsTitleWidget::onListSelected(CNewsListView* list)
{
    getOppositeFor(list)->clearSelection();
}

void CNewsTitleWidget::goTo(CNewsListView* from, bool last)
{
    CNewsListView* target = getOppositeFor(from);
    from->clearSelection();
    // The focus moves before the count is checked, so an empty list takes it as well.
    target->setFocus(Qt::OtherFocusReason);
    const int count = target->topLevelItemCount();
    if (count == 0)
        return;
    QTreeWidgetItem* row = target->topLevelItem(last ? count - 1 : 0);
    target->setCurrentItem(row);
    row->setSelected(true);
    QScrollBar* bar = target->verticalScrollBar();
    bar->setValue(last ? bar->maximum() : bar->minimum());
}

void CNewsTitleWidget::goDownFrom(CNewsListView* list)
{
    goTo(list, false);
}

void CNewsTitleWidget::goUpFrom(CNewsListView* list)
{
    goTo(list, true);
}

void CNewsTitleWidget::updateSkin()
{
    // The lists take the new look first, since resizeWidget measures a row drawn with it;
    // checkNewsLists then applies a changed headline count.
    m_mainList->applySkin();
    m_topList->applySkin();
    resizeWidget();
    checkNewsLists();
    update();
}

void CNewsTitleWidget::resizeWidget()
{
    QTreeWidgetItem* first = m_mainList->topLevelItem(0);
    if (!first)
        return;
    // A row of 16 with margins of 1 above and below gives a top list 16 + 1 + 1 + 2 = 20 high; the
    // main list gets the rest.
    const QMargins margins = m_mainList->contentsMargins();
    const int rowHeight = m_mainList->visualItemRect(first).height();
    m_topList->resize(m_topList->width(), rowHeight + margins.top() + margins.bottom() + 2);
    m_mainList->resize(m_mainList->width(), height() - m_topList->height());
    m_mainList->move(0, m_topList->height());
}

void CNewsTitleWidget::resizeEvent(QResizeEvent* event)
{
    const int w = event->size().width();
    const int h = event->size().height();
    const int topHeight = m_topList->topLevelItemCount() > 0 ? m_topList->height() : 20;
    m_topList->resize(w, topHeight);
    // At a width of 300 with a first column of 24, the title column is 274 wide here and 256 in
    // the main list.
    m_topList->setColumnWidth(1, w - m_topList->columnWidth(0) - 2);
    m_mainList->resize(w, h - m_topList->height());
    m_mainList->setColumnWidth(1, w - m_mainList->columnWidth(0) - 20);
    QFrame::resizeEvent(event);
}

// ---- CNewsSplitter

CNewsSplitter::CNewsSplitter(Qt::Orientation orientation, QWidget* parent, const char* name)
    : QSplitter(orientation, parent)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    setOpaqueResize(true);
}

// ---- NewsPopupMenu

NewsPopupMenu::NewsPopupMenu(const std::shared_ptr<News>& news, bool online, CNewsListView* list, const char* name)
    : QMenu(list), m_news(news), m_list(list)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    m_open = addAction(text("N0037", "Open in Preview window"), this, &NewsPopupMenu::menuOpenNews);
    m_open->setShortcut(QKeySequence(Qt::Key_Enter));
    m_open->setData(1);
    // Opening and refreshing are offered online, while marking as read is also possible offline.
    m_open->setEnabled(online);
    m_markAll = addAction(text("N0059", "Mark all news as read"), this, &NewsPopupMenu::menuMarkAllRead);
    m_markAll->setData(2);
    m_refresh = addAction(text("C0083", "Refresh"), this, &NewsPopupMenu::menuReconnect);
    m_refresh->setData(3);
    m_refresh->setEnabled(online);
}

void NewsPopupMenu::menuOpenNews()
{
    if (!m_list)
        return;
    // The menu holds the headline itself, so it still opens after its row has been trimmed.
    m_list->onNewsOpened(m_news, true);
    m_list->setReadCurrNews();
}

void NewsPopupMenu::menuMarkAllRead()
{
    if (m_list)
        m_list->onMarkAllRead();
}

void NewsPopupMenu::menuReconnect()
{
    if (m_list)
        m_list->onReconnect();
}

void NewsPopupMenu::menuProperty()
{
    if (m_list)
        m_list->onProperty();
}

} // namespace fx_news
