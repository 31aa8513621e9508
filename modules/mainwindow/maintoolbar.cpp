#include "modules/mainwindow/maintoolbar.h"

#include "modkit/records/interfacenames.h"
#include "modkit/text/unicodestring.h"

#include <QMainWindow>

#include <cstring>
#include <utility>

namespace {
constexpr int kTextUnits = 255; // 254 units and the closing zero

template <class Record, class Info> bool sameOwner(const Record& record, const Info& info)
{
    return info.record.ownerHandle == record.ownerHandle && info.record.ownerObject == record.ownerObject;
}

template <class List> int findById(const List& list, int id)
{
    for (int i = 0; i < list.size(); ++i)
        if (list.at(i)->record.id == id)
            return i;
    return -1;
}
} // namespace

CToolBarInfo::CToolBarInfo(const tb_ToolBar& from, int id)
{
    std::memset(&record, 0, sizeof(record));
    record.ownerHandle = from.ownerHandle;
    record.ownerObject = from.ownerObject;
    setCaption(from);
    // At most 255 bytes, and the copy stays closed by a zero.
    std::memcpy(record.objectName, from.objectName, sizeof(record.objectName));
    record.objectName[sizeof(record.objectName) - 1] = 0;
    record.id = id;
}

void CToolBarInfo::setCaption(const tb_ToolBar& from)
{
    eStrCpyUni(record.caption, kTextUnits, from.caption);
}

CToolButtonInfo::CToolButtonInfo(const tb_ToolButton& from, int id)
{
    std::memset(&record, 0, sizeof(record));
    record.ownerHandle = from.ownerHandle;
    record.ownerObject = from.ownerObject;
    record.parentId = from.parentId;
    setTextAndPicture(from);
    record.id = id;
}

void CToolButtonInfo::setTextAndPicture(const tb_ToolButton& from)
{
    eStrCpyUni(record.text, kTextUnits, from.text);
    if (from.pictureSize && from.picture)
        pictureBytes = QByteArray(static_cast<const char*>(from.picture), int(from.pictureSize));
    else
        pictureBytes.clear();
    record.pictureSize = uint32_t(pictureBytes.size());
    record.picture = pictureBytes.isEmpty() ? nullptr : pictureBytes.data();
}

CComboBoxInfo::CComboBoxInfo(const tb_ComboBox& from, int id)
{
    std::memset(&record, 0, sizeof(record));
    record.ownerHandle = from.ownerHandle;
    record.ownerObject = from.ownerObject;
    record.parentId = from.parentId;
    setItems(from);
    record.currentIndex = from.currentIndex >= 0 && from.currentIndex < record.itemCount ? from.currentIndex : 0;
    record.id = id;
}

void CComboBoxInfo::clearItems()
{
    m_items.clear();
    m_pointers.clear();
    m_buffers.clear();
    record.itemCount = 0;
    record.items = nullptr;
}

void CComboBoxInfo::setItems(const tb_ComboBox& from)
{
    clearItems();
    const int count = from.items && from.itemCount > 0 ? from.itemCount : 0;
    for (int i = 0; i < count; ++i) {
        std::vector<unsigned short> buffer(kTextUnits, 0);
        if (from.items[i])
            eStrCpyUni(buffer.data(), kTextUnits, from.items[i]);
        m_items << fromUnicodeField(buffer.data(), kTextUnits);
        m_buffers.push_back(std::move(buffer));
    }
    for (auto& buffer : m_buffers)
        m_pointers.push_back(buffer.data());
    record.itemCount = count;
    record.items = m_pointers.empty() ? nullptr : m_pointers.data();
}

CMainToolBar::CMainToolBar(QMainWindow* parent) : QToolBar(parent)
{
}

CMainToolBar::~CMainToolBar() = default;

void* CMainToolBar::createInterface(CModule* module)
{
    m_handle = module
        ? module->RegisterInterface(iface::MainToolBar, iface::OwnerTolmar, iface::MainToolBarObject, this)
        : nullptr;
    return m_handle;
}

