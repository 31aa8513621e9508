// What the main window takes from the start window: the start choice (skip
// the window, start mode, the last run's and the chosen workspace). The
// start window keeps it in node "StartWindow" of the main window's settings
// document; the main window reads it at start and never writes it, so the
// settings the main window saves cannot wipe it.
#pragma once

#include <QString>

#include <cstdint>

class CXMLWorkData;

enum stateLoadDesktop : int32_t {
    LoadNoDesktop = 0, // empty workspace
    LoadLastDesktop = 1, // the workspace of the last run
    LoadSelectDesktop = 2, // the chosen workspace
};

struct CStartChoice
{
    bool hidden = false; // QUEST: start without the start window
    int32_t mode = LoadSelectDesktop; // STATE
    QString lastName = "quarneDesk.vqd"; // NAME_LAST: file name or full path
    QString chosenName = "quarneDesk.vqd"; // NAME_SELECT: file name
    bool demo = false; // the chosen entry is a shared demo workspace
    QString folder; // the folder of the chosen entry
};

class CStartWindowData
{
public:
    static constexpr const char* kNode = "StartWindow";

    // Takes the keys the node holds into choice; absent keys (or no node)
    // leave choice as it is. Names are cut to 1023 units.
    static void readStateData(const CXMLWorkData& root, CStartChoice& choice);
};
