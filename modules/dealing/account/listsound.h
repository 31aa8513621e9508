// The notification sounds of the dealing windows: which file plays for which
// event, each switchable, and a switch for all of them.
#pragma once

#include <QString>

#include <vector>

class CXMLWorkData;
class CSkinTerminalData;

struct CSoundItem
{
    QString title;
    QString path;
    int element; // SkinSoundElement
    bool enabled;
};

class CListSound
{
public:
    void addData(const QString& title, const QString& path, int element, bool enabled);
    // The child node "SOUNDS" of parent: "ENABLESOUNDS" and one "SOUNDITEM"
    // per sound ("TYPE", "ENABLEITEM", "FILENAME").
    void ReadData(CXMLWorkData* parent);
    void WriteData(CXMLWorkData* parent) const;
    // The files of the current skin replace those it names.
    void ApplySkinData(const CSkinTerminalData* skin);
    // The enabled file of that element; empty when sounds are off or none.
    QString pathFor(int element) const;

    bool enabledSounds = true;
    std::vector<CSoundItem> items;
    // Where the default files live; the file chooser starts there.
    QString folder;
};
