/*
 * Runs a frame that hosts one window component, talking to it through messages sent to its handle.
 * The handle and object pair is the shared state: showSimpleGUIModule fills it, emptyChildWidget
 * clears it, and layout, captions, printing and saving use it. The title mode says which strips
 * show, and ChangeSizeChildWidgets applies it to the widgets. An event filter on the frame's
 * children moves the focus mark here when one is pressed or focused. Serialize saves the frame's
 * state with the component's own data, and on loading looks the component up and creates it before
 * handing that data back.
 */
#include "modules/mainwindow/legacy/layout/splitframe.h"

#include "modules/mainwindow/legacy/layout/legacyhost.h"
#include "modules/mainwindow/legacy/layout/legacyseams.h"
#include "modules/mainwindow/legacy/layout/newsplitter.h"
#include "modules/mainwindow/legacy/layout/newtabwidget.h"

#include "modkit/gui/toolbutton.h"
#include "modkit/module/log.h"
#include "modkit/module/module.h"
#include "modkit/records/componentrecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/settings/xmlworkdata.h"

#include <QChildEvent>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QStackedWidget>
#include <QTabWidget>

#include <algorithm>
#include <cstring>
#include <new>

namespace {
const char* const DragFormatSymbolIndicator = "vormi/symbol-indicator";
const char* const EmptyPicture = ":/vqd.png";
// Used both as the size of the buffer given to a component and as the longest picture accepted
// back, so the two must stay equal.
constexpr int PictureCapacity = 1024;

void reportThrow(const char* where)
{
    if (CModule* module = GetModule())
        module->ReportUnknownThrow(where);
}

// A PNG the component wrote into the buffer, only when its length fits.
QPixmap pictureFrom(const unsigned char* buffer, int32_t size)
{
    QPixmap picture;
    if (size > 0 && size <= PictureCapacity)
        picture.loadFromData(buffer, uint(size), "PNG");
    // Covers a length out of range, such as 0 or 1025, as well as bytes that are no PNG: the frame
    // then shows the picture of an empty frame.
    if (picture.isNull())
        picture = QPixmap(QLatin1String(EmptyPicture));
    return picture;
}
} // namespace

// Watches without consuming: the result is false on all paths, so the widget still gets its event.
bool eventCatcher::eventFilter(QObject* watched, QEvent* event)
{
    try {
        const QEvent::Type type = event->type();
        if (type == QEvent::FocusIn || type == QEvent::MouseButtonPress || type == QEvent::TabletPress) {
            // The mark is set before the focus is moved. Moving it raises another FocusIn through
            // this same filter, which finds the mark set and stops there instead of looping.
            if (m_frame->title() && !m_frame->title()->focusMark()) {
                m_frame->setWidgestInFocus(true);
                m_frame->setFocusInChild();
            }
        } else if (type == QEvent::ChildAdded
                   && (qobject_cast<QTabWidget*>(watched) || qobject_cast<QStackedWidget*>(watched))) {
            // Pages put into a tab or stacked widget later were not there when the filters were
            // installed, so they get theirs on arrival.
            setChildFiltrEvent(static_cast<QChildEvent*>(event)->child(), this);
        }
    } catch (...) {
        reportThrow("eventCatcher::eventFilter");
    }
    return false;
}

// Covers the object and all widgets below it at the time of the call. Qt keeps one entry per
// filter and object, so a repeated call does not deliver events twice.
void setChildFiltrEvent(QObject* object, QObject* filter)
{
    if (!object)
        return;
    object->installEventFilter(filter);
    const QList<QWidget*> below = object->findChildren<QWidget*>();
    for (QWidget* widget : below)
        widget->installEventFilter(filter);
}

