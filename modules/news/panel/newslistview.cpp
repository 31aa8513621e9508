/*
 * Shows headlines from the latest down, one row each, with an index by title beside the rows.
 * addNewsSmart() refuses duplicates through the index, finds the place by time and creates a row
 * that inserts itself; the model's signals then update the index, so the code that adds rows does
 * not touch it. Opening a row by mouse or Enter goes through onItemOpened() to the owner of the
 * pane, then marks the row read. The pane has a main and a top list, and keys and read marks cross
 * between them through it.
 */
#include "modules/news/panel/newslistview.h"

#include "modules/news/model/news.h"
#include "modules/news/panel/newsskin.h"
#include "modules/news/panel/newstitlewidget.h"
#include "modules/news/panel/newswidget.h"

#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>

namespace fx_news {

const QPoint CNewsListView::POPUP_POINT(5, 2);

// ---- CNewsListItem

CNewsListItem::CNewsListItem(QTreeWidget* list, const std::shared_ptr<CNewsSkin>& skin,
                             const std::shared_ptr<News>& news, QTreeWidgetItem* preceding)
    : QTreeWidgetItem(0), m_news(news), m_skin(skin)
{
    // Inserted here rather than by passing the list to the base constructor: insertion fires
    // rowsInserted at once, and indexRows() needs the object to be a CNewsListItem already, with
    // m_news set. The list owns the row from here on. Without a preceding row it goes to the top.
    if (preceding)
        list->insertTopLevelItem(list->indexOfTopLevelItem(preceding) + 1, this);
    else
        list->insertTopLevelItem(0, this);
    updatePixmap();
    // Titles come from the wire: plain item text, never rich text.
    setText(1, getFullTitle());
    setTextAlignment(0, Qt::AlignHCenter | Qt::AlignVCenter);
}

// Changes the shared News object, so whatever else holds the same headline sees it as read. The
// icon and the row are then refreshed, since the News object does not notify the list here.
void CNewsListItem::markRead()
{
    if (m_news)
        m_news->setRead(true);
    updatePixmap();
    if (QTreeWidget* list = treeWidget())
        list->viewport()->update(list->visualItemRect(this));
}

void CNewsListItem::updatePixmap()
{
    if (m_news && m_skin)
        setIcon(0, QIcon(m_skin->getPixmapForNews(*m_news)));
}

// Asked of the news once and then kept; an empty title is asked for again at the next call.
QString CNewsListItem::getFullTitle()
{
    if (m_fullTitle.isEmpty() && m_news)
        m_fullTitle = m_news->getFullTitle();
    return m_fullTitle;
}

// The colour is worked out at each paint, so a change in the news or skin shows at the next
// repaint without touching the item.
void CNewsListItem::setStyleOptions(QStyleOptionViewItem& option) const
{
    if (m_skin)
        option.palette.setColor(QPalette::Text, m_skin->getColorFor(m_news));
}

// ---- CNewsListView

CNewsListView::CNewsListView(CNewsTitleWidget* pane, const std::shared_ptr<CNewsSkin>& skin, const char* name)
    : QTreeWidget(pane), m_skin(skin), m_pane(pane)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    setSelectionMode(QAbstractItemView::SingleSelection);
    // The order of rows comes from addNewsSmart() alone. findListItemByDateTime() halves the list
    // and would give wrong places if the view sorted by a column.
    setSortingEnabled(false);
    setAllColumnsShowFocus(true);
    setHeaderHidden(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAutoScroll(false);
    // Needed for customContextMenuRequested to be emitted at all.
    setContextMenuPolicy(Qt::CustomContextMenu);
    setRootIsDecorated(false);
    // itemPressed comes with the press, not the release, and for any mouse button. A double click
    // therefore opens the headline first without and then with a window.
    connect(this, &QTreeWidget::itemPressed, this, &CNewsListView::clickedNews);
    connect(this, &QTreeWidget::itemDoubleClicked, this, &CNewsListView::doubleClickedNews);
    connect(this, &QWidget::customContextMenuRequested, this, &CNewsListView::customContextMenuRequestedSlot);
    setColumnCount(3);
    setHeaderLabels({QStringLiteral("Type"), QStringLiteral("Date"), QStringLiteral("Text")});
    headerItem()->setTextAlignment(0, Qt::AlignHCenter | Qt::AlignVCenter);
    header()->setSectionsMovable(false);
    header()->setSectionResizeMode(QHeaderView::Fixed);
    setColumnWidth(0, 30);
    setColumnWidth(1, 50);
    // Every way a row comes or goes (insertion, taking, deletion, clearing)
    // passes the model, so the index follows them all.
    connect(model(), &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex& parent, int first, int last) { indexRows(parent, first, last, true); });
    connect(model(), &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex& parent, int first, int last) { indexRows(parent, first, last, false); });
    connect(model(), &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_byTitle.clear(); });
}

CNewsListView::~CNewsListView()
{
    // The model empties itself after this object's members are gone.
    disconnect(model(), nullptr, this, nullptr);
}

