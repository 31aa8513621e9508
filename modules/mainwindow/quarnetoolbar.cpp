/*
 * Builds the main window's strip of command buttons from a table, connects them to the trading
 * commands and menus, and divides the bar's width among them. AddQuarneToolBar sets up the window
 * and the bar, makes one button per table row, attaches slots and menus, and finishes with a first
 * division of the width; later widths arrive through resizeEvent. The table rows, the Button enum
 * and m_buttons share one index, so they must be reordered together or a button gets another one's
 * command.
 */
#include "modules/mainwindow/quarnetoolbar.h"

#include "modules/mainwindow/dealingmenus.h"
#include "modules/mainwindow/mainwindow.h"
#include "modules/mainwindow/mainwindowmodule.h"
#include "modules/mainwindow/skinterminaldata.h"
#include "modules/mainwindow/toolbuttonquarne.h"

#include "modkit/gui/vmenu.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QResizeEvent>
#include <QStyle>

namespace {
// One row per button. text and tooltip are translation keys, and text also becomes the button's
// object name.
struct ToolButtonEntry
{
    const char* text;
    const char* tooltip;
    int skinElement; // Limits shows element 3 and Close position element 2, on purpose
    bool split;
    bool separatorAfter;
};

// Three rows ask for a separator after them. acceptToolButtonQuarne subtracts exactly three
// separator widths, so a change in either place needs the other.
const ToolButtonEntry kButtons[CQuarneToolBar::kButtonCount] = {
    {"EX0053", "EX0054", 1, true, false},  {"EX0058", "EX0059", 3, false, false}, {"EX0060", "EX0061", 2, false, false},
    {"EX0062", "EX0063", 4, false, true},  {"EX0409", "EX0409", 12, false, true}, {"EX0064", "EX0065", 6, false, false},
    {"EX0073", "EX0074", 11, false, true}, {"EX0081", "EX0082", 7, false, false},
};

QString text(CMainWindowModule* module, const char* key)
{
    // Without a module the key itself is shown, so a button still has a caption.
    return module ? module->tr(key) : QString::fromLatin1(key);
}
} // namespace

CQuarneToolBar::CQuarneToolBar(int height, QMainWindow* window, const char* name, CMainWindowModule* module)
    : QToolBar(window), m_window(window)
{
    if (name) {
        setObjectName(QString::fromLatin1(name));
        setWindowTitle(text(module, name));
    }
    setMovable(false);
    setFloatable(false);
    setFixedHeight(height);
    // Unlike NoContextMenu, this policy stops the right click here and does not hand it on to the
    // window.
    setContextMenuPolicy(Qt::PreventContextMenu);
    setContentsMargins(0, 0, 0, 0);
    QFont barFont(font());
    // Qt accepts only point sizes above zero, so a module size of 0 or less falls back to 9.
    const int size = module ? module->getFontSize(9) : 9;
    barFont.setPointSize(size > 0 ? size : 9);
    setFont(barFont);
}

CQuarneToolBar::~CQuarneToolBar() = default;

void CQuarneToolBar::resizeEvent(QResizeEvent* event)
{
    // An exception must not travel up into Qt's event delivery. It is reported when there is a
    // module and dropped otherwise.
    try {
        QToolBar::resizeEvent(event);
        acceptToolButtonQuarne(event->size().width());
    } catch (...) {
        if (GetModule())
            GetModule()->ReportUnknownThrow("CQuarneToolBar");
    }
}

void CQuarneToolBar::acceptToolButtonQuarne(int width)
{
    const int separator = QApplication::style()->pixelMetric(QStyle::PM_ToolBarSeparatorExtent);
    // Integer division leaves a remainder, which Exit takes below. With a width of 1000 and
    // separators of 6, part is 982 / 8 = 122; seven buttons use 854, the separators 18, and Exit
    // gets 128.
    const int part = (width - 3 * separator) / kButtonCount;
    for (int i = 0; i < kButtonCount; ++i) {
        // The bar is resized before its buttons are made, so a slot may still be null.
        if (!m_buttons[i])
            continue;
        const int w = i == Exit ? width - (kButtonCount - 1) * part - 3 * separator : part;
        m_buttons[i]->resizeToolButton(w, kHeight);
        // The bar lays its widgets out from their hints; they changed.
        m_buttons[i]->updateGeometry();
    }
}

