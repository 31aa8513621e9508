// The texts the banner sends to the advertising server: the labels of a
// profit or loss, the request codes, the queries, the addresses and the
// request headers.
#include "modules/dealing/banner/banner.h"
#include "modules/dealing/banner/bannertexts.h"
#include "modules/dealing/banner/downloadrequest.h"

#include <QRegularExpression>
#include <QUrl>
#include <QWidget>
#include <QtTest>

namespace {
using Headers = QList<QPair<QString, QString>>;

// Runs the callback on a builder of its own and copies out the pairs in iteration order. Comparing
// the result therefore fails on a moved, missing or additional header as well as on a changed
// value.
Headers headersOf(void (*callback)(Download::CDownloadRequestBuilder&), const QString& address)
{
    Download::CDownloadRequestBuilder builder(address);
    callback(builder);
    Headers headers;
    for (auto it = builder.HeaderBegin(); it != builder.HeaderEnd(); ++it)
        headers << *it;
    return headers;
}

// Holds for exactly eight lowercase hex digits: "00ff12ab" passes, while "00FF12AB" or a
// seven-digit code does not.
bool isCode(const QString& code)
{
    static const QRegularExpression eightHex(QStringLiteral("^[0-9a-f]{8}$"));
    return eightHex.match(code).hasMatch();
}
} // namespace

// Apart from queries(), the tests call static members and free functions, so they need no Action.
// Where the expected text contains a random code, the test checks its form and reads its value
// back from the object.
class TestBannerTexts : public QObject
{
    Q_OBJECT

private slots:
    void labels_data()
    {
        QTest::addColumn<float>("figure");
        QTest::addColumn<QString>("label");
        // The neutral band is lopsided: it reaches below -1.9 but ends before 1, as the rows for
        // -2 and 1 show.
        QTest::newRow("small profit") << 0.5f << "nopos";
        QTest::newRow("small loss") << -1.9f << "nopos";
        QTest::newRow("zero") << 0.0f << "nopos";
        QTest::newRow("1") << 1.0f << "p1";
        QTest::newRow("1.5") << 1.5f << "p1";
        QTest::newRow("60") << 60.0f << "p50";
        QTest::newRow("1000") << 1000.0f << "p1000";
        QTest::newRow("999999") << 999999.0f << "p700000";
        QTest::newRow("2.5 million") << 2500000.0f << "p1000000";
        // A loss is labelled more mildly than a profit of the same size: 60 gives p50 but -60
        // gives l25. The pair -24 and -25 pins one boundary, where l2 becomes l5.
        QTest::newRow("-2") << -2.0f << "l2";
        QTest::newRow("-4.9") << -4.9f << "l2";
        QTest::newRow("-5") << -5.0f << "l2";
        QTest::newRow("-24") << -24.0f << "l2";
        QTest::newRow("-25") << -25.0f << "l5";
        QTest::newRow("-60") << -60.0f << "l25";
        QTest::newRow("-100") << -100.0f << "l50";
        QTest::newRow("-999999") << -999999.0f << "l100000";
        QTest::newRow("-1000000") << -1000000.0f << "l500000";
        QTest::newRow("-5000000") << -5000000.0f << "l500000";
    }
    void labels()
    {
        QFETCH(float, figure);
        QFETCH(QString, label);
        QCOMPARE(banner::Action::getParamRange(figure), label);
    }

