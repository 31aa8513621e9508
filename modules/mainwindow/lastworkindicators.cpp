/*
 * Keeps a short list of indicators and moves it to and from a settings node. Serialize picks the
 * direction; saveData writes each entry with its provider's key, and readData turns that key back
 * into a live pointer, since a pointer means nothing in a later run. Nodes returned by the
 * settings calls are held in unique_ptr, so they are freed on each way out.
 */
#include "modules/mainwindow/lastworkindicators.h"

#include "modkit/module/module.h"
#include "modkit/settings/xmlworkdata.h"
#include "modkit/text/unicodestring.h"

#include <cstring>
#include <memory>

namespace {
constexpr int kTextUnits = 255;

QString textOf(const unsigned short* field)
{
    return fromUnicodeField(field, kTextUnits);
}

void setText(unsigned short* field, const QString& text)
{
    // The field must hold at least 255 units. Zeroing it first leaves a terminator: a text of 300
    // units is cut to 254, and the unit at index 254 stays 0.
    std::memset(field, 0, kTextUnits * sizeof(unsigned short));
    std::memcpy(field, text.utf16(), size_t(qMin(text.size(), kTextUnits - 1)) * sizeof(unsigned short));
}
} // namespace

void CLastWorkIndicators::addDescription(const INDICATOR_DESCRIPTION& description)
{
    const QString name = textOf(description.name);
    for (const INDICATOR_DESCRIPTION& item : m_items)
        if (item.provider == description.provider && textOf(item.name) == name)
            return;
    // The newcomer takes the place of the last entry, so with ten listed the first nine stay put.
    if (int(m_items.size()) >= MaxEntries)
        m_items.pop_back();
    m_items.push_back(description);
}

int CLastWorkIndicators::getIndicator(int index, INDICATOR_DESCRIPTION* description) const
{
    if (!description || index < 0 || index >= int(m_items.size()))
        return 0;
    *description = m_items[size_t(index)];
    return 1;
}

void CLastWorkIndicators::Serialize(CXMLWorkData* node, int mode, const InterfaceLookup& lookup)
{
    if (!node)
        return;
    if (mode == 1)
        readData(node, lookup);
    else
        saveData(node);
}

void CLastWorkIndicators::saveData(CXMLWorkData* node) const
{
    const std::unique_ptr<CXMLWorkData> list(node->createNode("LAST_INDICATORS", 0));
    if (!list)
        return;
    list->clearNode();
    for (const INDICATOR_DESCRIPTION& item : m_items) {
        const std::unique_ptr<CXMLWorkData> entry(list->createNode("Indicator", 1));
        if (!entry)
            continue;
        entry->writeHeadNode(item.provider);
        entry->writeString("Name", textOf(item.name));
        entry->writeString("UnTitle", textOf(item.title));
        entry->writeInteger("Type", item.kind);
        entry->writeParameters();
    }
}

void CLastWorkIndicators::readData(CXMLWorkData* node, const InterfaceLookup& lookup)
{
    const std::unique_ptr<CXMLWorkData> list(node->getFirstNode("LAST_INDICATORS"));
    if (!list)
        return;
    std::unique_ptr<CXMLWorkData> entry(list->getFirstNode("Indicator"));
    // getNextNode runs before reset frees the old entry, and since the step sits in the loop
    // header, continue still moves on.
    for (; entry; entry.reset(list->getNextNode())) {
        char type[256] = {0}, owner[256] = {0}, name[256] = {0};
        entry->readHeadNode(type, owner, name);
        // lookup takes type, owner, name, but the module's getInterface takes type, name, owner;
        // keep the two orders apart.
        void* provider = nullptr;
        if (lookup)
            provider = lookup(type, owner, name);
        else if (GetModule())
            provider = GetModule()->getInterface(type, name, owner);
        // A provider that is not installed now drops its entries.
        if (!provider)
            continue;
        QString text, title;
        entry->readString("Name", "No name", text);
        entry->readString("UnTitle", "No name", title);
        if (text.isEmpty())
            text = title;
        INDICATOR_DESCRIPTION item;
        std::memset(&item, 0, sizeof(item));
        item.provider = provider;
        setText(item.name, text);
        setText(item.title, text);
        item.kind = entry->readInteger("Type", 0);
        m_items.push_back(item);
    }
}
