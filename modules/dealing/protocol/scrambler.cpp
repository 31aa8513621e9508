/*
 * Scrambles and restores protocol text with one key shared by the whole process. Both directions
 * fetch the key on each call, so a key taken by LoadScramblerKey() applies from the next call on,
 * and text must be restored under the key it was scrambled with.
 */
#include "modules/dealing/protocol/scrambler.h"

#include "modkit/settings/inifiles.h"
#include "modules/dealing/protocol/idslog.h"

#include <QFile>

#include <cstring>

namespace dealproto {
const char DefaultScramblerKey[ScramblerKeyLength + 1] = "Qv7#pL2m!Rx9$Tz4&Wk6*Yn8";

namespace {
QByteArray& key()
{
    // Built on first use and replaced just by values of ScramblerKeyLength bytes, so the modulo by
    // its size never divides by zero.
    static QByteArray value(DefaultScramblerKey, ScramblerKeyLength);
    return value;
}

bool acceptableKey(const char* text)
{
    if (std::strlen(text) != static_cast<size_t>(ScramblerKeyLength))
        return false;
    for (int i = 0; i < ScramblerKeyLength; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x21 || c > 0x7E)
            return false;
    }
    return true;
}
} // namespace

const QByteArray& ScramblerKey()
{
    return key();
}

const QByteArray& LoadScramblerKey(const QString& transportCfgPath)
{
    // Without a file or an entry the key in use stays, which may be one loaded earlier.
    if (transportCfgPath.isEmpty() || !QFile::exists(transportCfgPath))
        return key();
    inifiles file(QFile::encodeName(transportCfgPath).constData(), false);
    if (!file.paramIsExist("Dealing", "ScramblerKey"))
        return key();
    char value[256] = {};
    file.ReadString("Dealing", "ScramblerKey", DefaultScramblerKey, value, sizeof(value));
    if (acceptableKey(value))
        key() = QByteArray(value, ScramblerKeyLength);
    else // the value itself stays out of the log
        LogMessage(QStringLiteral("Bad scrambler key in <transport.cfg>, the default is used"), 0);
    return key();
}

void ResetScramblerKey()
{
    key() = QByteArray(DefaultScramblerKey, ScramblerKeyLength);
}
} // namespace dealproto

int Encrypt(const char* text, int n, char* out)
{
    const QByteArray& k = dealproto::ScramblerKey();
    const int length = k.size();
    for (int i = 0; i < n; ++i) {
        // Takes the text from its end, negates each byte modulo 256 and mixes in the key: 0x41
        // becomes 0xBF and, with key byte 0x21, 0x9E. It reads backwards while writing forwards,
        // so out must not be the text buffer itself.
        const unsigned char plain = static_cast<unsigned char>(text[n - 1 - i]);
        out[i] = static_cast<char>(static_cast<unsigned char>(-plain) ^ static_cast<unsigned char>(k[i % length]));
    }
    out[n] = 0;
    return n;
}

char* Encrypt(const char* text, char* out)
{
    Encrypt(text, static_cast<int>(std::strlen(text)), out);
    return out;
}

char* Decrypt(const char* data, unsigned int n, char* out)
{
    const QByteArray& k = dealproto::ScramblerKey();
    const unsigned length = static_cast<unsigned>(k.size());
    for (unsigned i = 0; i < n; ++i) {
        // Undoes the steps in reverse: 0x9E with key byte 0x21 gives 0xBF, negated 0x41, stored
        // from the end of out.
        const unsigned char mixed = static_cast<unsigned char>(data[i]) ^ static_cast<unsigned char>(k[i % length]);
        out[n - 1 - i] = static_cast<char>(static_cast<unsigned char>(-mixed));
    }
    out[n] = 0;
    return out;
}
