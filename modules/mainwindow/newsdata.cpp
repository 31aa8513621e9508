/*
 * Builds the panel's header and keeps it in step with one record, m_news, which the news module
 * fills and receives back through the module callback. The constructor zeroes the record, makes
 * the hosts and the hide control, then fetches the news types and builds the caption, type, menu
 * and sound widgets before the first layout. Clicks and menu choices alter m_news and the labels,
 * then send the whole record back. SetSizeWidget places everything for the expanded or the
 * collapsed state, and mousePressEvent tests clicks against the positions it left.
 */
#include "modules/mainwindow/newsdata.h"

#include "modules/mainwindow/mainwindow.h"

#include "modkit/module/module.h"
#include "modkit/ui/fontmanager.h"
#include "modkit/text/unicodestring.h"

#include <QAction>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

#include <cstdlib>
#include <cstring>

QPixmap newsPicture(const char* name)
{
    QPixmap picture(QString(":/") + name);
    if (!picture.isNull())
        return picture;
    // Small drawn arrows and a speaker, so the header stays usable without
    // the picture files.
    const QByteArray which(name);
    // The name also picks the size: "qrn_arrow_up.png" contains "arrow_" and gets 10 pixels, while
    // "qn_dropdown_arrow.png" has a dot after "arrow" and gets 20, like the speaker.
    const int side = which.contains("arw") || which.contains("arrow_") ? 10 : 20;
    QPixmap drawn(side, side);
    drawn.fill(Qt::transparent);
    QPainter painter(&drawn);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(90, 90, 90));
    const int s = side;
    if (which.contains("up"))
        painter.drawPolygon(QPolygon({QPoint(0, s - 2), QPoint(s, s - 2), QPoint(s / 2, 2)}));
    else if (which.contains("down") || which.contains("dropdown"))
        painter.drawPolygon(QPolygon({QPoint(s / 4, s / 3), QPoint(3 * s / 4, s / 3), QPoint(s / 2, 2 * s / 3)}));
    else {
        painter.drawRect(3, 7, 4, 6);
        painter.drawPolygon(QPolygon({QPoint(7, 7), QPoint(12, 3), QPoint(12, 17), QPoint(7, 13)}));
        if (which.contains("off")) {
            painter.setPen(QPen(QColor(180, 40, 40), 2));
            painter.drawLine(14, 6, 19, 14);
        } else {
            // Qt counts arc angles in sixteenths of a degree, so this one starts at -60 degrees
            // and sweeps 120, bulging to the right of the speaker.
            painter.setPen(QPen(QColor(90, 90, 90), 1.5));
            painter.drawArc(12, 5, 6, 10, -60 * 16, 120 * 16);
        }
    }
    return drawn;
}

namespace {
// An empty family name keeps the default font's family. A module size of zero or less falls back
// to the points asked for, because Qt accepts only positive point sizes.
QFont moduleFont(int element, int points)
{
    QFont font;
    if (CModule* module = GetModule()) {
        const QString family = module->getFont(font::elementCode(element));
        if (!family.isEmpty())
            font.setFamily(family);
        const int size = module->getFontSize(points);
        font.setPointSize(size > 0 ? size : points);
    } else {
        font.setPointSize(points);
    }
    return font;
}
} // namespace

CNewsData::CNewsData(QWidget* parent, void* owner)
    : CInterfaceWidget(parent, owner, Build::MainWindow), m_newsOwner(owner)
{
    // fetch begins by freeing m_news.items, so the record must be zeroed before the first fetch;
    // free ignores the null pointer.
    std::memset(&m_news, 0, sizeof(m_news));
    m_componentHost = new QWidget(this);
    m_toolBarHost = new QWidget(this);

    const QFont small = moduleFont(5, 8);
    m_arrowLabel = new QLabel(this);
    m_arrowLabel->setPixmap(newsPicture("qgm_arw_down.png"));
    m_arrowLabel->setGeometry(150, 13, 10, 10);
    m_arrowLabel->setCursor(Qt::PointingHandCursor);
    m_arrowLabel->setFont(small);

    m_hideLabel = new QLabel(text("EX0101"), this);
    m_hideLabel->setCursor(Qt::PointingHandCursor);
    m_hideLabel->setFont(small);
    m_hideLabel->setGeometry(160, 10, QFontMetrics(small).horizontalAdvance(m_hideLabel->text()), 16);
    m_hideLabel->setToolTip(text("EX0103"));
    m_arrowLabel->setToolTip(text("EX0103"));

    QPalette white = palette();
    white.setBrush(backgroundRole(), QBrush(Qt::white));
    setPalette(white);
    setAutoFillBackground(true);

    CreateInterfaceObj();
    getNewsType();
    SetSizeWidget();
}

