// The texts of the deal dialogs and the dealing window under en_US: account
// captions and balances, operation and commission sentences, lot texts,
// currency names, the work folders; and the single-shot waits.
#include "modules/dealing/deal/accounttexts.h"
#include "modules/dealing/deal/breakwhait.h"
#include "modules/dealing/model/instrument.h"
#include "modules/dealing/model/positions.h"
#include "modules/dealing/tests/common/modeldouble.h"
#include "modules/dealing/tests/dealbase/loggedsession.h"

#include "modkit/testing/loopbackpeer.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace dealingtest;

namespace {
// With 4 digits the rate is given in points, so 12345.0 is shown as 1.2345. A sumValue of 0 leaves
// the open rate in use; any other sum is expected to give an average rate instead.
CPositionNlf positionOf(int64_t amount, double rate, int64_t sumValue = 0)
{
    CPositionNlf p;
    p.amount = amount;
    p.openRate = rate;
    p.digits = 4;
    p.sumValue = sumValue;
    return p;
}
} // namespace

// All the tests share one session, its settings and its host. A test that changes a switch, the
// language kind, a text or the folder answer puts it back at the end, because the later tests
// count on the defaults.
class TestDealTexts : public QObject
{
    Q_OBJECT
    SocketTestEnvironment env;
    std::unique_ptr<CLoggedSession> logged;

private slots:
    void initTestCase()
    {
        env.setUp();
        // The grouping commas and decimal points in the expected texts come from the default
        // locale. Fixing it here makes the results independent of the machine's own settings.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        logged = std::make_unique<CLoggedSession>();
        QVERIFY(logged->logIn("demo77"));
    }
    void cleanupTestCase() { logged.reset(); }

    void accountCaption_data()
    {
        QTest::addColumn<int>("kindByte");
        QTest::addColumn<bool>("show");
        QTest::addColumn<QString>("expected");
        // Kinds 20 and 0 share one caption. A kind without a caption still gives the login and the
        // separating blank, so the trailing blank in that row is part of the result.
        QTest::newRow("live") << 20 << true << "demo77 (Live account)";
        QTest::newRow("live, old code") << 0 << true << "demo77 (Live account)";
        QTest::newRow("demo") << 21 << true << "demo77 (Demo account)";
        QTest::newRow("contest") << 22 << true << "demo77 (Contest account)";
        QTest::newRow("incentive") << 3 << true << "demo77 (Incentive account)";
        QTest::newRow("other kind: login and one blank") << 9 << true << "demo77 ";
        QTest::newRow("hidden") << 20 << false << "*****";
    }
    void accountCaption()
    {
        QFETCH(int, kindByte);
        QFETCH(bool, show);
        QFETCH(QString, expected);
        logged->session->userInfo().accountKind = uint8_t(kindByte);
        logged->settings->showNumAccount = show;
        // The function both fills the string and returns the text. The starting value shows that
        // the old content is replaced and not added to.
        QString out = QStringLiteral("before");
        QCOMPARE(ShowNameAccount(logged->session.get(), out, QStringLiteral("*****")), expected);
        QCOMPARE(out, expected);
        logged->settings->showNumAccount = true;
    }

    void balance_data()
    {
        QTest::addColumn<double>("balance");
        QTest::addColumn<int>("languageKind");
        QTest::addColumn<bool>("show");
        QTest::addColumn<QString>("expected");
        // Language kind 0 puts the currency sign in front and 1 puts it behind. The sign goes
        // before the finished number, minus included, so -12.5 reads $-12.50. A hidden balance
        // gives the caller's replacement text.
        QTest::newRow("sign after") << 1234.5 << 1 << true << "1,234.50$";
        QTest::newRow("sign before in English") << 1234.5 << 0 << true << "$1,234.50";
        QTest::newRow("minus stays in front") << -12.5 << 0 << true << "$-12.50";
        QTest::newRow("hidden") << 1234.5 << 0 << false << "*****";
    }
    void balance()
    {
        QFETCH(double, balance);
        QFETCH(int, languageKind);
        QFETCH(bool, show);
        QFETCH(QString, expected);
        logged->session->userInfo().balance = balance;
        logged->host->languageKind = languageKind;
        logged->settings->showStateAccount = show;
        QString out;
        QCOMPARE(ShowDeposit(logged->session.get(), out, QStringLiteral("*****")), expected);
        logged->settings->showStateAccount = true;
        logged->host->languageKind = 0;
    }

