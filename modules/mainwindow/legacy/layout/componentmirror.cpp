/*
 * Lists the registered window components and puts a chosen one into the sheets by button, double
 * click or drag. The list asks the core for the component handles once, in its constructor, and
 * makes an item for each usable one. In a drag the press picks an item and creates the shadow,
 * moves find the frame below, show the arrow windows and record a target, a kind and a side, and
 * the release turns these into a split call on the sheets. With moving at 1 the same path carries
 * a frame that is already placed.
 */
#include "modules/mainwindow/legacy/layout/componentmirror.h"

#include "modules/mainwindow/legacy/layout/legacyseams.h"
#include "modules/mainwindow/legacy/layout/newtabwidget.h"
#include "modules/mainwindow/legacy/layout/splitframe.h"

#include "modkit/module/module.h"
#include "modkit/records/componentrecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/ui/fontmanager.h"
#include "modkit/settings/xmlworkdata.h"

#include <QBitmap>
#include <QBuffer>
#include <QComboBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QVBoxLayout>

#include <cstring>
#include <memory>
#include <new>

// The rows stand in the order of the position box, and the row number is what the settings store,
// so reordering them changes what a saved value means. After the text key come target (0 the whole
// sheet, 1 one frame), kind (1 left or right, 0 upper or lower, 4 the whole area) and side (0 the
// first half, 1 the second).
const alignTextEntry alignTextData[9] = {
    {"M0103", 0, 1, 0}, {"M0104", 0, 0, 0}, {"M0105", 0, 0, 1}, {"M0106", 0, 1, 1}, {"M0107", 1, 1, 0},
    {"M0108", 1, 0, 0}, {"M0109", 1, 0, 1}, {"M0110", 1, 1, 1}, {"M0111", 1, 4, -1},
};

namespace {
// The order left, up, right, down, centre is shared with m_edge, m_centre, HitKind and HitSide, so
// all of them must change together.
const char* const IndicatorPictures[5] = {":/split_left.png", ":/split_up.png", ":/split_right.png",
                                          ":/split_down.png", ":/split_center.png"};
// The registry holds a few dozen interfaces; a larger count is no list.
constexpr int MaxComponents = 4096;

void setBackground(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

void flatWhiteRoles(QGroupBox* box)
{
    box->setFlat(true);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Dark, Qt::white);
    palette.setColor(QPalette::Light, Qt::white);
    box->setPalette(palette);
}

QFont itemFont()
{
    QFont font;
    if (CModule* module = GetModule()) {
        const QString family = module->getFont(font::PropertyEditors);
        if (!family.isEmpty())
            font.setFamily(family);
        // QFont takes only point sizes above zero, hence the floor of 1.
        font.setPointSize(qMax(1, module->getFontSize(9)));
    } else {
        font.setPointSize(9);
    }
    return font;
}

const QColor PageColour(QStringLiteral("#F4F4EE"));
} // namespace

// ---- one item

ItemMirror::ItemMirror(QPixmap* picture, const QString& caption, void* handle, mirrorWidget* owner, QWidget* parent,
                       const char* name, Qt::WindowFlags flags)
    : QWidget(parent, flags), m_owner(owner), m_picture(picture), m_caption(caption), m_handle(handle)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    setMouseTracking(true);
    m_itemFont = itemFont();
    const QRect bounds = QFontMetrics(m_itemFont).boundingRect(m_caption);
    m_captionSize = QSize(bounds.width() + 40, bounds.height());
    QFont bold = m_itemFont;
    bold.setWeight(75);
    setFont(bold);
    resize(sizeHint());
}

ItemMirror::~ItemMirror()
{
    // The item owns the picture it was given, so the pointers handed out by picture() and
    // findNameIconForInterface end with the item.
    delete m_picture;
}

QSize ItemMirror::sizeHint() const
{
    return QSize(m_captionSize.width() + m_iconSize.width() + m_gap,
                 qMax(m_iconSize.height(), m_captionSize.height()) + 2 * m_margin);
}

void ItemMirror::mouseMoveEvent(QMouseEvent* event)
{
    // The item covers the list and receives the moves itself. The list works with global positions
    // only, so the event can be passed on without translating it.
    if (m_owner)
        m_owner->mouseMoveEvent(event);
}

