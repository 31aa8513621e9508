/*
 * Derives a login's password by hashing prefix, login and suffix, hashing the resulting
 * hexadecimal text again and keeping the first eight digits. The constructors and the other
 * setLogin overloads lead to the one that takes bytes and a length, where login and password are
 * set together.
 */
#include "modules/quotes/passwordgenerator.h"

#include "modkit/text/unicodestring.h"

#include <QCryptographicHash>

namespace transport {

CPasswordGenerator::CPasswordGenerator(const QString& login)
{
    setLogin(login);
}

CPasswordGenerator::CPasswordGenerator(const char* login, int length)
{
    setLogin(login, length);
}

CPasswordGenerator::CPasswordGenerator(const CUnicodeString& login)
{
    setLogin(login);
}

void CPasswordGenerator::setFixedTexts(const QByteArray& prefix, const QByteArray& suffix)
{
    m_prefix = prefix;
    m_suffix = suffix;
}

QByteArray CPasswordGenerator::md5(const char* data, int length)
{
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (data && length > 0)
        hash.addData(data, length);
    hash.addData("\n", 1);
    return hash.result().toHex();
}

void CPasswordGenerator::setLogin(const char* login, int length)
{
    m_login.clear();
    m_password.clear();
    // Both fields are already cleared here, so a refused login leaves an empty pair. A null
    // pointer is accepted with length 0 only.
    if (length < 0 || (length > 0 && !login))
        return;
    QByteArray input = m_prefix;
    input.append(login, length);
    input.append(m_suffix);
    const QByteArray first = md5(input.constData(), input.size());
    const QByteArray second = md5(first.constData(), first.size());
    m_password = QString::fromLatin1(second.left(8));
    m_login = QString::fromLatin1(login, length);
}

void CPasswordGenerator::setLogin(const QString& login)
{
    // An empty login keeps the pair already set, unlike the bytes overload, which clears it first.
    if (login.isEmpty())
        return;
    const QByteArray bytes = login.toLatin1();
    setLogin(bytes.constData(), bytes.size());
}

void CPasswordGenerator::setLogin(const CUnicodeString& login)
{
    setLogin(login.string);
}

} // namespace transport