CNewsData::~CNewsData()
{
    freeNewsPropertyData();
}

QString CNewsData::text(const char* key) const
{
    return GetModule() ? GetModule()->tr(key) : QString::fromLatin1(key);
}

intptr_t CNewsData::getHandleMainWidget()
{
    return reinterpret_cast<intptr_t>(m_componentHost);
}

intptr_t CNewsData::getHandleToolBarWidget()
{
    return reinterpret_cast<intptr_t>(m_toolBarHost);
}

// Passes the address of m_news itself, so whatever the receiver writes during the call lands
// directly in the record. Without a module or callback nothing is sent and the record stays as it
// was, which inside fetch means zero types.
void CNewsData::sendToNews(int message)
{
    CModule* module = GetModule();
    if (!module || !module->SendCallback())
        return;
    module->SendCallback()(m_newsOwner, message, reinterpret_cast<FX_WPARAM>(&m_news), 0);
}

void CNewsData::freeNewsPropertyData()
{
    std::free(m_news.items);
    std::memset(&m_news, 0, sizeof(m_news));
}

// Works in two calls: the first asks for the count, the second fills an array allocated here to
// that size. A count of 3 gives three zeroed items, while 4097 or -1 is logged and refused before
// it reaches calloc. False leaves the count at zero; an empty list still returns true.
bool CNewsData::fetch()
{
    freeNewsPropertyData();
    sendToNews(NI_GET_TYPES_NEWS_COUNT);
    // The count comes from another module: bound it before it sizes memory.
    const int32_t count = m_news.count;
    if (count < 0 || count > kMaxNewsTypes) {
        if (CModule* module = GetModule())
            module->TextLog().addMessage(QString("News type count %1 refused").arg(count), 0);
        m_news.count = 0;
        return false;
    }
    if (count > 0) {
        m_news.items = static_cast<niNewsTypeItem*>(std::calloc(size_t(count), sizeof(niNewsTypeItem)));
        if (!m_news.items) {
            m_news.count = 0;
            return false;
        }
    }
    sendToNews(NI_GET_TYPES_NEWS);
    // The news module may rewrite the count; never read past what exists.
    if (m_news.count < 0 || m_news.count > count)
        m_news.count = count;
    // The loops over the news types test only the count, so a count without an array has to become
    // zero here.
    if (m_news.count > 0 && !m_news.items)
        m_news.count = 0;
    m_news.caption[1023] = 0;
    for (int32_t i = 0; i < m_news.count; ++i)
        m_news.items[i].name[1023] = 0;
    return true;
}

void CNewsData::getNewsType()
{
    // A failed fetch leaves the list empty; the header is built all the same,
    // since layout and mouse handling rely on it.
    fetch();
    initCaptions();
}

void CNewsData::updateNewsType()
{
    fetch();
    setCaptionsNews();
}

// Creates new labels and a new menu on every call. A later refresh goes through updateNewsType,
// which refills the existing ones.
void CNewsData::initCaptions()
{
    QFont large = moduleFont(6, 12);
    large.setWeight(QFont::Bold);
    m_captionLabel = new QLabel(this);
    m_captionLabel->setObjectName("LabelCaption");
    m_captionLabel->setGeometry(10, 7, 80, 20);
    m_captionLabel->setFont(large);
    m_captionLabel->setText(fromUnicodeField(m_news.caption, 1024));

    m_typeLabel = new QLabel(this);
    m_typeLabel->setObjectName("LabelNewsType");
    m_typeLabel->setGeometry(100, 10, 200, 16);
    m_typeLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_typeLabel->setCursor(Qt::PointingHandCursor);

    m_selectLabel = new QLabel(this);
    m_selectLabel->setObjectName("LabelSelect");
    m_selectLabel->setGeometry(300, 5, 20, 20);
    m_selectLabel->setCursor(Qt::PointingHandCursor);
    m_selectLabel->setPixmap(newsPicture("qn_dropdown_arrow.png"));
    m_selectLabel->setToolTip(text("EX0099"));
    m_typeLabel->setToolTip(text("EX0099"));

    m_soundLabel = new QLabel(this);
    m_soundLabel->setObjectName("LabelSound");
    m_soundLabel->setGeometry(330, 8, 20, 20);
    m_soundLabel->setCursor(Qt::PointingHandCursor);
    m_soundLabel->setToolTip(text("EX0100"));

    m_menu = new QMenu(this);
    connect(m_menu, &QMenu::triggered, this, &CNewsData::activatedNewsMenu);
    setCaptionsNews();
}