// The child widgets are made first and the filter is spread over them near the end, since it
// reaches only children that already exist.
CSplitFrame::CSplitFrame(QWidget* mirror, CNewTabWidget* sheet, QWidget* parent, const char* name,
                         Qt::WindowFlags flags)
    : QWidget(parent, flags), m_mirror(mirror), m_sheet(sheet)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    m_caption = legacy::text("M0026");
    m_catcher = new eventCatcher(this);
    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("clientArea"));
    m_title = new titleWidget(QColor(255, 200, 60), QColor(246, 245, 238), Qt::black, this);
    // The strips stay on top of the client area, whose component may be re-parented in later.
    m_chooser = new CTileUserWidget(this, this, nullptr, Qt::WindowStaysOnTopHint);
    m_control = new controlWidget(this, this, nullptr, Qt::WindowStaysOnTopHint);
    connect(m_title, &titleWidget::changeStateShow, this, &CSplitFrame::ChangehowControlWidget);
    m_title->setComponentMirror(m_mirror);
    resetBackground();
    const QPixmap picture{QString::fromLatin1(EmptyPicture)};
    setIconForTitle(&picture, m_caption);
    setAcceptDrops(true);
    setMouseTracking(true);
    setChildFiltrEvent(this, m_catcher);
    // With no caption given, this falls back to the default caption set above.
    ChangeCaption(nullptr);
}

// The component is deleted first, while the client area and the strips still exist, because
// emptyChildWidget also lays them out. An exception must not leave a destructor, so it is reported
// here.
CSplitFrame::~CSplitFrame()
{
    try {
        freeList();
        emptyChildWidget();
    } catch (...) {
        reportThrow("CSplitFrame::~CSplitFrame");
    }
    // Filters must not outlive the frame's own children, which go after this body.
    const QList<QObject*> watched = findChildren<QObject*>();
    for (QObject* object : watched)
        object->removeEventFilter(m_catcher);
    removeEventFilter(m_catcher);
    delete m_catcher;
    m_catcher = nullptr;
}

// Also removes the colour a new sheet gives its frames, so an emptied frame returns to a plain
// background.
void CSplitFrame::resetBackground()
{
    QPalette palette = this->palette();
    palette.setBrush(backgroundRole(), QBrush(QPixmap()));
    setPalette(palette);
}

// Frees the array alone. The handles in it are not owned by the frame.
void CSplitFrame::freeList()
{
    delete[] m_list;
    m_list = nullptr;
    m_listCount = 0;
}

// Returns null for an index outside the list or when no list has been built, which
// activatedComponentMenu takes as nothing to show.
void* CSplitFrame::componentAt(int index) const
{
    if (!m_list || index < 0 || index >= m_listCount)
        return nullptr;
    return m_list[index];
}

// Asks the component behind the handle to build itself inside the client area, then takes over its
// name, icon and state. On failure the frame ends up empty.
void CSplitFrame::showSimpleGUIModule(void* handle)
{
    try {
        CREATEWINDOWCOMPONENT create;
        // A component that does not answer leaves the zero in place, and a zero object is read
        // below as a failed creation.
        std::memset(&create, 0, sizeof(create));
        create.parentWindow = reinterpret_cast<intptr_t>(m_client);
        create.clientWindow = reinterpret_cast<intptr_t>(m_chooser);
        legacy::send(handle, FX_WINDOWCOMPONENT_CREATE, reinterpret_cast<intptr_t>(&create), 0);
        // Stored before the object is checked: emptyChildWidget does its clean-up only when a
        // handle is set, and the name lookup below reads it too.
        m_hosted.handle = handle;
        m_hosted.object = create.component;
        if (!m_hosted.object) {
            emptyChildWidget();
            return;
        }
        setMinimumSize(25, 25);
        QPixmap picture;
        GetNameIconForInterface(m_caption, picture);
        legacy::send(handle, FX_WINDOWCOMPONENT_RESIZE, reinterpret_cast<intptr_t>(m_hosted.object), 0);
        CLegacyHost& host = legacy::Host();
        QString mirrorName;
        QPixmap mirrorPicture;
        // With a component mirror in the host, its picture is used and the window title comes from
        // the component's interface name; otherwise both come from the component itself.
        if (host.hasMainWindow() && host.componentMirror() && host.mirrorNameIcon(handle, mirrorName, mirrorPicture))
            setIconForTitleInternalInterface(&mirrorPicture);
        else
            setIconForTitleInternal(&picture);
        // Starts at 1, so a component that ignores the question still allows its title to be
        // hidden.
        int32_t state = 1;
        legacy::send(handle, FX_WINDOWCOMPONENT_GET_STATE, reinterpret_cast<intptr_t>(&state), 0);
        m_title->hideTitleAllowed = state == 1;
        legacy::send(handle, FX_WINDOWCOMPONENT_TAKE_FOCUS, reinterpret_cast<intptr_t>(m_hosted.object), 0);
        // The component has just added its own widgets, which have no filter yet; without it,
        // clicking in them would not mark this frame.
        setChildFiltrEvent(m_client, m_catcher);
        setChildFiltrEvent(m_title, m_catcher);
        setChildFiltrEvent(m_chooser, m_catcher);
        setChildFiltrEvent(m_control, m_catcher);
        // The strips show in both TitleEmpty and TitleShown, so a frame that was empty needs no
        // new layout here.
        m_titleMode = TitleShown;
        m_chooser->showMenuBatton(false);
    } catch (...) {
        reportThrow("CSplitFrame::showSimpleGUIModule");
    }
}