void ItemMirror::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (m_highlight)
        painter.fillRect(rect(), QColor(236, 233, 216));
    if (m_picture) {
        // A caption taller than the icon sets the row's height, and the icon is centred in it:
        // margin 2, caption 20 and icon 16 give (4 + 20 - 16) / 2 = 4.
        const int y = m_captionSize.height() > m_iconSize.height()
                          ? (2 * m_margin + m_captionSize.height() - m_iconSize.height()) / 2
                          : m_margin;
        painter.drawPixmap(1, y, *m_picture);
        QFont normal = m_itemFont;
        // The widget's own font is bold, so the caption needs the normal weight set on the
        // painter.
        normal.setWeight(50);
        painter.setFont(normal);
        painter.drawText(QRect(m_iconSize.width() + m_gap, 0, m_captionSize.width(), height()),
                         Qt::AlignLeft | Qt::AlignTop, m_caption);
    }
    if (m_selected) {
        painter.setPen(QColor(255, 200, 60));
        painter.drawRect(0, 0, width() - 1, height() - 1);
    }
}

// ---- shadow

backWidget::backWidget(QWidget* parent, const char* name, Qt::WindowFlags)
    : QWidget(parent, Qt::Window | Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    setAttribute(Qt::WA_DeleteOnClose);
    // Opacity works on top-level windows only. At 0.2 the frames below stay visible through the
    // blue.
    setWindowOpacity(0.2);
    setBackground(this, Qt::blue);
    hide();
}

// ---- position box

allignComboBox::allignComboBox(QWidget* parent, const char* name) : QGroupBox(parent)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    setTitle(legacy::text("M0043"));
    flatWhiteRoles(this);
    setBackground(this, PageColour);
    auto* layout = new QVBoxLayout(this);
    m_box = new QComboBox(this);
    layout->addWidget(m_box);
    // Entry 2 is the third row, M0105: target 0, kind 0, side 1, the lower half of the sheet.
    createList(2);
}

void allignComboBox::createList(int current)
{
    for (const alignTextEntry& entry : alignTextData)
        m_box->addItem(QIcon(), legacy::text(entry.key));
    m_box->setCurrentIndex(qMax(0, current));
}

// With no entry chosen the three values stay as they were, so callers set their fallbacks first.
void allignComboBox::getPosIndex(int& target, int& kind, int& side) const
{
    const int index = m_box->currentIndex();
    if (index < 0 || index >= 9)
        return;
    target = alignTextData[index].target;
    kind = alignTextData[index].kind;
    side = alignTextData[index].side;
}

void allignComboBox::resizeEvent(QResizeEvent* event)
{
    m_box->setFixedWidth(qMax(0, width() - 20));
    QGroupBox::resizeEvent(event);
}

// ---- the list and its drag

