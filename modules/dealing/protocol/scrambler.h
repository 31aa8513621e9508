// The text scrambler of the dealing protocol (login, password change,
// platform information, deal options). It is obfuscation against casual
// reading of a capture, NOT encryption: the key is shared by every client and
// the game-mode dealer, and anyone holding it reads the text back.
#pragma once

#include <QByteArray>
#include <QString>

namespace dealproto {
// Length of every scrambler key.
inline constexpr int ScramblerKeyLength = 24;
// The key both sides use unless "transport.cfg" says otherwise.
extern const char DefaultScramblerKey[ScramblerKeyLength + 1];

// The key in use (the default until LoadScramblerKey found another).
const QByteArray& ScramblerKey();
// Reads section "Dealing", key "ScramblerKey" of the given "transport.cfg"
// once; the file is never written. A value that is not 24 printable ASCII
// characters is logged and the default stays. Returns the key in use.
const QByteArray& LoadScramblerKey(const QString& transportCfgPath);
// Back to the default key (tests).
void ResetScramblerKey();
} // namespace dealproto

// Scrambles n bytes of text into out (n bytes and a terminating zero) and
// returns n: the length travels with the bytes, because a scrambled byte can
// be 0 where a text byte meets its key byte.
int Encrypt(const char* text, int n, char* out);
// Scrambles the zero-terminated text; returns out.
char* Encrypt(const char* text, char* out);
// out receives the n plain bytes and a terminating zero; returns out.
char* Decrypt(const char* data, unsigned int n, char* out);
