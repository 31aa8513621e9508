// Passwords of the user profiles. A profile's password is only ever checked,
// so its file keeps a salted, slow hash of it, never the password:
//     pbkdf2-sha256$<rounds>$<salt>$<key>
// with a 16-byte random salt and a 32-byte key, both Base64. Every
// comparison of secrets in the module runs in constant time.
#pragma once

#include <QByteArray>
#include <QString>

namespace ProfilePassword {

constexpr int kSaltBytes = 16;
constexpr int kKeyBytes = 32;
// A stored text asking for more rounds is refused, so that a crafted
// profile file cannot make one check run for hours.
constexpr int kMaxRounds = 2000000;

// The rounds new hashes use; tests lower them.
int rounds();
void setRounds(int rounds);

// True when both hold the same bytes; the time taken depends on the
// lengths only, never on where they differ.
bool constantTimeEquals(const QByteArray& a, const QByteArray& b);

// A new stored text for the password, with a fresh salt.
QString hash(const QString& password);

struct Stored
{
    enum Kind {
        Empty, // no password: any entry opens the profile
        Plain, // a password kept as it is, from an older file
        Hashed,
        Unusable, // nothing opens the profile but the root password
    };
    Kind kind = Empty;
    int rounds = 0;
    QByteArray salt;
    QByteArray key;
};
// Reads a stored text within bounds; never derives a key.
Stored parse(const QString& stored);

// Whether the typed password opens a profile with this stored text.
bool matches(const QString& stored, const QString& typed);

} // namespace ProfilePassword