mirrorWidget::mirrorWidget(CNewTabWidget* sheets, QWidget* owner, QWidget* parent, const char* name)
    : QWidget(parent), m_sheets(sheets), m_owner(owner)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    for (QSize& size : m_pictureSize)
        size = QSize(-1, -1);
    setBackground(this, Qt::white);
    m_layout = new QVBoxLayout;
    m_layout->setContentsMargins(0, 0, 0, 0);

    coreNameInterface query;
    std::memset(&query, 0, sizeof(query));
    // The core is asked twice with the same record, first for the number of components of this
    // type and then for their handles.
    std::strcpy(query.type, "Windowcomponent");
    int32_t count = 0;
    legacy::send(legacy::core(), CORE_GET_COUNT_INTERFACE, reinterpret_cast<intptr_t>(&query),
                 reinterpret_cast<intptr_t>(&count));
    if (count > MaxComponents)
        count = 0;
    if (count > 0) {
        // The trailing parentheses set the handles to null, so a slot the core leaves unfilled is
        // skipped in the loop below.
        std::unique_ptr<void*[]> handles(new (std::nothrow) void*[size_t(count)]());
        if (!handles) {
            // The layout has no owner until setLayout at the end, so it has to be freed by hand
            // before the throw.
            delete m_layout;
            throw "";
        }
        // word now carries the room in the array, and is read again after the call as the number
        // of handles found.
        query.word = count;
        query.pointer = handles.get();
        int32_t unused = 0;
        legacy::send(legacy::core(), CORE_GET_INTERFACE, reinterpret_cast<intptr_t>(&query),
                     reinterpret_cast<intptr_t>(&unused));
        // Never more than the array holds.
        const int found = qBound(0, int(int32_t(query.word)), int(count));
        for (int i = 0; i < found; ++i) {
            void* handle = handles[size_t(i)];
            if (!handle)
                continue;
            unsigned char icon[1024];
            std::memset(icon, 0, sizeof(icon));
            fxwcNameCompUnicode record;
            std::memset(&record, 0, sizeof(record));
            // The component is lent this array for its PNG bytes. size goes in as the room and is
            // checked afterwards as the length.
            record.picture = icon;
            record.size = sizeof(icon);
            QString caption;
            legacy::GetNameComponent(caption, handle, record);
            auto* picture = new QPixmap;
            // A size beyond the buffer is no picture the component could have written.
            if (record.size > 0 && record.size <= int32_t(sizeof(icon)) && record.picture) {
                QBuffer buffer;
                buffer.open(QIODevice::WriteOnly);
                buffer.write(reinterpret_cast<const char*>(icon), record.size);
                picture->loadFromData(buffer.data(), "PNG");
            } else {
                picture->load(QStringLiteral(":/zuv.png"));
            }
            // The item takes over the picture, and the list as its parent takes over the item.
            auto* item = new ItemMirror(picture, caption, handle, this, this);
            m_items.append(item);
            m_layout->addWidget(item);
        }
    }
    m_layout->addStretch(1);
    setLayout(m_layout);
    resize(width(), sizeHint().height());
    move(3, 3);
    setMouseTracking(true);
}

mirrorWidget::~mirrorWidget()
{
    deleteFrameWindow();
    // The shadow's parent is the sheets and not the list, so it would outlive the list if it were
    // not deleted here.
    delete m_shadow.data();
}

QSize mirrorWidget::sizeHint() const
{
    return m_layout ? m_layout->sizeHint() : QWidget::sizeHint();
}

void mirrorWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // This causes one more resize event at most for a given hint, since resizing to the present
    // size sends none.
    resize(width(), sizeHint().height());
}

// Returns 0 when the handle is found and 1 otherwise, with the answer left untouched. The icon
// still belongs to the item, so the caller must not delete it.
int mirrorWidget::findNameIconForInterface(void* handle, nameIconMirror* answer)
{
    if (!handle || !answer)
        return 1;
    for (ItemMirror* item : m_items)
        if (item->handle() == handle) {
            answer->icon = item->picture();
            answer->caption = item->caption();
            return 0;
        }
    return 1;
}

// At most one item stays selected; null clears the selection.
void mirrorWidget::setFixed(const ItemMirror* selected)
{
    for (ItemMirror* item : m_items) {
        item->setSelected(item == selected);
        item->repaint();
    }
}

ItemMirror* mirrorWidget::getFixed() const
{
    for (ItemMirror* item : m_items)
        if (item->selected())
            return item;
    return nullptr;
}

ItemMirror* mirrorWidget::findItem(const QPoint& global) const
{
    for (ItemMirror* item : m_items) {
        const QRect area(item->mapToGlobal(QPoint(0, 0)), item->size());
        // The far edges count as inside, so neighbours can share a line of pixels; the earlier
        // item in the list then wins.
        if (global.x() >= area.left() && global.x() <= area.left() + area.width() && global.y() >= area.top()
            && global.y() <= area.top() + area.height())
            return item;
    }
    return nullptr;
}

// Places an item without a drag, where the position box says. Target 1 needs a focused frame and
// does nothing without one; any other target splits the sheet.
void mirrorWidget::insertItem(ItemMirror* item)
{
    if (!item)
        return;
    m_pressed = item;
    if (m_sheets && m_owner) {
        int target = m_target;
        int kind = -1;
        int side = -1;
        if (auto* page = dynamic_cast<fxComponent*>(m_owner))
            if (page->positionBox())
                page->positionBox()->getPosIndex(target, kind, side);
        m_target = target;
        if (target == 1) {
            if (CSplitFrame* focused = m_sheets->getFocusFrame()) {
                m_frameUnder = focused;
                m_sheets->SplitInnerWindow(focused, kind, side, item->handle());
            }
        } else {
            m_sheets->SplitMainWindow(nullptr, kind, side, item->handle());
        }
    }
    // A pressed item counts as a drag in enableMove, so leaving it set would stop the highlighting
    // on later moves.
    m_pressed = nullptr;
}