// Fills an empty frame only; a component already in place is left alone, and without a default
// handle the frame stays empty.
void CSplitFrame::createDefaultComponent()
{
    if (!isEmptyComponent())
        return;
    CLegacyHost& host = legacy::Host();
    if (!host.hasMainWindow())
        return;
    if (void* handle = host.defaultComponentHandle())
        showSimpleGUIModule(handle);
}

// May be called on a frame that is already empty: the message and the reset are skipped, while the
// mode, layout and menu button are set again.
void CSplitFrame::emptyChildWidget()
{
    if (m_hosted.handle) {
        legacy::send(m_hosted.handle, FX_WINDOWCOMPONENT_DELETE, reinterpret_cast<intptr_t>(m_hosted.object), 0);
        // Cleared after the delete message, which needs both values, and before the layout below,
        // which would otherwise send a resize to the deleted component.
        m_hosted.handle = nullptr;
        m_hosted.object = nullptr;
        resetBackground();
        m_caption = legacy::text("M0026");
        const QPixmap picture{QString::fromLatin1(EmptyPicture)};
        setIconForTitle(&picture, m_caption);
    }
    m_titleMode = TitleEmpty;
    ChangeSizeChildWidgets(width(), height());
    if (m_chooser)
        m_chooser->showMenuBatton(true);
}

void CSplitFrame::OnCloseSplitFrame()
{
    // A frame of the current sheet is closed by its sheet; any other is emptied.
    if (m_sheet) {
        // The sheet is asked first because closing there also changes its split tree. Nothing in
        // this frame is touched once the sheet has taken over.
        CNewSplitter* current = m_sheet->root(m_sheet->currentIndex());
        if (current && current->findFrame(this, nullptr)) {
            m_sheet->CloseSplitWindow(this);
            return;
        }
    }
    emptyChildWidget();
}

// Asks the core twice: for the number of window components, then for their handles. The result is
// the list that componentAt and the component menu index into.
void CSplitFrame::createMenuComponent()
{
    coreNameInterface query;
    std::memset(&query, 0, sizeof(query));
    std::strcpy(query.type, "Windowcomponent");
    int32_t count = 0;
    legacy::send(legacy::core(), CORE_GET_COUNT_INTERFACE, reinterpret_cast<intptr_t>(&query),
                 reinterpret_cast<intptr_t>(&count));
    // The old list goes before the count is judged, so a failed query leaves no list instead of an
    // outdated one.
    freeList();
    // The registry holds a few dozen interfaces at most; a count beyond that is not a list.
    if (count <= 0 || count > 4096)
        return;
    // The entries start as null, so a slot the core does not fill yields no component. A failed
    // allocation leaves the list empty.
    m_list = new (std::nothrow) void*[size_t(count)]();
    if (!m_list)
        return;
    m_listCount = count;
    // This field carries the capacity in and the number found out.
    query.word = count;
    query.pointer = m_list;
    int32_t unused = 0;
    legacy::send(legacy::core(), CORE_GET_INTERFACE, reinterpret_cast<intptr_t>(&query),
                 reinterpret_cast<intptr_t>(&unused));
    // The core writes the number it found; never more than the capacity is used.
    const int found = int(int32_t(query.word));
    // Asked for 30, an answer of 28 shortens the list to 28, while 35 or a negative number leaves
    // it at 30.
    if (found >= 0 && found < m_listCount)
        m_listCount = found;
}

