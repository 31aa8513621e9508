/*
 * Turns profile passwords into storable text and checks typed ones against it. hash() writes
 * scheme, round count, salt and key separated by "$"; parse() sorts a stored text into empty,
 * plain, hashed or unusable, and matches() compares according to that kind. The round setting
 * shared through g_rounds affects new hashes only, as each stored text carries its own count.
 */
#include "modules/mainwindow/startup/profilepassword.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

#include <atomic>
#include <cctype>

namespace {
const QLatin1String kScheme("pbkdf2-sha256");
// About a tenth of a second for one check in a release build.
constexpr int kDefaultRounds = 60000;
std::atomic<int> g_rounds{kDefaultRounds};

QByteArray derive(const QString& password, const QByteArray& salt, int rounds)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, rounds,
                                              ProfilePassword::kKeyBytes);
}

// Strict Base64 of exactly the wanted length, or empty.
QByteArray decoded(const QString& text, int bytes)
{
    const QByteArray ascii = text.toLatin1();
    // Base64 turns every 3 bytes, or a started group, into 4 characters: 16 bytes need (18 / 3) *
    // 4 = 24.
    if (text.size() != ((bytes + 2) / 3) * 4)
        return QByteArray();
    // Characters outside Latin-1 have become "?" by now and fail here, as fromBase64() would skip
    // invalid ones.
    for (const char c : ascii)
        if (!(std::isalnum(uchar(c)) || c == '+' || c == '/' || c == '='))
            return QByteArray();
    const QByteArray raw = QByteArray::fromBase64(ascii);
    // Encoding the bytes again catches odd padding or stray trailing bits, so each value has one
    // accepted spelling.
    if (raw.size() != bytes || raw.toBase64() != ascii)
        return QByteArray();
    return raw;
}
} // namespace

namespace ProfilePassword {

int rounds()
{
    return g_rounds.load();
}

void setRounds(int value)
{
    // The same range that parse() accepts, so a fresh hash can be read back.
    g_rounds.store(qBound(1, value, kMaxRounds));
}

bool constantTimeEquals(const QByteArray& a, const QByteArray& b)
{
    const int length = qMax(a.size(), b.size());
    // Starting with the lengths makes "abc" and "abcd" differ at once (3 ^ 4 = 7), yet the loop
    // still runs to the longer length without an early exit.
    unsigned difference = unsigned(a.size() ^ b.size());
    for (int i = 0; i < length; ++i) {
        const unsigned char x = i < a.size() ? uchar(a.at(i)) : 0;
        const unsigned char y = i < b.size() ? uchar(b.at(i)) : 0;
        difference |= unsigned(x ^ y);
    }
    return difference == 0;
}

QString hash(const QString& password)
{
    QByteArray salt(kSaltBytes, 0);
    // Filled in 32-bit words, so kSaltBytes must be a multiple of 4 or the last bytes stay zero.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), kSaltBytes / 4);
    // Read once: the count written must be the one used, even if setRounds() runs meanwhile.
    const int count = rounds();
    return QString("%1$%2$%3$%4")
        .arg(kScheme)
        .arg(count)
        .arg(QString::fromLatin1(salt.toBase64()))
        .arg(QString::fromLatin1(derive(password, salt, count).toBase64()));
}

Stored parse(const QString& text)
{
    Stored stored;
    if (text.isEmpty())
        return stored;
    if (!text.startsWith(kScheme + QLatin1Char('$'))) {
        stored.kind = Stored::Plain;
        return stored;
    }
    // From here the text claims to be a hash, so a damaged one ends as unusable and is never
    // compared as a plain password.
    stored.kind = Stored::Unusable;
    const QStringList parts = text.split('$');
    // Only the form this program writes: digits without a leading zero.
    if (parts.size() != 4 || parts.at(1).isEmpty() || parts.at(1).size() > 7 || parts.at(1).startsWith('0'))
        return stored;
    for (const QChar c : parts.at(1))
        if (c < '0' || c > '9')
            return stored;
    // At most seven digits got this far, so toInt() cannot overflow.
    const int count = parts.at(1).toInt();
    if (count < 1 || count > kMaxRounds)
        return stored;
    const QByteArray salt = decoded(parts.at(2), kSaltBytes);
    const QByteArray key = decoded(parts.at(3), kKeyBytes);
    if (salt.isEmpty() || key.isEmpty())
        return stored;
    stored.kind = Stored::Hashed;
    stored.rounds = count;
    stored.salt = salt;
    stored.key = key;
    return stored;
}

bool matches(const QString& text, const QString& typed)
{
    const Stored stored = parse(text);
    switch (stored.kind) {
    case Stored::Empty:
        // With no password stored, whatever was typed matches.
        return true;
    case Stored::Plain:
        // Compared as texts, over their UTF-8 bytes: a local 8-bit form would
        // make characters it cannot hold alike.
        return constantTimeEquals(text.toUtf8(), typed.toUtf8());
    case Stored::Hashed:
        // Uses the stored round count, so older hashes still match after setRounds().
        return constantTimeEquals(derive(typed, stored.salt, stored.rounds), stored.key);
    case Stored::Unusable:
        break;
    }
    return false;
}

} // namespace ProfilePassword
