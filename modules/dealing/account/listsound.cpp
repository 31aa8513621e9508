/*
 * Keeps a table of notification sounds and tells which file plays for an event. The entries come
 * from addData; ReadData and ApplySkinData only change entries already there, so the table must be
 * filled before either is called. Where the saved settings and the skin both name a file, the one
 * applied last stands.
 */
#include "modules/dealing/account/listsound.h"

#include "modkit/gui/skinterminaldata.h"
#include "modkit/settings/xmlworkdata.h"

#include <memory>

void CListSound::addData(const QString& title, const QString& path, int element, bool enabled)
{
    // Duplicates are not refused, but pathFor stops at the first entry of an element and never
    // reaches a second.
    items.push_back({title, path, element, enabled});
}

void CListSound::ReadData(CXMLWorkData* parent)
{
    if (!parent)
        return;
    const std::unique_ptr<CXMLWorkData> node(parent->createNode("SOUNDS", 0));
    if (!node)
        return;
    enabledSounds = node->readBool("ENABLESOUNDS", true);
    std::unique_ptr<CXMLWorkData> entry(node->getFirstNode("SOUNDITEM"));
    // The node keeps the place in the iteration, and the next entry is fetched before reset frees
    // the current one.
    for (; entry; entry.reset(node->getNextNode())) {
        const int element = entry->readInteger("TYPE", 0);
        QString path;
        entry->readString("FILENAME", QString(), path);
        const bool enabled = entry->readBool("ENABLEITEM", true);
        // The first item of the kind takes the saved file, an absent one
        // included (it then plays nothing); later entries of a kind win.
        for (CSoundItem& item : items) {
            // A saved type that no item has is dropped without adding one.
            if (item.element != element)
                continue;
            item.enabled = enabled;
            item.path = path;
            break;
        }
    }
}

void CListSound::WriteData(CXMLWorkData* parent) const
{
    if (!parent)
        return;
    const std::unique_ptr<CXMLWorkData> node(parent->createNode("SOUNDS", 0));
    if (!node)
        return;
    // Emptied first, because the loop below adds an entry for each item on every save.
    node->clearNode();
    node->writeBool("ENABLESOUNDS", enabledSounds);
    for (const CSoundItem& item : items) {
        const std::unique_ptr<CXMLWorkData> entry(node->createNode("SOUNDITEM", 1));
        if (!entry)
            continue;
        entry->writeInteger("TYPE", item.element);
        entry->writeBool("ENABLEITEM", item.enabled);
        entry->writeString("FILENAME", item.path);
        entry->writeParameters();
    }
    node->writeParameters();
}

void CListSound::ApplySkinData(const CSkinTerminalData* skin)
{
    if (!skin)
        return;
    for (CSoundItem& item : items) {
        QString path;
        skin->getPathSoundForType(path, SkinSoundElement(item.element));
        // An element the skin has no file for keeps its path. The enabled flag is not touched.
        if (!path.isEmpty())
            item.path = path;
    }
}

QString CListSound::pathFor(int element) const
{
    if (!enabledSounds)
        return QString();
    // The first match decides: if it is disabled the answer is empty, and no later entry is tried.
    for (const CSoundItem& item : items)
        if (item.element == element)
            return item.enabled ? item.path : QString();
    return QString();
}
