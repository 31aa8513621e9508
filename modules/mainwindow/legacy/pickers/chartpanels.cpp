// The time-frame and view strips of the chart tools.
#include "modules/mainwindow/legacy/pickers/timeframepanel.h"
#include "modules/mainwindow/legacy/pickers/viewframepanel.h"

#include "modules/mainwindow/legacy/layout/legacyhost.h"
#include "modules/mainwindow/legacy/layout/legacyseams.h"
#include "modules/mainwindow/legacy/layout/splitframe.h"

#include "modkit/gui/toolbutton.h"
#include "modkit/module/module.h"
#include "modkit/records/chartrecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/corerecords.h"
#include "modkit/ui/desktophelpers.h"

#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QToolButton>

#include <cstring>
#include <new>

namespace {
// Called from catch blocks of the panels, so that an exception does not travel on into Qt's event
// handling. Without a module the report is dropped.
void reportThrow(const char* where)
{
    if (CModule* module = GetModule())
        module->ReportUnknownThrow(where);
}

// Sent by address as a message argument, so its layout is part of the protocol; the assertion
// below holds the size at two 32-bit words. The strips here send kind 0 for the view and kind 1
// for the time frame.
struct PanelCommand
{
    int32_t kind;
    int32_t value;
};
static_assert(sizeof(PanelCommand) == 8, "PanelCommand");

// Handles of the interfaces of a type (and owner), in the core's order.
std::vector<void*> interfaces(const char* type, const char* owner, int limit)
{
    std::vector<void*> handles;
    coreNameInterface query;
    std::memset(&query, 0, sizeof(query));
    std::strncpy(query.type, type, sizeof(query.type) - 1);
    std::strncpy(query.owner, owner, sizeof(query.owner) - 1);
    int32_t count = 0;
    // The first call only asks how many there are; the second, with an array of that size, fetches
    // the handles.
    legacy::send(legacy::core(), CORE_GET_COUNT_INTERFACE, reinterpret_cast<intptr_t>(&query),
                 reinterpret_cast<intptr_t>(&count));
    if (count <= 0)
        return handles;
    // A limit of 0 means no limit.
    if (limit > 0)
        count = qMin(count, limit);
    try {
        handles.assign(size_t(count), nullptr);
    } catch (const std::bad_alloc&) {
        // Running out of memory looks to the caller the same as finding no interface.
        return std::vector<void*>();
    }
    // The word carries the room offered on the way in and is read as the number delivered on the
    // way out.
    query.word = count;
    query.pointer = handles.data();
    legacy::send(legacy::core(), CORE_GET_INTERFACE, reinterpret_cast<intptr_t>(&query), 0);
    // Keeps the answer within the array: with room for 5, an answer of 3 leaves 3 handles, 9
    // leaves 5 and a negative one leaves none.
    handles.resize(size_t(qBound<intptr_t>(0, int32_t(query.word), count)));
    return handles;
}

QToolButton* stripButton(QToolBar* bar, const char* picture, const char* tip, int width)
{
    auto* button = new QToolButton(bar);
    button->setIcon(QIcon(QString::fromLatin1(picture)));
    button->setToolTip(legacy::text(tip));
    button->setStatusTip(QString());
    button->setFixedWidth(width);
    bar->addWidget(button);
    return button;
}

// A provider that reports more entries than this is passed over whole, not cut down to the limit.
constexpr int ProviderEntryLimit = 10000;
} // namespace

namespace legacy {
// The command goes to whatever the focused frame hosts and is dropped when no frame has the focus.
// Both arguments point at locals, so they are valid only until send returns.
void sendPanelCommand(int kind, int value)
{
    CSplitFrame* frame = Host().getFocusFrame();
    if (!frame)
        return;
    CORE_OBJECT_SYSTEM hosted = frame->hosted();
    PanelCommand command{kind, value};
    send(hosted.handle, MWI_SET_PANEL_STATE, reinterpret_cast<intptr_t>(&hosted), reinterpret_cast<intptr_t>(&command));
}
} // namespace legacy

CTimeFramePanel::CTimeFramePanel(QMainWindow* parent, const char* name)
    : QToolBar(parent)
{
    setObjectName(QString::fromLatin1(name));
}

