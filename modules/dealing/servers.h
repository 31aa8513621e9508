// The dealing server sets: real and virtual from "transport.cfg", the local
// simulated dealer from the game-mode event, and the kinds of login texts.
#pragma once

#include <QString>

#include <cstdint>

struct TransportConfig;

struct AddressServer
{
    int32_t kind = 0; // 0 real, 1 virtual
    char dataHost[255] = {};
    char dataHost2[255] = {};
    char dealerHost[255] = {};
    char dealerHost2[255] = {};
    int32_t dataPort = 0;
    int32_t dataPort2 = 0;
    int32_t dealerPort = 0;
    int32_t dealerPort2 = 0;
};

namespace servers {
// Built-in hosts: the maker's servers do not exist here, so every default
// points at the loopback address.
inline constexpr char DefaultHost[] = "127.0.0.1";
} // namespace servers

// Reads sections "QFReal" and "QFVirtual" of the file (defaults when it or a
// key is missing); never writes it.
void ReadServersAddress(const QString& transportCfgPath, AddressServer& real, AddressServer& virtualSet);
// The simulated dealer: dealer connection from productDealer[0], data
// connection from productData[0], both endpoints alike.
void ReadGameModeServersAddress(const TransportConfig& config, AddressServer& gameMode);
// 2 CC, 3 M/D + B/X, 4 digit 1-9 or L + B/X, 5 0 + two digits, 6 F/A + B/X,
// 7 WK, 0 otherwise. The text is expected upper-cased.
int GetTypelogin(const char* login);

struct mwiTesProxy;
struct mwiProxyState;
// Login and password of the main window's proxy record come Base64-encoded;
// decoded in place, bounded by their fields (a bad text leaves them empty).
void DecodeProxyCredentials(mwiProxyState& state);
// Appends the rows "Data real server" and "Dealer real server" of the real
// set, each tried through the record's proxy within its time-out.
void DoProxyConnect(mwiTesProxy* record, const AddressServer& real);
