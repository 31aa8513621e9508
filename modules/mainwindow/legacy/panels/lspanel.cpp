/*
 * Fills tool bars with drawing-tool buttons and keeps track of which one is selected. The core
 * names the interfaces that offer tools, and each interface is asked for its entries, first the
 * number and then the data. An entry with sub-items gets a tool bar of its own, filled by the same
 * procedure. A click reaches the button's toggled handler, which sets the focus panel, records the
 * selection and switches other buttons off. Switching off is muted so that it does not run the
 * same handler again, while checking the arrow is left audible because its handler makes it the
 * selection. State queries go through the focus panel to its selected button.
 */
#include "modules/mainwindow/legacy/panels/lspanel.h"

#include "modules/mainwindow/legacy/layout/legacyseams.h"

#include "modkit/records/coremessages.h"
#include "modkit/records/linestudyrecords.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/settings/xmlworkdata.h"

#include <QMainWindow>
#include <QPixmap>

#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {
const int kPictureField = 1000;

// Record fields are packed and may sit at odd addresses: copied out first.
QString unalignedUtf16(const unsigned short* units, int capacity)
{
    if (!units)
        return QString();
    // The copy is zeroed and filled unit by unit with memcpy, because reading a short at an odd
    // address is undefined. Reading stops at the first zero or after 255 units, whichever comes
    // first.
    unsigned short copy[255] = {};
    const int count = qMin(capacity, 255);
    const auto* bytes = reinterpret_cast<const unsigned char*>(units);
    for (int i = 0; i < count; ++i) {
        std::memcpy(&copy[i], bytes + size_t(i) * 2, 2);
        if (!copy[i])
            break;
    }
    return legacy::boundedUtf16(copy, count);
}

QByteArray fieldText(const char* bytes, int capacity)
{
    if (!bytes)
        return QByteArray();
    // A field filled to its last byte has no terminator, so the search is bounded by the capacity.
    // An 8-byte field holding "Line" and a zero gives 4 bytes; one without a zero gives all 8.
    const void* end = std::memchr(bytes, 0, size_t(capacity));
    return QByteArray(bytes, end ? int(static_cast<const char*>(end) - bytes) : capacity);
}
} // namespace

// ---- CLsItem

CLsItem::CLsItem(CLsSubPanel* subPanel, void* handle, const char* name, const unsigned short* text,
                 const QIcon& icon, const QString&, const QString& statusTip, CLsPanel* bar, const char* objectName)
    : QToolButton(bar), m_panel(bar), m_handle(handle), m_name(fieldText(name, 255)),
      m_text(unalignedUtf16(text, 255)), m_subPanel(subPanel)
{
    setCheckable(true);
    setIcon(icon);
    setStatusTip(statusTip);
    setObjectName(QString::fromLatin1(objectName ? objectName : ""));
    setFixedWidth(24);
    setToolTip(m_text);
    // Connected last, so nothing in the construction can trigger the handler.
    connect(this, &QToolButton::toggled, this, &CLsItem::toggledLs);
}

void CLsItem::toggledLs(bool on)
{
    // Qt has already changed the checked state at this point. The two flags hold back only what
    // follows from it: the sub-panel, the focus and the selection.
    if (m_ignore || !m_panel || !m_react)
        return;
    if (m_subPanel)
        m_subPanel->setVisible(on);
    if (on) {
        m_panel->setFocusPanel(m_panel);
        // The main window's own drawing-tool panel would give up its tools
        // here; this main window has none.
        m_panel->changeSelectLs(this);
    } else {
        // The focus is cleared before the selection, because clearing the selection checks the
        // arrow and the arrow's own handler sets the focus again. In the opposite order the focus
        // would end up null. Clicking the checked arrow takes this path too and leaves it checked.
        m_panel->setFocusPanel(nullptr);
        m_panel->changeSelectLs(nullptr);
    }
}

// ---- CListSubPanel

CLsSubPanel* CListSubPanel::getData(const char* group) const
{
    if (!group)
        return nullptr;
    // Sub-panels that were deleted leave null entries, which are skipped. The first panel with
    // exactly the same group bytes is returned.
    for (const auto& panel : m_panels)
        if (panel && panel->group() == group)
            return panel;
    return nullptr;
}

const char* CListSubPanel::getName(QWidget* widget) const
{
    for (const auto& panel : m_panels)
        if (panel && panel == widget)
            return panel->group().constData();
    return nullptr;
}