void mirrorWidget::showCurrentItemData()
{
    insertItem(getFixed());
}

void mirrorWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The release after a double click finds no pressed item, so an item from the list is not
    // inserted twice.
    insertItem(findItem(event->globalPos()));
}

// More than a test: it also makes the item under the cursor the pressed and selected one. A press
// beside the items clears both and starts no drag. A placed frame being moved needs no item.
bool mirrorWidget::enableStartMove(QMouseEvent* event)
{
    if (moving == 1)
        return true;
    ItemMirror* item = findItem(event->globalPos());
    m_pressed = item;
    setFixed(item);
    return item != nullptr;
}

bool mirrorWidget::enableMove() const
{
    return (moving == 0 && m_pressed) || moving == 1;
}

bool mirrorWidget::enableRealease() const
{
    // A drag from the list counts only if its last move was over a frame; a moved frame passes
    // here and is checked further at the drop.
    return moving == 1 || (moving == 0 && m_pressed && m_overFrame);
}

bool mirrorWidget::enableShowExWindow() const
{
    // A moved frame gets the sheet's edge arrows only when its page holds more than one.
    return moving != 1 || (m_sheets && m_sheets->getCountDataOnPage() > 1);
}

bool mirrorWidget::enableShowInnerWindow() const
{
    // A moved frame gets no centre arrows over itself, since it cannot be split into itself.
    return moving != 1 || m_frameUnder != static_cast<QWidget*>(movingFrame);
}

void mirrorWidget::mousePressEvent(QMouseEvent* event)
{
    delete m_shadow.data();
    m_shadow = nullptr;
    if (m_sheets)
        m_sheets->restoreDataFromFullScreen(m_sheets->root(m_sheets->currentIndex()), true);
    m_shadowShown = false;
    m_overFrame = false;
    if (!enableStartMove(event))
        return;
    if (moving == 0) {
        int target = m_target;
        int kind = -1;
        int side = -1;
        if (auto* page = dynamic_cast<fxComponent*>(m_owner))
            if (page->positionBox())
                page->positionBox()->getPosIndex(target, kind, side);
        m_target = target;
        // The position box gives the drag its first place, so a shadow can show before an arrow is
        // touched. The values go into the pair that belongs to the target, the frame's or the
        // sheet's; the other pair stays at -1, which the release reads as no choice.
        if (target != 0) {
            m_frameKind = kind;
            m_frameSide = side;
        } else {
            m_sheetKind = kind;
            m_sheetSide = side;
        }
    }
    m_shadow = new backWidget(m_sheets);
    // Cleared so that testWidget takes the frame under the cursor as a new one.
    m_frameUnder = nullptr;
    m_drag = true;
    int changed = 0;
    testWidget(event->globalPos(), changed);
    if (moving == 0)
        m_pressed = findItem(event->globalPos());
}

void mirrorWidget::highlight(const QPoint& global)
{
    ItemMirror* item = findItem(global);
    m_under = item;
    if (item) {
        item->setHighlighted(true);
        item->repaint();
    }
    // A move within the same item must not switch its highlight off again.
    if (m_lastHighlighted && m_lastHighlighted != item) {
        m_lastHighlighted->setHighlighted(false);
        m_lastHighlighted->repaint();
    }
    m_lastHighlighted = item;
}

