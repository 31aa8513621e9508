/*
 * Converts between bytes and Base64 text by packing three bytes into a 24-bit number and splitting
 * it into four 6-bit values, or the reverse. The encoder allocates its result, while the decoder
 * writes into the caller's memory and checks the room before each group.
 */
#include "modkit/text/base64.h"

#include <cstdlib>

namespace {
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The -1 for other characters also covers '=' and the terminating NUL, which is how the decoder
// notices the end of the text.
int valueOf(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}
} // namespace

int base64_encode(const void* data, unsigned length, char** out)
{
    // Computed in 64 bits, as length * 4 can exceed an unsigned. One byte gives 1 + 4 = 5, just
    // enough for four characters and the NUL.
    const unsigned long long size = (unsigned long long)length * 4 / 3 + 4;
    char* text = static_cast<char*>(std::malloc(size));
    if (!text)
        return -1;
    const unsigned char* in = static_cast<const unsigned char*>(data);
    unsigned n = 0;
    unsigned i = 0;
    for (; i + 3 <= length; i += 3) {
        // Bytes 1, 2, 3 make 0x010203, whose 6-bit parts 0, 16, 8, 3 give AQID.
        const unsigned v = (in[i] << 16) | (in[i + 1] << 8) | in[i + 2];
        text[n++] = kAlphabet[(v >> 18) & 63];
        text[n++] = kAlphabet[(v >> 12) & 63];
        text[n++] = kAlphabet[(v >> 6) & 63];
        text[n++] = kAlphabet[v & 63];
    }
    if (length - i == 1) {
        // The missing bytes count as zero bits: a lone byte 1 gives the parts 0 and 16, so AQ and
        // two padding signs.
        const unsigned v = in[i] << 16;
        text[n++] = kAlphabet[(v >> 18) & 63];
        text[n++] = kAlphabet[(v >> 12) & 63];
        text[n++] = '=';
        text[n++] = '=';
    } else if (length - i == 2) {
        const unsigned v = (in[i] << 16) | (in[i + 1] << 8);
        text[n++] = kAlphabet[(v >> 18) & 63];
        text[n++] = kAlphabet[(v >> 12) & 63];
        text[n++] = kAlphabet[(v >> 6) & 63];
        text[n++] = '=';
    }
    text[n] = 0;
    *out = text;
    return int(n);
}

int base64_decode(const char* text, void* out, unsigned capacity)
{
    unsigned char* dst = static_cast<unsigned char*>(out);
    unsigned written = 0;
    if (!text)
        return 0;
    for (const char* p = text;; p += 4) {
        const int a = valueOf(p[0]);
        if (a < 0)
            break;
        // Characters are tested in order and a NUL fails its test, so nothing past the terminator
        // is read when the text ends inside a group.
        const int b = valueOf(p[1]);
        if (b < 0)
            return -1;
        int c = 0;
        int d = 0;
        int bytes = 3;
        if (p[2] == '=') {
            if (p[3] != '=')
                return -1;
            bytes = 1;
        } else {
            c = valueOf(p[2]);
            if (c < 0)
                return -1;
            if (p[3] == '=') {
                bytes = 2;
            } else {
                d = valueOf(p[3]);
                if (d < 0)
                    return -1;
            }
        }
        // The whole group must fit before any of it is written, so written never exceeds capacity
        // and the subtraction cannot wrap. Bytes of earlier groups stay in out after a -1.
        if (capacity - written < unsigned(bytes))
            return -1;
        const unsigned v = (unsigned(a) << 18) | (unsigned(b) << 12) | (unsigned(c) << 6) | unsigned(d);
        dst[written++] = (v >> 16) & 0xff;
        if (bytes > 1)
            dst[written++] = (v >> 8) & 0xff;
        if (bytes > 2)
            dst[written++] = v & 0xff;
        if (bytes < 3)
            break;
    }
    return int(written);
}