// Returns 1 and clears the flag for a widget that is one of the listed sub-panels; for other
// widgets it returns 0 and sets the flag.
int CListSubPanel::enableShowSubPanel(QWidget* widget, bool& show) const
{
    for (const auto& panel : m_panels)
        if (panel && panel == widget) {
            show = false;
            return 1;
        }
    show = true;
    return 0;
}

// ---- CLsPanel

CLsPanel::CLsPanel(QMainWindow* mainWindow, bool build, const char* name)
    : QToolBar(mainWindow), m_mainWindow(mainWindow), m_focus(this)
{
    setObjectName(QString::fromLatin1(name ? name : ""));
    if (build)
        createListLS();
}

void CLsPanel::createListLS()
{
    // Cut to 254 units so that the terminating zero still fits the 255 that the button reads. The
    // string is a named local because the pointer from utf16() is valid only as long as it lives.
    const QString cursorText = legacy::text("M0025").left(254);
    auto* arrow = new CLsItem(nullptr, nullptr, "Cursor", cursorText.utf16(), QIcon(QStringLiteral(":/sCursor.png")),
                              QString(), QString(), this, nullptr);
    arrow->setPictureSource(QStringLiteral(":/sCursor.png"));
    // Stored before the arrow is checked, since checking it runs the toggled handler at once and
    // makes it the selected button. The bar thus starts with the arrow selected.
    m_arrow = arrow;
    m_buttons << arrow;
    arrow->setChecked(true);
    addWidget(arrow);
    addSeparator();

    coreNameInterface query;
    std::memset(&query, 0, sizeof(query));
    std::strncpy(query.type, "LineStudies", sizeof(query.type) - 1);
    int32_t count = 0;
    legacy::send(legacy::core(), CORE_GET_COUNT_INTERFACE, reinterpret_cast<intptr_t>(&query),
                 reinterpret_cast<intptr_t>(&count));
    if (count <= 0)
        return;
    // The slots start as null and the query carries their number, so a slot the core does not fill
    // is skipped below.
    std::vector<void*> handles(size_t(count), nullptr);
    query.word = count;
    query.pointer = handles.data();
    legacy::send(legacy::core(), CORE_GET_INTERFACE, reinterpret_cast<intptr_t>(&query), 0);
    for (void* handle : handles)
        if (handle)
            getNameLs(this, handle, nullptr);
}

// Buttons are added to this bar, while new sub-panels are registered with the given parent. The
// two are the same for the main panel. A sub-panel passes its parent on, so groups nested deeper
// are listed at the top panel too. A null group leaves the group field empty.
void CLsPanel::getNameLs(CLsPanel* parent, void* handle, const char* group)
{
    lsGetName record;
    std::memset(&record, 0, sizeof(record));
    if (group)
        std::strncpy(record.group, group, sizeof(record.group) - 1);
    legacy::send(handle, LS_IS_ENABLED, reinterpret_cast<intptr_t>(&record), 0);
    // The count is kept in a local because the record goes out a second time and may come back
    // changed.
    const int count = record.count;
    if (count <= 0)
        return;
    std::vector<lsName> names;
    try {
        names.resize(size_t(count));
    } catch (const std::bad_alloc&) {
        return;
    }
    std::memset(names.data(), 0, names.size() * sizeof(lsName));
    record.names = names.data();
    legacy::send(handle, LS_GET_NAMES, reinterpret_cast<intptr_t>(&record), 0);
    // Only the entries asked for are read, whatever count comes back.
    for (const lsName& entry : names) {
        QPixmap picture;
        QString source = QStringLiteral(":/zuv.png");
        // The size must lie between 1 and 1000 and the bytes must decode as PNG. With a size of 0
        // or 1200, or with damaged data, the built-in picture is used.
        if (entry.pictureSize > 0 && entry.pictureSize <= kPictureField
            && picture.loadFromData(entry.picture, uint(entry.pictureSize), "PNG"))
            source = QStringLiteral("PNG");
        else
            picture = QPixmap(QStringLiteral(":/zuv.png"));
        const QByteArray name = fieldText(entry.name, int(sizeof(entry.name)));
        CLsSubPanel* sub = nullptr;
        if (entry.hasSubItems == 1 && m_mainWindow) {
            // Made before its button, which takes the pointer. The constructor fills the new bar
            // through this same method, so it is complete when it is docked. It stays hidden until
            // the button is toggled.
            sub = new CLsSubPanel(parent, m_mainWindow, handle, name.constData());
            parent->m_subPanels.addSubPanel(sub);
            sub->setWindowTitle(QString::fromLatin1(name));
            m_mainWindow->addToolBar(Qt::TopToolBarArea, sub);
            sub->hide();
        }
        auto* item = new CLsItem(sub, handle, name.constData(), entry.text, QIcon(picture), QString(), QString(), this,
                                 nullptr);
        item->setPictureSource(source);
        addWidget(item);
        m_buttons << item;
        if (sub)
            m_group = item;
    }
}