void mirrorWidget::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint global = event->globalPos();
    if (m_sheets)
        if (auto* bar = qobject_cast<CFXTabBar*>(m_sheets->tabBar()))
            bar->setActiveBar(global);
    if (!enableMove()) {
        highlight(global);
        return;
    }
    if (!m_drag)
        return;
    int changed = 0;
    testWidget(global, changed);
    // The sheet's edge arrows are tested before the frame's, so they win where the two overlap.
    // After a change of frame the shadow has been hidden, and passing 1 as the previous target
    // makes the test draw it again even for the same arrow.
    if (testHitWindow(m_sheets, global, m_sheetKind, m_sheetSide, changed ? 1 : m_target)) {
        m_target = 0;
        return;
    }
    // Over its own place a moved frame has no target, so letting go there changes nothing.
    if (moving == 1 && m_frameUnder && m_frameUnder == static_cast<QWidget*>(movingFrame)) {
        showInnerWindow(1);
        m_target = -1;
        showShadowWindow(1);
        return;
    }
    if (testHitInnerWindow(m_frameUnder, global, m_frameKind, m_frameSide, m_target)) {
        m_target = 1;
        return;
    }
    // Off the arrows, a moved frame loses its target and a drop does nothing. A drag from the list
    // keeps its last target while over a frame, so dropping there uses the last arrow touched or
    // the position box's place.
    if (moving == 1) {
        m_target = -1;
        showShadowWindow(1);
    } else if (!m_frameUnder) {
        // Over no frame: nothing shows where a drop would go.
        showExWindow(1);
        showInnerWindow(1);
        showShadowWindow(1);
    }
}

void mirrorWidget::mouseReleaseEvent(QMouseEvent*)
{
    // Worked out first, because the lines below and the reset at the end clear the state it
    // depends on.
    const bool effective = enableRealease();
    delete m_shadow.data();
    m_shadow = nullptr;
    m_shadowShown = false;
    m_drag = false;
    deleteFrameWindow();
    if (effective && m_sheets && m_target != -1) {
        void* handle = m_pressed ? m_pressed->handle() : nullptr;
        auto* under = qobject_cast<CSplitFrame*>(m_frameUnder);
        // A moved frame has to exist and differ from the frame below it before any split is made.
        const bool movedElsewhere = movingFrame && static_cast<QWidget*>(movingFrame) != m_frameUnder;
        if (m_target == 1 && under) {
            if (moving == 0 && m_frameKind != -1)
                m_sheets->SplitInnerWindow(under, m_frameKind, m_frameSide, handle);
            else if (movedElsewhere && m_frameKind != -1)
                m_sheets->SplitExInnerWindow(movedFrom, under, movingFrame, m_frameKind, m_frameSide, handle);
        } else {
            if (moving == 0 && m_sheetKind != -1)
                m_sheets->SplitMainWindow(nullptr, m_sheetKind, m_sheetSide, handle);
            else if (movedElsewhere && m_sheetKind != -1)
                m_sheets->SplitExMainWindow(movedFrom, movingFrame, m_sheetKind, m_sheetSide, handle);
        }
    }
    // The drag's values return to idle whether or not anything was dropped; otherwise the next
    // press would start with an old place.
    movedFrom = nullptr;
    m_target = -1;
    m_sheetKind = m_sheetSide = m_frameKind = m_frameSide = -1;
    m_pressed = nullptr;
    m_frameUnder = nullptr;
    m_overFrame = false;
}

void mirrorWidget::testWidget(const QPoint& global, int& changed)
{
    showRects(m_sheets ? m_sheets->findFrameForPoint(global) : nullptr, changed);
}

void mirrorWidget::showRects(QWidget* frame, int& changed)
{
    if (!frame) {
        m_frameUnder = nullptr;
        m_overFrame = false;
        return;
    }
    // Crossing into another frame hides the shadow, which lets the code below draw it for the new
    // frame, and tells the caller through changed.
    if (m_frameUnder && m_frameUnder != frame) {
        m_frameUnder->update();
        m_frameUnder->repaint();
        changed = 1;
        showShadowWindow(1);
    }
    if (m_frameUnder != frame && moving == 1 && frame == static_cast<QWidget*>(movingFrame))
        showInnerWindow(1);
    m_overFrame = true;
    m_frameUnder = frame;
    if (!m_sheets)
        return;

    QRect area;
    m_sheets->getFrameRect(area);
    // The arrows are top-level windows, so the sheet's rectangle has to be in screen coordinates.
    area.moveTopLeft(m_sheets->mapToGlobal(area.topLeft()));
    createFrameWindow(area);
    QRect frameArea(frame->mapToGlobal(QPoint(0, 0)), frame->size());
    createInnerFrameWindow(frameArea);

    // A shadow already showing is left to the arrow tests, and without a target there is no place
    // to show.
    if (m_shadowShown || (m_target != 0 && m_target != 1))
        return;
    if (m_target == 1) {
        QRect own(0, 0, frame->width(), frame->height());
        showBackWindow(frame, own, m_frameKind, m_frameSide);
    } else {
        QRect sheet;
        m_sheets->getFrameRect(sheet);
        showBackWindow(m_sheets, sheet, m_sheetKind, m_sheetSide);
    }
    // Over the moved frame itself no shadow was drawn, so the flag must stay false for the next
    // frame.
    if (!(moving == 1 && frame == static_cast<QWidget*>(movingFrame)))
        m_shadowShown = true;
}

