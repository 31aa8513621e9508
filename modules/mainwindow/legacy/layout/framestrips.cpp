/*
 * Paints the strips at the top of a split frame and turns clicks, menu choices and pointer events
 * on them into calls on that frame. The title strip builds its menu from the frame's title mode
 * and the control strip's state, then routes each choice to the frame, the control strip or a
 * signal. Its pointer moves and releases are passed on to a mirror widget. A close request reaches
 * the control strip as a posted event, which asks the user before the frame is closed. The chooser
 * lists the frame's components and hands the picked index back to it.
 */
#include "modules/mainwindow/legacy/layout/framestrips.h"

#include "modules/mainwindow/legacy/layout/componentmirror.h"
#include "modules/mainwindow/legacy/layout/legacyhost.h"
#include "modules/mainwindow/legacy/layout/legacyseams.h"
#include "modules/mainwindow/legacy/layout/newtabwidget.h"
#include "modules/mainwindow/legacy/layout/splitframe.h"

#include "modkit/gui/toolbutton.h"
#include "modkit/module/module.h"
#include "modkit/records/componentrecords.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QIcon>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QToolButton>

#include <cstring>

namespace {
// Called from catch blocks in slots and event handlers, so that an exception ends there and
// doesn't travel back into Qt's event delivery. Without a module the report is dropped.
void reportThrow(const char* where)
{
    if (CModule* module = GetModule())
        module->ReportUnknownThrow(where);
}

// Every frame's strip shows one of these two; an icon made from a file name
// reads the picture's header each time, which was most of the cost of a new
// frame (a workspace load builds dozens). Made on first use, on the GUI
// thread, and kept for the process: a pixmap must not outlive the
// application object, as a static's destructor would make it.
const QIcon& fullScreenIcon(bool alone)
{
    static const QIcon* const normal = new QIcon(QStringLiteral(":/fullscreen.png"));
    static const QIcon* const whole = new QIcon(QStringLiteral(":/fulfulScreen.png"));
    return alone ? *whole : *normal;
}

// Squeezes or stretches the whole tool bar picture to the widget's size, so each strip shows all
// of it and not a slice. A null picture falls back to the palette's window colour.
void paintSkin(QWidget* widget, QPainter& painter)
{
    const QPixmap skin = legacy::Host().toolBarPicture();
    if (!skin.isNull())
        painter.drawPixmap(0, 0, skin.scaled(widget->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    else
        painter.fillRect(widget->rect(), widget->palette().color(QPalette::Window));
}
} // namespace

// ---- title strip

titleWidget::titleWidget(const QColor& focus, const QColor& second, const QColor& third, QWidget* frame,
                         const char* name, Qt::WindowFlags flags)
    : QWidget(frame, flags), m_picture(QStringLiteral(":/vqd.png")), m_frame(frame)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    m_colours[0] = focus;
    m_colours[1] = second;
    m_colours[2] = third;
    // With tracking on, moves arrive with no button held as well, and mouseMoveEvent() can pass
    // them to the mirror.
    setMouseTracking(true);
}

// Null when the frame pointer is null or isn't a CSplitFrame, which includes a frame already
// destroyed down to its QWidget part. Every caller has to test the result.
CSplitFrame* titleWidget::frame() const
{
    return qobject_cast<CSplitFrame*>(m_frame);
}

void titleWidget::setPixMap(const QPixmap& picture)
{
    m_picture = picture;
    update();
}

void titleWidget::setFocusMark(bool on)
{
    m_focus = on;
    update();
}

// Raises the same signal as the menu's hide and show title entries. The strip doesn't change the
// title mode itself; that is left to whoever is connected.
void titleWidget::switchState()
{
    emit changeStateShow();
}

// Builds the menu afresh on each call, so its entries match the frame's present state. The
// previous menu is deleted first: a pointer kept from an earlier call or from menu() is dead
// afterwards. For a fixed strip the result is null, and menu() is null from then on too.
QMenu* titleWidget::createMenuPopup()
{
    delete m_menu;
    m_menu = nullptr;
    CSplitFrame* owner = frame();
    controlWidget* control = owner ? owner->control() : nullptr;
    if (control && control->state() == FixedInDock)
        return nullptr;
    m_menu = new QMenu(this);
    auto add = [this](const char* key, const char* picture, int id) {
        QAction* action = picture ? m_menu->addAction(QIcon(QString::fromLatin1(picture)), legacy::text(key))
                                  : m_menu->addAction(legacy::text(key));
        // activatedComponentMenu() switches on this number, so an entry's text and picture can
        // change without touching the handler.
        action->setData(id);
        return action;
    };
    // Stays null unless the title is shown now, which is why it's tested again before
    // hideTitleAllowed is applied at the end.
    QAction* hideTitle = nullptr;
    const int mode = owner ? owner->titleMode() : CSplitFrame::TitleEmpty;
    if (mode == CSplitFrame::TitleShown) {
        hideTitle = add("M0167", nullptr, IdHideTitle);
        m_menu->addSeparator();
    } else if (mode == CSplitFrame::TitleHidden) {
        add("M0168", nullptr, IdShowTitle);
        m_menu->addSeparator();
    }
    // A missing control strip counts as InSheet. FixedInDock has already returned above, so the
    // last branch below serves frames in a sheet.
    const int state = control ? int(control->state()) : InSheet;
    if (state == Floating) {
        add("M0163", ":/autohide.png", IdDock);
        m_menu->addSeparator();
        QAction* top = add("M0023", nullptr, IdAlwaysInTop);
        // An action ignores setChecked() until it is checkable, so the order of these two calls
        // matters.
        top->setCheckable(true);
        top->setChecked(alwaysInTop);
        QAction* clear = add("M0024", nullptr, IdTransparent);
        clear->setCheckable(true);
        clear->setChecked(transparent);
        add("M0160", ":/pushpin.png", IdPushPin);
    } else if (state == InInformationPanel) {
        add("M0161", ":/cutpin.png", IdPushPin);
    } else {
        add("M0162", ":/autohide.png", IdUndock);
        if (owner && owner->fullScreen())
            add("M0165", ":/fulfulScreen.png", IdMinimize);
        else
            add("M0021", ":/fullscreen.png", IdMaximize);
        add("M0160", ":/pushpin.png", IdPushPin);
    }
    QAction* close = add("C0050Close", ":/closesplit.png", IdClose);
    // An empty frame keeps the entry but greyed out. The handler tests for emptiness again, since
    // the frame can change while the menu is open.
    close->setEnabled(owner && !owner->isEmptyComponent());
    if (hideTitle)
        hideTitle->setEnabled(hideTitleAllowed);
    connect(m_menu, &QMenu::triggered, this, &titleWidget::activatedComponentMenu);
    return m_menu;
}

// Ids come from the action's data. An action without data reads as 0, which no entry uses, and
// falls to the default branch. Whether the frame floats is settled once, before any case can alter
// it.
void titleWidget::activatedComponentMenu(QAction* action)
{
    if (!action)
        return;
    try {
        CSplitFrame* owner = frame();
        controlWidget* control = owner ? owner->control() : nullptr;
        const bool floating = control && control->state() == Floating;
        switch (action->data().toInt()) {
        case IdAlwaysInTop:
            // Qt has flipped the check mark by the time triggered() arrives, so the flag is copied
            // from the action and not inverted here.
            alwaysInTop = action->isChecked();
            if (owner && floating) {
                // setParent() with new window flags hides the widget and may reset its position,
                // so the geometry is saved before and restored after, and show() is needed to
                // bring the frame back. The icon and the opacity are applied once the window is
                // visible in its new form.
                const QRect geometry = owner->geometry();
                owner->setParent(nullptr, alwaysInTop ? Qt::WindowFlags(0x47001) : Qt::WindowFlags(0x7001));
                owner->setGeometry(geometry);
                owner->show();
                owner->ReShowIconForComponent();
                if (transparent)
                    owner->RepaintForOpacity(0.8);
            }
            break;
        case IdTransparent:
            transparent = action->isChecked();
            // Only a floating frame becomes translucent. With the flag set but the frame docked,
            // floating && transparent is false and the opacity is 1.0.
            if (owner)
                owner->RepaintForOpacity(floating && transparent ? 0.8 : 1.0);
            break;
        case IdHideTitle:
        case IdShowTitle:
            emit changeStateShow();
            break;
        case IdUndock:
        case IdDock:
            if (control)
                control->clickedExButton();
            break;
        case IdMaximize:
        case IdMinimize:
            if (control)
                control->clickedScreenButton();
            break;
        case IdPushPin:
            if (control)
                control->clickedPushPin();
            break;
        case IdClose:
            // Posted and not called directly: closing asks a question and may destroy the frame
            // together with this strip and its menu, so it has to wait until the menu's signal has
            // returned. Qt discards the event if the control strip is deleted before delivery.
            if (owner && !owner->isEmptyComponent() && control)
                QCoreApplication::postEvent(control, new QEvent(QEvent::Type(controlWidget::closeEventType())));
            break;
        default:
            break;
        }
    } catch (...) {
        reportThrow("titleWidget::activatedComponentMenu");
    }
}

void titleWidget::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
}