void CLsPanel::switchOffButton(CLsItem* spared)
{
    // Works on a copy, since unchecking a button emits signals while the loop runs.
    const auto buttons = m_buttons;
    for (const auto& button : buttons) {
        if (!button || button == spared)
            continue;
        if (button->subPanel()) {
            // A group button keeps its own checked state; the buttons of its sub-panel are
            // switched off instead.
            button->subPanel()->switchOffButton(nullptr);
            continue;
        }
        // Muted while it is unchecked; otherwise its handler would clear the selection and come
        // back into this method.
        button->setReact(false);
        button->setChecked(false);
        button->setReact(true);
    }
    // The arrow is not muted here: its handler makes it the selection. In a sub-panel this is the
    // parent's arrow.
    if (!spared)
        if (CLsItem* arrow = getArrowCursor())
            arrow->setChecked(true);
}

void CLsPanel::changeSelectLs(CLsItem* item)
{
    // Set before the other buttons are switched off. With a null item that step checks the arrow,
    // whose handler stores the arrow here; setting the member afterwards would wipe it out.
    m_selected = item;
    switchOffButton(item);
}

void CLsPanel::setArrowCursor(bool on)
{
    // A real change emits the toggled signal and so runs the selection; checking an arrow that is
    // already checked does nothing.
    if (m_arrow)
        m_arrow->setChecked(on);
}

void CLsPanel::toggleLsPanel()
{
    if (m_group)
        m_group->toggle();
}

void CLsPanel::getStatePushButton(mwiStateLsButton* state)
{
    // The focus may be a sub-panel or null. With null the caller's record stays untouched, so it
    // has to be initialised beforehand.
    if (m_focus)
        m_focus->getStateActivePanelPushButton(state);
}

void CLsPanel::getStateActivePanelPushButton(mwiStateLsButton* state)
{
    // A group button is not a tool, so the record is left as it was for it. The arrow has no
    // handle and reports state 0 with the name "Cursor".
    if (!state || !m_selected || m_selected->subPanel())
        return;
    state->state = m_selected->handle() ? 1 : 0;
    state->lsInterface = m_selected->handle();
    std::memset(state->name, 0, sizeof(state->name));
    std::strncpy(state->name, m_selected->name().constData(), sizeof(state->name) - 1);
}

void CLsPanel::Serialize(CXMLWorkData* node, int load)
{
    if (!node)
        return;
    try {
        std::unique_ptr<CXMLWorkData> child(node->createNode("LsPanel", 0));
        if (!child)
            return;
        // A save without a group button takes this branch too: it reads the stored value and
        // writes nothing, so the workspace keeps it.
        if (load || !m_group) {
            m_toggled = child->readInteger("Toggled", 0);
            if (m_toggled && m_group) {
                // The signal is ignored, so only the button's look changes: the sub-panel is not
                // shown and the selection stays. The toggle flips the state, so it ends checked
                // only if the button was unchecked before.
                m_group->SetIgnoreSignal(true);
                m_group->toggle();
                m_group->SetIgnoreSignal(false);
            }
        } else {
            child->writeInteger("Toggled", m_group->isChecked() ? 1 : 0);
            child->writeParameters();
        }
    } catch (...) {
    }
}

// ---- CLsSubPanel

CLsSubPanel::CLsSubPanel(CLsPanel* parent, QMainWindow* mainWindow, void* handle, const char* group)
    : CLsPanel(mainWindow, false, group), m_handle(handle), m_groupName(fieldText(group, 255)), m_parent(parent)
{
    // The group name and the parent are already set here, as the entries of the group may create
    // further sub-panels. The base was told not to build, so this bar has no arrow of its own.
    getNameLs(parent, handle, m_groupName.constData());
}

CLsItem* CLsSubPanel::getArrowCursor()
{
    return m_parent ? m_parent->getArrowCursor() : nullptr;
}

void CLsSubPanel::setFocusPanel(CLsPanel* panel)
{
    // Only the parent's focus is moved; the sub-panel's own focus member keeps pointing at itself.
    if (m_parent)
        m_parent->setFocusPanel(panel);
}
