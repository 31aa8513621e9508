/*
 * Fills the pages of a picker and passes the chosen entry on to a chart. The tab asks the core for
 * the providers of its type, queries each for a count and then for that many records, and adds
 * those that match the filter to the full list. Without a provider it reads template files from a
 * folder instead. A changed filter text empties both lists and runs the same fill again. The
 * button and the Return key both end in the addIndicator of the page on show, while
 * createIdicatorForSplithFrame sends a finished list to the component in the focused frame.
 */
#include "modules/mainwindow/legacy/pickers/indicatorswidget.h"

#include "modules/mainwindow/legacy/layout/legacyhost.h"
#include "modules/mainwindow/legacy/layout/legacyseams.h"
#include "modules/mainwindow/legacy/layout/splitframe.h"
#include "modules/mainwindow/legacy/pickers/fastfindbox.h"
#include "modules/mainwindow/legacy/pickers/indicatorlists.h"
#include "modules/mainwindow/legacy/pickers/pickerlook.h"

#include "modkit/module/module.h"
#include "modkit/records/chartrecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/corerecords.h"
#include "modkit/ui/desktophelpers.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cstring>
#include <new>

namespace {
// Called from the catch-all handlers of slots and events, because an exception must not travel up
// into Qt's event loop. Without a module the report is dropped.
void reportThrow(const char* where)
{
    if (CModule* module = GetModule())
        module->ReportUnknownThrow(where);
}

void logLine(const QString& text)
{
    if (CModule* module = GetModule())
        module->TextLog().addMessage(text, 0);
}

// Sets the brush in the active, inactive and disabled groups alike, so the background does not
// change when the window loses focus or the widget is disabled. The palette is a copy, hence the
// setPalette at the end.
void paleBackground(QWidget* widget)
{
    QPalette palette = widget->palette();
    for (int group = 0; group < QPalette::NColorGroups; ++group)
        palette.setBrush(QPalette::ColorGroup(group), widget->backgroundRole(), QBrush(legacy::pickerBackground()));
    widget->setPalette(palette);
}

// A provider claiming more entries than this is not listed.
constexpr int ProviderEntryLimit = 10000;
// Both the first fixed height of the tab and the picker height below which resizeEvent changes
// nothing.
constexpr int PageHeight = 300;
} // namespace

// The type decides titles, menu and file name, and the file name has to be set before
// createSubscribeLists first calls SerializeMyList. Only FXINDICATORS shows the My list as a page;
// for other types the list still exists as the partner of the full one.
indicatorTab::indicatorTab(QWidget* mainWindow, indicatorsWidget* picker, const QString& type, QWidget* parent,
                           const char* name)
    : QTabWidget(parent)
    , m_picker(picker)
    , m_mainWindow(mainWindow)
    , m_all(new listIndicators(mainWindow, picker))
    , m_my(new listUserIndicators(mainWindow, picker))
    , m_type(type)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    QString title = legacy::text("M0122");
    if (type == QLatin1String("FXSTRATEGY")) {
        title = legacy::text("M0366");
        m_all->menu()->clear();
        m_my->setFileName(QStringLiteral("/myStrategies.cfg"));
    } else if (type == QLatin1String("FXTEMPLATES")) {
        title = legacy::text("M0367");
        m_all->menu()->clear();
        m_my->setFileName(QStringLiteral("/myTemplates.cfg"));
    }
    m_all->setPartner(m_my);
    m_my->setPartner(m_all);
    m_all->setMainWindow(mainWindow);
    m_my->setMainWindow(mainWindow);
    AddPage(title, m_all);
    if (type == QLatin1String("FXINDICATORS"))
        AddPage(legacy::text("C0094"), m_my);
    createSubscribeLists();
    createListSource(true);
    setContextMenuPolicy(Qt::NoContextMenu);
}

indicatorTab::~indicatorTab()
{
    // The My list of a picker without a My page has no parent.
    if (indexOf(m_my) < 0)
        delete m_my;
}

void indicatorTab::AddPage(const QString& title, listIndicators* list)
{
    addTab(list, title);
    // A QScrollBar brings a context menu of its own, apart from that of the list, so it is turned
    // off on each bar.
    list->verticalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
    list->horizontalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
    list->show();
}

