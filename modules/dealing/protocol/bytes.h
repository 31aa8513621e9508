// Bounded little-endian reading and writing of packet bodies. Dealing records
// are never overlaid on the bytes: each field is read or written on its own,
// and no read goes past the body it was given.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace dealproto {
class ByteReader
{
public:
    ByteReader(const unsigned char* data, int length) : m_data(data), m_length(data && length > 0 ? length : 0) {}

    int remaining() const { return m_length - m_pos; }
    int position() const { return m_pos; }
    // False once a read asked for more than was left; such a read yields 0.
    bool ok() const { return m_ok; }
    void skip(int n) { take(n); }

    uint8_t u8()
    {
        const unsigned char* p = take(1);
        return p ? p[0] : 0;
    }
    int16_t i16() { return static_cast<int16_t>(u16()); }
    uint16_t u16()
    {
        const unsigned char* p = take(2);
        return p ? static_cast<uint16_t>(p[0] | (p[1] << 8)) : 0;
    }
    uint32_t u32()
    {
        const unsigned char* p = take(4);
        if (!p)
            return 0;
        return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
            (static_cast<uint32_t>(p[3]) << 24);
    }
    int32_t i32() { return static_cast<int32_t>(u32()); }
    uint64_t u64()
    {
        const uint64_t low = u32();
        const uint64_t high = u32();
        return low | (high << 32);
    }
    int64_t i64() { return static_cast<int64_t>(u64()); }
    float f32()
    {
        const uint32_t bits = u32();
        float value;
        std::memcpy(&value, &bits, sizeof(value));
        return value;
    }
    double f64()
    {
        const uint64_t bits = u64();
        double value;
        std::memcpy(&value, &bits, sizeof(value));
        return value;
    }
    // Copies exactly n bytes (zeros past the end).
    void bytes(void* out, int n)
    {
        const unsigned char* p = take(n);
        if (p)
            std::memcpy(out, p, static_cast<size_t>(n));
        else if (n > 0)
            std::memset(out, 0, static_cast<size_t>(n));
    }

private:
    const unsigned char* take(int n)
    {
        if (n < 0 || n > m_length - m_pos) {
            m_ok = false;
            m_pos = m_length;
            return nullptr;
        }
        const unsigned char* p = m_data + m_pos;
        m_pos += n;
        return p;
    }

    const unsigned char* m_data;
    int m_length;
    int m_pos = 0;
    bool m_ok = true;
};

class ByteWriter
{
public:
    // Room for a usual body from the start: grown a byte at a time, a body
    // would be moved through every power of two up to its size.
    explicit ByteWriter(std::vector<unsigned char>& out) : m_out(out)
    {
        if (m_out.capacity() == 0)
            m_out.reserve(kFirstRoom);
    }
    void u8(uint8_t v) { m_out.push_back(v); }
    void u16(uint16_t v)
    {
        const unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
        m_out.insert(m_out.end(), b, b + 2);
    }
    void i16(int16_t v) { u16(static_cast<uint16_t>(v)); }
    void u32(uint32_t v)
    {
        unsigned char b[4];
        for (int i = 0; i < 4; ++i)
            b[i] = static_cast<unsigned char>(v >> (8 * i));
        m_out.insert(m_out.end(), b, b + 4);
    }
    void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
    void u64(uint64_t v)
    {
        unsigned char b[8];
        for (int i = 0; i < 8; ++i)
            b[i] = static_cast<unsigned char>(v >> (8 * i));
        m_out.insert(m_out.end(), b, b + 8);
    }
    void i64(int64_t v) { u64(static_cast<uint64_t>(v)); }
    void f32(float v)
    {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof(bits));
        u32(bits);
    }
    void f64(double v)
    {
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof(bits));
        u64(bits);
    }
    void bytes(const void* data, int n)
    {
        const unsigned char* p = static_cast<const unsigned char*>(data);
        m_out.insert(m_out.end(), p, p + n);
    }

private:
    static constexpr size_t kFirstRoom = 64;
    std::vector<unsigned char>& m_out;
};
} // namespace dealproto