    void theModulesCurrencySign()
    {
        // The text under this key replaces the dollar sign. An empty text counts as none, and the
        // dollar sign comes back. The key is removed at the end so that the other tests find no
        // such text.
        logged->host->texts.insert("EX0043", QStringLiteral("€"));
        logged->session->userInfo().balance = 5;
        QString out;
        QCOMPARE(ShowDeposit(*logged->session, out, QString()), QStringLiteral("€5.00"));
        logged->host->texts.insert("EX0043", QString());
        QCOMPARE(ShowDeposit(*logged->session, out, QString()), QStringLiteral("$5.00"));
        logged->host->texts.remove("EX0043");
    }

    void withoutASessionTheTextStays()
    {
        QString out = QStringLiteral("kept");
        // The cast gives the null pointer the type that the pointer overload takes. With no
        // session even the replacement text is not written, unlike a session that exists but is
        // not working, as the next test shows.
        ShowNameAccount(static_cast<const CIdsObject*>(nullptr), out, QStringLiteral("*****"));
        ShowDeposit(static_cast<const CIdsObject*>(nullptr), out, QStringLiteral("*****"));
        QCOMPARE(out, QStringLiteral("kept"));
    }

    void notWorkingGivesTheFallback()
    {
        // This session is never logged in, so both calls give the caller's own replacement,
        // whatever it is. The settings and the owner are declared first so that they outlive the
        // session built on them.
        CIdsProperty settings(QStringLiteral("/sounds"));
        QObject owner;
        CIdsObject idle(nullptr, &owner, &settings);
        QString out;
        QCOMPARE(ShowNameAccount(idle, out, QStringLiteral("*****")), QStringLiteral("*****"));
        QCOMPARE(ShowDeposit(idle, out, QStringLiteral("-")), QStringLiteral("-"));
    }

    void operationSentence_data()
    {
        QTest::addColumn<qlonglong>("amount");
        QTest::addColumn<qlonglong>("sumValue");
        QTest::addColumn<double>("openRate"); // points
        QTest::addColumn<QString>("expected");
        QTest::newRow("bought") << 100000LL << 0LL << 12345.0 << "Bought 100,000 EUR vs. USD at the price 1.2345";
        QTest::newRow("sold uses the sell word")
            << -250000LL << 0LL << 12345.0 << "Sold 250,000 EUR vs. USD at the price 1.2345";
        // Amounts below 500 in size, of either sign, leave the caller's text alone, and 500 is the
        // first to give a sentence. The sign only chooses the word; the number is shown without
        // it.
        QTest::newRow("499 leaves the text") << 499LL << 0LL << 12345.0 << "unchanged";
        QTest::newRow("-499 leaves the text") << -499LL << 0LL << 12345.0 << "unchanged";
        QTest::newRow("500 is a sentence") << 500LL << 0LL << 12345.0 << "Bought 500 EUR vs. USD at the price 1.2345";
        QTest::newRow("three thousand million in full")
            << 3000000000LL << 0LL << 12345.0 << "Bought 3,000,000,000 EUR vs. USD at the price 1.2345";
        // The sum wins over the open rate: 2,469,000,000 divided by 200,000 is 12345 points, or
        // 1.2345. The open rate of 9 points would have shown 0.0009. The sum has the opposite sign
        // to the amount, yet the rate is positive.
        QTest::newRow("average rate by the sum")
            << 200000LL << -2469000000LL << 9.0 << "Bought 200,000 EUR vs. USD at the price 1.2345";
    }
    void operationSentence()
    {
        QFETCH(qlonglong, amount);
        QFETCH(qlonglong, sumValue);
        QFETCH(double, openRate);
        QFETCH(QString, expected);
        CInstrument eur(nullptr, MakeInstrum("EUR", "", 4, 1, 1));
        QString out = QStringLiteral("unchanged");
        createOpertionStr(out, &eur, positionOf(amount, openRate, sumValue), "Bought", "Sold", "vs.", "at the price");
        QCOMPARE(out, expected);

        // The text is reset because the first call may have changed it. Without an instrument
        // there are no currency names to show, so it must stay as it is for each of the amounts.
        out = QStringLiteral("unchanged");
        createOpertionStr(out, nullptr, positionOf(amount, 12345.0), "Bought", "Sold", "vs.", "at the price");
        QCOMPARE(out, QStringLiteral("unchanged"));
    }