// Asks twice: first for the count, then for the handles, with the array and its capacity in the
// query. The result is a fresh vector on each call, with the preferred provider moved to the
// front.
std::vector<void*> indicatorTab::providers(const char* type)
{
    std::vector<void*> handles;
    coreNameInterface query;
    std::memset(&query, 0, sizeof(query));
    // Copying one byte less than the field holds keeps the last zero from the memset, so a long
    // type name is cut but still terminated.
    std::strncpy(query.type, type, sizeof(query.type) - 1);
    int32_t count = 0;
    legacy::send(legacy::core(), CORE_GET_COUNT_INTERFACE, reinterpret_cast<intptr_t>(&query),
                 reinterpret_cast<intptr_t>(&count));
    if (count <= 0)
        return handles;
    try {
        handles.assign(size_t(count), nullptr);
    } catch (const std::bad_alloc&) {
        return std::vector<void*>();
    }
    query.word = count;
    query.pointer = handles.data();
    legacy::send(legacy::core(), CORE_GET_INTERFACE, reinterpret_cast<intptr_t>(&query), 0);
    // The core reports in word how many handles it wrote. With room for 5, an answer of 3 shrinks
    // the vector to 3, an answer of 8 leaves it at 5 and a negative one empties it.
    handles.resize(size_t(qBound<intptr_t>(0, int32_t(query.word), count)));
    setFirsPlaceInterface(handles.data(), int(handles.size()));
    return handles;
}

void indicatorTab::setFirsPlaceInterface(void** handles, int count)
{
    if (!handles || count < 2)
        return;
    for (int i = 0; i < count; ++i) {
        coreNameInterface names;
        std::memset(&names, 0, sizeof(names));
        legacy::send(legacy::core(), CORE_GET_NAME_INTERFACE, reinterpret_cast<intptr_t>(handles[i]),
                     reinterpret_cast<intptr_t>(&names));
        // The lengths 7 and 14 include the terminating zeros, so both names must match in full and
        // not just as prefixes.
        if (std::memcmp(names.owner, "TOLMAR", 7) == 0 && std::memcmp(names.name, "DuzUravazurir", 14) == 0) {
            // A swap, not a shift: with the match at index 3, A B C D becomes D B C A. The order
            // of providers is the order in which their entries enter the list.
            std::swap(handles[0], handles[i]);
            return;
        }
    }
}

// Subscribes this tab to the FXINDICATORS providers whatever its own type is. The record lives on
// the stack, so its address holds only while each send runs.
void indicatorTab::createSubscribeLists()
{
    const std::vector<void*> handles = providers("FXINDICATORS");
    CModule* module = GetModule();
    indSubscription record{module ? module->OwnInterface() : nullptr, this};
    for (void* handle : handles)
        legacy::send(handle, IND_SUBSCRIBE_LIST, reinterpret_cast<intptr_t>(&record), 0);
    m_my->SerializeMyList(1);
}

