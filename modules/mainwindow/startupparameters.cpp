/*
 * Keeps the start-up choices and recent logins in memory and moves them between the settings
 * document, the message records and the settings page. Reading and saving follow one path: open()
 * gets a document from the core, node objects work on it, and close() ends it. Messages that
 * change something update the members first and then save. The page is built by
 * InitInterfaceData() and shown by ShowPropertyProxy(), and its choices come back through
 * applyProperty(), which saves too.
 */
#include "modules/mainwindow/startupparameters.h"

#include "modules/mainwindow/property/editstartup.h"

#include "modkit/gui/propertywork.h"
#include "modkit/module/module.h"
#include "modkit/records/componentrecords.h"
#include "modkit/records/propertyrecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/xmlrecords.h"
#include "modkit/settings/xmlworkdata.h"
#include "modkit/text/unicodestring.h"

#include <QDir>
#include <QFileInfo>

#include <cstring>
#include <memory>

namespace {
// Fills a fixed field and always ends it with a zero, so units must be at least 1. With units 255,
// a text of 300 units gives 254 copied and target[254] = 0.
void copyUnits(unsigned short* target, int units, const QString& text)
{
    const int count = qMin(text.size(), units - 1);
    std::memcpy(target, text.utf16(), size_t(count) * 2);
    target[count] = 0;
}
} // namespace

CStartUpParameters::CStartUpParameters(CModule* module) : m_module(module)
{
}

