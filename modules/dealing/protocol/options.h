// Option bit sets exchanged at login (192 server options, 208 trader options,
// the terminal's own in packet 4) and the body of packet 4.
#pragma once

#include "modules/dealing/protocol/idspacket.h"

#include <map>
#include <vector>

namespace options {
struct ItemOptions
{
    unsigned char id; // also the bit mask
    int32_t index; // option byte that holds it
};

class Base
{
public:
    Base() = default;
    virtual void InitListOption(std::vector<ItemOptions>& list) const = 0;

    bool GetOption(unsigned char id) const;
    void SetOptions(const unsigned char* bytes, int n);
    void SetOption(unsigned char id, bool value);
    int getSourceData(unsigned char* out, int size) const;
    void clearData();
    const std::vector<unsigned char>& source() const { return m_source; }

protected:
    ~Base() = default;

private:
    std::map<unsigned char, bool> m_options;
    std::vector<unsigned char> m_source;
};

// Granted by the server, per connection.
class Server : public Base
{
public:
    void InitListOption(std::vector<ItemOptions>& list) const override;
};

// Trader options, per connection.
class Client : public Base
{
public:
    Client() = default;
    Client(const unsigned char* bytes, int n) { SetOptions(bytes, n); }
    void InitListOption(std::vector<ItemOptions>& list) const override;
};

// What this terminal announces.
class Vormi : public Base
{
public:
    Vormi();
    void InitListOption(std::vector<ItemOptions>& list) const override;
    std::vector<unsigned char> GetSourceByte() const { return source(); }
};

// Server options of both connections (packet 192).
class General
{
public:
    void SetOptions(TypeConnect connection, const unsigned char* bytes, int n);
    bool GetOption(TypeConnect connection, unsigned char id) const;
    // Set on both connections.
    bool GetOption(unsigned char id) const;
    void Init();

private:
    Server m_data;
    Server m_dealer;
};

// Trader options of both connections (packet 208).
class Trader
{
public:
    void SetOptions(TypeConnect connection, const unsigned char* bytes, int n);
    bool GetOption(TypeConnect connection, unsigned char id) const;
    // Set on either connection.
    bool GetOption(unsigned char id) const;
    int GetOptionsData(unsigned char* out, int size) const { return m_data.getSourceData(out, size); }
    int GetOptionsDealer(unsigned char* out, int size) const { return m_dealer.getSourceData(out, size); }
    // The bitwise OR of both parts' bytes (each up to 20).
    int GetOptions(unsigned char* out, int size) const;
    void Init();

private:
    Client m_data;
    Client m_dealer;
};
} // namespace options

namespace packet {
// Body of packet 4: 16-bit count, then the terminal's option bytes.
class Init
{
public:
    Init();
    const unsigned char* data() const { return m_bytes.data(); }
    int length() const { return static_cast<int>(m_bytes.size()); }

private:
    std::vector<unsigned char> m_bytes;
};
} // namespace packet
