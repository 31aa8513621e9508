// Game mode and competition mode: the core reads a server set and hands it to
// the subscribers of the mode events; it keeps no mode state of its own.
#include "core/app/core.h"

#include "core/app/corecontext.h"
#include "modkit/records/interfacenames.h"
#include "modkit/records/coremessages.h"
#include "modkit/settings/inifiles.h"
#include "modkit/settings/safefile.h"
#include "modkit/records/transportconfig.h"
#include "modkit/text/unicodestring.h"

#include <QDataStream>
#include <QFile>
#include <QFileInfo>

#include <cstring>

namespace {
// Where the maker's servers would be; here every default points at this
// machine, and the product-line data server has a host of its own.
const char kDefaultHost[] = "127.0.0.1";
const char kProductDataHost[] = "localhost";
const char kLoopbackName[] = "localhost";
const char kGameModeSection[] = "GMFile";
const char kDefaultGameFile[] = "GMData.vgm";

// The key names are passed in because primary, secondary and product-line servers differ only in
// them; an absent key yields the default.
void readServer(inifiles& ini, TransportServer& server, const char* section, const char* hostKey, const char* portKey,
                const char* defaultHost, int defaultPort)
{
    ini.ReadString(section, hostKey, defaultHost, server.host, sizeof(server.host));
    server.port = ini.ReadInteger(section, portKey, defaultPort);
}

// The data file must lie in the "gm" folder: a name that could lead out of
// it is not used.
bool isPlainFileName(const QString& name)
{
    // The dots are compared with the whole name, so "a..b" passes while ".." is refused;
    // "sub/GMData.vgm" fails on its slash. An empty name would make the path the folder itself.
    return !name.isEmpty() && !name.contains('/') && !name.contains('\\') && name != "." && name != "..";
}

QString gameFileName(const TransportConfig& config)
{
    return fromUnicodeField(config.gameModeFile, 1030);
}
} // namespace

// Only the RT and HT addresses and ports come from the caller's section; the other servers are
// read from fixed sections whatever the mode. The result is true in every case, so it does not
// tell whether the file held any settings.
bool CCore::ReadTransportConfig(const QString& path, TransportConfig* record, const char* quoteSection, bool create)
{
    inifiles ini(path.toLocal8Bit().constData(), create);
    record->portRtFirst = ini.ReadInteger(quoteSection, "Port RT First", 2020);
    record->portRtSecond = ini.ReadInteger(quoteSection, "Port RT Second", 2020);
    record->portHtFirst = ini.ReadInteger(quoteSection, "Port HT First", 2022);
    record->portHtSecond = ini.ReadInteger(quoteSection, "Port HT Second", 2022);
    ini.ReadString(quoteSection, "Address RT First", kDefaultHost, record->addressRtFirst, 1024);
    ini.ReadString(quoteSection, "Address RT Second", kDefaultHost, record->addressRtSecond, 1024);
    ini.ReadString(quoteSection, "Address HT First", kDefaultHost, record->addressHtFirst, 1024);
    ini.ReadString(quoteSection, "Address HT Second", kDefaultHost, record->addressHtSecond, 1024);

    struct Pair
    {
        TransportServer* servers;
        const char* section;
        int port;
    };
    const Pair pairs[] = {{record->news, "News Server", 2000},
                          {record->realDealer, "RealDealer Server", 1004},
                          {record->realData, "RealData Server", 1003},
                          {record->virtualDealer, "VirtualDealer Server", 1002},
                          {record->virtualData, "VirtualData Server", 1001}};
    for (const Pair& pair : pairs) {
        readServer(ini, pair.servers[0], pair.section, "IP", "Port", kDefaultHost, pair.port);
        readServer(ini, pair.servers[1], pair.section, "Secondary IP", "Secondary Port", kDefaultHost, pair.port);
    }
    // Both product-line servers share one "IP" key; without it each keeps its
    // own default host, even though the create flag writes the first one back.
    const bool sharedHost = ini.paramIsExist("QFReal", "IP");
    // The key test has to come before this read, which with the create flag puts an "IP" key into
    // the file and would make the test true.
    readServer(ini, record->productDealer[0], "QFReal", "IP", "PortDealer", kDefaultHost, 1048);
    readServer(ini, record->productData[0], "QFReal", "IP", "PortData", kProductDataHost, 1049);
    if (!sharedHost)
        std::strcpy(record->productData[0].host, kProductDataHost);

    char fileName[1024];
    ini.ReadString(kGameModeSection, "FileName", kDefaultGameFile, fileName, sizeof(fileName));
    CUnicodeString text;
    text = QString::fromLocal8Bit(fileName);
    text.toUnicodeC(record->gameModeFile, 1030);

    record->portTicker = ini.ReadInteger("Ticker Server", "Port Ticker", 2030);
    ini.ReadString("Ticker Server", "Address Ticker", kLoopbackName, record->addressTicker, 255);
    return true;
}

// Registers a named event and fills the caller's record for emitting it. An id still zero after
// CreateEvent means failure and leaves that record untouched. The caller clears the record first,
// as InitGameMode and SwitchMode do, because the bounded copy of a long name writes no terminator.
bool CCore::CreateModeEvent(const char* name, FXEvent* event, int code)
{
    coreCreateEvent create;
    std::memset(&create, 0, sizeof(create));
    std::strncpy(create.name, name, sizeof(create.name) - 1);
    CreateEvent(&create);
    if (!create.id)
        return false;
    event->receiver = this;
    event->id = create.id;
    std::strncpy(event->name, name, sizeof(event->name) - 1);
    event->code = code;
    return true;
}

bool CCore::CreateGameModeEvent(FXEvent* event, int code)
{
    return CreateModeEvent("Tolmar Game Mode", event, code);
}

