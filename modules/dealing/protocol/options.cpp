/*
 * Keeps option sets as raw bytes plus a lookup by id, and builds the body that announces the
 * terminal's own options. A class derived from Base supplies the list of which byte and bit an id
 * is read from; SetOptions() rebuilds the lookup from bytes with it, and GetOption() reads the
 * lookup. General and Trader hold one set per connection and merge them differently: General needs
 * an option on both, Trader on either.
 */
#include "modules/dealing/protocol/options.h"

#include <cmath>
#include <cstring>

namespace options {
bool Base::GetOption(unsigned char id) const
{
    const auto it = m_options.find(id);
    return it != m_options.end() && it->second;
}

void Base::SetOptions(const unsigned char* bytes, int n)
{
    std::vector<ItemOptions> list;
    InitListOption(list);
    // The old set goes before the input is checked, so null or empty input leaves no option set
    // instead of the previous ones.
    m_options.clear();
    m_source.clear();
    if (n <= 0 || !bytes)
        return;
    m_source.assign(bytes, bytes + n);
    for (const ItemOptions& item : list) {
        // A body shorter than the list expects is accepted: ids beyond its end get no entry and
        // read as false.
        if (item.index < 0 || item.index >= n)
            continue;
        // The first entry of an id decides.
        m_options.emplace(item.id, (bytes[item.index] & item.id) != 0);
    }
}

void Base::SetOption(unsigned char id, bool value)
{
    // log2(0) is minus infinity, which has no int value.
    if (id == 0)
        return;
    // Turns a one-bit id into its bit number; the 0.5 makes the truncation round to nearest. Id 32
    // gives 5, so byte 0 and mask 0x20.
    const int bit = static_cast<int>(std::log2(static_cast<double>(id)) + 0.5);
    const size_t byte = static_cast<size_t>(bit / 8);
    if (m_source.size() < byte + 1)
        m_source.resize(byte + 1, 0);
    const unsigned char mask = static_cast<unsigned char>(1u << (bit % 8));
    if (value)
        m_source[byte] |= mask;
    else
        m_source[byte] &= static_cast<unsigned char>(~mask);
    m_options[id] = value;
}

int Base::getSourceData(unsigned char* out, int size) const
{
    if (!out || size <= 0)
        return 0;
    const int n = static_cast<int>(m_source.size()) < size ? static_cast<int>(m_source.size()) : size;
    if (n > 0)
        std::memcpy(out, m_source.data(), static_cast<size_t>(n));
    return n;
}

void Base::clearData()
{
    m_options.clear();
    m_source.clear();
}

void Server::InitListOption(std::vector<ItemOptions>& list) const
{
    list = {{1, 0}, {2, 0}, {4, 0}, {8, 0}, {16, 0}, {32, 0}};
}

void Client::InitListOption(std::vector<ItemOptions>& list) const
{
    list = {{1, 0}, {2, 0}, {4, 0}, {8, 0}, {16, 0}};
}

Vormi::Vormi()
{
    std::vector<ItemOptions> list;
    InitListOption(list);
    // Each round adds one bit to a copy of the bytes so far and parses the whole again. The copy
    // is needed because SetOptions() clears m_source before it reads its input. The final bytes
    // are 0x7F 0x01.
    for (const ItemOptions& item : list) {
        // Every option of the list set, each in its own byte.
        std::vector<unsigned char> bytes = source();
        if (bytes.size() < static_cast<size_t>(item.index) + 1)
            bytes.resize(static_cast<size_t>(item.index) + 1, 0);
        bytes[static_cast<size_t>(item.index)] |= item.id;
        SetOptions(bytes.data(), static_cast<int>(bytes.size()));
    }
}

void Vormi::InitListOption(std::vector<ItemOptions>& list) const
{
    // Id 1 is listed for byte 0 and byte 1. Both bits end up in the bytes, but GetOption(1)
    // reports byte 0, as the first entry wins.
    list = {{1, 0}, {2, 0}, {4, 0}, {8, 0}, {16, 0}, {32, 0}, {64, 0}, {1, 1}};
}

void General::SetOptions(TypeConnect connection, const unsigned char* bytes, int n)
{
    if (connection == tcData)
        m_data.SetOptions(bytes, n);
    else if (connection == tcDealer)
        m_dealer.SetOptions(bytes, n);
}

bool General::GetOption(TypeConnect connection, unsigned char id) const
{
    if (connection == tcData)
        return m_data.GetOption(id);
    if (connection == tcDealer)
        return m_dealer.GetOption(id);
    return false;
}

bool General::GetOption(unsigned char id) const
{
    return m_data.GetOption(id) && m_dealer.GetOption(id);
}

void General::Init()
{
    m_data.clearData();
    m_dealer.clearData();
}

void Trader::SetOptions(TypeConnect connection, const unsigned char* bytes, int n)
{
    if (connection == tcData)
        m_data.SetOptions(bytes, n);
    else if (connection == tcDealer)
        m_dealer.SetOptions(bytes, n);
}

bool Trader::GetOption(TypeConnect connection, unsigned char id) const
{
    if (connection == tcData)
        return m_data.GetOption(id);
    if (connection == tcDealer)
        return m_dealer.GetOption(id);
    return false;
}

bool Trader::GetOption(unsigned char id) const
{
    return m_data.GetOption(id) || m_dealer.GetOption(id);
}

int Trader::GetOptions(unsigned char* out, int size) const
{
    if (!out || size <= 0)
        return 0;
    // Zeroed so that sets of different length merge: 0x05 with 0x02 0x01 gives 0x07 0x01 and
    // returns 2; with size 1 just 0x07 is written and 1 returned.
    unsigned char data[20] = {};
    unsigned char dealer[20] = {};
    const int a = m_data.getSourceData(data, 20);
    const int b = m_dealer.getSourceData(dealer, 20);
    int n = a > b ? a : b;
    if (n > size)
        n = size;
    for (int i = 0; i < n; ++i)
        out[i] = static_cast<unsigned char>(data[i] | dealer[i]);
    return n;
}

void Trader::Init()
{
    m_data.clearData();
    m_dealer.clearData();
}
} // namespace options

namespace packet {
Init::Init()
{
    const std::vector<unsigned char> bytes = options::Vormi().GetSourceByte();
    const size_t n = bytes.size();
    m_bytes.reserve(n + 2);
    // The count goes low byte first and covers the option bytes alone: 0x7F 0x01 becomes 02 00 7F
    // 01, so length() is 4.
    m_bytes.push_back(static_cast<unsigned char>(n & 0xFF));
    m_bytes.push_back(static_cast<unsigned char>((n >> 8) & 0xFF));
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
}
} // namespace packet
