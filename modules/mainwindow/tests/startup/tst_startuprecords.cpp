// The records behind the terminal's start: the open workspace's name, the
// start-up record's setters and its dealing-interface test, and the stored
// form of profile passwords (salted, slow, read within bounds, compared in
// constant time).
#include "modules/mainwindow/mainwindowmodule.h"
#include "modules/mainwindow/startup/namedesktop.h"
#include "modules/mainwindow/startup/profilepassword.h"
#include "modules/mainwindow/startupparameters.h"

#include "modkit/records/coremessages.h"
#include "modkit/records/corerecords.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/testing/fakecore.h"
#include "modkit/testing/testenvironment.h"

#include <QtTest>

#include <cstring>
#include <memory>

// Checks the start-up records mostly through tables of rows, each row carrying an input and the
// result it must give. A fake core, renewed for each test, stands in for the terminal and answers
// the interface question from the row's values. Setters are called on a record that already holds
// a value, so a refused input shows as the old value staying. Password texts go through hash(),
// parse() and matches(): parse() sorts a stored text into a kind, and matches() decides whether a
// typed entry opens it. The round count set in initTestCase() reappears in the expected hash
// prefix, so the two must change together.
FX_DECLARE_MODULE(CMainWindowModule)

namespace {
// Gives a UTF-16 copy ending in a zero unit: the vector is one longer than the text and
// zero-filled, and the copy leaves that last unit alone. "Ab" becomes 0x41, 0x62, 0. The size is
// doubled because memcpy counts bytes.
QVector<unsigned short> units(const QString& text)
{
    QVector<unsigned short> result(text.size() + 1, 0);
    std::memcpy(result.data(), text.utf16(), size_t(text.size()) * 2);
    return result;
}
} // namespace

class TestStartUpRecords : public QObject
{
    Q_OBJECT

    std::unique_ptr<fxtest::TestEnvironment> m_env;
    std::unique_ptr<fxtest::CFakeCore> m_core;

private slots:
    void initTestCase() { ProfilePassword::setRounds(1000); }
    // Attach() ties the module to this test's core, so an answer installed by one test doesn't
    // carry over to the next.
    void init()
    {
        m_env.reset(new fxtest::TestEnvironment());
        m_core.reset(new fxtest::CFakeCore());
        m_core->Attach(module);
    }
    void cleanup()
    {
        m_core.reset();
        m_env.reset();
    }

    void workspaceName_data();
    void workspaceName();

    void isMyInterface_data();
    void isMyInterface();
    void fieldsKeepTheirBounds();
    void suggestionThroughTheModule();

    void passwordStoredAsSaltedHash();
    void passwordMatches_data();
    void passwordMatches();
    void storedTextReadWithinBounds_data();
    void storedTextReadWithinBounds();
};

// The full name must come back unchanged, while the shown name loses its folders and its ending.
void TestStartUpRecords::workspaceName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("full");
    QTest::addColumn<QString>("shown");
    QTest::newRow("path") << "/home/t/desktops/Trading.vqd"
                          << "/home/t/desktops/Trading.vqd"
                          << "Trading";
    // The ending is recognised whatever its case.
    QTest::newRow("capital ending") << "Trading.VQD"
                                    << "Trading.VQD"
                                    << "Trading";
    QTest::newRow("no ending") << "/d/Trading"
                               << "/d/Trading"
                               << "Trading";
    // The name is cut where the ending stands, even when more text follows, so ".bak" goes too.
    QTest::newRow("ending in the middle") << "a.vqd.bak"
                                          << "a.vqd.bak"
                                          << "a";
    // The cut is at the last occurrence: cutting at the first would show "x" instead of "x.vqd.y".
    QTest::newRow("last ending counts") << "x.vqd.y.vqd"
                                        << "x.vqd.y.vqd"
                                        << "x.vqd.y";
    // Backslashes separate folders as well, whatever platform the test runs on.
    QTest::newRow("folder part only") << "C:\\desks\\Mine.vqd"
                                      << "C:\\desks\\Mine.vqd"
                                      << "Mine";
    QTest::newRow("empty") << QString() << QString() << QString();
}

void TestStartUpRecords::workspaceName()
{
    QFETCH(QString, name);
    QFETCH(QString, full);
    QFETCH(QString, shown);
    CNameDesktop desktop;
    // An earlier name is set first, so that each row also proves replacement. In the empty row, a
    // name that was ignored would show up as "Previous".
    desktop.setNewName("/old/Previous.vqd");
    desktop.setNewName(name);
    QCOMPARE(desktop.fullName(), full);
    QCOMPARE(desktop.shortName(), shown);
}

