// A row's way to the dealing module: select the instrument in the dealing
// window, open the deal dialog, and the row's menu.
#include "modules/quotetable/guilistview.h"

#include "modkit/gui/vmenu.h"
#include "modkit/records/dealingrecords.h"
#include "modules/quotetable/tablemodule.h"
#include "modules/quotetable/tablewidget.h"

#include <QCursor>
#include <QMouseEvent>

#include <cstring>

namespace {
// Copies a name into a request's 20-byte field; a name that does not fit
// with its zero is refused rather than cut into another instrument's name.
bool fitName(char* field, const QString& name)
{
    // toLatin1 gives one byte per character, so the size tested next is also the number of bytes
    // to be copied.
    const QByteArray bytes = name.toLatin1();
    // Nineteen bytes and a zero fill the field: a 19-character name passes, a 20-character one
    // returns false and leaves the field untouched.
    if (bytes.size() > 19)
        return false;
    // Clearing the whole field first supplies the closing zero, as the copy brings only the name's
    // own bytes.
    std::memset(field, 0, 20);
    std::memcpy(field, bytes.constData(), size_t(bytes.size()));
    return true;
}
} // namespace

// The list owns its entries, so a pointer got from findDealing is dead after this call.
void CGUIListView::clearListDealing()
{
    for (CTrading* entry : m_menuEntries)
        delete entry;
    m_menuEntries.clear();
}

// The copies are owned here as well. Slots the module left null may stand in the list, and
// deleting null does nothing.
void CGUIListView::clearListAccount()
{
    for (CTrading* account : m_accountCopies)
        delete account;
    m_accountCopies.clear();
}

// Replaces the kept account copies with fresh ones. Without a module the list ends up empty, so a
// caller that has not checked the module must test for that before reading element 0.
void CGUIListView::fetchAccounts()
{
    clearListAccount();
    if (!m_module)
        return;
    // At least one slot is made even for a count of 0, so element 0 exists after the fetch, though
    // it stays null unless the module fills it.
    const int count = qMax(1, m_module->getCountAccount());
    m_accountCopies.assign(size_t(count), nullptr);
    m_module->getListAccount(m_accountCopies.data());
}

// Uses the first account alone and sends the name as given, without the getNameFromExNamePost
// lookup that the deal paths make.
void CGUIListView::AttShowPageFromMain(const QString& exName)
{
    if (!m_module || m_module->getCountDealingInterface() == 0)
        return;
    fetchAccounts();
    CTrading* account = m_accountCopies.empty() ? nullptr : m_accountCopies[0];
    if (!account || !account->module || !m_module->SendCallback())
        return;
    fxdOpenGraph record;
    std::memset(&record, 0, sizeof(record));
    record.session = account->session;
    if (!fitName(record.instrument, exName))
        return;
    // The record is a local passed by address, so its memory is good only until this call returns.
    m_module->SendCallback()(account->module, FXD_SHOW_PAGE_GRAPH, reinterpret_cast<FX_WPARAM>(&record), 0);
}

// Sends one deal request by one of two ways: straight to the dealing module when one is given,
// otherwise wrapped in a table command for the main window. A name too long for the field ends the
// call with nothing sent.
void CGUIListView::sendDeal(void* module, void* session, const QString& quoteName, const QString& post)
{
    if (!m_module || !m_module->SendCallback())
        return;
    fxdChangePos record;
    std::memset(&record, 0, sizeof(record));
    record.session = session;
    if (!fitName(record.instrument, quoteName))
        return;
    record.operation = 0;
    // The price is asked from the module at the moment of sending, not read from the row's text,
    // which may be rounded or show "n/a".
    record.price = m_module->getValueBid(post, quoteName);
    if (module) {
        m_module->SendCallback()(module, FXD_SET_POS_WORK, reinterpret_cast<FX_WPARAM>(&record), 0);
        return;
    }
    if (!m_window || !m_window->mainWindow())
        return;
    // The wrapper carries the inner message, the record's size and its address. Both structures
    // are locals and must not be kept past the call.
    mwiTableMenuCommand command;
    command.message = FXD_SET_POS_WORK;
    command.size = int32_t(sizeof(record));
    command.record = &record;
    m_module->SendCallback()(m_window->mainWindow(), MWI_TABLE_MENU_COMMAND, reinterpret_cast<FX_WPARAM>(&command), 0);
}