void CSplitFrame::activatedComponentMenu(int index)
{
    if (void* handle = componentAt(index))
        showSimpleGUIModule(handle);
}

// Looks up one interface by type, owner and name, and returns null when the core supplies no
// handle.
void* CSplitFrame::GetInterfaceData(const char* type, const char* owner, const char* name)
{
    coreNameInterface query;
    std::memset(&query, 0, sizeof(query));
    // Each field keeps its zero byte: the core reads it up to there.
    const auto put = [](char* field, size_t width, const char* text) {
        // A null text leaves the field empty, and a long one is cut: a field of 32 bytes takes at
        // most 31, and the zeroed last byte ends it.
        if (text)
            std::memcpy(field, text, std::min(width - 1, std::strlen(text)));
    };
    put(query.type, sizeof(query.type), type);
    put(query.owner, sizeof(query.owner), owner);
    put(query.name, sizeof(query.name), name);
    void* handle = nullptr;
    // Room for one handle, matching the single pointer passed as the output array.
    query.word = 1;
    query.pointer = &handle;
    legacy::send(legacy::core(), CORE_GET_INTERFACE, reinterpret_cast<intptr_t>(&query), 0);
    return handle;
}

void CSplitFrame::sendMessageShow()
{
    legacy::send(m_hosted.handle, FX_WINDOWCOMPONENT_SHOW, reinterpret_cast<intptr_t>(m_hosted.object), 0);
}

void CSplitFrame::sendMessageResize()
{
    legacy::send(m_hosted.handle, FX_WINDOWCOMPONENT_RESIZE, reinterpret_cast<intptr_t>(m_hosted.object), 0);
}

void CSplitFrame::print()
{
    if (m_hosted.object)
        legacy::send(m_hosted.handle, FX_WINDOWCOMPONENT_PRINT, reinterpret_cast<intptr_t>(m_hosted.object), 0);
}

// Qt focus goes to the client area first and the component is told second, so a component that
// prefers one of its own widgets has the last word.
void CSplitFrame::setFocusInChild()
{
    if (!m_client)
        return;
    m_client->setFocus(Qt::OtherFocusReason);
    if (m_hosted.handle)
        legacy::send(m_hosted.handle, FX_WINDOWCOMPONENT_TAKE_FOCUS, reinterpret_cast<intptr_t>(m_hosted.object), 0);
}

void CSplitFrame::setWidgestInFocus(bool on)
{
    if (m_title)
        m_title->setFocusMark(on);
    // The mark is visible as the frame's border colour, which paintEvent chooses.
    update();
}

// Gives the total border to leave free: 2 across, 1 on either side, and 1 down. Outside a sheet
// there is no border; a missing control strip counts as being in a sheet.
void CSplitFrame::getIndentForResize(int& dx, int& dy) const
{
    if (!m_control || m_control->state() == InSheet) {
        dx = 2;
        dy = 1;
    } else {
        dx = 0;
        dy = 0;
    }
}

