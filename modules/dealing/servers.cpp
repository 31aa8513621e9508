/*
 * Fills the address sets a login connects to, sorts login texts into kinds and probes the real
 * servers through the trader's proxy. Host texts go through copyHost, which cuts them to the
 * 255-byte fields and terminates them. An address set is reset to its defaults before it is
 * filled, so nothing of an earlier use survives.
 */
#include "modules/dealing/servers.h"

#include "modkit/records/transportconfig.h"
#include "modkit/records/corerecords.h"
#include "modkit/settings/inifiles.h"
#include "modkit/sock/testsocketproxyconnect.h"
#include "modkit/text/base64.h"

#include <QFile>

#include <cstring>

namespace {
// The target must hold 255 bytes and the source must not be null. A text of 300 characters is cut
// to 254, and the terminator goes into the last byte.
void copyHost(char* out, const char* text)
{
    const size_t n = strnlen(text, 254);
    std::memcpy(out, text, n);
    out[n] = 0;
}

// One section names one host for both connections; data and dealer differ by port alone.
void readSection(inifiles* file, const char* section, int dataPort, int dealerPort, AddressServer& set)
{
    char host[255] = {};
    char second[255] = {};
    if (file) {
        file->ReadString(section, "IP", servers::DefaultHost, host, sizeof(host));
        file->ReadString(section, "Secondary IP", servers::DefaultHost, second, sizeof(second));
    } else {
        copyHost(host, servers::DefaultHost);
        copyHost(second, servers::DefaultHost);
    }
    copyHost(set.dataHost, host);
    copyHost(set.dealerHost, host);
    copyHost(set.dataHost2, second);
    copyHost(set.dealerHost2, second);
    set.dealerPort = file ? file->ReadInteger(section, "PortDealer", dealerPort) : dealerPort;
    // A missing secondary port falls back to the same default as the primary one: without keys
    // "QFReal" gives 1003 for data and 1004 for dealer, twice each.
    set.dealerPort2 = file ? file->ReadInteger(section, "Secondary PortDealer", dealerPort) : dealerPort;
    set.dataPort = file ? file->ReadInteger(section, "PortData", dataPort) : dataPort;
    set.dataPort2 = file ? file->ReadInteger(section, "Secondary PortData", dataPort) : dataPort;
}
} // namespace

void ReadServersAddress(const QString& transportCfgPath, AddressServer& real, AddressServer& virtualSet)
{
    real = AddressServer();
    virtualSet = AddressServer();
    real.kind = 0;
    virtualSet.kind = 1;
    inifiles* file = nullptr;
    // The pointer stays null when there is no file, and readSection then takes the defaults.
    if (!transportCfgPath.isEmpty() && QFile::exists(transportCfgPath))
        file = new inifiles(QFile::encodeName(transportCfgPath).constData(), false);
    readSection(file, "QFReal", 1003, 1004, real);
    readSection(file, "QFVirtual", 1001, 1002, virtualSet);
    delete file;
}

void ReadGameModeServersAddress(const TransportConfig& config, AddressServer& set)
{
    set = AddressServer();
    char dealer[255];
    char data[255];
    std::memcpy(dealer, config.productDealer[0].host, 255);
    std::memcpy(data, config.productData[0].host, 255);
    // The copied field may fill all its bytes without a terminator, so the last one is forced to
    // zero before the text is used as a string.
    dealer[254] = 0;
    data[254] = 0;
    copyHost(set.dealerHost, dealer);
    copyHost(set.dealerHost2, dealer);
    copyHost(set.dataHost, data);
    copyHost(set.dataHost2, data);
    set.dealerPort = set.dealerPort2 = config.productDealer[0].port;
    set.dataPort = set.dataPort2 = config.productData[0].port;
}

int GetTypelogin(const char* login)
{
    if (!login || std::strlen(login) < 2)
        return 0;
    const char a = login[0];
    const char b = login[1];
    // For a text of two characters this reads the terminator, which is no digit: "05" gives 0
    // while "051" gives 5.
    const char c = login[2];
    const bool bx = b == 'B' || b == 'X';
    if (a == 'C' && b == 'C')
        return 2;
    if ((a == 'M' || a == 'D') && bx)
        return 3;
    if (a >= '1' && a <= '9')
        return 4;
    if (a == 'L' && bx)
        return 4;
    if (a == '0' && b >= '0' && b <= '9' && c >= '0' && c <= '9')
        return 5;
    if ((a == 'F' || a == 'A') && bx)
        return 6;
    if (a == 'W' && b == 'K')
        return 7;
    return 0;
}

namespace {
void testRow(mwiTesProxy& record, const char* name, const char* host, int port)
{
    // The table has ten rows; with a count outside it the row is dropped and no test is made.
    if (record.count < 0 || record.count >= 10)
        return;
    mwiOneTestConnections& row = record.rows[record.count];
    std::memset(&row, 0, sizeof(row));
    std::strncpy(row.name, name, sizeof(row.name) - 1);
    std::strncpy(row.host, host, sizeof(row.host) - 1);
    row.port = port;
    // One byte more than is copied, zeroed beforehand, so the text ends even when the record's
    // field is full.
    char server[256] = {};
    std::memcpy(server, record.proxy.server, 255);
    char user[256] = {};
    char password[256] = {};
    std::memcpy(user, record.proxy.login, 255);
    std::memcpy(password, record.proxy.password, 255);
    {
        CTestSocketProxyConnect test(record.timeoutSeconds, host, port, record.proxy.enabled ? server : "",
                                     record.proxy.port, user, password);
        // The row counts the other way round from DoTest: 0 is success, 1 is failure.
        row.result = test.DoTest() == 1 ? 0 : 1;
    }
    std::memset(user, 0, sizeof(user));
    std::memset(password, 0, sizeof(password));
    ++record.count;
}
} // namespace

void DecodeProxyCredentials(mwiProxyState& state)
{
    char* fields[2] = {state.login, state.password};
    for (char* field : fields) {
        // The field is both source and target, so the encoded text moves to a terminated copy
        // before the field is cleared and decoded into.
        char encoded[256] = {};
        std::memcpy(encoded, field, 255);
        std::memset(field, 0, 255);
        // At most 254 decoded bytes, so the field stays terminated.
        if (base64_decode(encoded, field, 254) < 0)
            std::memset(field, 0, 255);
        std::memset(encoded, 0, sizeof(encoded));
    }
}

void DoProxyConnect(mwiTesProxy* record, const AddressServer& real)
{
    if (!record)
        return;
    // The test record carries the login and password as the trader typed
    // them (only the saved proxy state travels in Base64).
    record->count = 0;
    testRow(*record, "Data real server", real.dataHost, real.dataPort);
    testRow(*record, "Dealer real server", real.dealerHost, real.dealerPort);
}
