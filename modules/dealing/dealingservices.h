// What the deal dialogs ask of the module object besides the host's
// services: the dealing windows' skin, the web links of the windows and
// dialogs, and the switch to game mode. The plug-in's module object
// implements it, so that a dialog needs no more of the module than this.
#pragma once

class CIdsObject;
class CSkinTerminalData;

namespace dealing {
class CDealingLinks;
} // namespace dealing

class IDealingServices
{
public:
    enum Mode { ModeNormal = 0, ModeGame = 1, ModeCompetition = 2 };

    // The dealing windows' skin; null before the module started.
    virtual CSkinTerminalData* skin() const = 0;
    // The web links of the windows and dialogs, from the edition's data.
    virtual const dealing::CDealingLinks& links() const = 0;
    virtual void InitGameMode(CIdsObject* session) = 0;

protected:
    ~IDealingServices() = default;
};

namespace dealing {
// The plug-in's module object (the newest one made, in tests); null without one.
IDealingServices* Services();
} // namespace dealing