    // Every query takes a new code, an empty one too.
    void queries_data()
    {
        QTest::addColumn<float>("figure");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("query");
        // The expected queries stop at "n=" because the code after it differs from call to call;
        // queries() appends it. A login carries no label, whatever the figure.
        QTest::newRow("login") << -60.0f << 0 << "?what=Login/Tolmar/real&clientid=0&n=";
        QTest::newRow("loss") << -60.0f << 1 << "?what=Loss/l25/Tolmar/real&clientid=0&n=";
        QTest::newRow("profit") << 60.0f << 1 << "?what=Profit/p50/Tolmar/real&clientid=0&n=";
        // Kind 1 has no query for a neutral figure, whereas kind 2 sends nopos for one.
        QTest::newRow("neutral") << 0.5f << 1 << "";
        QTest::newRow("timer, neutral") << 0.0f << 2 << "?what=Timer/nopos/Tolmar/real&clientid=0&n=";
        QTest::newRow("timer, loss") << -60.0f << 2 << "?what=Timer/l25/Tolmar/real&clientid=0&n=";
        QTest::newRow("other kind") << 5.0f << 7 << "?what=/Tolmar/real&clientid=0&n=";
    }
    void queries()
    {
        QFETCH(float, figure);
        QFETCH(int, kind);
        QFETCH(QString, query);
        QWidget form;
        // Declared after its parent, so it is destroyed first and detaches itself; in the other
        // order the form would delete an object on the stack.
        QWidget area(&form);
        area.resize(200, 40);
        banner::Action action(&form, &area, QString(), nullptr);
        action.startShowBanner(QStringLiteral("Tolmar"), true);
        const QString result = action.getStrRequest(figure, kind);
        // Must be read before the second getStrRequest, which replaces it.
        const QString code = action.lastCode();
        QVERIFY(isCode(code));
        if (query.isEmpty())
            QVERIFY(result.isEmpty());
        else
            QCOMPARE(result, query + code);
        // The next query's code is a new one of the same form.
        action.getStrRequest(figure, kind);
        QVERIFY(isCode(action.lastCode()));
    }

    void codes()
    {
        QSet<QString> seen;
        for (int i = 0; i < 50; ++i) {
            const QString code = banner::Action::getCode();
            QVERIFY2(isCode(code), qPrintable(code));
            seen << code;
        }
        // Asks only that the fifty codes are not all alike, so a chance repeat does not fail the
        // test.
        QVERIFY(seen.size() > 1);
    }

    void addresses()
    {
        QCOMPARE(banner::Action::GetUrlByAddress(QStringLiteral("http://127.0.0.1/a?b=1")).toString(),
                 QStringLiteral("http://127.0.0.1/a?b=1"));
        // A file address becomes an http one with "file" as its host. The expected text passes
        // through QUrl too, so both sides are normalised alike.
        QCOMPARE(banner::Action::GetUrlByAddress(QStringLiteral("file:/etc/x")).toString(),
                 QUrl(QStringLiteral("http://file:/etc/x")).toString());
    }

    void headers()
    {
        const QString address = QStringLiteral("http://ads.example:8080/a/b/c.php?what=x");
        const QPair<QString, QString> host{QStringLiteral("host"), QStringLiteral("ads.example")};
        // The referer keeps the folder up to its last slash and has port 85 in place of the
        // address's 8080; the host header has no port.
        const QPair<QString, QString> referer{QStringLiteral("referer"), QStringLiteral("http://ads.example:85/a/b/")};
        const Headers common{{"Accept-Language", "ru,en-us;q=0.5"},
                             {"Accept-Encoding", "gzip, deflate"},
                             {"user-agent", "Mozilla/4.0 (compatible; MSIE 5.0; Windows 98)"},
                             {"Cache-Control", "max-age=259200"}};
        QCOMPARE(headersOf(&banner::SetHost, address), (Headers{host, referer}));
        // The order counts here: accept comes before the host pair and connection comes last. The
        // click request below has neither.
        const Headers view = Headers{{"accept", "*/*"}, host, referer} + common + Headers{{"connection", "keep-alive"}};
        QCOMPARE(headersOf(&banner::FileNameGetterCallback, address), view);
        const Headers click = Headers{host, referer} + common;
        QCOMPARE(headersOf(&banner::ClickUrlGetterCallback, address), click);
        // A path without a folder gives the bare host.
        QCOMPARE(headersOf(&banner::SetHost, QStringLiteral("http://127.0.0.1")).value(1).second,
                 QStringLiteral("http://127.0.0.1:85"));
    }
};

// queries() creates widgets, which need the application object this macro sets up.
QTEST_MAIN(TestBannerTexts)
#include "tst_bannertexts.moc"