// "mine" is the return value and "dealing" the flag passed by reference. They part when a dealing
// interface has another name than the configured one: the flag is true, the result false. With no
// name configured, a dealing interface counts whatever its name.
void TestStartUpRecords::isMyInterface_data()
{
    QTest::addColumn<bool>("null");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("configured");
    QTest::addColumn<bool>("mine");
    QTest::addColumn<bool>("dealing");
    QTest::newRow("null handle") << true << QByteArray("DEALING") << QByteArray("IDS") << QString() << false
                                 << true; // left as it was
    QTest::newRow("other type") << false << QByteArray("DATASTORE") << QByteArray("IDS") << QString() << false << false;
    QTest::newRow("dealing, none configured")
        << false << QByteArray("DEALING") << QByteArray("IDS") << QString() << true << true;
    QTest::newRow("dealing, as configured")
        << false << QByteArray("DEALING") << QByteArray("IDS") << QString("IDS") << true << true;
    QTest::newRow("dealing, another name")
        << false << QByteArray("DEALING") << QByteArray("IDS2") << QString("IDS") << false << true;
    // The type is compared exactly, so "Dealing" is not a dealing interface.
    QTest::newRow("type differs in case")
        << false << QByteArray("Dealing") << QByteArray("IDS") << QString() << false << false;
}

void TestStartUpRecords::isMyInterface()
{
    QFETCH(bool, null);
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, name);
    QFETCH(QString, configured);
    QFETCH(bool, mine);
    QFETCH(bool, dealing);
    // Only its address serves, as a handle that isn't null; the answer below records the handle
    // and never reads through it.
    int handleTarget = 0;
    void* handle = null ? nullptr : &handleTarget;
    void* asked = nullptr;
    m_core->Answer(CORE_GET_NAME_INTERFACE, [&](void*, FX_WPARAM wparam, FX_LPARAM lparam) {
        asked = reinterpret_cast<void*>(wparam);
        auto* names = reinterpret_cast<coreNameInterface*>(lparam);
        // Full fields without a terminator must not be read past.
        std::memset(names, 'x', sizeof(names->type) + sizeof(names->owner) + sizeof(names->name));
        // One byte more than the text is copied, so the terminator goes along: "DEALING" takes 8
        // bytes. Without it the reader would run on into the filler.
        std::memcpy(names->type, type.constData(), size_t(type.size()) + 1);
        std::memcpy(names->owner, "TOLMAR", 7);
        std::memcpy(names->name, name.constData(), size_t(name.size()) + 1);
        return 0;
    });
    CStartUpParameters record(&module);
    record.SetNameIdsInterface(configured);
    // Starts true so that a false result must have been written by the call, and so that the null
    // handle row can show the flag untouched.
    bool flag = true;
    QCOMPARE(record.isMyInterface(handle, flag), mine);
    QCOMPARE(flag, dealing);
    QCOMPARE(asked, handle);
}

void TestStartUpRecords::fieldsKeepTheirBounds()
{
    CStartUpParameters record(&module);
    // The last login: at most 254 units, from the record and from 3533.
    const QString login = QString(300, QChar('L'));
    // 300 units go in and the first 254 are kept: a long login is cut, not refused.
    record.SetLastLogin(units(login).constData());
    QCOMPARE(record.lastLogin(), login.left(254));
    // A null pointer changes nothing; it does not clear the login.
    record.SetLastLogin(nullptr);
    QCOMPARE(record.lastLogin(), login.left(254));
    mwiLoginItem item;
    std::memset(&item, 0, sizeof(item));
    const QString carried = "DB123456";
    // Copies the 16 bytes of eight units without a terminator, so the text ends only because the
    // item was zeroed before.
    std::memcpy(item.login, carried.utf16(), size_t(carried.size()) * 2);
    QCOMPARE(record.SaveLastLogin(&item), 0);
    QCOMPARE(record.lastLogin(), carried);
    // A login saved from an item also becomes the last entry of the login list, besides replacing
    // the last login.
    QCOMPARE(record.logins().last(), carried);

    // A workspace name too long for its field keeps the old one.
    record.SetNameDesktop("Mine.vqd");
    // Unlike the login, this name is not shortened: 1100 units are refused whole, as a cut name
    // would point to another file.
    record.SetNameDesktop(QString(1100, QChar('w')));
    QCOMPARE(record.chosenWorkspaceName(), QString("Mine.vqd"));
    // 1019 letters and the four of the ending make 1023 units, which still fit.
    const QString longest = QString(1019, QChar('w')) + ".vqd";
    record.SetNameDesktop(longest);
    QCOMPARE(record.chosenWorkspaceName(), longest);

    // The dealing interface name is cut to whole characters: 1023 bytes of
    // two-byte characters end after the 511th.
    record.SetNameIdsInterface(QString(600, QChar(0x00e9)));
    QCOMPARE(record.dealingInterfaceName().size(), 1022);
    QCOMPARE(QString::fromUtf8(record.dealingInterfaceName()), QString(511, QChar(0x00e9)));
    // The cast makes this a null C string; the name set before must stay, all 1022 bytes of it.
    record.SetNameIdsInterface(static_cast<const char*>(nullptr));
    QCOMPARE(record.dealingInterfaceName().size(), 1022);

    // Here the first argument decides: false hides the window and true shows it again. The next
    // test covers true for both.
    record.SetStateStartWindow(false, false);
    QVERIFY(record.hidden());
    record.SetStateStartWindow(true, false);
    QVERIFY(!record.hidden());
    record.SetStateStateLoad(LoadNoDesktop);
    // Cast because QCOMPARE wants the same type on both sides and startMode() is compared as an
    // int.
    QCOMPARE(record.startMode(), int(LoadNoDesktop));
}