// Looked up anew for each event and not cached, because the mirror's guarded pointer can clear and
// the sheet can change its mode between two events.
mirrorWidget* titleWidget::mirrorForPointer() const
{
    auto* mirror = qobject_cast<mirrorWidget*>(m_mirror.data());
    CSplitFrame* owner = frame();
    CNewTabWidget* sheets = owner ? owner->sheet() : nullptr;
    // While one frame fills its sheet there is nowhere to move it to.
    if (!mirror || !sheets || sheets->isFullScreenMode())
        return nullptr;
    return mirror;
}

void titleWidget::mouseMoveEvent(QMouseEvent* event)
{
    try {
        CSplitFrame* owner = frame();
        if (m_drag && owner && owner->control() && owner->control()->state() == Floating) {
            const QPoint global = event->globalPos();
            owner->move(owner->pos() + QPoint(global.x() - m_lastX, global.y() - m_lastY));
            m_lastX = global.x();
            m_lastY = global.y();
            owner->show();
        }
        // The mirror gets the event as it came, so its local position is still in this strip's
        // coordinates.
        if (mirrorWidget* mirror = mirrorForPointer())
            mirror->mouseMoveEvent(event);
    } catch (...) {
        reportThrow("titleWidget::mouseMoveEvent");
    }
    QWidget::mouseMoveEvent(event);
}

