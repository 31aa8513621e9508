// Passwords the program must send later (the proxy's). They live in the
// desktop keyring; where no keyring answers they are kept for the running
// program only. They are never written to a settings file.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

class CSecretStore
{
public:
    // The keyring's service name of the terminal's passwords.
    static constexpr const char* kService = "tradeterm";

    // The kept value, or the keyring's; empty when neither has one.
    QByteArray read(const QString& key);
    // Kept at once for this run; true when the keyring took it too. False
    // means the value is lost at the program's end: the caller tells the
    // user, who will be asked for it again.
    bool write(const QString& key, const QByteArray& value);

    // The longest wait for the keyring's answer (tests shorten it).
    static int& keyringWaitMs();

    // Where the values go beyond this program: the desktop keyring unless
    // another keeper is installed (tests install one that records them).
    class Keyring
    {
    public:
        virtual ~Keyring() = default;
        // False when the keyring has no answer for the key.
        virtual bool read(const QString& key, QByteArray* value) = 0;
        // False when no keyring answers, or it refuses the value, within
        // the wait.
        virtual bool write(const QString& key, const QByteArray& value) = 0;
    };
    // Null returns to the desktop keyring; the caller keeps ownership.
    static void setKeyring(Keyring* keyring);

private:
    QHash<QString, QByteArray> m_values;
    QSet<QString> m_asked;
};