// Places the client area and the strips for the given size and title mode, then tells the
// component. Callers that change the mode have to call this for it to show.
void CSplitFrame::ChangeSizeChildWidgets(int w, int h)
{
    int dx = 0;
    int dy = 0;
    getIndentForResize(dx, dy);
    if (m_client) {
        // For 300 by 200 in a sheet, the client is 298 wide from x 1. With the title hidden it
        // starts at y 1 and is 199 high; otherwise it starts at StripHeight and is 199 less
        // StripHeight high. The qMax calls keep a tiny frame from giving negative sizes.
        if (m_titleMode != TitleHidden) {
            m_client->move(dx / 2, StripHeight);
            m_client->resize(qMax(0, w - dx), qMax(0, h - StripHeight - dy));
        } else {
            m_client->move(dx / 2, dy);
            m_client->resize(qMax(0, w - dx), qMax(0, h - dy));
        }
    }
    if (m_title) {
        m_title->move(dx / 2, dy);
        // Qt does not shrink a widget below its minimum size, so asking for width 0 gives the
        // narrowest strip allowed.
        m_title->resize(0, StripHeight);
    }
    if (m_control)
        m_control->resize(0, StripHeight);
    if (m_chooser && m_control) {
        m_chooser->move(dx / 2, dy);
        // Uses the control strip's width, so that strip has to be resized first.
        m_chooser->resize(qMax(0, w - m_control->width()), StripHeight);
    }
    const bool shown = m_titleMode == TitleShown || m_titleMode == TitleEmpty;
    if (m_title)
        m_title->setVisible(shown);
    if (m_chooser)
        m_chooser->setVisible(shown);
    // A frame fixed in the dock shows no control strip, even when the other strips are visible.
    if (m_control)
        m_control->setVisible(shown && m_control->state() != FixedInDock);
    // Sent after the client area has its new geometry, so the component can measure it.
    if (m_hosted.handle)
        sendMessageResize();
    CLegacyHost& host = legacy::Host();
    if (host.hasMainWindow())
        host.changeShowStatus("Component change size");
}

void CSplitFrame::ChangehowControlWidget()
{
    // An empty frame keeps its strips, since the chooser in them is how a component gets picked.
    if (m_titleMode == TitleEmpty)
        return;
    CLegacyHost& host = legacy::Host();
    if (host.hasMainWindow())
        host.changeShowStatus("Close Component");
    m_titleMode = m_titleMode == TitleHidden ? TitleShown : TitleHidden;
    ChangeSizeChildWidgets(width(), height());
}

void CSplitFrame::RepaintForOpacity(double opacity)
{
    setWindowOpacity(opacity);
    repaint();
    const QList<QWidget*> below = findChildren<QWidget*>();
    for (QWidget* widget : below) {
        widget->setWindowOpacity(opacity);
        if (widget->isVisible())
            widget->repaint();
    }
}

// The area reaches one strip height above and below the frame. A height of 100 accepts y from
// -StripHeight to 99 + StripHeight; sideways there is no margin.
bool CSplitFrame::isMyRect(const QPoint& global) const
{
    const QPoint local = mapFromGlobal(global);
    return local.x() >= 0 && local.x() <= width() - 1 && local.y() >= -StripHeight
           && local.y() <= height() + StripHeight - 1;
}

void CSplitFrame::GetNameIconForInterface(QString& caption, QPixmap& picture)
{
    unsigned char buffer[PictureCapacity];
    fxwcNameCompUnicode record;
    std::memset(&record, 0, sizeof(record));
    record.picture = buffer;
    // Holds the buffer's capacity on the way in and is read as the picture's length on the way
    // out.
    record.size = PictureCapacity;
    legacy::GetNameComponent(caption, m_hosted.handle, record);
    picture = pictureFrom(buffer, record.size);
}

void CSplitFrame::setIconForTitle(const QPixmap* picture, const QString& title)
{
    if (m_title && picture) {
        m_title->setPixMap(*picture);
        setWindowIcon(QIcon(*picture));
    }
    setWindowTitle(title);
}

// Takes the window title from the component, with the frame's own caption as the starting value.
void CSplitFrame::setIconForTitleInternal(const QPixmap* picture)
{
    if (m_title && picture) {
        m_title->setPixMap(*picture);
        setWindowIcon(QIcon(*picture));
    }
    fxwndCaption buffer;
    std::memset(&buffer, 0, sizeof(buffer));
    // At most 254 units are copied, two bytes each, so the zeroed record still ends the text. A
    // component that writes nothing leaves this caption in the buffer, and it becomes the title.
    const int units = qMin(m_caption.size(), 254);
    std::memcpy(buffer.caption, m_caption.utf16(), size_t(units) * 2);
    if (m_hosted.handle && m_hosted.object)
        legacy::send(m_hosted.handle, FX_WINDOWCOMPONENT_GET_CAPTION, reinterpret_cast<intptr_t>(&m_hosted),
                     reinterpret_cast<intptr_t>(&buffer));
    setWindowTitle(legacy::boundedUtf16(buffer.caption, 255));
}