// Appends one button for each row of the table, so it is meant to run once per panel; a second
// call would add all the buttons again. A new time frame needs a row here and a slot that passes
// its value to SendCommand.
void CTimeFramePanel::createTimeFrameButton()
{
    struct Row
    {
        const char* picture;
        const char* tip;
        void (CTimeFramePanel::*slot)();
    };
    static const Row rows[] = {
        {":/tf_m1.png", "M0251", &CTimeFramePanel::SwitchToM1},  {":/tf_m5.png", "M0252", &CTimeFramePanel::SwitchToM5},
        {":/tf_m10.png", "M0253", &CTimeFramePanel::SwitchToM10}, {":/tf_h1.png", "M0254", &CTimeFramePanel::SwitchToH},
        {":/tf_h3.png", "M0255", &CTimeFramePanel::SwitchToH3},  {":/tf_d.png", "M0256", &CTimeFramePanel::SwitchToD},
        {":/tf_mn.png", "M0257", &CTimeFramePanel::SwitchToM},   {":/tf_y.png", "M0258", &CTimeFramePanel::SwitchToY},
    };
    for (const Row& row : rows)
        connect(stripButton(this, row.picture, row.tip, 22), &QToolButton::clicked, this, row.slot);
}

void CTimeFramePanel::SendCommand(TIME_FRAME_TYPES value)
{
    try {
        legacy::sendPanelCommand(1, value);
    } catch (...) {
        reportThrow("CTimeFramePanel::SendCommand");
    }
}

CViewFramePanel::CViewFramePanel(QMainWindow* parent, const char* name)
    : QToolBar(parent)
{
    setObjectName(QString::fromLatin1(name));
}

CViewFramePanel::~CViewFramePanel() = default;

// Like the time-frame strip, this appends on each call and should run once. The last button
// differs from the others: it opens the indicator menu and sends no view command itself.
void CViewFramePanel::createViewButton()
{
    struct Row
    {
        const char* picture;
        const char* tip;
        void (CViewFramePanel::*slot)();
    };
    static const Row rows[] = {
        {":/vLineView.png", "M0259", &CViewFramePanel::SwitchToLine},
        {":/vCandle.png", "M0260", &CViewFramePanel::SwitchToCandle},
        {":/vBar.png", "M0261", &CViewFramePanel::SwitchToBar},
        {":/vShadow.png", "M0262", &CViewFramePanel::SwitchToShadow},
        {":/vPointView.png", "M0329", &CViewFramePanel::SwitchToPoints},
    };
    for (const Row& row : rows)
        connect(stripButton(this, row.picture, row.tip, 24), &QToolButton::clicked, this, row.slot);
    addSeparator();
    auto* add = new CToolButton(QPixmap(QStringLiteral(":/add_ind.png")), QString(), this, true);
    add->setToolTip(legacy::text("M0263"));
    connect(add, &QAbstractButton::clicked, this, &CViewFramePanel::showIndicator);
    addWidget(add);
}

void CViewFramePanel::SendCommand(int value)
{
    try {
        legacy::sendPanelCommand(0, value);
    } catch (...) {
        reportThrow("CViewFramePanel::SendCommand");
    }
}

// The action's data is the size of the list before the push, which is the index the description
// gets: the third entry of a list carries 2. Menu and list therefore have to grow together, and
// activate uses the pair to find the description again.
void CViewFramePanel::addEntry(int index, const INDICATOR_DESCRIPTION& description)
{
    QAction* action =
        m_menus[index]->addAction(legacy::boundedUtf16(description.title, int(sizeof(description.title) / 2)));
    action->setData(int(m_lists[index].size()));
    m_lists[index].push_back(description);
}