// Only appends, so a caller that wants a fresh list must erase the old rows first, as reBuildList
// does. The flag is ignored. The template branch returns early and does not reach the
// SerializeMyList call at the end.
void indicatorTab::createListSource(bool)
{
    const QByteArray type = m_type.toLatin1();
    const std::vector<void*> handles = providers(type.constData());
    if (handles.empty()) {
        createListTemplates();
        return;
    }
    for (void* handle : handles) {
        indListRequest request{0, nullptr};
        legacy::send(handle, IND_GET_COUNT_INDICATOR, reinterpret_cast<intptr_t>(&request), 0);
        const int count = request.count;
        if (count == 0)
            continue;
        if (count < 0 || count > ProviderEntryLimit) {
            logLine(QStringLiteral("Indicator provider skipped: it reports %1 entries").arg(count));
            continue;
        }
        std::vector<indProviderEntry> entries;
        // The count comes from the provider; if memory for it cannot be had, this provider is
        // skipped and the others are still listed.
        try {
            entries.resize(size_t(count));
        } catch (const std::bad_alloc&) {
            continue;
        }
        std::memset(entries.data(), 0, entries.size() * sizeof(indProviderEntry));
        request.count = count;
        request.entries = entries.data();
        legacy::send(handle, IND_GET_LIST_INDICATOR, reinterpret_cast<intptr_t>(&request), 0);
        bool had = false;
        QPixmap picture = legacy::providerPicture(handle, &had);
        if (!had)
            picture = QPixmap(QStringLiteral(":/zuv.png"));
        // The second answer may differ from the first: of 40 announced entries 25 delivered leave
        // 25, while a claim of 60 is held at the 40 that were allocated.
        entries.resize(size_t(qBound(0, int(request.count), count)));
        for (const indProviderEntry& entry : entries) {
            INDICATOR_DESCRIPTION d;
            std::memset(&d, 0, sizeof(d));
            d.provider = handle;
            // Copies the whole entry as one block starting at title, so indProviderEntry must
            // match the layout of INDICATOR_DESCRIPTION from that field on. A change to one record
            // needs the same change in the other.
            std::memcpy(reinterpret_cast<char*>(&d) + offsetof(INDICATOR_DESCRIPTION, title), &entry, sizeof(entry));
            // Cleared after the block copy, so it is zero whatever the entry brought along.
            d.word = 0;
            if (isStrInFiltr(legacy::boundedUtf16(d.title, 255), m_filter))
                m_all->addSource(d, picture);
        }
    }
    m_my->SerializeMyList(1);
}

void indicatorTab::createListTemplates()
{
    CModule* module = GetModule();
    if (!module)
        return;
    createListTemplates(GetPathByFolderType(*module, legacy::core(), FX_FOLDER_SINGLE_USER_TEMPLATES));
}

// completeBaseName cuts only the last suffix, so "my.set.tpl" is listed as "my.set". Titles are
// cut at 255 UTF-16 units, the same limit that createListSource reads.
void indicatorTab::createListTemplates(const QString& folder)
{
    const QFileInfoList files = QDir(folder).entryInfoList(QStringList{QStringLiteral("*.tpl")}, QDir::Files);
    QPixmap picture(QStringLiteral(":/templates.png"));
    for (const QFileInfo& file : files) {
        const QString name = file.completeBaseName();
        if (!isStrInFiltr(name, m_filter))
            continue;
        INDICATOR_DESCRIPTION d;
        std::memset(&d, 0, sizeof(d));
        const int units = qMin(name.size(), 255);
        std::memcpy(d.title, name.utf16(), size_t(units) * sizeof(unsigned short));
        d.kind = IND_TYPE_TEMPLATE;
        // A tab of another type gets here when it has no provider; its templates then go to the My
        // list.
        if (m_type == QLatin1String("FXTEMPLATES"))
            m_all->addSource(d, picture);
        else
            m_my->addInUserList(d, picture);
    }
}

// Finds the fragment anywhere in the name, ignoring case: "aver" matches "Moving Average". An
// empty filter lets every name through.
bool indicatorTab::isStrInFiltr(const QString& name, const QString& filter)
{
    if (filter.isEmpty())
        return true;
    const QString upperName = name.toUpper();
    const QString upperFilter = filter.toUpper();
    return upperName.size() >= upperFilter.size() && upperName.contains(upperFilter);
}

void indicatorTab::reBuildList()
{
    m_all->erase();
    m_my->erase();
    createListSource(true);
}

void indicatorTab::setFiltrSignal(const QString& filter)
{
    try {
        // Runs while the rows of the old filter are still there, since reBuildList erases both
        // lists.
        m_my->SerializeMyList(0);
        m_filter = filter;
        m_my->setFilter(filter);
        reBuildList();
    } catch (...) {
        reportThrow("indicatorTab::setFiltrSignal");
    }
}

void indicatorTab::addIndicator()
{
    // Pages are added as listIndicators, so the cast fits either list; with no current page
    // nothing happens.
    if (auto* list = qobject_cast<listIndicators*>(currentWidget()))
        list->addIndicator();
}

void indicatorTab::Serialize(CXMLWorkData* node, int mode)
{
    m_my->Serialize(node, mode);
    // Comes after the My list has been serialized, so the full list is updated against its
    // partner's new state.
    m_all->updateStateAllIndicator();
}