void CSplitFrame::setIconForTitleInternalInterface(const QPixmap* picture)
{
    if (m_title && picture) {
        m_title->setPixMap(*picture);
        setWindowIcon(QIcon(*picture));
    }
    setWindowTitle(getInternalCaptionInterface());
}

// Here the buffer starts empty, so a component that does not answer gives an empty string and not
// the frame's caption.
QString CSplitFrame::getInternalCaption()
{
    if (!m_hosted.handle)
        return QString();
    fxwndCaption buffer;
    std::memset(&buffer, 0, sizeof(buffer));
    legacy::send(m_hosted.handle, FX_WINDOWCOMPONENT_GET_CAPTION, reinterpret_cast<intptr_t>(&m_hosted),
                 reinterpret_cast<intptr_t>(&buffer));
    return legacy::boundedUtf16(buffer.caption, 255);
}

// Asks for the interface name alone; the zeroed record offers no picture buffer.
QString CSplitFrame::getInternalCaptionInterface()
{
    if (!m_hosted.handle)
        return QString();
    fxwcNameCompUnicode record;
    std::memset(&record, 0, sizeof(record));
    legacy::send(m_hosted.handle, FX_WINDOWCOMPONENT_GET_UNAME, reinterpret_cast<intptr_t>(&record), 0);
    return legacy::boundedUtf16(record.name, 500);
}

// The component's caption reaches the window title only while the frame floats. In a sheet or
// dock, or without a caption, the frame's own is used.
void CSplitFrame::ChangeCaption(fxwndCaption* caption)
{
    if (m_control && m_control->state() == Floating && caption)
        setWindowTitle(legacy::boundedUtf16(caption->caption, 255));
    else
        setWindowTitle(m_caption);
}

void CSplitFrame::ReShowIconForComponent()
{
    if (m_title)
        setWindowIcon(QIcon(m_title->pixMap()));
}