QWidget* mirrorWidget::indicatorWindow(int index)
{
    auto* window = new QWidget(this, Qt::Window | Qt::X11BypassWindowManagerHint | Qt::CustomizeWindowHint);
    window->setAttribute(Qt::WA_DeleteOnClose);
    QPixmap picture(QString::fromLatin1(IndicatorPictures[index]));
    if (!picture.isNull()) {
        // The mask cuts the window to the shape of the picture, so no rectangular background shows
        // around the arrow.
        const QBitmap mask = picture.createHeuristicMask(true);
        picture.setMask(mask);
        QPalette palette = window->palette();
        palette.setBrush(QPalette::Window, QBrush(picture));
        window->setPalette(palette);
        window->setAutoFillBackground(true);
        window->setMask(mask);
        window->resize(picture.size());
    }
    m_pictureSize[index] = picture.size();
    return window;
}

// The four windows are made once in a drag and then only moved. With left 0, right 205 and arrows
// 10 wide, the left one stands at 3, the upper at 3 + 99 - 5 = 97 and the right at 202 - 10 = 192.
void mirrorWidget::createFrameWindow(QRect& area)
{
    if (!m_edgeShown) {
        for (int i = 0; i < 4; ++i)
            m_edge[i] = indicatorWindow(i);
        m_edgeShown = true;
    }
    const int x1 = area.left() + 3;
    const int y1 = area.top() + 3;
    const int x2 = area.right() - 3;
    const int y2 = area.bottom() - 3;
    const int halfW = (area.right() - area.left() - 6) / 2;
    const int halfH = (area.bottom() - area.top() - 6) / 2;
    const QSize* s = m_pictureSize;
    m_edge[0]->move(x1, y1 + halfH - s[0].height() / 2);
    m_edge[1]->move(x1 + halfW - s[1].width() / 2, y1);
    m_edge[2]->move(x2 - s[2].width(), y1 + halfH - s[2].height() / 2);
    m_edge[3]->move(x1 + halfW - s[3].width() / 2, y2 - s[3].height());
    showExWindow(enableShowExWindow() ? 0 : 1);
}

// The arrows form a cross whose outer edges lie 46 pixels from the frame's middle. For a middle at
// 300 and arrows 20 wide, the left one starts at 254 and the right one at 326, ending at 346.
void mirrorWidget::createInnerFrameWindow(QRect& area)
{
    if (!m_centreShown) {
        for (int i = 0; i < 5; ++i)
            m_centre[i] = indicatorWindow(i);
        m_centreShown = true;
    }
    const int cx = (area.left() + area.right()) / 2;
    const int cy = (area.top() + area.bottom()) / 2;
    const QSize* s = m_pictureSize;
    m_centre[0]->move(cx - 46, cy - s[0].height() / 2);
    m_centre[1]->move(cx - s[1].width() / 2, cy - 46);
    m_centre[2]->move(cx + 46 - s[2].width(), cy - s[2].height() / 2);
    m_centre[3]->move(cx - s[3].width() / 2, cy + 46 - s[3].height());
    m_centre[4]->move(cx - s[4].width() / 2, cy - s[4].height() / 2);
    showInnerWindow(enableShowInnerWindow() ? 0 : 1);
}

void mirrorWidget::deleteFrameWindow()
{
    for (QWidget*& window : m_edge) {
        if (window) {
            window->setParent(nullptr);
            delete window;
        }
        window = nullptr;
    }
    for (QWidget*& window : m_centre) {
        if (window) {
            window->setParent(nullptr);
            delete window;
        }
        window = nullptr;
    }
    // With the flags down the next drag builds its windows anew instead of using the null
    // pointers.
    m_edgeShown = false;
    m_centreShown = false;
}

