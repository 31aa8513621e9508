// Login bodies, the scrambler and its key setting, option sets, the body of
// packet 4, the initialization state and the language code.
#include "modkit/records/coremessages.h"
#include "modkit/testing/fakecore.h"
#include "modkit/testing/testenvironment.h"
#include "modules/dealing/protocol/bodies.h"
#include "modules/dealing/protocol/idsexception.h"
#include "modules/dealing/protocol/initialization.h"
#include "modules/dealing/protocol/options.h"
#include "modules/dealing/protocol/scrambler.h"

#include <QtTest>

#include <cstring>

namespace {
// The length comes from the return value and not from a search for a terminator, because a
// scrambled byte may itself be 0. The buffer has one spare byte beyond the text.
QByteArray scrambled(const QByteArray& text)
{
    QByteArray out(text.size() + 1, 0);
    const int n = Encrypt(text.constData(), text.size(), out.data());
    return out.left(n);
}

// Decrypt is told the length, so zero bytes inside the wire text do not end it. The final cut
// drops the spare byte of the buffer.
QByteArray plain(const QByteArray& wire)
{
    QByteArray out(wire.size() + 1, 0);
    Decrypt(wire.constData(), unsigned(wire.size()), out.data());
    return out.left(wire.size());
}

// A UTF-8 password whose last byte meets the key's first byte, so the
// first scrambled byte of any login text ending in it is 0.
QByteArray passwordWithZeroByte()
{
    // The scrambler negates a text byte and XORs it with a key byte, so the result is 0 when the
    // negated byte equals the key byte. For a key starting with 'A', 0x41, this gives 0xBF: its
    // negation is 0x41 again. After 0xC2 that byte is valid UTF-8 only between 0x80 and 0xBF,
    // which needs a first key byte from 0x41 to 0x80.
    const unsigned char hit = static_cast<unsigned char>(-static_cast<unsigned char>(dealproto::ScramblerKey()[0]));
    QByteArray password("pw");
    password.append(char(0xC2));
    password.append(char(hit));
    return password;
}

// The index must be 0 to 5, as nothing checks it. Entry 5 is spelled differently from entry 3 and
// stands for a name that has no code of its own.
QByteArray languageName(int index)
{
    static const char* names[] = {"English", "Russian", "Chinese (Simplified)", "Portugues", "Spanish", "Portuguese"};
    return names[index];
}
} // namespace

class TestDealBodies : public QObject
{
    Q_OBJECT

private slots:
    // The key is shared by the whole process and scramblerKeySetting() loads others. Resetting it
    // before each row keeps the results independent of the order of the tests.
    void init() { dealproto::ResetScramblerKey(); }