    void commission_data()
    {
        QTest::addColumn<int>("languageKind");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("expected");
        QTest::newRow("English") << 0 << 0.5 << "Commission for this trade is $0.50 for every 1000";
        QTest::newRow("sign after") << 1 << 1234.5 << "Commission for this trade is 1,234.50$ for every 1000";
    }
    void commission()
    {
        QFETCH(int, languageKind);
        QFETCH(double, amount);
        QFETCH(QString, expected);
        // The function is given no session, yet the host's language kind decides where the sign
        // goes. The amount is shown with two decimals and grouping, while the count of 1000 stays
        // plain.
        logged->host->languageKind = languageKind;
        QString out;
        CreateStrComission(out, "Commission for this trade is", "for every", amount, 1000);
        QCOMPARE(out, expected);
        logged->host->languageKind = 0;
    }

    // The units are negative, as in a sale, but the commission must come out positive. The
    // division uses the size of the amount, not its sign.
    void commissionPerCount()
    {
        double amount = 15;
        QString out;
        // 15 over 30,000 units is 0.50 for every 1000.
        QCOMPARE(CreateStrComission1(out, 1000, -30000, amount), QStringLiteral("Commission $0.50 per 1000"));
    }

    void lots_data()
    {
        QTest::addColumn<float>("lot");
        QTest::addColumn<int>("asUnits");
        QTest::addColumn<bool>("absolute");
        QTest::addColumn<QString>("expected");
        // As lots, the input is in hundredths, so 150 gives 1.5, and needless zeros are dropped:
        // 200 gives 2. As units it is multiplied by 10,000, so 0.15 gives 1,500. 0.15 has no exact
        // float form, so the result has to be shown as a whole number.
        QTest::newRow("150") << 150.0f << 0 << false << "1.5";
        QTest::newRow("200") << 200.0f << 0 << false << "2";
        QTest::newRow("0") << 0.0f << 0 << false << "0";
        QTest::newRow("1000") << 1000.0f << 0 << false << "10";
        QTest::newRow("-150") << -150.0f << 0 << false << "-1.5";
        QTest::newRow("-150 absolute") << -150.0f << 0 << true << "1.5";
        QTest::newRow("0.15 as units") << 0.15f << 1 << false << "1,500";
        QTest::newRow("-0.15 as units") << -0.15f << 1 << false << "-1,500";
        QTest::newRow("-0.15 as units, absolute") << -0.15f << 1 << true << "1,500";
    }
    void lots()
    {
        QFETCH(float, lot);
        QFETCH(int, asUnits);
        QFETCH(bool, absolute);
        QFETCH(QString, expected);
        QString out;
        QCOMPARE(GetStrForLot(out, lot, asUnits, absolute), expected);
    }

