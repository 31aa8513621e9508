/*
 * Keeps a list of recently used file names, newest first, and mirrors it as a menu. An added name
 * goes into the list first and the whole menu is then rebuilt from it, so an action carries its
 * node's position plus kFirstData. A chosen action is mapped back through that number to the list
 * item, whose full name goes to the host to be opened. The same list is saved to and restored from
 * numbered "File-" keys.
 */
#include "modules/mainwindow/legacy/panels/menulistfile.h"

#include "modules/mainwindow/legacy/layout/legacyhost.h"

#include "modkit/settings/xmlworkdata.h"

#include <QAction>
#include <QFileInfo>

#include <memory>

namespace {
CItemFile* itemOf(const fxlist::BaseList* node)
{
    return node ? dynamic_cast<CItemFile*>(node->data()) : nullptr;
}

// A menu text shows '&' as a mnemonic mark; a file name is shown as it is.
QString plainMenuText(const QString& text)
{
    QString shown = text;
    return shown.replace(QLatin1Char('&'), QLatin1String("&&"));
}
} // namespace

fxlist::BaseList* CListNameMenuFiles::findNodeForName(const QString& fullName) const
{
    // The match is exact and case-sensitive, so two spellings of one path make two entries.
    for (fxlist::BaseList* node = head(); node; node = node->next())
        if (const CItemFile* item = itemOf(node))
            if (item->isMyfullName(fullName))
                return node;
    return nullptr;
}

void CListNameMenuFiles::addNameFile(const QString& fullName, const QString& shownName)
{
    if (fxlist::BaseList* node = findNodeForName(fullName)) {
        // The same node is linked in again on the next line, so this relies on delFromListSafe
        // leaving the node and its item alive.
        delFromListSafe(node);
        addInHead(node);
    } else {
        addAmbNode(nullptr, new CItemFile(fullName, shownName), true);
    }
    // A call adds at most one entry, so dropping one from the tail is enough to get back to the
    // limit.
    if (getCountList() > m_maxCount && tail())
        delFromList(tail());
}

CMenuListFile::CMenuListFile(int maxCount, QWidget* parent, const char* name) : QMenu(parent), m_list(maxCount)
{
    setObjectName(QString::fromLatin1(name ? name : ""));
    // This placeholder carries no data and goes away with the first clear() in addToListFile.
    addAction(QStringLiteral("Empty list"))->setEnabled(false);
    connect(this, &QMenu::triggered, this, &CMenuListFile::selectItem);
}

int CMenuListFile::addToListFile(const QString& fullName, const QString& shownName)
{
    m_list.addNameFile(fullName, shownName);
    clear();
    int position = 0;
    // The position also advances over a node without a CItemFile, so the number stays a valid
    // index for getItemOne; the third node gets 10002.
    for (fxlist::BaseList* node = m_list.head(); node; node = node->next(), ++position)
        if (const CItemFile* item = itemOf(node))
            addAction(plainMenuText(item->shownName()))->setData(kFirstData + position);
    return 0;
}

void CMenuListFile::selectItem(QAction* action)
{
    if (!action)
        return;
    bool number = false;
    // 10002 gives position 2; an action without a number leaves the flag false and is ignored.
    const int position = action->data().toInt(&number) - kFirstData;
    if (!number || position < 0)
        return;
    const CItemFile* item = dynamic_cast<CItemFile*>(m_list.getItemOne(position));
    if (!item)
        return;
    legacy::Host().OpenDesktop(item->fullName());
}

void CMenuListFile::writeListData(CXMLWorkData* parent)
{
    if (!parent)
        return;
    std::unique_ptr<CXMLWorkData> node(parent->createNode("ListFiles", 0));
    if (!node)
        return;
    node->writeInteger("CountFiles", m_list.getCountList());
    int written = 0;
    for (fxlist::BaseList* entry = m_list.head(); entry; entry = entry->next())
        if (const CItemFile* item = itemOf(entry)) {
            // Keys start at 1 and follow the list from its head, so "File-1" is the newest entry.
            const QByteArray key = "File-" + QByteArray::number(++written);
            node->writeString(key.constData(), item->fullName());
        }
    node->writeParameters();
}

void CMenuListFile::readListData(CXMLWorkData* parent)
{
    if (!parent)
        return;
    std::unique_ptr<CXMLWorkData> node(parent->createNode("ListFiles", 0));
    if (!node)
        return;
    // Only the newest entries fit; a larger count from the file reads no
    // further than the list can hold.
    const int count = qMin(node->readInteger("CountFiles", 0), m_list.maxCount());
    // "File-1" was the newest: it is added last so that it ends on top again.
    for (int i = count; i >= 1; --i) {
        // The buffer takes 254 bytes of text and a terminator, which is set below whatever
        // readString left there; an empty or absent entry is skipped.
        char value[255] = {};
        const QByteArray key = "File-" + QByteArray::number(i);
        node->readString(key.constData(), "", value, int(sizeof(value)));
        value[sizeof(value) - 1] = 0;
        if (!value[0])
            continue;
        const QString fullName = QString::fromLocal8Bit(value);
        // The shown name is not stored but rebuilt from the part before the first dot: "a.b.dat"
        // comes back as "a".
        addToListFile(fullName, QFileInfo(fullName).baseName());
    }
}