    void scramblerRoundTrip_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("abc") << QByteArray("abc");
        QTest::newRow("199 bytes") << QByteArray(199, 'k');
        QTest::newRow("utf-8 with a zero scrambled byte") << "login " + passwordWithZeroByte();
    }
    void scramblerRoundTrip()
    {
        QFETCH(QByteArray, text);
        const QByteArray wire = scrambled(text);
        // Scrambling adds no header or padding: the wire text is as long as the plain text.
        QCOMPARE(wire.size(), text.size());
        QCOMPARE(plain(wire), text);
    }

    void scramblerWalksTextBackwards()
    {
        const QByteArray wire = scrambled("abc");
        // The first wire byte comes from the last letter: 'c' is 0x63, negated 0x9D, and then
        // XORed with the key's first byte.
        const unsigned char expected = static_cast<unsigned char>(-static_cast<unsigned char>('c')) ^
            static_cast<unsigned char>(dealproto::ScramblerKey()[0]);
        QCOMPARE(static_cast<unsigned char>(wire[0]), expected);
        char zeroTerminated[8] = {};
        // The form without a length takes a terminated string and returns its destination. It must
        // give the same three bytes as the form with a length, followed by a zero.
        QCOMPARE(Encrypt("abc", zeroTerminated), zeroTerminated);
        QCOMPARE(QByteArray(zeroTerminated, 3), wire);
        QCOMPARE(zeroTerminated[3], char(0));
    }

    void loginBody_data()
    {
        QTest::addColumn<QByteArray>("login");
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<int>("language");
        QTest::newRow("one letter each") << QByteArray("a") << QByteArray("b") << 4;
        QTest::newRow("password with a zero scrambled byte") << QByteArray("trader") << passwordWithZeroByte() << 2;
    }
    void loginBody()
    {
        QFETCH(QByteArray, login);
        QFETCH(QByteArray, password);
        QFETCH(int, language);
        // The body starts with two unscrambled bytes, 156 and the language, and the scrambled
        // "login password" text follows. For "a" and "b" that makes 2 + 3 = 5 bytes.
        CBodyLogin body(login.constData(), password.constData(), language);
        const QByteArray text = login + " " + password;
        QCOMPARE(body.wireLength(), 2 + text.size());
        QCOMPARE(int(body.data()[0]), 156);
        QCOMPARE(int(body.data()[1]), language);
        // The length is given explicitly, because in the second row the first byte of this text is
        // 0.
        const QByteArray wireText(reinterpret_cast<const char*>(body.data() + 2), text.size());
        QCOMPARE(wireText, scrambled(text));
        QCOMPARE(plain(wireText), text);
    }

    void zeroByteDoesNotCutTheLogin()
    {
        const QByteArray password = passwordWithZeroByte();
        CBodyLogin body("trader", password.constData(), 2);
        QCOMPARE(int(body.data()[2]), 0); // the byte a strlen would stop at
        // The 7 is "trader" with its blank and the password has 4 bytes, so the body is 13 bytes
        // long. A length found by strlen would stop right after the two leading bytes.
        QCOMPARE(body.wireLength(), 2 + 7 + password.size());
    }

    void changePasswordBody()
    {
        CBodyChangePassword body("old", "new1");
        // This body has no leading bytes and joins its parts with a carriage return instead of a
        // blank: 3 + 1 + 4 = 8. The account body below is just as long as its text, 13.
        QCOMPARE(body.wireLength(), 8);
        QCOMPARE(plain(QByteArray(reinterpret_cast<const char*>(body.data()), 8)), QByteArray("old\rnew1"));
        CBodyNewAccount account("name=x;mail=y");
        QCOMPARE(account.wireLength(), 13);
    }

    void tooLongTextIsRefused_data()
    {
        QTest::addColumn<int>("passwordLength");
        QTest::addColumn<bool>("refused");
        // The login "a" and the blank take 2 of the characters, so the rows test whole texts of
        // 199 and 200. The limit applies to the joined text and not to the password alone.
        QTest::newRow("199 fits") << 199 - 2 << false;
        QTest::newRow("200 refused") << 200 - 2 << true;
    }
    void tooLongTextIsRefused()
    {
        QFETCH(int, passwordLength);
        QFETCH(bool, refused);
        const QByteArray password(passwordLength, 'p');
        bool thrown = false;
        try {
            CBodyLogin body("a", password.constData(), 2);
            // The accepted row gives 2 leading bytes, 2 for "a" and the blank, and 197 for the
            // password: 201 in all.
            QCOMPARE(body.wireLength(), 2 + 2 + passwordLength);
        } catch (const IdsException&) {
            thrown = true;
        }
        QCOMPARE(thrown, refused);
    }

    void scramblerKeySetting_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("key");
        // The valid key has 24 characters. The one with a blank inside also has 24, so it is the
        // blank and not the length that sends it back to the default.
        const QByteArray other = "ABCDEFGHIJKLMNOPQRSTUVWX";
        QTest::newRow("no section") << QByteArray("[QFReal]\nIP=1.2.3.4\n")
                                    << QByteArray(dealproto::DefaultScramblerKey);
        QTest::newRow("valid") << "[Dealing]\nScramblerKey=" + other + "\n" << other;
        QTest::newRow("too short") << QByteArray("[Dealing]\nScramblerKey=ABC\n")
                                   << QByteArray(dealproto::DefaultScramblerKey);
        QTest::newRow("a blank inside") << QByteArray("[Dealing]\nScramblerKey=ABCDEFGHIJK MNOPQRSTUVWX\n")
                                        << QByteArray(dealproto::DefaultScramblerKey);
    }
    void scramblerKeySetting()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, key);
        fxtest::TestEnvironment environment;
        const QString path = environment.FilePath("transport.cfg");
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(file);
        // Closing writes the buffered text out, so the loader finds the complete file.
        out.close();
        QCOMPARE(dealproto::LoadScramblerKey(path), key);
        QFile again(path);
        QVERIFY(again.open(QIODevice::ReadOnly));
        QCOMPARE(again.readAll(), file); // read only, never written
        // Both sides scramble with the key in use.
        QCOMPARE(plain(scrambled("abc")), QByteArray("abc"));
    }

    void packetInitBody()
    {
        packet::Init body;
        // The comparison uses the body's own length, so a body longer or shorter than these four
        // bytes fails too.
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(body.data()), body.length()),
                 QByteArray::fromHex("02007f01"));
    }

    void setOption()
    {
        options::Client set;
        set.SetOption(32, true);
        QCOMPARE(set.source(), (std::vector<unsigned char>{0x20}));
        QVERIFY(set.GetOption(32));
        // Switching the option off clears its bit but keeps the byte, so the source is one zero
        // byte and not empty.
        set.SetOption(32, false);
        QCOMPARE(set.source(), (std::vector<unsigned char>{0x00}));
        QVERIFY(!set.GetOption(32));

        // An option listed at byte 1 is not read from a 1-byte input.
        options::Vormi vormi;
        const unsigned char one[] = {0xFF};
        vormi.SetOptions(one, 1);
        QVERIFY(vormi.GetOption(64));
        const unsigned char two[] = {0x00, 0x01};
        vormi.SetOptions(two, 2);
        QVERIFY(!vormi.GetOption(1)); // the entry at byte 0 decides, not the set bit at byte 1
    }

    void optionRules_data()
    {
        QTest::addColumn<int>("set"); // 0 General, 1 Trader
        QTest::addColumn<int>("connection");
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("effective");
        QTest::newRow("general 8 on data only: leverage off") << 0 << int(tcData) << 8 << false;
        QTest::newRow("general 8 on dealer only") << 0 << int(tcDealer) << 8 << false;
        QTest::newRow("trader 8 on dealer only: commission return on") << 1 << int(tcDealer) << 8 << true;
        QTest::newRow("trader 16 on data only") << 1 << int(tcData) << 16 << true;
    }
    void optionRules()
    {
        QFETCH(int, set);
        QFETCH(int, connection);
        QFETCH(int, id);
        QFETCH(bool, effective);
        // The option's number is also its bit mask: 8 is the byte 0x08, sent here as a one-byte
        // option set.
        const unsigned char bytes[] = {static_cast<unsigned char>(id)};
        if (set == 0) {
            options::General general;
            general.SetOptions(TypeConnect(connection), bytes, 1);
            // The form with a connection reads what that connection sent, and so is true in both
            // rows. The form without one joins both connections, and is false while only one of
            // them has sent the option.
            QVERIFY(general.GetOption(TypeConnect(connection), static_cast<unsigned char>(id)));
            QCOMPARE(general.GetOption(static_cast<unsigned char>(id)), effective);
        } else {
            options::Trader trader;
            trader.SetOptions(TypeConnect(connection), bytes, 1);
            // Here one connection is enough, whichever of the two it is, in contrast to the
            // general set.
            QCOMPARE(trader.GetOption(static_cast<unsigned char>(id)), effective);
        }
    }

    void generalNeedsBothConnections()
    {
        options::General general;
        const unsigned char bytes[] = {8};
        // Option 8 takes effect only once both connections have sent it. Init() then forgets it
        // again.
        general.SetOptions(tcData, bytes, 1);
        general.SetOptions(tcDealer, bytes, 1);
        QVERIFY(general.GetOption(8));
        general.Init();
        QVERIFY(!general.GetOption(8));
    }

    void traderOptionsOred()
    {
        options::Trader trader;
        const unsigned char data[] = {0x01, 0x10};
        const unsigned char dealer[] = {0x08};
        trader.SetOptions(tcData, data, 2);
        trader.SetOptions(tcDealer, dealer, 1);
        unsigned char out[4] = {};
        // The bytes are joined with OR: 0x01 and 0x08 give 0x09, and 0x10 stays as it is because
        // the dealer's shorter set adds nothing at byte 1. The result is as long as the longer
        // set, but never longer than the given buffer, as the last check shows with 1.
        QCOMPARE(trader.GetOptions(out, 4), 2);
        QCOMPARE(int(out[0]), 0x09);
        QCOMPARE(int(out[1]), 0x10);
        QCOMPARE(trader.GetOptions(out, 1), 1);
    }

    void initialization_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("initialised");
        QTest::addColumn<bool>("ready");
        // d: data, D: dealer; L login, I instruments, P positions, U user information, T deal type,
        // B 206, E 207; R mark ready; i/j Init of data/dealer; z Init of both
        const QString all = "dL dI dP dU DL DT";
        // Being initialised does not make the state ready: that takes the step R, so this row ends
        // with ready false.
        QTest::newRow("every flag") << all << true << false;
        QTest::newRow("206 without 207 with every flag") << all + " dB DB" << false << false;
        // A begin and an end on both connections stand in for all the flags. The row above shows
        // the other side: a begin without its end undoes flags that were already complete.
        QTest::newRow("207 without flags") << "dB dE DB DE" << true << false;
        QTest::newRow("positions on the dealer connection count nothing") << "dL dI DP dU DL DT" << false << false;
        QTest::newRow("deal type on the data connection counts nothing") << "dL dI dP dU DL dT" << false << false;
        // The two results part here: a new start of the dealer connection loses the initialised
        // state but keeps ready, whereas one of the data connection clears both.
        QTest::newRow("dealer Init keeps ready") << all + " R j" << false << true;
        QTest::newRow("data Init clears ready") << all + " R i" << false << false;
        QTest::newRow("Init of both clears ready") << all + " R z" << false << false;
    }
    void initialization()
    {
        QFETCH(QString, script);
        QFETCH(bool, initialised);
        QFETCH(bool, ready);
        initialization::Quarne state;
        state.Init();
        for (const QString& step : script.split(' ', Qt::SkipEmptyParts)) {
            if (step == "R") {
                // Ready is set only on an initialised state, so a script that places R too early
                // fails at this check.
                QVERIFY(state.IsInit());
                state.SetInitializationReady();
                continue;
            }
            if (step == "i" || step == "j" || step == "z") {
                if (step == "z")
                    state.Init();
                else
                    state.Init(step == "i" ? tcData : tcDealer);
                continue;
            }
            // A first letter other than 'd' counts as the dealer connection.
            const TypeConnect c = step[0] == 'd' ? tcData : tcDealer;
            switch (step[1].toLatin1()) {
            case 'L':
                // Only the login has a flag for each connection. The other letters send the same
                // flag whatever the connection, which lets the "DP" and "dT" rows deliver one on
                // the wrong side.
                state.Recived(c == tcData ? initialization::tpDataLogin : initialization::tpDealerLogin, c);
                break;
            case 'I':
                state.Recived(initialization::tpInstruments, c);
                break;
            case 'P':
                state.Recived(initialization::tpPositions, c);
                break;
            case 'U':
                state.Recived(initialization::tpUserInfo, c);
                break;
            case 'T':
                state.Recived(initialization::tpDealType, c);
                break;
            case 'B':
                state.InitBegin(c);
                break;
            case 'E':
                state.InitEnd(c);
                break;
            default:
                QFAIL("bad script");
            }
        }
        // The results are read once, after the last step, so a row describes the end state and not
        // the way there.
        QCOMPARE(state.IsInit(), initialised);
        QCOMPARE(state.IsInitializationReady(), ready);
    }

    void languageCode_data()
    {
        QTest::addColumn<int>("current"); // index into the list, -1: none current, -2: no list
        QTest::addColumn<int>("code");
        // The code depends on the name and not on the place in the list: English is first but has
        // code 2, and Russian is second with code 1. Code 2 is also the fallback when no usable
        // name is found.
        QTest::newRow("English") << 0 << 2;
        QTest::newRow("Russian") << 1 << 1;
        QTest::newRow("Chinese") << 2 << 3;
        QTest::newRow("Portugues") << 3 << 4;
        QTest::newRow("Spanish") << 4 << 5;
        QTest::newRow("a name not in the list") << 5 << 2;
        QTest::newRow("none current") << -1 << 2;
        QTest::newRow("no languages") << -2 << 2;
    }
    void languageCode()
    {
        QFETCH(int, current);
        QFETCH(int, code);
        fxtest::CFakeCore core;
        // -1 keeps the six names and marks none as current, while -2 reports an empty list.
        const int count = current == -2 ? 0 : 6;
        core.Answer(CORE_GET_COUNT_LANGUAGE, [count](void*, FX_WPARAM w, FX_LPARAM) {
            reinterpret_cast<coreLanguageList*>(w)->count = count;
            return 0;
        });
        core.Answer(CORE_GET_LIST_LANGUAGE, [current](void*, FX_WPARAM w, FX_LPARAM) {
            auto* list = reinterpret_cast<coreLanguageList*>(w);
            // The list arrives with its count and its storage supplied by the caller, so the count
            // has to be asked for first; the loop fills no more entries than that.
            for (int i = 0; i < list->count; ++i) {
                std::strcpy(list->list[i].name, languageName(i).constData());
                list->list[i].current = i == current ? 1 : 0;
            }
            return 0;
        });
        QCOMPARE(GetTypeLanguage(&fxtest::CFakeCore::Send, core.Handle()), code);
        // Without a callback there is no core to ask, and the fallback 2 is returned.
        QCOMPARE(GetTypeLanguage(nullptr, nullptr), 2);
    }
};

QTEST_MAIN(TestDealBodies)
#include "tst_dealbodies.moc"