int CMainToolBar::ReceiveMessageWrap(void*, int message, FX_WPARAM wparam, FX_LPARAM lparam)
{
    if (!wparam)
        return 0;
    try {
        switch (message) {
        case TB_CREATE_TOOLBAR:
            createToolBar(reinterpret_cast<tb_ToolBar*>(wparam));
            break;
        case TB_CHANGE_TOOLBAR:
            changeToolBar(reinterpret_cast<const tb_ToolBar*>(wparam));
            break;
        case TB_DELETE_TOOLBAR:
            deleteToolBar(reinterpret_cast<const tb_ToolBar*>(wparam));
            break;
        case TB_ADD_TOOLBUTTON:
            addToolButton(reinterpret_cast<tb_ToolButton*>(wparam));
            break;
        case TB_CHANGE_TOOLBUTTON:
            changeToolButton(reinterpret_cast<const tb_ToolButton*>(wparam));
            break;
        case TB_DELETE_TOOLBUTTON:
            deleteToolButton(reinterpret_cast<const tb_ToolButton*>(wparam));
            break;
        case TB_ADD_COMBOBOX:
            addComboBox(reinterpret_cast<tb_ComboBox*>(wparam));
            break;
        case TB_CHANGE_COMBOBOX:
            changeComboBox(reinterpret_cast<const tb_ComboBox*>(wparam));
            break;
        case TB_DELETE_COMBOBOX:
            deleteComboBox(reinterpret_cast<const tb_ComboBox*>(wparam));
            break;
        case TB_GET_COMBOBOX_ITEM:
            if (lparam)
                getComboBoxItem(reinterpret_cast<const tb_ComboBox*>(wparam),
                                reinterpret_cast<tb_ComboBox_item*>(lparam));
            break;
        default:
            break;
        }
    } catch (...) {
        if (GetModule())
            GetModule()->ReportUnknownThrow("CMainToolBar");
    }
    return 0;
}

int CMainToolBar::getNumParentID(int id) const
{
    return findById(m_toolBars, id);
}

int CMainToolBar::getNumButtonfromID(int id) const
{
    return findById(m_buttons, id);
}

int CMainToolBar::getNumCombofromID(int id) const
{
    return findById(m_combos, id);
}

void CMainToolBar::createToolBar(tb_ToolBar* record)
{
    m_toolBars.append(std::make_shared<CToolBarInfo>(*record, m_nextToolBarId));
    record->id = m_nextToolBarId++;
}

void CMainToolBar::changeToolBar(const tb_ToolBar* record)
{
    const int index = getNumParentID(record->id);
    if (index >= 0 && sameOwner(*record, *m_toolBars.at(index)))
        m_toolBars.at(index)->setCaption(*record);
}

void CMainToolBar::deleteToolBar(const tb_ToolBar* record)
{
    const int index = getNumParentID(record->id);
    if (index < 0 || !sameOwner(*record, *m_toolBars.at(index)))
        return;
    const int id = m_toolBars.at(index)->record.id;
    // Each child is deleted by its own id and owner, as a delete message would.
    const auto buttons = m_buttons;
    for (const auto& button : buttons)
        if (button->record.parentId == id) {
            const tb_ToolButton child = button->record;
            deleteToolButton(&child);
        }
    const auto combos = m_combos;
    for (const auto& combo : combos)
        if (combo->record.parentId == id) {
            const tb_ComboBox child = combo->record;
            deleteComboBox(&child);
        }
    m_toolBars.removeAt(index);
}

void CMainToolBar::addToolButton(tb_ToolButton* record)
{
    if (getNumParentID(record->parentId) < 0)
        return;
    m_buttons.append(std::make_shared<CToolButtonInfo>(*record, m_nextButtonId));
    record->id = m_nextButtonId++;
}

void CMainToolBar::changeToolButton(const tb_ToolButton* record)
{
    const int index = getNumButtonfromID(record->id);
    if (index >= 0 && sameOwner(*record, *m_buttons.at(index)))
        m_buttons.at(index)->setTextAndPicture(*record);
}

void CMainToolBar::deleteToolButton(const tb_ToolButton* record)
{
    const int index = getNumButtonfromID(record->id);
    if (index >= 0 && sameOwner(*record, *m_buttons.at(index)))
        m_buttons.removeAt(index);
}

void CMainToolBar::addComboBox(tb_ComboBox* record)
{
    if (getNumParentID(record->parentId) < 0)
        return;
    m_combos.append(std::make_shared<CComboBoxInfo>(*record, m_nextComboId));
    record->id = m_nextComboId++;
}

void CMainToolBar::changeComboBox(const tb_ComboBox* record)
{
    const int index = getNumCombofromID(record->id);
    if (index < 0 || !sameOwner(*record, *m_combos.at(index)))
        return;
    CComboBoxInfo& info = *m_combos.at(index);
    info.setItems(*record);
    info.record.currentIndex = record->currentIndex;
}

void CMainToolBar::deleteComboBox(const tb_ComboBox* record)
{
    const int index = getNumCombofromID(record->id);
    if (index >= 0 && sameOwner(*record, *m_combos.at(index)))
        m_combos.removeAt(index);
}

void CMainToolBar::getComboBoxItem(const tb_ComboBox* record, tb_ComboBox_item* answer) const
{
    const int index = getNumCombofromID(record->id);
    if (index < 0)
        return;
    const CComboBoxInfo& info = *m_combos.at(index);
    const int current = info.record.currentIndex;
    if (current >= 0 && current < info.record.itemCount)
        eStrCpyUni(answer->text, kTextUnits, info.record.items[current]);
    answer->index = current;
}