void TestStartUpRecords::suggestionThroughTheModule()
{
    // 3544 with direction 0 sets the flag, direction 1 reads it back; the
    // refresh of an open page is the start-up page's test.
    CStartUpParameters record(&module);
    record.setFilePath(m_env->Path() + "/settings/mainWindow.vsd");
    int32_t value = 0;
    QCOMPARE(record.SerializeSuggestConvertMid(0, &value), 0);
    QVERIFY(!record.suggestConvertMid());
    // A value that is neither 0 nor 1, so the 0 expected after reading can only have been written
    // by the call.
    value = 7;
    QCOMPARE(record.SerializeSuggestConvertMid(1, &value), 0);
    QCOMPARE(value, 0);
    record.SetStateStartWindow(true, true);
    QVERIFY(!record.hidden());
}

void TestStartUpRecords::passwordStoredAsSaltedHash()
{
    const QString password = "Geheim-1";
    const QString first = ProfilePassword::hash(password);
    const QString second = ProfilePassword::hash(password);
    QVERIFY2(first.startsWith("pbkdf2-sha256$1000$"), qPrintable(first));
    QVERIFY(!first.contains(password));
    // A fresh salt each time: one password, two different texts.
    QVERIFY(first != second);
    // The round count, salt and key all travel in the stored text, which is why both texts open
    // with the same password although their salts differ.
    const ProfilePassword::Stored stored = ProfilePassword::parse(first);
    QCOMPARE(int(stored.kind), int(ProfilePassword::Stored::Hashed));
    QCOMPARE(stored.rounds, 1000);
    QCOMPARE(stored.salt.size(), 16);
    // 32 bytes is the full output length of SHA-256.
    QCOMPARE(stored.key.size(), 32);
    QVERIFY(ProfilePassword::matches(first, password));
    QVERIFY(ProfilePassword::matches(second, password));
}

void TestStartUpRecords::passwordMatches_data()
{
    QTest::addColumn<QString>("stored"); // "#hash:" hashes what follows
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("opens");
    QTest::newRow("no password, empty entry") << QString() << QString() << true;
    // A profile without a password opens for any entry, not just an empty one.
    QTest::newRow("no password, any entry") << QString() << "whatever" << true;
    QTest::newRow("hash, same") << "#hash:Pass"
                                << "Pass" << true;
    QTest::newRow("hash, other case") << "#hash:Pass"
                                      << "pass" << false;
    QTest::newRow("hash, empty entry") << "#hash:Pass" << QString() << false;
    // The typed text is not trimmed: a trailing space makes it another password.
    QTest::newRow("hash, longer") << "#hash:Pass"
                                  << "Pass " << false;
    // Characters no 8-bit form holds stay apart.
    QTest::newRow("hash, unheld characters") << QString("#hash:") + QChar(0x4e00) << QString(QChar(0x4e01)) << false;
    // The counterpart of the row above: the same character must open, so the refusal there comes
    // from the difference and not from the character itself.
    QTest::newRow("hash, same unheld") << QString("#hash:") + QChar(0x4e00) << QString(QChar(0x4e00)) << true;
    // A stored text without the scheme prefix is compared directly with what was typed, case
    // included.
    QTest::newRow("plain, same") << "Pass"
                                 << "Pass" << true;
    QTest::newRow("plain, other case") << "Pass"
                                       << "PASS" << false;
    QTest::newRow("plain, unheld characters") << QString(QChar(0x4e00)) << QString(QChar(0x4e01)) << false;
    // Typed and stored text are identical here, so falling back to a plain comparison for a
    // damaged hash would open the profile.
    QTest::newRow("unusable opens nothing") << "pbkdf2-sha256$1000$bad$bad"
                                            << "pbkdf2-sha256$1000$bad$bad" << false;
}