    void currencyNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("second");
        QTest::addColumn<int>("usdQuote");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("secondOut");
        // With an empty second name the other currency is USD, and the flag decides the order: 1
        // puts the name first, 0 puts it second.
        QTest::newRow("JPY, flag 0") << "JPY"
                                     << "" << 0 << "USD"
                                     << "JPY";
        QTest::newRow("EUR, flag 1") << "EUR"
                                     << "" << 1 << "EUR"
                                     << "USD";
        // The name holds both currencies, and the second name is taken off its end to leave EUR.
        // In the next row the second name is longer than the whole name, so nothing can be taken
        // off and the name stays as it is.
        QTest::newRow("cross") << "EURJPY"
                               << "JPY" << 0 << "EUR"
                               << "JPY";
        QTest::newRow("second name longer than the name") << "EU"
                                                          << "JPYX" << 0 << "EU"
                                                          << "JPYX";
    }
    void currencyNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, second);
        QFETCH(int, usdQuote);
        QFETCH(QString, first);
        QFETCH(QString, secondOut);
        // The arrays from toLatin1() are temporaries that live until the end of this statement, so
        // their character pointers are valid only while the instrument is being built.
        CInstrument instrument(nullptr,
                               MakeInstrum(name.toLatin1().constData(), second.toLatin1().constData(), 4, usdQuote, 9));
        QString a, b;
        instrument.GetFullTwoName(a, b);
        QCOMPARE(a, first);
        QCOMPARE(b, secondOut);
    }

    void bannerFolderIsCreatedOnce()
    {
        QTemporaryDir dir;
        // The host now answers with folders inside the temporary directory. The banner folder
        // comes from code152 with a Temp level added, the plain one from code50 without it.
        logged->host->answer = FolderAnswer(dir.path());
        const QString base = dir.path() + QStringLiteral("/code152");
        QString out;
        QCOMPARE(getTempBanerFolder(out), base + QStringLiteral("/Temp/Action"));
        QVERIFY(QFileInfo(base + QStringLiteral("/Temp/Action")).isDir());
        // A file kept there survives the next call, which only returns the path.
        QFile kept(out + QStringLiteral("/advert.png"));
        QVERIFY(kept.open(QIODevice::WriteOnly));
        kept.close();
        QCOMPARE(getTempBanerFolder(out), base + QStringLiteral("/Temp/Action"));
        QVERIFY(kept.exists());

        QCOMPARE(getTempFolder(out), dir.path() + QStringLiteral("/code50/Action"));
        QVERIFY(QFileInfo(out).isDir());
        // The temporary directory is deleted when this test ends, so the answer that points into
        // it must not stay for the next tests.
        logged->host->answer = nullptr;
    }

    void withoutAFolderTheProgramsFolderIsTheBase()
    {
        // The core answers 1, or 0 with an empty path: never the root folder.
        for (int result : {1, 0}) {
            // The answer never writes a path through its second argument. A result of 0 therefore
            // comes with an empty path, which must be treated like the failure result 1.
            logged->host->answer = [result](int, FX_WPARAM) { return result; };
            QString out;
            getTempBanerFolder(out);
            QCOMPARE(out, QCoreApplication::applicationDirPath() + QStringLiteral("/Temp/Action"));
        }
        logged->host->answer = nullptr;
    }

    void cancelWaitFiresOnceWhenStartedTwice()
    {
        // The second start must not lead to a second signal, whether it restarts the wait or is
        // ignored. The signal carries the text, empty here, and the number given to the
        // constructor.
        break_whait::CBreakWhaitDeal wait(100, 6011);
        QSignalSpy spy(&wait, &break_whait::CBreakWhaitDeal::IsTimeCancel);
        wait.StartCancel();
        wait.StartCancel();
        QVERIFY(spy.wait(5000));
        // A witness twice as long: nothing more arrives meanwhile.
        break_whait::CBreakWhait witness(200, 1, QStringLiteral("witness"));
        QSignalSpy witnessed(&witness, &break_whait::CBreakWhait::IsTime);
        // The witness starts only after the first signal and runs for 200 ms against 100 ms, so a
        // timer left over from the second start would have fired before it ends.
        witness.Start();
        QVERIFY(witnessed.wait(5000));
        QCOMPARE(spy.count(), 1);
        QVERIFY(spy.at(0).at(0).toString().isEmpty());
        QCOMPARE(spy.at(0).at(1).toInt(), 6011);
        QVERIFY(!wait.isActive());
    }

    // Absence can't be waited for directly. The witness, started after the stop and three times as
    // long, gives a stopped wait that still fires the time to show itself, and its own signal
    // proves that the event loop was running.
    void stoppedWaitGivesNothing()
    {
        break_whait::CBreakWhaitDeal wait(50, 6031);
        QSignalSpy spy(&wait, &break_whait::CBreakWhaitDeal::IsTimeCancel);
        break_whait::CBreakWhait witness(150, 1, QStringLiteral("witness"));
        QSignalSpy witnessed(&witness, &break_whait::CBreakWhait::IsTime);
        wait.StartCancel();
        wait.Stop();
        witness.Start();
        QVERIFY(witnessed.wait(5000));
        QCOMPARE(witnessed.at(0).at(0).toString(), QStringLiteral("witness"));
        QCOMPARE(spy.count(), 0);
    }
};

QTEST_MAIN(TestDealTexts)
#include "tst_dealtexts.moc"