void titleWidget::mouseReleaseEvent(QMouseEvent* event)
{
    m_drag = false;
    try {
        if (mirrorWidget* mirror = mirrorForPointer()) {
            clearFocus();
            // The mirror may move this very frame, and the strip with it.
            const QPointer<titleWidget> self(this);
            // The mirror has its own guard, since it may be gone after its handler even when this
            // strip survives, or the other way round.
            const QPointer<mirrorWidget> watched(mirror);
            mirror->mouseReleaseEvent(event);
            if (watched) {
                // Cleared only after the handler has returned, so that it still sees the values of
                // the move it is finishing.
                watched->moving = 0;
                watched->movingFrame = nullptr;
            }
            // Falling through would call the base handler on a deleted widget.
            if (!self)
                return;
        }
    } catch (...) {
        reportThrow("titleWidget::mouseReleaseEvent");
    }
    QWidget::mouseReleaseEvent(event);
}

// The flat focus colour is used only for a marked strip outside the information panel; in all
// other cases the skin is drawn.
void titleWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.eraseRect(rect());
    CSplitFrame* owner = frame();
    const bool inPanel = owner && owner->control() && owner->control()->state() == InInformationPanel;
    if (m_focus && !inPanel)
        painter.fillRect(rect(), m_colours[0]);
    else
        paintSkin(this, painter);
    // Centres the picture vertically. A height of 23 and a picture 16 high give (23 - 16) / 2 = 3.
    // A picture taller than the strip gets a negative top and is cut at both ends.
    painter.drawPixmap(1, (height() - m_picture.height()) / 2, m_picture);
}

