/*
 * Fills a menu with the languages the core reports and turns a pick into a request to close the
 * main window. The constructor builds the list; each action carries its index into m_languages
 * shifted by FirstActionData, and selectItem turns that number back into a record for the host.
 */
#include "modules/mainwindow/menulistlang.h"

#include "modkit/module/module.h"
#include "modkit/records/coremessages.h"
#include "modkit/text/unicodestring.h"

#include <QActionGroup>

#include <cstring>
#include <new>

CMenuListLang::CMenuListLang(QWidget* parent, const char* name, CLanguageHost* host) : QMenu(parent), m_host(host)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    InitListMenu();
    connect(this, &QMenu::triggered, this, &CMenuListLang::selectItem);
}

// The host must outlive this menu. A pointer it got from selectItem leads into m_languages, which
// is destroyed with the menu, so the choice is reset to null.
CMenuListLang::~CMenuListLang()
{
    if (m_host)
        m_host->setChosenLanguage(nullptr);
}

void CMenuListLang::InitListMenu()
{
    CModule* module = GetModule();
    if (!module || !module->SendCallback())
        return;
    coreLanguageList list;
    std::memset(&list, 0, sizeof(list));
    // The same record goes to the core twice: first for the count, then for the items once list
    // points at room for that many.
    module->SendCallback()(module->CoreHandle(), CORE_GET_COUNT_LANGUAGE, reinterpret_cast<FX_WPARAM>(&list), 0);
    if (list.count <= 0)
        return;
    try {
        m_languages.assign(size_t(list.count), coreLanguageItem());
    } catch (const std::bad_alloc&) {
        // No room for the list: the menu stays empty.
        m_languages.clear();
        return;
    }
    std::memset(m_languages.data(), 0, m_languages.size() * sizeof(coreLanguageItem));
    list.list = m_languages.data();
    module->SendCallback()(module->CoreHandle(), CORE_GET_LIST_LANGUAGE, reinterpret_cast<FX_WPARAM>(&list), 0);

    auto* group = new QActionGroup(this);
    group->setExclusive(true);
    for (size_t i = 0; i < m_languages.size(); ++i) {
        QAction* action = addAction(fromUnicodeField(m_languages[i].displayName, 255));
        group->addAction(action);
        action->setData(FirstActionData + int(i));
        action->setCheckable(true);
        if (m_languages[i].current == 1) {
            action->setChecked(true);
            m_current = action;
        }
    }
}

void CMenuListLang::selectItem(QAction* action)
{
    try {
        if (!action || !m_host)
            return;
        // Data 9002 gives index 2; data that is no number reads as 0, gives -9000 and is turned
        // away.
        const int index = action->data().toInt() - FirstActionData;
        if (index < 0 || index >= int(m_languages.size()))
            return;
        m_host->setChosenLanguage(&m_languages[size_t(index)]);
        if (action == m_current || m_languages[size_t(index)].current == 1)
            return;
        m_host->setCloseReason(CloseForLanguage);
        if (!m_host->closeForLanguage()) {
            // The click has already moved the check mark, so a refused close moves it back.
            action->setChecked(false);
            if (m_current)
                m_current->setChecked(true);
        }
    } catch (...) {
        if (GetModule())
            GetModule()->ReportUnknownThrow("CMenuListLang");
    }
}