// The argument says whether to hide: 0 shows the windows and any other value hides them. The next
// two methods read it the same way.
void mirrorWidget::showExWindow(int hide)
{
    for (QWidget* window : m_edge)
        if (window)
            window->setVisible(hide == 0);
}

void mirrorWidget::showInnerWindow(int hide)
{
    for (QWidget* window : m_centre)
        if (window)
            window->setVisible(hide == 0);
}

void mirrorWidget::showShadowWindow(int hide)
{
    if (m_shadow)
        m_shadow->setVisible(hide == 0);
    // Hiding also clears the flag; showing does not set it, which is left to the callers.
    if (hide != 0)
        m_shadowShown = false;
}

void mirrorWidget::showBackWindow(QWidget* widget, QRect& area, int kind, int side)
{
    if (!widget)
        return;
    setSizeBackWidget(widget->mapToGlobal(QPoint(0, 0)), area.width(), area.height(), kind, side);
}

void mirrorWidget::setSizeBackWidget(QPoint topLeft, int width, int height, int& kind, int& side)
{
    // Kind 0 halves the height and kind 1 the width, and a side other than 0 moves to the second
    // half. An area of 400 by 300 with kind 0 and side 1 becomes 400 by 150, placed 150 lower. The
    // centre arrow (4, -1) and an unset pair cover the whole area.
    if (kind != -1 && side != -1) {
        if (kind == 0) {
            height /= 2;
            if (side != 0)
                topLeft.ry() += height;
        } else if (kind == 1) {
            width /= 2;
            if (side != 0)
                topLeft.rx() += width;
        }
    }
    if (!m_shadow || (moving == 1 && m_frameUnder && m_frameUnder == static_cast<QWidget*>(movingFrame)))
        return;
    m_shadow->hide();
    m_shadow->move(topLeft);
    m_shadow->resize(width, height);
    m_shadow->show();
}

namespace {
// Whether the screen point lies on the window, edges included.
bool onWindow(const QWidget* window, const QPoint& global)
{
    if (!window)
        return false;
    const QPoint local = window->mapFromGlobal(global);
    return local.x() >= 0 && local.y() >= 0 && local.x() <= window->width() && local.y() <= window->height();
}

// Read by arrow number: 0, left, is kind 1 side 0, and 3, down, is kind 0 side 1. They use the
// same meanings as alignTextData.
constexpr int HitKind[5] = {1, 0, 1, 0, 4};
constexpr int HitSide[5] = {0, 0, 1, 1, -1};
} // namespace

bool mirrorWidget::testHitWindow(QWidget* widget, const QPoint& global, int& kind, int& side, int previousTarget)
{
    for (int i = 0; i < 4; ++i) {
        if (!m_edge[i] || !onWindow(m_edge[i], global))
            continue;
        const bool same = kind == HitKind[i] && side == HitSide[i];
        kind = HitKind[i];
        side = HitSide[i];
        // The shadow can stay only if this arrow was already chosen for the sheet. After a frame
        // target or none it stands elsewhere or is hidden, so it is drawn again even though the
        // pair is the same.
        if (same && previousTarget != 1 && previousTarget != -1)
            return true;
        if (!widget)
            return true;
        QRect sheet;
        m_sheets->getFrameRect(sheet);
        showBackWindow(widget, sheet, kind, side);
        m_shadowShown = true;
        return true;
    }
    return false;
}

bool mirrorWidget::testHitInnerWindow(QWidget* widget, const QPoint& global, int& kind, int& side,
                                      int previousTarget)
{
    // Five arrows here, since a frame also has the centre one, which the sheet's edges lack.
    for (int i = 0; i < 5; ++i) {
        if (!m_centre[i] || !onWindow(m_centre[i], global))
            continue;
        const bool same = kind == HitKind[i] && side == HitSide[i];
        kind = HitKind[i];
        side = HitSide[i];
        if (same && previousTarget != 0 && previousTarget != -1)
            return true;
        if (!widget)
            return true;
        QRect own(0, 0, widget->width(), widget->height());
        showBackWindow(widget, own, kind, side);
        m_shadowShown = true;
        return true;
    }
    return false;
}

// ---- the box around the list

