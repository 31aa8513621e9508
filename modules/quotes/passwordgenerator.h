// The quote login of a partner-tariff account: the dealing account name and
// a password derived from it. The derivation only proves to the partner's
// quote servers that the login comes from this terminal: the two fixed texts
// ship with every copy, so anyone holding an account name can compute its
// password. It is kept because those servers expect it; the texts are
// settings so that a partner can change them without a new build.
#pragma once

#include <QByteArray>
#include <QString>

class CUnicodeString;

namespace transport {

// The fixed texts the partner servers are set up with (ASCII, 17 and 19 characters).
inline constexpr char kPartnerPrefix[] = "tradeterm-partner";
inline constexpr char kPartnerSuffix[] = "quote-login-v1-salt";
static_assert(sizeof(kPartnerPrefix) == 18 && sizeof(kPartnerSuffix) == 20, "partner texts");

class CPasswordGenerator
{
public:
    explicit CPasswordGenerator(const QString& login = QString());
    CPasswordGenerator(const char* login, int length);
    explicit CPasswordGenerator(const CUnicodeString& login);

    // Other fixed texts than the built-in ones (for example from the
    // settings); they apply from the next login set.
    void setFixedTexts(const QByteArray& prefix, const QByteArray& suffix);

    void setLogin(const char* login, int length);
    void setLogin(const QString& login);
    void setLogin(const CUnicodeString& login);

    QString getLogin() const { return m_login; }
    QString getPassword() const { return m_password; }

    // MD5 of the bytes and one line feed, as 32 lower-case hexadecimal digits.
    static QByteArray md5(const char* data, int length);

private:
    QByteArray m_prefix = kPartnerPrefix;
    QByteArray m_suffix = kPartnerSuffix;
    QString m_login;
    QString m_password;
};

} // namespace transport