// Opens a deal directly only when there is exactly one account; with none or several the double
// click ends after the base handling and the clearing of both lists.
void CGUIListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Exceptions must not travel back into Qt's event dispatch, so they are caught here and
    // reported through the module.
    try {
        QTreeWidget::mouseDoubleClickEvent(event);
        QTreeWidgetItem* item = rowAt(event->pos());
        if (!item)
            return;
        clearListDealing();
        clearListAccount();
        if (!m_module || m_module->getCountDealingInterface() == 0 || m_module->getCountAccount() != 1)
            return;
        const QString provider = item->text(m_postColumn);
        const QString quoteName = m_module->getNameFromExNamePost(item->text(m_instrumentColumn), provider);
        // The test is for a null string, so an empty but non-null name would still go on.
        if (quoteName.isNull())
            return;
        fetchAccounts();
        CTrading* account = m_accountCopies[0];
        if (account->module)
            sendDeal(account->module, account->session, quoteName, provider);
    } catch (...) {
        if (m_module)
            m_module->ReportUnknownThrow("CGUIListView::mouseDoubleClickEvent");
    }
}

// Copies the account's fields into a new entry, so the entry does not depend on how long the
// account copy lives. The module and session pointers are copied as they are.
void CGUIListView::addInListDealing(CTrading* account, int commandId, int kind)
{
    if (!account)
        return;
    auto* entry = new CTrading();
    entry->module = account->module;
    entry->session = account->session;
    entry->text1 = account->text1;
    entry->text2 = account->text2;
    // The menu id is the key by which findDealing gets the entry back when the action fires.
    entry->word1 = commandId;
    entry->word2 = kind;
    entry->word3 = 0;
    m_menuEntries.push_back(entry);
}

CTrading* CGUIListView::findDealing(int commandId) const
{
    for (CTrading* entry : m_menuEntries)
        if (entry->word1 == commandId)
            return entry;
    return nullptr;
}

// Builds and runs the row's menu when there is exactly one account. Both lists are emptied at the
// start and again at the end, so entries live only while their menu is up.
void CGUIListView::setMenuDealing(QTreeWidgetItem* item)
{
    clearListDealing();
    clearListAccount();
    if (!item || !m_module || m_module->getCountDealingInterface() == 0)
        return;
    const int accounts = m_module->getCountAccount();
    const QString provider = item->text(m_postColumn);
    const QString quoteName = m_module->getNameFromExNamePost(item->text(m_instrumentColumn), provider);
    if (quoteName.isNull())
        return;
    fetchAccounts();
    if (accounts == 1) {
        CTrading* account = m_accountCopies[0];
        // The looked-up name and the provider ride in the text fields, from where pressItemMenu
        // hands them to sendDeal.
        account->text1 = quoteName;
        account->text2 = provider;
        CVMenu menu(this);
        const QString title = item->text(m_instrumentColumn);
        const int titleId = menu.insertAny(nullptr, &title, nullptr, nullptr, nullptr, nullptr, -1, -1);
        // The first line is a caption with the row's own instrument text. It is disabled and gets
        // no entry in the list.
        if (QAction* action = menu.findActionForId(titleId))
            action->setEnabled(false);
        menu.insertSeparator(-1);
        const QString deal = m_module->tr("Tab0051");
        const int dealId = menu.insertAny(nullptr, &deal, nullptr, nullptr, nullptr, nullptr, -1, -1);
        // The entry has to be in the list before the menu runs, or pressItemMenu would find
        // nothing for the id.
        addInListDealing(account, dealId, 1);
        connect(&menu, &QMenu::triggered, this, &CGUIListView::pressItemMenu);
        // The menu is a local and the entries are deleted below, so the runner must not return
        // before the choice has been handled.
        menuRunner()(&menu, QCursor::pos() + QPoint(5, 2));
    }
    clearListDealing();
    clearListAccount();
}

// Reads the menu id from the action's data and looks up its entry. Data that is not a number, or
// an id without an entry, is ignored.
void CGUIListView::pressItemMenu(QAction* action)
{
    if (!action)
        return;
    bool ok = false;
    const int id = action->data().toInt(&ok);
    if (!ok)
        return;
    CTrading* entry = findDealing(id);
    if (!entry)
        return;
    sendDeal(entry->module, entry->session, entry->text1, entry->text2);
}