void CViewFramePanel::buildMenus()
{
    for (int i = 0; i < MenuCount; ++i) {
        m_lists[i].clear();
        // The submenus are children of the panel, not of the main menu, so each has to be deleted
        // here. Deleting the main menu also ends its old connection, so the connect below does not
        // pile up.
        delete m_menus[i];
        m_menus[i] = new QMenu(this);
    }
    // One connection is enough because Qt also reports an action chosen in an open submenu through
    // the menu it was opened from. That is why ActivatedMain has to search all the menus for the
    // action.
    connect(m_menus[MenuMain], &QMenu::triggered, this, &CViewFramePanel::ActivatedMain);
    // The order matters: the recent entries are checked against the lists that these two calls
    // fill, so run earlier they would find nothing to match. They also go into the main menu
    // before the submenus and so stand at its top.
    createListIndicators();
    createListTemplates();
    getLastListIndicators();
    const std::pair<int, const char*> submenus[] = {{MenuTrend, "M0247"},      {MenuOscillators, "M0248"},
                                                    {MenuVolatility, "M0249"}, {MenuOther, "M0246"},
                                                    {MenuScript, "M0250"}};
    m_menus[MenuTemplates]->setTitle(legacy::text("M0364"));
    m_menus[MenuMain]->addMenu(m_menus[MenuTemplates]);
    m_menus[MenuMain]->addSeparator();
    for (const auto& submenu : submenus) {
        m_menus[submenu.first]->setTitle(legacy::text(submenu.second));
        m_menus[MenuMain]->addMenu(m_menus[submenu.first]);
    }
}

void CViewFramePanel::showIndicator()
{
    try {
        // Rebuilding on each click lets the menu show the providers and template files present at
        // that moment.
        buildMenus();
        legacy::menuRunner()(m_menus[MenuMain], QCursor::pos());
    } catch (...) {
        // A menu that cannot be built or shown leaves the click without effect.
    }
}

// Asks each provider twice, first for the number of its entries and then for the entries
// themselves. A provider with an unusable count or too large an array is skipped, and the others
// are still listed.
void CViewFramePanel::createListIndicators()
{
    for (void* handle : interfaces("FXINDICATORS", "", 0)) {
        indListRequest request{0, nullptr};
        legacy::send(handle, IND_GET_COUNT_INDICATOR, reinterpret_cast<intptr_t>(&request), 0);
        const int count = request.count;
        if (count <= 0 || count > ProviderEntryLimit)
            continue;
        std::vector<indProviderEntry> entries;
        try {
            entries.resize(size_t(count));
        } catch (const std::bad_alloc&) {
            continue;
        }
        std::memset(entries.data(), 0, entries.size() * sizeof(indProviderEntry));
        // Tells the provider how much room the array has; the same field then returns how many
        // entries it filled in.
        request.count = count;
        request.entries = entries.data();
        legacy::send(handle, IND_GET_LIST_INDICATOR, reinterpret_cast<intptr_t>(&request), 0);
        // With room for 12, an answer of 7 keeps 7 entries and an answer of 40 keeps 12.
        entries.resize(size_t(qBound(0, int(request.count), count)));
        for (const indProviderEntry& entry : entries) {
            INDICATOR_DESCRIPTION d;
            std::memset(&d, 0, sizeof(d));
            d.provider = handle;
            // The provider's entry is copied as one block over the description, starting at title.
            // Its layout must therefore equal that part of INDICATOR_DESCRIPTION; reordering
            // fields in only one of the two records breaks this copy.
            std::memcpy(reinterpret_cast<char*>(&d) + offsetof(INDICATOR_DESCRIPTION, title), &entry, sizeof(entry));
            // A kind not named below ends up in this menu instead of being lost.
            int menu = MenuOther;
            switch (d.kind) {
            case IND_TYPE_TREND:
                menu = MenuTrend;
                break;
            case IND_TYPE_OSCILLATOR:
                menu = MenuOscillators;
                break;
            case IND_TYPE_VOLATILITY:
                menu = MenuVolatility;
                break;
            case IND_TYPE_SCRIPT:
                menu = MenuScript;
                break;
            case IND_TYPE_TEMPLATE:
                menu = MenuTemplates;
                break;
            default:
                break;
            }
            addEntry(menu, d);
        }
    }
}

void CViewFramePanel::listTemplateFolder(const QString& folder)
{
    const QFileInfoList files = QDir(folder).entryInfoList(QStringList{QStringLiteral("*.tpl")});
    for (const QFileInfo& file : files) {
        // The pattern also matches a folder whose name ends in ".tpl".
        if (!file.isFile())
            continue;
        // Only the last suffix goes, so "a.b.tpl" becomes "a.b". The cut bounds both copies below,
        // which rely on the zeroed record for their terminator.
        const QString name = file.completeBaseName().left(255);
        INDICATOR_DESCRIPTION d;
        std::memset(&d, 0, sizeof(d));
        std::memcpy(d.title, name.utf16(), size_t(name.size()) * 2);
        std::memcpy(d.name, name.utf16(), size_t(name.size()) * 2);
        d.kind = IND_TYPE_TEMPLATE;
        addEntry(MenuTemplates, d);
    }
}