// Clearing the menu deletes its old actions, so no pointer to them may be kept across this call.
// Each new action carries its index in m_news.items as data, which setMenuItemChecked and
// activatedNewsMenu read back.
void CNewsData::setCaptionsNews()
{
    if (!m_typeLabel || !m_menu)
        return;
    m_typeLabel->setText(getCurrentNewsType());
    m_menu->clear();
    for (int32_t i = 0; i < m_news.count; ++i) {
        QAction* action = m_menu->addAction(fromUnicodeField(m_news.items[i].name, 1024));
        action->setCheckable(true);
        action->setData(int(i));
    }
    // Measured once, on the first fill; later lists keep this minimum width.
    if (m_menuWidth == 0)
        m_menuWidth = m_menu->sizeHint().width() + 20;
    m_menu->setMinimumWidth(m_menuWidth);
    setMenuItemChecked(getCurrentIdNewsType(), true);
    setParamSound();
}

// If several items are marked as selected the last one wins, and getCurrentNewsType follows the
// same rule, so index and name agree. With none selected the index is 0 and the name a single
// space.
int CNewsData::getCurrentIdNewsType() const
{
    int current = 0;
    for (int32_t i = 0; i < m_news.count; ++i)
        if (m_news.items[i].selected == 1)
            current = i;
    return current;
}

QString CNewsData::getCurrentNewsType() const
{
    QString name = " ";
    for (int32_t i = 0; i < m_news.count; ++i)
        if (m_news.items[i].selected == 1)
            name = fromUnicodeField(m_news.items[i].name, 1024);
    return name;
}

void CNewsData::setMenuItemChecked(int index, bool state)
{
    if (!m_menu)
        return;
    for (QAction* action : m_menu->actions())
        if (action->data().toInt() == index) {
            action->setChecked(state);
            return;
        }
}

void CNewsData::setParamSound()
{
    if (m_soundLabel)
        m_soundLabel->setPixmap(newsPicture(m_news.sound ? "sound_on.png" : "sound_off.png"));
}

void CNewsData::setNewParamNews()
{
    sendToNews(NI_SET_TYPES_NEWS);
}

void CNewsData::SetSizeWidget()
{
    const int w = width();
    const int h = height();
    const int aw = m_arrowLabel ? m_arrowLabel->width() : 0;
    const int tw = m_hideLabel ? m_hideLabel->width() : 0;
    const int cw = m_captionLabel ? m_captionLabel->width() : 0;
    const int pw = m_soundLabel ? m_soundLabel->pixmap(Qt::ReturnByValue).width() : 0;
    if (!m_collapsed) {
        if (m_toolBarHost)
            m_toolBarHost->resize(w, 1);
        if (m_componentHost) {
            m_componentHost->resize(w, h - kHeaderHeight);
            m_componentHost->move(0, kHeaderHeight);
        }
        if (m_hideLabel)
            m_hideLabel->move(w - 60 - tw - pw, 9);
        // The controls are placed back from the right edge. With w 800, a 10-pixel arrow, a
        // 30-pixel text and a 20-pixel sound picture, the text starts at 690 and the arrow at 677,
        // ending 3 pixels before it.
        if (m_arrowLabel)
            m_arrowLabel->move(w - 63 - aw - tw - pw, 12);
        int nw = 0;
        if (m_typeLabel) {
            nw = m_typeLabel->fontMetrics().horizontalAdvance(m_typeLabel->text()) + 5;
            m_typeLabel->setFixedWidth(nw);
        }
        if (m_selectLabel) {
            m_selectLabel->move(nw + 100, 7);
            m_selectX = nw + 100;
        }
        if (m_soundLabel) {
            m_soundLabel->move(w - 21, 8);
            m_soundX = w - 21;
        }
    } else if (h != kHeaderHeight) {
        // A collapsed panel taller than its header asks the main window to take up the excess, for
        // example 200 - 34 = 166 pixels, and stops. The collapsed layout below is placed when this
        // method runs again at height 34.
        if (auto* mainWindow = qobject_cast<CMainWindow*>(window()))
            mainWindow->changeSizeAllScreen(h - kHeaderHeight);
        return;
    } else {
        if (m_hideLabel)
            m_hideLabel->move(w - 20 - tw, 9);
        if (m_arrowLabel)
            m_arrowLabel->move(w - 23 - aw - tw, 12);
        if (m_toolBarHost)
            m_toolBarHost->resize(w, 1);
        if (m_componentHost) {
            // The component moves up into the header between caption and arrow: with w 800, arrow
            // 10, caption 80 and text 30 it is 640 wide and spans 90 to 730, while the arrow
            // starts at 737.
            m_componentHost->resize(w - 40 - aw - cw - tw, 20);
            m_componentHost->move(cw + 10, 8);
        }
    }
    ResizeEventToChild();
}

