// What the main window takes from the start window: the start choice (skip
// the window, start mode, the last run's and the chosen workspace). It is
// kept with the other start-up parameters in node "MainDesktop" of the main
// window's settings document, the node and keys the start window reads from
// a profile's own copy of that document, so a choice made on the start-up
// page or in the start window is still there at the next start.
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
    static constexpr const char* kNode = "MainDesktop";

    // Takes the keys the node holds into choice; absent keys (or no node)
    // leave choice as it is. Names are cut to 1023 units.
    static void readStateData(const CXMLWorkData& root, CStartChoice& choice);
    // Writes the four keys into node (the "MainDesktop" node itself); the
    // caller writes the node's parameters.
    static void writeStateData(CXMLWorkData& node, const CStartChoice& choice);
};
