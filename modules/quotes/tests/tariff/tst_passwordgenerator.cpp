// The partner-tariff quote password: two MD5 rounds over the fixed texts and
// the login, each input ended by a line feed, cut to eight hex digits.
#include "modkit/module/module.h"
#include "modules/quotes/passwordgenerator.h"

#include <QCryptographicHash>
#include <QtTest>

// Checks CPasswordGenerator against a second derivation that calls QCryptographicHash directly, so
// both must hash the same bytes to agree. A case hands over the login as bytes with a length, as
// text in the constructor, or through setLogin, then reads getPassword with no separate compute
// step. The generator keeps login and password together, which the empty-login case relies on. No
// module is made here, so GetModule returns null.
CModule* GetModule()
{
    return nullptr;
}

namespace {
// The derivation written out independently of the class.
QString expected(const QByteArray& prefix, const QByteArray& login, const QByteArray& suffix)
{
    // The second round hashes the 32 hex characters of the first digest as text, not its 16 raw
    // bytes, and adds a line feed of its own.
    const QByteArray first = QCryptographicHash::hash(prefix + login + suffix + "\n", QCryptographicHash::Md5).toHex();
    return QString::fromLatin1(QCryptographicHash::hash(first + "\n", QCryptographicHash::Md5).toHex().left(8));
}
} // namespace

class TestPasswordGenerator : public QObject
{
    Q_OBJECT

private slots:
    void derivedPassword_data()
    {
        QTest::addColumn<QByteArray>("login");
        QTest::newRow("account") << QByteArray("TRADER42");
        QTest::newRow("lower case") << QByteArray("trader42");
        QTest::newRow("one byte") << QByteArray("A");
        // 300 bytes run over several 64-byte MD5 blocks, so a login cut to a short buffer would
        // show up as a different password.
        QTest::newRow("long") << QByteArray(300, 'Z');
    }

    void derivedPassword()
    {
        QFETCH(QByteArray, login);
        transport::CPasswordGenerator generator(login.constData(), login.size());
        QCOMPARE(generator.getLogin(), QString::fromLatin1(login));
        QCOMPARE(generator.getPassword(), expected(transport::kPartnerPrefix, login, transport::kPartnerSuffix));
        QVERIFY(QRegularExpression("^[0-9a-f]{8}$").match(generator.getPassword()).hasMatch());
    }

    void caseAndLineFeedMatter()
    {
        transport::CPasswordGenerator upper(QStringLiteral("TRADER42"));
        transport::CPasswordGenerator lower(QStringLiteral("trader42"));
        QVERIFY(upper.getPassword() != lower.getPassword());
        // The same two rounds with both line feeds left out; the inner digest is still passed on
        // as hex, so the line feeds are the only difference.
        const QByteArray withoutLineFeed =
            QCryptographicHash::hash(
                QCryptographicHash::hash(QByteArray(transport::kPartnerPrefix) + "TRADER42" + transport::kPartnerSuffix,
                                         QCryptographicHash::Md5)
                    .toHex(),
                QCryptographicHash::Md5)
                .toHex()
                .left(8);
        QVERIFY(upper.getPassword() != QString::fromLatin1(withoutLineFeed));
    }

    void emptyLogin()
    {
        // From bytes an empty login still derives a password; the text form
        // leaves a generator unchanged.
        transport::CPasswordGenerator bytes("", 0);
        QCOMPARE(bytes.getPassword(), expected(transport::kPartnerPrefix, QByteArray(), transport::kPartnerSuffix));
        QVERIFY(bytes.getLogin().isEmpty());
        transport::CPasswordGenerator text(QStringLiteral("TRADER42"));
        const QString before = text.getPassword();
        text.setLogin(QString());
        QCOMPARE(text.getPassword(), before);
        QCOMPARE(text.getLogin(), QStringLiteral("TRADER42"));
    }

    void otherFixedTexts()
    {
        transport::CPasswordGenerator generator;
        // The texts are set before the login, so they are in place when the password is derived.
        // Their lengths differ, 17 and 19 characters.
        generator.setFixedTexts("0123456789abcdefg", "0123456789abcdefghi");
        generator.setLogin(QStringLiteral("TRADER42"));
        QCOMPARE(generator.getPassword(), expected("0123456789abcdefg", "TRADER42", "0123456789abcdefghi"));
    }
};

QTEST_MAIN(TestPasswordGenerator)
#include "tst_passwordgenerator.moc"