indicatorsWidget::indicatorsWidget(QWidget* mainWindow, const QString& type, QWidget* parent, const char* name,
                                   Qt::WindowFlags flags)
    : QFrame(parent, flags)
    , m_mainWindow(mainWindow)
{
    setObjectName(QString::fromLatin1(name));
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setLineWidth(1);
    m_scroll = new QScrollArea(this);
    m_inner = new QWidget(m_scroll->viewport());
    m_layout = new QVBoxLayout(m_inner);
    m_filter = new fastFindBox(nullptr);
    // The tab's constructor already queries the providers and fills the lists, so it runs while
    // m_add and m_tab are still unset; nothing it calls may use them through the picker.
    m_tab = new indicatorTab(mainWindow, this, type);
    m_add = new QPushButton(legacy::text("M0102"));
    for (QWidget* widget : {static_cast<QWidget*>(this), static_cast<QWidget*>(m_scroll), m_scroll->viewport(),
                            static_cast<QWidget*>(m_filter), static_cast<QWidget*>(m_tab)})
        paleBackground(widget);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->verticalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
    m_scroll->setFixedWidth(205);
    m_inner->setFixedWidth(210);
    m_layout->setSpacing(3);
    m_layout->addWidget(m_filter);
    m_tab->setFixedHeight(PageHeight);
    m_layout->addWidget(m_tab);
    m_layout->addWidget(m_add);
    m_layout->addStretch(1);
    m_scroll->setWidget(m_inner);
    m_inner->move(3, 0);
    connect(m_add, &QPushButton::clicked, this, &indicatorsWidget::clickedAdd);
    connect(m_filter, &fastFindBox::changedFilter, m_tab, &indicatorTab::setFiltrSignal);
    const QMargins margins = contentsMargins();
    // Filter and button each count with spacing and frame margins. Size hints of 22 and 24,
    // spacing 3 and margins of 1 give 27 + 29 = 56. Measured once, here.
    for (QWidget* widget : {static_cast<QWidget*>(m_filter), static_cast<QWidget*>(m_add)})
        m_reserved += widget->sizeHint().height() + m_layout->spacing() + margins.top() + margins.bottom();
}

void indicatorsWidget::Serialize(CXMLWorkData* node, int mode)
{
    m_tab->Serialize(node, mode);
}

void indicatorsWidget::clickedAdd()
{
    try {
        m_tab->addIndicator();
    } catch (...) {
        reportThrow("indicatorsWidget::clickedAdd");
    }
}

void indicatorsWidget::keyPressEvent(QKeyEvent* event)
{
    try {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            clickedAdd();
        // Accepting every key keeps it from going on to the parent widget.
        event->accept();
    } catch (...) {
        reportThrow("indicatorsWidget::keyPressEvent");
    }
}

void indicatorsWidget::resizeEvent(QResizeEvent* event)
{
    try {
        const QSize size = event->size();
        // Below this height the earlier sizes stay. At a height of 500 with 56 reserved, the
        // scroll area gets 475 and the tab 500 - 56 - 40 = 404. The widths are fixed in the
        // constructor, so resize changes only the heights.
        if (size.height() < PageHeight)
            return;
        m_scroll->resize(size.width(), size.height() - 25);
        m_inner->resize(size.width(), size.height() - 25);
        m_tab->setFixedHeight(qMax(0, size.height() - m_reserved - 40));
    } catch (...) {
        reportThrow("indicatorsWidget::resizeEvent");
    }
}

void indicatorsWidget::createIdicatorForSplithFrame(INDICATOR_DESCRIPTION_LIST& list)
{
    CSplitFrame* frame = legacy::Host().getFocusFrame();
    // The check on count and items also covers items[0] below, the one entry that is remembered as
    // last used.
    if (!frame || list.count < 1 || !list.items)
        return;
    const CORE_OBJECT_SYSTEM hosted = frame->hosted();
    legacy::send(hosted.handle, FX_WINDOWCOMPONENT_ADD_DPA, reinterpret_cast<intptr_t>(hosted.object),
                 reinterpret_cast<intptr_t>(&list));
    legacy::Host().SaveLastIndicators(list.items[0]);
}