bool CCore::CreateCompetitionModeEvent(FXEvent* event, int code)
{
    return CreateModeEvent("Tolmar Competition Mode", event, code);
}

// Turns game mode on and returns 0 once the event has gone out, otherwise 1. The status is set to
// 1 before the file checks and cleared only after the server accepts the data file; when the event
// cannot be created it is not written.
int CCore::InitGameMode(int32_t* status)
{
    if (!status)
        return 1;
    const QString folder = GetFolderPath(FX_FOLDER_SHARED_SETTINGS);
    TransportConfig config;
    std::memset(&config, 0, sizeof(config));
    ReadTransportConfig(folder + "/gm.cfg", &config, "Address FxV1", false);

    FXEvent event;
    std::memset(&event, 0, sizeof(event));
    if (!CreateGameModeEvent(&event, GAME_MODE_ON))
        return 1;

    // The bare name must be taken out before the same field is overwritten with the full path,
    // which is what subscribers receive.
    const QString name = gameFileName(config);
    const QString fullPath = folder + "/gm/" + name;
    CUnicodeString text;
    text = fullPath;
    text.toUnicodeC(config.gameModeFile, 1030);
    *status = 1;

    if (!isPlainFileName(name)) {
        CoreTextLog().addMessage("Error in <CCore::InitGameMode> game-mode file name refused: " + name, 0);
        return 1;
    }

    void* server = FirstInterface(iface::WindowComponent, iface::OwnerTolmar, iface::GameModeServerObject);

    // A refusal is never silent: the log says why (the server's own box
    // tells the user of a data file it cannot read).
    if (fullPath.size() > 254) {
        CoreTextLog().addMessage("Error in <CCore::InitGameMode> game-mode file path too long: " + fullPath, 0);
        return 1;
    }
    if (!server) {
        CoreTextLog().addMessage("Error in <CCore::InitGameMode> no game-mode server is offered", 0);
        return 1;
    }
    gmTestFile test;
    std::memset(&test, 0, sizeof(test));
    // The length check above allows at most 254 characters, which leaves room for the terminator
    // in 255 places.
    text.toUnicodeC(test.path, 255);
    if (!Stopped())
        SendMessage(server, GM_TEST_FILE, reinterpret_cast<FX_WPARAM>(&test), 0);
    // The record was cleared, so zero also covers a stopped core, where no message is sent; only a
    // nonzero answer from the server lets the mode start.
    if (test.result == 0) {
        CoreTextLog().addMessage("Error in <CCore::InitGameMode> game-mode data file refused: " + fullPath, 0);
        return 1;
    }

    *status = 0;
    // The payload points at the local record, so it is good only until this function returns.
    event.payload = &config;
    event.payloadSize = int32_t(sizeof(config));
    EmitEvent(event.id, &event);
    return 0;
}

// Shared path of the switches that read transport.cfg instead of gm.cfg. The record is filled
// before the event is created, so it holds the new settings even when 1 is returned. The
// competition flag picks the event name, the code tells on from off.
int CCore::SwitchMode(TransportConfig* config, const char* quoteSection, bool competition, int code)
{
    std::memset(config, 0, sizeof(*config));
    ReadTransportConfig(GetFolderPath(FX_FOLDER_SHARED_SETTINGS) + "/transport.cfg", config, quoteSection, true);
    FXEvent event;
    std::memset(&event, 0, sizeof(event));
    const bool created = competition ? CreateCompetitionModeEvent(&event, code) : CreateGameModeEvent(&event, code);
    if (!created)
        return 1;
    event.payload = config;
    event.payloadSize = int32_t(sizeof(*config));
    EmitEvent(event.id, &event);
    return 0;
}

int CCore::SwitchGameOff()
{
    TransportConfig config;
    return SwitchMode(&config, "Address FxV1", false, GAME_MODE_OFF);
}

int CCore::InitCompetitionMode(TransportConfig* config)
{
    if (!config)
        return 1;
    return SwitchMode(config, "Competition FxV1", true, COMPETITION_MODE_ON);
}

// Leaving competition reads "Address FxV1", the section SwitchGameOff uses, so subscribers get
// those quote addresses instead of the "Competition FxV1" ones.
int CCore::SwitchCompetitionOff()
{
    TransportConfig config;
    return SwitchMode(&config, "Address FxV1", true, COMPETITION_MODE_OFF);
}

int32_t CCore::ReadGameModeDataVersion() const
{
    const QString folder = GetFolderPath(FX_FOLDER_SHARED_SETTINGS);
    // Without this test a missing settings file would lead on to the default GMData.vgm and its
    // version.
    if (!QFileInfo::exists(folder + "/gm.cfg"))
        return -1;
    inifiles ini((folder + "/gm.cfg").toLocal8Bit().constData(), false);
    char fileName[1024];
    ini.ReadString(kGameModeSection, "FileName", kDefaultGameFile, fileName, sizeof(fileName));
    const QString name = QString::fromLocal8Bit(fileName);
    if (!isPlainFileName(name))
        return -1;
    // Only a plain file holds a version; nothing else at the path is waited on.
    QFile file;
    if (fx::OpenFileSafely(folder + "/gm/" + name, fx::LinkRule::FollowToPlainFile, fx::CutSaves::Leave, file)
            .outcome != fx::ReadOutcome::Read)
        return -1;
    QDataStream stream(&file);
    // QDataStream reads big-endian by default: bytes 00 00 00 07 give 7. A file shorter than four
    // bytes sets the stream status and ends as -1.
    qint32 version = -1;
    stream >> version;
    return stream.status() == QDataStream::Ok ? version : -1;
}