void TestStartUpRecords::passwordMatches()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(bool, opens);
    // The marker is six characters long, so "#hash:Pass" hashes "Pass". The salt is new each time,
    // so a row can't hold a finished hash as fixed text.
    if (stored.startsWith("#hash:"))
        stored = ProfilePassword::hash(stored.mid(6));
    QCOMPARE(ProfilePassword::matches(stored, typed), opens);
}

void TestStartUpRecords::storedTextReadWithinBounds_data()
{
    // 16 bytes give 24 Base64 characters and 32 bytes give 44, padding included. The rows below
    // start from this valid pair and spoil one thing each.
    const QString salt = QString::fromLatin1(QByteArray(16, 's').toBase64());
    const QString key = QString::fromLatin1(QByteArray(32, 'k').toBase64());
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("kind");
    const int hashed = ProfilePassword::Stored::Hashed;
    const int unusable = ProfilePassword::Stored::Unusable;
    QTest::newRow("valid") << "pbkdf2-sha256$1000$" + salt + "$" + key << hashed;
    // Two million is the last round count accepted and one more is refused. This row is only
    // parsed, never matched, so those rounds are not run.
    QTest::newRow("highest rounds") << "pbkdf2-sha256$2000000$" + salt + "$" + key << hashed;
    QTest::newRow("rounds above the ceiling") << "pbkdf2-sha256$2000001$" + salt + "$" + key << unusable;
    // Too large for a 32-bit int, so it must be refused rather than wrap to some smaller count.
    QTest::newRow("huge rounds") << "pbkdf2-sha256$99999999999999$" + salt + "$" + key << unusable;
    QTest::newRow("no rounds") << "pbkdf2-sha256$0$" + salt + "$" + key << unusable;
    // As a number this would be 1000, but only the form without leading zeros is accepted.
    QTest::newRow("leading zero") << "pbkdf2-sha256$01000$" + salt + "$" + key << unusable;
    QTest::newRow("negative rounds") << "pbkdf2-sha256$-5$" + salt + "$" + key << unusable;
    // Dropping four Base64 characters removes three bytes and leaves a salt of 13 instead of 16.
    QTest::newRow("short salt") << "pbkdf2-sha256$1000$" + salt.mid(4) + "$" + key << unusable;
    QTest::newRow("long key") << "pbkdf2-sha256$1000$" + salt + "$" + key + "AAAA" << unusable;
    // The length stays at 44 characters, so only the check of the characters themselves can refuse
    // it. The copy is needed because replace() changes its string.
    QTest::newRow("bad Base64") << "pbkdf2-sha256$1000$" + salt + "$" + QString(key).replace(3, 1, "*") << unusable;
    QTest::newRow("missing part") << "pbkdf2-sha256$1000$" + salt << unusable;
    // The closing separator adds a fifth, empty part, and four are expected.
    QTest::newRow("extra part") << "pbkdf2-sha256$1000$" + salt + "$" + key + "$" << unusable;
    QTest::newRow("no scheme") << "secret" << int(ProfilePassword::Stored::Plain);
    QTest::newRow("empty") << QString() << int(ProfilePassword::Stored::Empty);
}

void TestStartUpRecords::storedTextReadWithinBounds()
{
    QFETCH(QString, stored);
    QFETCH(int, kind);
    const ProfilePassword::Stored parsed = ProfilePassword::parse(stored);
    QCOMPARE(int(parsed.kind), kind);
    // An unusable text must stay shut both for an empty entry, so it isn't taken for a missing
    // password, and for its own text, so it isn't taken for a plain one.
    if (kind == ProfilePassword::Stored::Unusable) {
        QVERIFY(!ProfilePassword::matches(stored, QString()));
        QVERIFY(!ProfilePassword::matches(stored, stored));
    }
}

QTEST_MAIN(TestStartUpRecords)
#include "tst_startuprecords.moc"