// Top-level rows only. The title is the key on both adding and removing, so it must not change
// while the row is in the list, or the removal would miss the entry and leave a pointer to a row
// that is gone.
void CNewsListView::indexRows(const QModelIndex& parent, int first, int last, bool added)
{
    if (parent.isValid())
        return;
    for (int row = first; row <= last; ++row) {
        const auto* headline = dynamic_cast<const CNewsListItem*>(topLevelItem(row));
        if (!headline || !headline->news())
            continue;
        if (added)
            m_byTitle.insert(headline->news()->getTitle(), headline);
        else
            m_byTitle.remove(headline->news()->getTitle(), headline);
    }
}

// A duplicate has the same title and the same body; equal titles with different bodies are
// separate news. Only the rows sharing the title are compared, as equal keys lie next to each
// other in the index.
bool CNewsListView::isNewsAlreadyExist(const News& news) const
{
    for (auto it = m_byTitle.constFind(news.getTitle()); it != m_byTitle.cend() && it.key() == news.getTitle(); ++it)
        if (it.value()->news()->getBody() == news.getBody())
            return true;
    return false;
}

// Returns the last row strictly later than the time, or the first row when none is later, or null
// for an empty list. With rows at 12:00, 11:00 and 10:00, a search for 10:30 tests 11:00 (later,
// low = 2), then 10:00 (not later, high = 2), and returns row 1, the one at 11:00.
QTreeWidgetItem* CNewsListView::findListItemByDateTime(const QDateTime& time) const
{
    // The rows run from the latest time down, so the rows later than the
    // time form the head of the list: its end is found by halving, which
    // gives what a walk from the top gives without visiting every row.
    int low = 0;
    int high = topLevelItemCount();
    while (low < high) {
        const int middle = (low + high) / 2;
        const auto* row = dynamic_cast<const CNewsListItem*>(topLevelItem(middle));
        if (row && row->news() && row->news()->getDateTime() > time)
            low = middle + 1;
        else
            high = middle;
    }
    QTreeWidgetItem* found = topLevelItem(low > 0 ? low - 1 : 0);
    return dynamic_cast<CNewsListItem*>(found) ? found : nullptr;
}

// Returns true only when a row was added; null and duplicate news are refused.
bool CNewsListView::addNewsSmart(const std::shared_ptr<News>& news)
{
    if (!news || isNewsAlreadyExist(*news))
        return false;
    if (topLevelItemCount() == 0) {
        new CNewsListItem(this, m_skin, news, nullptr);
        return true;
    }
    QTreeWidgetItem* row = findListItemByDateTime(news->getDateTime());
    auto* headline = dynamic_cast<CNewsListItem*>(row);
    if (!headline)
        return false;
    // The row found may be one that is not later, so the times are compared again. After 12:00,
    // 11:00 and 10:00, news of 10:30 goes below 11:00, while 13:00 gets the 12:00 row back and
    // goes to the top. News of 11:00 lands below 12:00, ahead of the older entry with the same
    // time.
    if (news->getDateTime() < headline->news()->getDateTime()) {
        if (isNewsAlreadyExist(*news))
            return false;
        new CNewsListItem(this, m_skin, news, row);
    } else {
        new CNewsListItem(this, m_skin, news, nullptr);
    }
    return true;
}

// Goes by the current row, not the selection, so it still answers after focusOutEvent() has
// removed the highlight.
std::shared_ptr<News> CNewsListView::getSelectedNews() const
{
    const auto* row = dynamic_cast<const CNewsListItem*>(currentItem());
    return row ? row->news() : std::shared_ptr<News>();
}

void CNewsListView::markAllRead()
{
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (auto* row = dynamic_cast<CNewsListItem*>(topLevelItem(i)))
            row->markRead();
}

void CNewsListView::onMarkAllRead()
{
    if (m_pane) {
        m_pane->mainList()->markAllRead();
        m_pane->topList()->markAllRead();
    } else {
        markAllRead();
    }
}

// Looks for this very object, not for equal content. The title narrows the search; the cast is
// needed because the index stores const pointers.
CNewsListItem* CNewsListView::rowOf(const News& news) const
{
    for (auto it = m_byTitle.constFind(news.getTitle()); it != m_byTitle.cend() && it.key() == news.getTitle(); ++it)
        if (it.value()->news().get() == &news)
            return const_cast<CNewsListItem*>(it.value());
    return nullptr;
}

// Null when the headline no longer exists or its row is not in this list.
CNewsListItem* CNewsListView::popupRow() const
{
    const std::shared_ptr<News> news = m_popupNews.lock();
    return news ? rowOf(*news) : nullptr;
}

// Works on the headline the menu was opened for, not the current row. It is held weakly, so if it
// was dropped while the menu was open nothing happens.
void CNewsListView::setReadCurrNews()
{
    const std::shared_ptr<News> news = m_popupNews.lock();
    if (!news)
        return;
    // The row may have gone down into the main list meanwhile.
    CNewsListItem* row = rowOf(*news);
    if (!row && m_pane)
        row = m_pane->getOppositeFor(this)->rowOf(*news);
    if (row)
        row->markRead();
}