// The core answers through the record: the document's handle is read from there, and the zeroed
// record makes the answer null if the core sets none. The folder is made first, so a first run has
// a place for the file.
void* CStartUpParameters::open(const QString& path) const
{
    if (!m_module || !m_module->SendCallback() || path.isEmpty())
        return nullptr;
    coreXmlFile record;
    std::memset(&record, 0, sizeof(record));
    // A path that does not fit is refused rather than cut into another name.
    if (path.size() >= int(sizeof(record.path) / sizeof(record.path[0]))) {
        LogHelper::ShowLogInfo(LOG_SYSTEM, LOG_ERROR, "Settings path does not fit: " + path);
        return nullptr;
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Copied without a terminator; the size check above leaves at least one zero unit after it.
    std::memcpy(record.path, path.utf16(), size_t(path.size()) * 2);
    m_module->SendCallback()(m_module->CoreHandle(), CORE_OPEN_XML, reinterpret_cast<FX_WPARAM>(&record), 0);
    return record.document;
}

// The core answers 0 for success. Called only with a document from open(), which has already
// checked the module and its callback.
bool CStartUpParameters::close(void* document) const
{
    return m_module->SendCallback()(m_module->CoreHandle(), CORE_CLOSE_XML, reinterpret_cast<FX_WPARAM>(document), 0) ==
        0;
}

void CStartUpParameters::ReadStartUpParameters()
{
    void* document = open();
    if (!document)
        return;
    {
        // The inner block ends the node objects before close() gives up the document they work on.
        // Both save methods keep the same order.
        CXMLWorkData root(m_module->CoreHandle(), document, "MainWindow", m_module->SendCallback());
        std::unique_ptr<CXMLWorkData> desktop(root.createNode("MainDesktop", 0));
        if (desktop) {
            QString skin;
            desktop->readString("PATHSKIN", QString(), skin);
            m_skinPath = skin.left(1023);
            std::unique_ptr<CXMLWorkData> list(desktop->getFirstNode("ListLastLogin"));
            if (list) {
                const int count = list->readInteger("CountLogins", 0);
                if (count > 0) {
                    std::unique_ptr<CXMLWorkData> item(list->getFirstNode("LastLogin"));
                    // Ends at the stored count or at the first missing node, whichever comes
                    // first, so a count of 5 over three nodes reads three.
                    for (int i = 0; item && i < count; ++i) {
                        QString login;
                        item->readString("NameLogin", "Enter_Login", login);
                        // Goes through the normal add, so a long file keeps its ten newest entries
                        // and a repeated name moves to its later place.
                        addListLastLogin(login);
                        item.reset(list->getNextNode());
                    }
                }
            }
        }
        std::unique_ptr<CXMLWorkData> mid(root.createNode("SuggestConvertMid", 0));
        m_suggestConvertMid = mid ? mid->readBool("Value", true) : true;
        CStartWindowData::readStateData(root, m_start);
    }
    close(document);
}

bool CStartUpParameters::SaveStartUpParameters(bool full)
{
    void* document = open();
    if (!document)
        return false;
    {
        CXMLWorkData root(m_module->CoreHandle(), document, "MainWindow", m_module->SendCallback());
        std::unique_ptr<CXMLWorkData> desktop(root.createNode("MainDesktop", 0));
        if (desktop) {
            desktop->clearNode();
            desktop->writeString("PATHSKIN", m_skinPath);
            std::unique_ptr<CXMLWorkData> list(desktop->createNode("ListLastLogin", 1));
            if (list) {
                list->clearNode();
                list->writeInteger("CountLogins", m_logins.size());
                list->writeParameters();
                for (const QString& login : m_logins) {
                    std::unique_ptr<CXMLWorkData> item(list->createNode("LastLogin", 1));
                    if (!item)
                        continue;
                    item->writeString("NameLogin", login);
                    item->writeParameters();
                }
            }
            if (full) {
                desktop->writeBool("CREATEIDS", m_createDealingWindow);
                desktop->writeBool("SHOWIDSLOGIN", m_showDealingLogin);
                desktop->writeString("NAMEIDSINTERFACE", m_dealingInterfaceName.constData());
            }
            CStartWindowData::writeStateData(*desktop, m_start);
            desktop->writeParameters();
        }
        std::unique_ptr<CXMLWorkData> mid(root.createNode("SuggestConvertMid", 0));
        if (mid) {
            mid->writeBool("Value", m_suggestConvertMid);
            mid->writeParameters();
        }
    }
    return close(document);
}

bool CStartUpParameters::SaveSeparators(const mwiSeparators& separators, const QString& path)
{
    void* document = open(path);
    if (!document)
        return false;
    {
        CXMLWorkData root(m_module->CoreHandle(), document, "MainWindow", m_module->SendCallback());
        std::unique_ptr<CXMLWorkData> locale(root.createNode("SystemLocale", 0));
        if (locale) {
            locale->writeInteger("GroupSeparator", separators.groupSeparator);
            locale->writeInteger("DecimalPoint", separators.decimalPoint);
            locale->writeParameters();
        }
    }
    return close(document);
}

// Compares the Latin-1 forms, with case: "Ann" does not find "ann".
bool CStartUpParameters::findLastLogin(const QString& login) const
{
    const QByteArray wanted = login.toLatin1();
    for (const QString& held : m_logins)
        if (held.toLatin1() == wanted)
            return true;
    return false;
}

// Ignores case, unlike findLastLogin(), and takes out every match. Going backwards keeps the
// indexes still to be visited valid after a removal.
void CStartUpParameters::delListLastLogin(const QString& login)
{
    const QString upper = login.toUpper();
    for (int i = m_logins.size() - 1; i >= 0; --i)
        if (m_logins.at(i).toUpper() == upper)
            m_logins.removeAt(i);
}

// Makes room from the oldest end: with ten held, the first goes and the new one becomes the tenth.
void CStartUpParameters::insertInListLastLogin(const QString& login)
{
    while (m_logins.size() >= kMaxLogins)
        m_logins.removeFirst();
    m_logins.append(login);
}

// Removing before inserting makes a repeated login the newest without pushing another one out:
// with one match in a full list of ten, nine remain and the insert drops nothing.
void CStartUpParameters::addListLastLogin(const QString& login)
{
    if (findLastLogin(login))
        delListLastLogin(login);
    insertInListLastLogin(login);
}

void CStartUpParameters::SetNameDesktop(const QString& name)
{
    // Cutting would make another file's name of it.
    if (name.size() > kMaxNameUnits) {
        LogHelper::ShowLogInfo(LOG_SYSTEM, LOG_WARNING, "Workspace name too long, kept " + m_start.chosenName);
        return;
    }
    m_start.chosenName = name;
}

// Stops at the zero or after 254 units, so a text without a terminator is not read further.
void CStartUpParameters::SetLastLogin(const unsigned short* login)
{
    if (!login)
        return;
    int units = 0;
    while (units < 254 && login[units])
        ++units;
    m_lastLogin = QString::fromUtf16(reinterpret_cast<const char16_t*>(login), units);
}

void CStartUpParameters::SetNameIdsInterface(const char* name)
{
    if (name)
        SetNameIdsInterface(QString::fromLocal8Bit(name));
}

void CStartUpParameters::SetNameIdsInterface(const QString& name)
{
    // Whole characters only: a cut through one would leave a broken byte
    // sequence that no interface name equals.
    QByteArray bytes = name.toLocal8Bit();
    if (bytes.size() > 1023) {
        QString text = name;
        // Cuts from the end until the 8-bit form fits, taking a surrogate pair as a whole. If the
        // local encoding is UTF-8, 600 two-byte characters make 1200 bytes; 511 of them remain,
        // 1022 bytes.
        while (!text.isEmpty() && text.toLocal8Bit().size() > 1023)
            text.chop(text.size() > 1 && text.at(text.size() - 1).isLowSurrogate() ? 2 : 1);
        bytes = text.toLocal8Bit();
    }
    m_dealingInterfaceName = bytes;
}

bool CStartUpParameters::isMyInterface(void* handle, bool& dealing) const
{
    if (!handle)
        return false;
    coreNameInterface names;
    // If the core cannot be asked, the type stays empty and the answer is that this is not a
    // dealing interface.
    std::memset(&names, 0, sizeof(names));
    if (m_module && m_module->SendCallback())
        m_module->SendCallback()(m_module->CoreHandle(), CORE_GET_NAME_INTERFACE, reinterpret_cast<FX_WPARAM>(handle),
                                 reinterpret_cast<FX_LPARAM>(&names));
    // strcmp and QByteArray read up to a zero, so both fields get one whatever the core wrote.
    names.type[sizeof(names.type) - 1] = 0;
    names.name[sizeof(names.name) - 1] = 0;
    dealing = std::strcmp(names.type, "DEALING") == 0;
    if (!dealing)
        return false;
    return m_dealingInterfaceName.isEmpty() || m_dealingInterfaceName == QByteArray(names.name);
}

int CStartUpParameters::SaveLastLogin(const mwiLoginItem* item)
{
    if (!item)
        return 1;
    unsigned short login[255];
    // Worked on in a copy, so the closing zero can be set without touching the sender's record.
    std::memcpy(login, item->login, sizeof(login));
    login[254] = 0;
    SetLastLogin(login);
    addListLastLogin(m_lastLogin);
    SaveStartUpParameters(true);
    return 0;
}

int CStartUpParameters::GetLastLogin(mwiLoginItem* item) const
{
    if (!item || m_logins.isEmpty())
        return 1;
    // The list runs oldest first, so the last entry is the newest. An empty one leaves the item's
    // field as it was.
    const QString& newest = m_logins.last();
    if (!newest.isEmpty())
        copyUnits(item->login, 255, newest);
    return 0;
}

int CStartUpParameters::getCountListLastLogin(mwiListLastLogin* list) const
{
    if (!list)
        return 1;
    list->count = m_logins.size();
    return 0;
}

// Pairs with getCountListLastLogin(): the caller takes the count, makes the buffer, and passes
// both back. If the list has changed size in between, the answer is 1.
int CStartUpParameters::getListLastLogin(mwiListLastLogin* list) const
{
    // The caller's count is the capacity of its buffer: nothing is copied
    // unless it matches what is held.
    if (!list || !list->entries || list->count != m_logins.size())
        return 1;
    for (int i = 0; i < m_logins.size(); ++i)
        if (!m_logins.at(i).isEmpty())
            copyUnits(list->entries[i], 1024, m_logins.at(i));
    return 0;
}

int CStartUpParameters::clearAndSave()
{
    clearListLastLogin();
    SaveStartUpParameters(true);
    return 0;
}

int CStartUpParameters::SerializeSuggestConvertMid(int direction, int32_t* value)
{
    if (!value)
        return 0;
    if (direction) {
        *value = m_suggestConvertMid ? 1 : 0;
    } else {
        SetSuggestConvertion(*value != 0, true);
        SaveStartUpParameters(true);
    }
    return 0;
}

void CStartUpParameters::InitInterfaceData()
{
    ReleasePage();
    const QString title = m_module->tr("M0232");
    const QString item = m_module->tr("M0224");
    CORE_OBJECT_SYSTEM owner{m_module->OwnInterface(), this};
    m_page = std::make_shared<CPropertyWork>(m_module->OwnInterface(), m_module->OwnInterface(), this,
                                             m_module->SendCallback());
    m_list = std::make_shared<CListOnePropery>(m_page.get());
    m_page->ReInicDatePage(title, item, item, owner);
    const int group = m_page->CreatePropertyGroup(title);
    auto* editor = new CEditStartUp(m_page.get(), this, 0, group, item, item);
    // The shortcut is kept only when the list took the editor, since the list is what owns it.
    if (m_list->addProperty(editor))
        m_item = editor;
}

void CStartUpParameters::ReleasePage()
{
    // The editors go before the page they edit.
    m_list.reset();
    m_item = nullptr;
    m_page.reset();
}

int CStartUpParameters::ShowPropertyProxy()
{
    FX_MESSAGE_CALLBACK send = m_module->SendCallback();
    if (!m_page || !send || !m_module->OwnInterface())
        return 0;
    PROPERTY_PAGE& page = m_page->page();
    int32_t shown = 0;
    send(m_module->OwnInterface(), PROPERTY_IS_SHOW, reinterpret_cast<FX_WPARAM>(&page),
         reinterpret_cast<FX_LPARAM>(&shown));
    // The page on show keeps its form and whatever the trader has chosen in it.
    if (shown)
        return shown;
    send(m_module->OwnInterface(), PROPERTY_SHOW_PAGE, reinterpret_cast<FX_WPARAM>(&page), 0);
    // The form is built after the page is shown, because it goes into the area of the shown page.
    if (m_list)
        m_list->inicWidget();
    return 0;
}

int CStartUpParameters::applyProperty(PROPERTY_PAGE* page, int apply)
{
    if (!page || !m_page || !m_list)
        return 1;
    // A page left without applying takes nothing of the form.
    if (apply == 0)
        return 0;
    // The order matters: the sent page is copied in, the editors take the choices from it, and
    // only then is the record saved.
    m_page->CopyPage(*page);
    stateChangeProperty state;
    m_list->checkParameters(state);
    SaveStartUpParameters(true);
    return 0;
}

void CStartUpParameters::SetStateStartWindow(bool show, bool refresh)
{
    m_start.hidden = !show;
    if (refresh && m_list)
        m_list->setParameters();
}

void CStartUpParameters::SetSuggestConvertion(bool on, bool refresh)
{
    m_suggestConvertMid = on;
    if (refresh && m_list)
        m_list->setParameters();
}

void CStartUpParameters::SetLastLogin(const QString& login, bool refresh)
{
    // The same limit as the message form: 254 units and a zero fill the 255 of a login field.
    m_lastLogin = login.left(254);
    if (refresh && m_list)
        m_list->setParameters();
}