// Mode 1 loads and any other mode saves. A load applies size and window state first, so a node
// whose component cannot be found still gives an empty frame of the saved size.
void CSplitFrame::Serialize(CXMLWorkData* parent, int mode)
{
    if (!parent)
        return;
    try {
        // The node is found when it is there: a load reads it, a save rewrites it.
        CXMLWorkData* node = parent->createNode("NodeObject", 0);
        if (!node)
            return;
        if (mode == 1) {
            resize(node->readInteger("Width", 0), node->readInteger("Height", 0));
            // Qt holds back the resize event of a hidden widget, so the layout is done directly.
            ChangeSizeChildWidgets(width(), height());
            const int state = node->readInteger("ExWindow", m_control ? int(m_control->state()) : 0);
            m_fullScreen = node->readBool("FullScreen", false);
            if (m_title) {
                m_title->alwaysInTop = node->readBool("AlwaysInTop", false);
                m_title->transparent = node->readBool("Transparent", false);
            }
            // The range is checked before the cast, so a number that is no window state leaves the
            // present one unchanged.
            if (m_control && state >= InSheet && state <= FixedInDock)
                m_control->SetState(InnerWidgetPosition(state));
            char type[255] = {};
            char owner[255] = {};
            char name[255] = {};
            node->readHeadNode(type, owner, name);
            type[254] = owner[254] = name[254] = 0;
            // A node with the first name is opened as the second, so the swap has to come before
            // the lookup.
            if (std::strcmp(name, "FxVorlangEditor") == 0)
                std::strcpy(name, "VorlangIndicators");
            // A workspace names the interface: only a window component may be
            // asked to build itself here, never any other service.
            if (std::strcmp(type, "Windowcomponent") != 0) {
                // A node with an empty type is passed over silently; another wrong type is logged.
                // Both leave the frame without a component.
                if (type[0])
                    LogHelper::ShowLogInfo(LOG_SYSTEM, LOG_ERROR,
                                       QStringLiteral("Frame node names no window component: ")
                                           + QString::fromLatin1(type));
                delete node;
                return;
            }
            void* handle = GetInterfaceData(type, owner, name);
            if (!handle) {
                delete node;
                return;
            }
            showSimpleGUIModule(handle);
            // Read after the component is shown, because showing it sets the mode to TitleShown.
            m_titleMode = node->readInteger("ShowTitleControl", TitleShown);
            if (m_hosted.object) {
                coreSzNode record;
                // The record describes this node, through which the component reads back its own
                // saved data.
                node->fillNodeData(record);
                legacy::send(handle, CORE_LOAD_REQUEST, reinterpret_cast<intptr_t>(m_hosted.object),
                             reinterpret_cast<intptr_t>(&record));
            }
            // The order decides: a saved TitleShown becomes TitleHidden for any component but the
            // chart, and a frame whose creation failed ends as TitleEmpty whatever was saved.
            if (handle != legacy::Host().chartComponentHandle())
                m_titleMode = TitleHidden;
            if (isEmptyComponent())
                m_titleMode = TitleEmpty;
            ChangeSizeChildWidgets(width(), height());
            // This can only clear the mark; a saved 1 leaves it as it is.
            if (node->readInteger("IsFocus", 0) != 1)
                setWidgestInFocus(false);
        } else {
            node->writeHeadNode(m_hosted.handle);
            node->writeInteger("Width", width());
            node->writeInteger("Height", height());
            if (m_title)
                node->writeInteger("IsFocus", m_title->focusMark() ? 1 : 0);
            node->writeInteger("ExWindow", m_control ? int(m_control->state()) : 0);
            node->writeInteger("PointLeftX", x());
            node->writeInteger("PointLeftY", y());
            node->writeBool("FullScreen", m_fullScreen);
            node->writeBool("AlwaysInTop", m_title && m_title->alwaysInTop);
            node->writeBool("Transparent", m_title && m_title->transparent);
            node->writeInteger("ShowTitleControl", m_titleMode);
            if (m_hosted.handle) {
                // The component adds its data to the same node, so this comes before
                // writeParameters.
                coreSzNode record;
                node->fillNodeData(record);
                legacy::send(m_hosted.handle, CORE_SAVE_REQUEST, reinterpret_cast<intptr_t>(m_hosted.object),
                             reinterpret_cast<intptr_t>(&record));
            }
            node->writeParameters();
        }
        delete node;
    } catch (...) {
        reportThrow("CSplitFrame::Serialize");
    }
}

// Fills the whole frame with the focus colour or grey and then whitens the client area, so what
// stays coloured is the border and the strip area.
void CSplitFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.eraseRect(rect());
    const bool focus = m_title && m_title->focusMark();
    painter.fillRect(rect(), focus ? m_title->focusColour() : QColor(200, 200, 200));
    if (m_client)
        painter.fillRect(m_client->geometry(), Qt::white);
}

void CSplitFrame::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    try {
        ChangeSizeChildWidgets(width(), height());
    } catch (...) {
        reportThrow("CSplitFrame::resizeEvent");
    }
}

// Accepts the indicator format alone, and then only when the drag passes the in-process check.
void CSplitFrame::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData() && event->mimeData()->hasFormat(QLatin1String(DragFormatSymbolIndicator))
        && legacy::inProcessCheck()(event))
        event->acceptProposedAction();
}

void CSplitFrame::dragMoveEvent(QDragMoveEvent* event)
{
    // No single drop action has the value 13: a move is never accepted here.
    if (int(event->dropAction()) == 13 && legacy::inProcessCheck()(event))
        event->acceptProposedAction();
}

void CSplitFrame::dropEvent(QDropEvent* event)
{
    try {
        if (!event->mimeData() || !event->mimeData()->hasFormat(QLatin1String(DragFormatSymbolIndicator)))
            return;
        // The payload is an address; it is never read, and only a drag of this process counts.
        if (!legacy::inProcessCheck()(event))
            return;
        // A drop on a frame that already hosts a component changes no more than the focus, because
        // createDefaultComponent acts on empty frames only.
        setFocusWidget();
        createDefaultComponent();
    } catch (...) {
        reportThrow("CSplitFrame::dropEvent");
    }
}