// The new button is not entered in m_buttons; the caller stores it, or the width sharing and
// button() will not know it.
mw::CToolButtonQuarne* CQuarneToolBar::AddButtonToToolBar(CQuarneToolBar* bar, const QPixmap& picture,
                                                          const QString& caption, const QString& tooltip, bool split)
{
    // The button places itself on the bar after the ones made before it.
    auto* button = new mw::CToolButtonQuarne(picture, caption, bar, split);
    button->setFixedHeight(kHeight);
    // The widths are shared out exactly; the bar's layout must not even them.
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    button->setToolTip(tooltip);
    return button;
}

// The window is the bar's parent and deletes it. A null module gives untranslated keys and
// resource pictures; null menus leave every button but Exit without a command.
CQuarneToolBar* CQuarneToolBar::AddQuarneToolBar(CMainWindowModule* module, QMainWindow* window, CDealingMenus* menus)
{
    window->setIconSize(QSize(32, 32));
    auto* bar = new CQuarneToolBar(kHeight, window, "M0264", module);
    bar->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    bar->resize(window->width(), kHeight);
    window->addToolBar(Qt::TopToolBarArea, bar);
    // Keeps QMainWindow from offering its own right-click menu, from which the bar could be
    // hidden.
    window->setContextMenuPolicy(Qt::NoContextMenu);

    const mw::CSkinTerminalData* skin = module ? module->skin() : nullptr;
    for (int i = 0; i < kButtonCount; ++i) {
        const ToolButtonEntry& entry = kButtons[i];
        QPixmap picture;
        if (skin)
            skin->getIconForType(picture, entry.skinElement);
        else
            mw::CSkinTerminalData::findPixmapInResource(picture, entry.skinElement);
        bar->m_buttons[i] =
            AddButtonToToolBar(bar, picture, text(module, entry.text), text(module, entry.tooltip), entry.split);
        // The untranslated key serves as the object name, so it stays the same in every language.
        bar->m_buttons[i]->setObjectName(QString::fromLatin1(entry.text));
        if (entry.separatorAfter)
            bar->addSeparator();
    }

    mw::CToolButtonQuarne* const* b = bar->m_buttons.data();
    if (menus) {
        QObject::connect(b[Trade], &mw::CToolButtonQuarne::pressed, menus, &CDealingMenus::pressedDealButton);
        QObject::connect(b[Limits], &QAbstractButton::released, menus, &CDealingMenus::OnLimitPositoion);
        QObject::connect(b[ClosePosition], &QAbstractButton::released, menus, &CDealingMenus::OnClosePositoion);
        QObject::connect(b[Report], &QAbstractButton::released, menus, &CDealingMenus::OnShowReport);
        QObject::connect(b[DepositFunds], &QAbstractButton::released, menus, &CDealingMenus::OnDepositFunds);
        b[Trade]->setMenu(menus->dealMenu());
        b[Trade]->setPopupMode(QToolButton::InstantPopup);
        // Only a CMainWindow has a language menu to offer; with another window the settings menu
        // goes without it.
        if (auto* main = qobject_cast<CMainWindow*>(window))
            if (QMenu* languages = main->languageMenu()) {
                languages->setTitle("Select language");
                menus->settingsMenu()->addMenu(languages);
            }
        b[Settings]->setMenu(menus->settingsMenu());
        b[Settings]->setPopupMode(QToolButton::InstantPopup);
        // The information menu may be absent; the button then stays plain.
        if (menus->informMenu()) {
            b[Information]->setMenu(menus->informMenu());
            b[Information]->setPopupMode(QToolButton::InstantPopup);
        }
    }
    // Connected outside the menus block, so Exit works without menus. clicked needs the release to
    // happen on the button, so dragging off it leaves the window open.
    QObject::connect(b[Exit], &QAbstractButton::clicked, window, &QWidget::close);
    // The resize above came before the buttons existed, so their widths are set here.
    bar->acceptToolButtonQuarne(bar->width());
    return bar;
}
