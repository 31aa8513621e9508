// The complete server set that the core hands out with the game-mode and
// competition-mode events.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

struct TransportServer
{
    char host[255];
    int32_t port;
};
static_assert(sizeof(TransportServer) == 259, "TransportServer");

struct TransportConfig
{
    int32_t portRtFirst;
    int32_t portRtSecond;
    int32_t portHtFirst;
    int32_t portHtSecond;
    int32_t portTicker;
    char addressRtFirst[1024];
    char addressRtSecond[1024];
    char addressHtFirst[1024];
    char addressHtSecond[1024];
    char addressTicker[1024];
    TransportServer news[2];
    TransportServer realDealer[2];
    TransportServer realData[2];
    TransportServer virtualDealer[2];
    TransportServer virtualData[2];
    TransportServer productDealer[2]; // the second slot is never filled
    TransportServer productData[2]; // the second slot is never filled
    unsigned short gameModeFile[1030];
};
static_assert(sizeof(TransportConfig) == 10826, "TransportConfig");
static_assert(offsetof(TransportConfig, news) == 5140, "TransportConfig.news");
static_assert(offsetof(TransportConfig, productData) == 8248, "TransportConfig.productData");
static_assert(offsetof(TransportConfig, gameModeFile) == 8766, "TransportConfig.gameModeFile");

// GM_TEST_FILE: asks the replay server whether the game-mode data file is usable.
struct gmTestFile
{
    unsigned char result;
    unsigned char unused;
    unsigned short path[255];
};
static_assert(sizeof(gmTestFile) == 512, "gmTestFile");

#pragma pack(pop)

// FXEvent codes of the game-mode and competition-mode events the core emits.
enum { GAME_MODE_ON = 1001, GAME_MODE_OFF = 1002, COMPETITION_MODE_ON = 2001, COMPETITION_MODE_OFF = 2002 };

// The name of the core's game-mode event (codes GAME_MODE_ON and GAME_MODE_OFF).
inline constexpr char kGameModeEventName[] = "Tolmar Game Mode";
// The name of the core's competition-mode event (codes COMPETITION_MODE_ON and COMPETITION_MODE_OFF).
inline constexpr char kCompetitionModeEventName[] = "Tolmar Competition Mode";