// The owner hears of the opening before the pane does. Without a pane, both steps are skipped.
void CNewsListView::onNewsOpened(const std::shared_ptr<News>& news, bool window)
{
    if (m_pane && m_pane->owner())
        m_pane->owner()->onNewsOpened(news, window);
    if (m_pane)
        m_pane->onListSelected(this);
}

void CNewsListView::onReconnect()
{
    if (topLevelItemCount() > 0 && m_pane && m_pane->owner())
        m_pane->owner()->updateNews();
}

void CNewsListView::onProperty()
{
    if (topLevelItemCount() > 0 && m_pane && m_pane->owner())
        m_pane->owner()->ShowPropertyPage();
}

void CNewsListView::applySkin()
{
    if (!m_skin)
        return;
    QPalette colours = palette();
    colours.setBrush(QPalette::All, backgroundRole(), m_skin->getBackgroundColor(true));
    colours.setBrush(QPalette::All, foregroundRole(), m_skin->titleColor());
    colours.setBrush(QPalette::All, QPalette::Base, m_skin->getBackgroundColor(true));
    setPalette(colours);
    setFont(m_skin->titleFont().font());
}

// A null row, as when Enter is pressed with no current item, is ignored. The row is used again
// after onNewsOpened(), so the handlers called there must not delete it.
void CNewsListView::onItemOpened(QTreeWidgetItem* row, bool window)
{
    auto* headline = dynamic_cast<CNewsListItem*>(row);
    if (!headline)
        return;
    onNewsOpened(headline->news(), window);
    headline->markRead();
    viewport()->update();
    viewport()->update(visualItemRect(headline));
}

void CNewsListView::clickedNews(QTreeWidgetItem* row, int)
{
    onItemOpened(row, false);
}

void CNewsListView::doubleClickedNews(QTreeWidgetItem* row, int)
{
    onItemOpened(row, true);
}

void CNewsListView::customContextMenuRequestedSlot(const QPoint& point)
{
    auto* row = dynamic_cast<CNewsListItem*>(itemAt(point));
    if (!row)
        return;
    // Stored before the menu opens, because popup() does not wait: the chosen command runs later
    // and finds its headline through this.
    m_popupNews = row->news();
    const bool online = m_pane && m_pane->owner() && m_pane->owner()->isOnLine();
    auto* menu = new NewsPopupMenu(row->news(), online, this, nullptr);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(viewport()->mapToGlobal(point) + POPUP_POINT);
}

// Makes the two lists act as one. Up or Page Up on the first row and Down or Page Down on the last
// are handed to the pane; elsewhere they move within this list. Home and End go to the pane from
// any row. Without a pane the base class handles them.
void CNewsListView::keyPressEvent(QKeyEvent* event)
{
    const QList<QTreeWidgetItem*> selected = selectedItems();
    QTreeWidgetItem* row = selected.isEmpty() ? nullptr : selected.first();
    const int count = topLevelItemCount();
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        onItemOpened(currentItem(), true);
        break;
    case Qt::Key_Up:
    case Qt::Key_PageUp:
        if (row && count > 0 && row == topLevelItem(0) && m_pane) {
            m_pane->goUpFrom(this);
            return;
        }
        break;
    case Qt::Key_Home:
        if (m_pane) {
            m_pane->goUpFrom(this);
            return;
        }
        break;
    case Qt::Key_Down:
    case Qt::Key_PageDown:
        if (row && count > 0 && row == topLevelItem(count - 1) && m_pane) {
            m_pane->goDownFrom(this);
            return;
        }
        break;
    case Qt::Key_End:
        if (m_pane) {
            m_pane->goDownFrom(this);
            return;
        }
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
        // Ignored so that the event passes on to the parent widget.
        event->ignore();
        return;
    default:
        break;
    }
    QTreeWidget::keyPressEvent(event);
}

// Leaving by mouse or Tab removes the highlight but keeps the current row. Other reasons, such as
// a menu opening or a switch of windows, leave the selection as it is.
void CNewsListView::focusOutEvent(QFocusEvent* event)
{
    if (currentItem() && (event->reason() == Qt::MouseFocusReason || event->reason() == Qt::TabFocusReason))
        currentItem()->setSelected(false);
    QTreeWidget::focusOutEvent(event);
}

void CNewsListView::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* row = dynamic_cast<const CNewsListItem*>(itemFromIndex(index));
    if (!row) {
        QTreeWidget::drawRow(painter, option, index);
        return;
    }
    // The option is const, so the row's colour goes into a copy, which also keeps it from reaching
    // other rows.
    QStyleOptionViewItem copy(option);
    row->setStyleOptions(copy);
    QTreeWidget::drawRow(painter, copy, index);
}

} // namespace fx_news