CMirrorWidgetContainer::CMirrorWidgetContainer(CNewTabWidget* sheets, QWidget* owner, QWidget* parent,
                                               const char* name)
    : QGroupBox(parent)
{
    if (name)
        setObjectName(QString::fromLatin1(name) + QStringLiteral("_Container"));
    setTitle(legacy::text("M0112"));
    flatWhiteRoles(this);
    setBackground(this, Qt::white);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_mirror = new mirrorWidget(sheets, owner, this, name);
    setBackground(m_mirror, PageColour);
    layout->addWidget(m_mirror);
}

void CMirrorWidgetContainer::paintEvent(QPaintEvent* event)
{
    {
        // The inner block ends this painter before the group box opens its own, as a widget allows
        // only one active painter at a time.
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
    }
    QGroupBox::paintEvent(event);
}

void CMirrorWidgetContainer::resizeEvent(QResizeEvent* event)
{
    QGroupBox::resizeEvent(event);
    // Below the title: a box of the mirror's height and the group box's margins.
    const int wanted = qMax(sizeHint().height(), (m_mirror ? m_mirror->sizeHint().height() : 0) + 11);
    // Without this test each resize event would ask for another resize.
    if (height() != wanted)
        resize(width(), wanted);
}

// ---- the page

fxComponent::fxComponent(CNewTabWidget* sheets, QWidget* parent, const char* name) : QFrame(parent)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setLineWidth(1);
    setBackground(this, PageColour);
    m_scroll = new QScrollArea(this);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFixedWidth(205);
    setBackground(m_scroll, PageColour);
    setBackground(m_scroll->viewport(), PageColour);
    auto* page = new QWidget(m_scroll->viewport());
    page->setFixedWidth(195);
    page->move(3, 0);
    setBackground(page, PageColour);
    auto* layout = new QVBoxLayout(page);
    layout->setSpacing(3);
    // The page passes itself as the owner, which is how the list later reaches the position box.
    // The box is made only afterwards, so the list looks it up at each press or insertion and not
    // in its constructor.
    auto* container = new CMirrorWidgetContainer(sheets, this, page, name);
    m_mirror = container->mirror();
    m_position = new allignComboBox(page);
    m_add = new QPushButton(legacy::text("M0102"), page);
    layout->addWidget(container);
    layout->addWidget(m_position);
    layout->addWidget(m_add);
    // The scroll area does not resize its widget by default, so the page needs its full size
    // before it is handed over.
    page->adjustSize();
    m_scroll->setWidget(page);
    connect(m_add, &QPushButton::clicked, this, &fxComponent::pushAddButton);
}

// Mode 1 reads the position from the settings; any other mode writes it.
void fxComponent::Serialize(CXMLWorkData* node, int mode)
{
    if (!node)
        return;
    std::unique_ptr<CXMLWorkData> child(node->createNode("Components", 0));
    if (!child)
        return;
    if (mode == 1) {
        int index = child->readInteger("DefaultPosWindow", 0);
        // A stored index outside the box chooses its first entry.
        if (index < 0 || index >= 9)
            index = 0;
        if (m_position)
            m_position->box()->setCurrentIndex(index);
        return;
    }
    // An empty choice is written as -1, which reading turns into the first entry.
    child->writeInteger("DefaultPosWindow", m_position ? m_position->box()->currentIndex() : 0);
    child->writeParameters();
}

int fxComponent::findNameIconForInterface(void* handle, nameIconMirror* answer) const
{
    // Without a list the answer is 1, the same as for a handle that is not found.
    return m_mirror ? m_mirror->findNameIconForInterface(handle, answer) : 1;
}

void fxComponent::pushAddButton()
{
    if (m_mirror)
        m_mirror->showCurrentItemData();
}

void fxComponent::keyPressEvent(QKeyEvent* event)
{
    // The main Return key and the keypad's Enter both act as the add button.
    if (event && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter))
        pushAddButton();
}

void fxComponent::resizeEvent(QResizeEvent* event)
{
    // Below a height of 300 the scroll area keeps its last size. Above that it leaves 25 pixels
    // free, so 600 gives 575; its width stays at the 205 fixed in the constructor.
    if (height() < 300)
        return;
    QFrame::resizeEvent(event);
    m_scroll->resize(width(), height() - 25);
}