void CNewsData::setAllScreen(bool collapse)
{
    m_collapsed = collapse;
    if (m_arrowLabel)
        m_arrowLabel->setPixmap(newsPicture(collapse ? "qrn_arrow_up.png" : "qrn_arrow_down.png"));
    if (m_hideLabel) {
        m_hideLabel->setText(text(collapse ? "EX0102" : "EX0101"));
        m_hideLabel->resize(m_hideLabel->fontMetrics().horizontalAdvance(m_hideLabel->text()), 16);
    }
    for (QLabel* label : {m_typeLabel, m_selectLabel, m_soundLabel})
        if (label)
            label->setVisible(!collapse);
    if (!collapse && m_captionLabel)
        m_captionLabel->show();
    // At any other height the layout is left to the resize event that brings the new size.
    if (height() == kHeaderHeight)
        SetSizeWidget();
}

void CNewsData::resizeEvent(QResizeEvent*)
{
    SetSizeWidget();
}

void CNewsData::showPopupMenu(const QPoint& global)
{
    if (m_menu)
        m_menu->exec(global);
}

// The labels do not handle presses themselves, so Qt passes them up to the panel, and x alone
// decides which control was meant. The ranges must therefore follow the positions set in
// SetSizeWidget.
void CNewsData::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || event->pos().y() > kHeaderHeight)
        return;
    const int x = event->pos().x();
    const int w = width();
    const int aw = m_arrowLabel ? m_arrowLabel->width() : 0;
    const int tw = m_hideLabel ? m_hideLabel->width() : 0;
    auto* mainWindow = qobject_cast<CMainWindow*>(window());
    if (m_collapsed) {
        if (x >= w - 20 - aw - tw && x <= w - 20 && mainWindow)
            mainWindow->setStateVisibleNews(false);
        return;
    }
    if (m_arrowLabel && m_hideLabel && x >= m_arrowLabel->x() && x <= m_hideLabel->x() + tw && mainWindow)
        mainWindow->setStateVisibleNews(false);
    if (m_selectLabel && x >= 100 && x <= m_selectX + m_selectLabel->width())
        showPopupMenu(mapToGlobal(QPoint(100, kHeaderHeight)));
    if (m_soundLabel) {
        const int pw = m_soundLabel->pixmap(Qt::ReturnByValue).width();
        if (x >= m_soundX && x <= m_soundX + m_soundLabel->width() + pw) {
            m_news.sound = m_news.sound ? 0 : 1;
            setParamSound();
            setNewParamNews();
        }
    }
}

void CNewsData::activatedNewsMenu(QAction* action)
{
    try {
        if (!action || !m_menu)
            return;
        // The actions share no exclusive group, so the old marks are cleared by hand, in the menu
        // and in the record, before the chosen one is set.
        for (QAction* entry : m_menu->actions())
            entry->setChecked(false);
        for (int32_t i = 0; i < m_news.count; ++i)
            m_news.items[i].selected = 0;
        action->setChecked(true);
        if (m_typeLabel)
            m_typeLabel->setText(action->text());
        const int index = action->data().toInt();
        if (index >= 0 && index < m_news.count)
            m_news.items[index].selected = 1;
        // The new name has its own width, so the layout runs again to move the drop-down arrow and
        // its click range.
        SetSizeWidget();
        setNewParamNews();
    } catch (...) {
        if (CModule* module = GetModule())
            module->ReportUnknownThrow("CNewsData::activatedNewsMenu");
    }
}