// A single user has one template folder. With several users the common folder comes first,
// followed by "templates" in the work folder asked of the main window. Both feed the same submenu
// without a check for equal names, so a name present in both appears twice.
void CViewFramePanel::createListTemplates()
{
    CModule* module = GetModule();
    if (!module)
        return;
    const bool multiUser = legacy::Host().isItMultiUsers();
    listTemplateFolder(GetPathByFolderType(*module, legacy::core(),
                                           multiUser ? FX_FOLDER_TEMPLATES : FX_FOLDER_SINGLE_USER_TEMPLATES));
    if (!multiUser)
        return;
    const std::vector<void*> main = interfaces("MAINWINDOW", "TOLMAR", 1);
    if (main.empty() || !main[0])
        return;
    const QString work = GetWorkFolderFromMain(*module, main[0]);
    if (!work.isEmpty())
        listTemplateFolder(work + QStringLiteral("/templates"));
}

void CViewFramePanel::getLastListIndicators()
{
    const CLegacyHost& host = legacy::Host();
    std::vector<INDICATOR_DESCRIPTION> recent;
    INDICATOR_DESCRIPTION d;
    // The host is asked for index 0, 1, 2 and so on until it refuses, and the loop below walks the
    // result backwards, so the highest index comes first in the menu.
    for (int i = 0; host.lastIndicator(i, d); ++i)
        recent.push_back(d);
    for (auto it = recent.rbegin(); it != recent.rend(); ++it)
        if (IsIndicatorInSomeList(*it))
            addEntry(MenuMain, *it);
    if (!recent.empty())
        m_menus[MenuMain]->addSeparator();
}

// Title and kind decide, and a kind of 0 in the searched description matches any kind; a 0 in the
// list entry has no such effect. The provider handle is not compared, so the same title and kind
// from another provider also counts as found.
bool CViewFramePanel::IsIndicatorInList(const INDICATOR_DESCRIPTION& description, const DescriptionList& list)
{
    const QString title = legacy::boundedUtf16(description.title, int(sizeof(description.title) / 2));
    for (const INDICATOR_DESCRIPTION& entry : list)
        if (legacy::boundedUtf16(entry.title, int(sizeof(entry.title) / 2)) == title
            && (entry.kind == description.kind || description.kind == 0))
            return true;
    return false;
}

bool CViewFramePanel::IsIndicatorInSomeList(const INDICATOR_DESCRIPTION& description) const
{
    for (const DescriptionList& list : m_lists)
        if (IsIndicatorInList(description, list))
            return true;
    return false;
}

void CViewFramePanel::ActivatedMain(QAction* action)
{
    try {
        for (int i = 0; i < MenuCount; ++i) {
            // The index of the menu holding the action also selects the list that its data number
            // refers to.
            if (!m_menus[i] || !m_menus[i]->actions().contains(action))
                continue;
            activate(i, action);
            return;
        }
    } catch (...) {
        reportThrow("CViewFramePanel::ActivatedMain");
    }
}

void CViewFramePanel::activate(int index, QAction* action)
{
    if (!action)
        return;
    const int entry = action->data().toInt();
    if (entry >= 0 && size_t(entry) < m_lists[index].size())
        insertIndicator(m_lists[index][size_t(entry)]);
}

// Hands the indicator to the object in the focused frame as a list of one, then remembers it as
// recently used. Without a focused frame neither happens.
void CViewFramePanel::insertIndicator(const INDICATOR_DESCRIPTION& description) const
{
    CSplitFrame* frame = legacy::Host().getFocusFrame();
    if (!frame)
        return;
    const CORE_OBJECT_SYSTEM hosted = frame->hosted();
    // The list takes a pointer to non-const data, so the receiver gets a copy and cannot alter the
    // panel's own entry. What the copy holds after the send is what gets remembered.
    INDICATOR_DESCRIPTION copy = description;
    INDICATOR_DESCRIPTION_LIST list{1, &copy};
    legacy::send(hosted.handle, FX_WINDOWCOMPONENT_ADD_DPA, reinterpret_cast<intptr_t>(hosted.object),
                 reinterpret_cast<intptr_t>(&list));
    legacy::Host().SaveLastIndicators(copy);
}