// ---- control strip

int controlWidget::closeEventType()
{
    // The number is only a request: Qt hands out another one if it is taken. Senders and receivers
    // must therefore compare with closeEventType() and not with the literal. The static registers
    // it once for the process.
    static const int type = QEvent::registerEventType(65057);
    return type;
}

controlWidget::controlWidget(QWidget* frame, QWidget* parent, const char* name, Qt::WindowFlags flags)
    : QWidget(parent, flags), m_frame(frame)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    QPalette palette = this->palette();
    // Taking the colour and wrapping it in a new brush drops any texture the inherited palette
    // had, leaving a plain background.
    palette.setBrush(backgroundRole(), QBrush(palette.color(QPalette::Window)));
    setPalette(palette);
    m_button = new QToolButton(this);
    m_button->setToolTip(legacy::text("M0021"));
    m_button->setIcon(fullScreenIcon(false));
    m_button->setAutoRaise(true);
    m_button->setGeometry(8, 1, 22, 22);
    // The button starts at 8 and is 22 wide, so 22 + 9 = 31 leaves one free pixel on its right.
    resize(m_button->width() + 9, height());
    connect(m_button, &QToolButton::clicked, this, &controlWidget::clickedScreenButton);
}

// The full-screen button is shown for InSheet and Floating and hidden for the other two states.
// The stored state also decides which entries the title strip's menu offers and whether that strip
// can show its focus colour.
void controlWidget::SetState(InnerWidgetPosition state)
{
    m_state = state;
    const bool on = state == InSheet || state == Floating;
    m_button->setEnabled(on);
    m_button->setVisible(on);
}

void controlWidget::setEnabledButton(bool on)
{
    m_button->setEnabled(on);
}

// The texts are the ones the title menu uses for the same two commands, so button and menu agree:
// M0165 while the frame is full screen, M0021 otherwise.
void controlWidget::setIconFullScreen(bool on)
{
    const QString text = legacy::text(on ? "M0165" : "M0021");
    m_button->setIcon(fullScreenIcon(on));
    m_button->setText(text);
    m_button->setToolTip(text);
}

// Takes the state from the frame and not from a copy, so it can be called after any change there.
void controlWidget::upDateFullScreenIcon()
{
    if (auto* owner = qobject_cast<CSplitFrame*>(m_frame))
        setIconFullScreen(owner->fullScreen());
}

void controlWidget::setDefaultDataScreen()
{
    m_button->setIcon(fullScreenIcon(false));
}

// An empty frame closes without a question. Otherwise the box runs first, and a "no", a vanished
// strip or a vanished frame ends the call before anything of either is touched.
void controlWidget::clickedButton()
{
    auto* owner = qobject_cast<CSplitFrame*>(m_frame);
    if (!owner)
        return;
    if (!owner->isEmptyComponent()) {
        // The strip is the frame's child: when the frame goes while the box
        // is open (its sheet removed, a workspace loaded), both are gone.
        const QPointer<controlWidget> self(this);
        const QPointer<CSplitFrame> frame(owner);
        const bool yes = legacy::askYesNo(
            legacy::BoxIcon::Question,
            legacy::text("M0219") + QStringLiteral(" \"") + owner->caption() + QStringLiteral("\" ?"),
            legacy::Host().messageParent());
        if (!yes || !self || !frame)
            return;
    }
    owner->OnCloseSplitFrame();
}

void controlWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.eraseRect(rect());
    const QPixmap skin = legacy::Host().toolBarPicture();
    if (!skin.isNull()) {
        painter.drawPixmap(0, 0, skin.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        return;
    }
    // Only one painter may be active on a widget, so this one must end before the base class
    // paints.
    painter.end();
    QWidget::paintEvent(event);
}

void controlWidget::customEvent(QEvent* event)
{
    try {
        if (event->type() == closeEventType())
            clickedButton();
    } catch (...) {
        reportThrow("controlWidget::customEvent");
    }
}

// ---- component chooser

CTileUserWidget::CTileUserWidget(CSplitFrame* frame, QWidget* parent, const char* name, Qt::WindowFlags flags)
    : QWidget(parent, flags), m_frame(frame)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    m_button = new CToolButton(legacy::text("M0026"), this, true);
    // Keeps a click on the chooser from taking the keyboard focus away from the widget that has
    // it.
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->move(2, 0);
    connect(m_button, &QToolButton::clicked, this, &CTileUserWidget::showComponentMenu);
}

CTileUserWidget::~CTileUserWidget()
{
    // The menu is created without a parent, so Qt won't delete it along with the chooser.
    delete m_menu;
}

// Makes a new menu each time and doesn't store it: showComponentMenu() puts the result into
// m_menu, from where it is deleted later.
QMenu* CTileUserWidget::createMenuComponent()
{
    if (!m_frame)
        return nullptr;
    auto* menu = new QMenu();
    for (int i = 0; i < m_frame->componentCount(); ++i) {
        void* handle = m_frame->componentAt(i);
        unsigned char buffer[1024];
        fxwcNameCompUnicode record;
        std::memset(&record, 0, sizeof(record));
        record.picture = buffer;
        // Goes in as the room in the buffer, 1024 bytes, and is read after the call as the length
        // of the PNG data.
        record.size = int32_t(sizeof(buffer));
        QString name;
        legacy::GetNameComponent(name, handle, record);
        QPixmap picture;
        // A size outside 1 to 1024 is not decoded, so the buffer is never read past its end. A
        // failed decode leaves the pixmap null as well, and both cases end with the stock picture.
        if (record.size > 0 && record.size <= int32_t(sizeof(buffer)))
            picture.loadFromData(buffer, uint(record.size), "PNG");
        if (picture.isNull())
            picture = QPixmap(QStringLiteral(":/vqd.png"));
        QAction* action = menu->addAction(QIcon(picture), name);
        action->setData(i);
    }
    connect(menu, &QMenu::triggered, this, &CTileUserWidget::activatedComponentMenu);
    return menu;
}

void CTileUserWidget::showMenuBatton(bool show)
{
    m_button->setVisible(show);
}

void CTileUserWidget::showComponentMenu()
{
    try {
        // The menu of the previous opening is deleted here and not right after it ran. Clearing
        // the pointer at once keeps the destructor from deleting it twice if something below
        // throws.
        delete m_menu;
        m_menu = nullptr;
        // Runs before the count and the handles are read, so changes it makes to the frame's list
        // show up in the new menu.
        if (m_frame)
            m_frame->createMenuComponent();
        m_menu = createMenuComponent();
        if (m_menu)
            legacy::menuRunner()(m_menu, QCursor::pos());
    } catch (...) {
        reportThrow("CTileUserWidget::showComponentMenu");
    }
}

void CTileUserWidget::activatedComponentMenu(QAction* action)
{
    if (!action || !m_frame)
        return;
    const int index = action->data().toInt();
    // The index dates from when the menu was built; the list may have become shorter since.
    if (index < 0 || index >= m_frame->componentCount())
        return;
    m_frame->activatedComponentMenu(index);
    // Must follow the activation, so that the caption is read from the frame as it is afterwards.
    m_frame->setWindowTitle(m_frame->getInternalCaption());
}

void CTileUserWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.eraseRect(rect());
    paintSkin(this, painter);
}
