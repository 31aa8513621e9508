// The download manager against a loopback HTTP server: entries per address,
// resumed bodies that never hold a byte twice, time-outs, the body limit,
// redirects left alone, cookies carried between managers, silence after
// AbortAll, and a proxy addressed with whole addresses whose password
// reaches no trace line.
#include "modkit/module/messlog.h"
#include "modkit/testing/testenvironment.h"
#include "modules/dealing/banner/downloadmanager.h"
#include "modules/dealing/dealingtimings.h"
#include "modules/dealing/protocol/idslog.h"
#include "modules/dealing/tests/banner/httpfixture.h"

#include <QFile>
#include <QNetworkProxy>
#include <QtTest>

#include <memory>
#include <stdexcept>

using namespace bannertest;
using Download::CDownloadManager;

namespace {
// What a manager reported, in order.
struct Reports
{
    QStringList finished;
    QList<QPair<QString, int>> errors;
    void watch(CDownloadManager& manager)
    {
        QObject::connect(&manager, &CDownloadManager::SignalDownloadFinished,
                         [this](const CDownloadManager&, const QString& url) { finished << url; });
        QObject::connect(&manager, &CDownloadManager::SignalError,
                         [this](const CDownloadManager&, const QString& url, QNetworkReply::NetworkError error) {
                             errors << qMakePair(url, int(error));
                         });
    }
};

void firstHeaders(Download::CDownloadRequestBuilder& builder)
{
    builder.AddHeader(QStringLiteral("X-Caller"), QStringLiteral("first"));
    builder.AddHeader(QStringLiteral("X-Twice"), QStringLiteral("early"));
    builder.AddHeader(QStringLiteral("X-Twice"), QStringLiteral("late"));
}

void secondHeaders(Download::CDownloadRequestBuilder& builder)
{
    builder.AddHeader(QStringLiteral("X-Caller"), QStringLiteral("second"));
}

const int Whole = 3000;
} // namespace

class TestDownload : public QObject
{
    Q_OBJECT

    std::unique_ptr<fxtest::TestEnvironment> env;
    std::unique_ptr<CHttpFixture> http;
    std::unique_ptr<messLog> log;

    QString logText() const
    {
        QFile file(log->fileName());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private slots:
    void init()
    {
        env = std::make_unique<fxtest::TestEnvironment>();
        QVERIFY(env->IsValid());
        log = std::make_unique<messLog>("Ids", "download.log", 5);
        log->setNameFile(QDir::current().filePath(QStringLiteral("download.log")));
        dealproto::SetLog(log.get());
        dealingTimings().downloadRetryMs = 20;
        dealingTimings().downloadTimeoutMs = 400;
        http = std::make_unique<CHttpFixture>();
        QVERIFY(http->Listen());
    }
    void cleanup()
    {
        http.reset();
        dealingTimings() = DealingTimings();
        dealproto::SetLog(nullptr);
        log.reset();
        env.reset();
    }

    // Two calls for one address share the entry and its first callback;
    // of two headers of one name the later is sent; an answer without
    // Location gives an invalid address; unknown addresses throw.
    void oneEntryPerAddress()
    {
        http->SetHandler([](const HttpRequest&) { return HttpAnswer{200, {}, "hello", -1, false, false}; });
        CDownloadManager manager;
        Reports reports;
        reports.watch(manager);
        const QString url = http->Url(QStringLiteral("/plain"));
        manager.Download(url, true, true, &firstHeaders);
        QTRY_COMPARE(reports.finished.size(), 1);
        manager.Download(url, true, true, &secondHeaders);
        QTRY_COMPARE(reports.finished.size(), 2);
        QCOMPARE(manager.Count(), 1);
        QCOMPARE(http->Requests().size(), 2);
        for (const HttpRequest& request : http->Requests()) {
            QCOMPARE(request.header("X-Caller"), QByteArray("first"));
            QCOMPARE(request.header("X-Twice"), QByteArray("late"));
            // The body was complete: it is asked for whole again.
            QVERIFY(request.header("Range").isNull());
        }
        QCOMPARE(manager.GetData(url), QByteArray("hello"));
        QVERIFY(!manager.GetHeaderLocation(url).isValid());
        QVERIFY(manager.GetHeaderLocation(url).isEmpty());
        QVERIFY_EXCEPTION_THROWN(manager.GetData(QStringLiteral("http://127.0.0.1:1/none")), std::out_of_range);
        QVERIFY_EXCEPTION_THROWN(manager.ClearUrl(QStringLiteral("http://127.0.0.1:1/none")), std::out_of_range);
        manager.ClearUrl(url);
        QCOMPARE(manager.Count(), 0);
    }

    // A body cut off is asked again from where it stopped; whatever the
    // second answer is, the body ends as the resource, byte for byte.
    void resumedBody_data()
    {
        QTest::addColumn<int>("firstBytes");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QByteArray>("range");
        QTest::newRow("206 from the break") << 1000 << "206" << QByteArray("bytes=1000-");
        QTest::newRow("200 ignores the range") << 1000 << "200" << QByteArray("bytes=1000-");
        QTest::newRow("206 from the start") << 1000 << "206 at 0" << QByteArray("bytes=1000-");
        QTest::newRow("206 from elsewhere") << 1000 << "206 at 500" << QByteArray("bytes=1000-");
        QTest::newRow("nothing before the break") << 0 << "200" << QByteArray();
    }
    void resumedBody()
    {
        QFETCH(int, firstBytes);
        QFETCH(QString, second);
        QFETCH(QByteArray, range);
        const QByteArray whole = Pattern(Whole);
        http->SetHandler([&](const HttpRequest& request) {
            HttpAnswer answer;
            answer.body = whole;
            const int n = http->Requests().size();
            if (n == 1) {
                answer.dropAfter = firstBytes;
                if (firstBytes == 0)
                    answer.stall = false;
            } else if (n == 2 && !request.header("Range").isNull()) {
                if (second == QLatin1String("206")) {
                    answer.status = 206;
                    answer.headers << qMakePair(QByteArray("Content-Range"),
                                                "bytes 1000-" + QByteArray::number(Whole - 1) + "/" +
                                                    QByteArray::number(Whole));
                    answer.body = whole.mid(1000);
                } else if (second == QLatin1String("206 at 0")) {
                    answer.status = 206;
                    answer.headers << qMakePair(QByteArray("Content-Range"),
                                                "bytes 0-" + QByteArray::number(Whole - 1) + "/" +
                                                    QByteArray::number(Whole));
                } else if (second == QLatin1String("206 at 500")) {
                    answer.status = 206;
                    answer.headers << qMakePair(QByteArray("Content-Range"),
                                                "bytes 500-" + QByteArray::number(Whole - 1) + "/" +
                                                    QByteArray::number(Whole));
                    answer.body = whole.mid(500);
                }
            }
            return answer;
        });
        CDownloadManager manager;
        Reports reports;
        reports.watch(manager);
        const QString url = http->Url(QStringLiteral("/resource.bin"));
        manager.Download(url, false, false, nullptr);
        QTRY_COMPARE_WITH_TIMEOUT(reports.finished.size(), 1, 10000);
        QVERIFY(!reports.errors.isEmpty());
        QVERIFY(http->Requests().size() >= 2);
        QCOMPARE(http->Requests().at(0).header("Range"), QByteArray());
        QCOMPARE(http->Requests().at(1).header("Range"), range);
        QCOMPARE(manager.GetData(url).size(), Whole);
        QVERIFY(manager.GetData(url) == whole);
    }

    // A request that never ends, or a body over the limit, is an error; the
    // limit holds whether the answer announces its length or not.
    void failures_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("stalled") << "stall";
        QTest::newRow("over the limit, announced") << "large";
        QTest::newRow("over the limit, unannounced") << "large, no length";
        QTest::newRow("not found") << "404";
    }
    void failures()
    {
        QFETCH(QString, kind);
        const QByteArray large = Pattern(int(dealingTimings().downloadBodyLimit) + 1);
        http->SetHandler([&](const HttpRequest&) {
            HttpAnswer answer;
            if (kind == QLatin1String("stall")) {
                answer.stall = true;
            } else if (kind == QLatin1String("404")) {
                answer.status = 404;
                answer.body = "no such picture";
            } else {
                answer.body = large;
                answer.noLength = kind.endsWith(QLatin1String("no length"));
            }
            return answer;
        });
        CDownloadManager manager;
        Reports reports;
        reports.watch(manager);
        const QString url = http->Url(QStringLiteral("/failing"));
        manager.Download(url, false, false, nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(!reports.errors.isEmpty(), 10000);
        QCOMPARE(reports.errors.first().first, url);
        QVERIFY(reports.finished.isEmpty());
        // The retry asks again, from the beginning.
        QTRY_VERIFY_WITH_TIMEOUT(http->Requests().size() >= 2, 10000);
        QCOMPARE(http->Requests().at(1).header("Range"), QByteArray());
        QVERIFY(manager.GetData(url).size() <= int(dealingTimings().downloadBodyLimit));
        manager.ClearUrl(url);
    }

    // A redirect is an answer, not followed: its Location is read.
    void redirectNotFollowed()
    {
        http->SetHandler([this](const HttpRequest& request) {
            HttpAnswer answer;
            if (request.target.startsWith("/view")) {
                answer.status = 302;
                answer.headers << qMakePair(QByteArray("Location"), http->Url(QStringLiteral("/pic.png")).toLatin1());
            }
            return answer;
        });
        CDownloadManager manager;
        Reports reports;
        reports.watch(manager);
        const QString url = http->Url(QStringLiteral("/view?what=Login"));
        manager.Download(url, true, true, nullptr);
        QTRY_COMPARE(reports.finished.size(), 1);
        QCOMPARE(manager.GetHeaderLocation(url), QUrl(http->Url(QStringLiteral("/pic.png"))));
        QCOMPARE(http->Requests().size(), 1);
        QVERIFY(reports.errors.isEmpty());
    }

    // Cookies an answer sets are read from one manager and carried into
    // another, whose next request sends them.
    void cookiesCarried()
    {
        http->SetHandler([](const HttpRequest& request) {
            HttpAnswer answer;
            if (request.target.startsWith("/set"))
                answer.headers << qMakePair(QByteArray("Set-Cookie"), QByteArray("sid=abc123; Path=/"));
            return answer;
        });
        CDownloadManager first;
        CDownloadManager second;
        Reports reports;
        reports.watch(first);
        reports.watch(second);
        const QString set = http->Url(QStringLiteral("/set"));
        QVERIFY(first.GetCookie(set).isEmpty());
        first.Download(set, true, true, nullptr);
        QTRY_COMPARE(reports.finished.size(), 1);
        const Download::CookieList cookies = first.GetCookie(set);
        QCOMPARE(cookies.value("sid"), QByteArray("abc123"));
        QVERIFY(second.GetCookie(set).isEmpty());
        const QString next = http->Url(QStringLiteral("/next"));
        second.SetCookie(next, cookies);
        second.Download(next, true, true, nullptr);
        QTRY_COMPARE(reports.finished.size(), 2);
        QCOMPARE(http->RequestsFor("/next").value(0).header("Cookie"), QByteArray("sid=abc123"));
        // A download without the shared jar sends none.
        second.Download(http->Url(QStringLiteral("/next/plain")), true, false, nullptr);
        QTRY_COMPARE(reports.finished.size(), 3);
        QVERIFY(http->RequestsFor("/next/plain").value(0).header("Cookie").isNull());
    }

    // AbortAll on an empty manager does nothing; on a full one it removes
    // every entry, and none signals afterwards, not even when its answer
    // would have come.
    void abortAllSilences()
    {
        CDownloadManager manager;
        manager.AbortAll();
        QCOMPARE(manager.Count(), 0);
        http->SetHandler([](const HttpRequest&) { return HttpAnswer{200, {}, QByteArray(), -1, true, false}; });
        Reports reports;
        reports.watch(manager);
        manager.Download(http->Url(QStringLiteral("/a")), true, true, nullptr);
        manager.Download(http->Url(QStringLiteral("/b")), true, true, nullptr);
        QTRY_COMPARE(http->Requests().size(), 2);
        manager.AbortAll();
        QCOMPARE(manager.Count(), 0);
        // The aborted requests close their connections. A request started
        // after them times out after theirs would have, and retried: by its
        // error, nothing has come from the aborted ones.
        QTRY_COMPARE(http->OpenConnections(), 0);
        CDownloadManager sentinel;
        Reports sentinelReports;
        sentinelReports.watch(sentinel);
        sentinel.Download(http->Url(QStringLiteral("/sentinel")), false, false, nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(!sentinelReports.errors.isEmpty(), 10000);
        sentinel.AbortAll();
        QVERIFY(reports.finished.isEmpty());
        QVERIFY(reports.errors.isEmpty());
        QCOMPARE(http->RequestsFor("/a").size(), 1);
        QCOMPARE(http->RequestsFor("/b").size(), 1);
    }

    // Through the proxy: requests name the whole address; a challenge is
    // answered with the proxy's user and password; the password is in no
    // trace line.
    void proxyRequests()
    {
        http->SetHandler([](const HttpRequest& request) {
            HttpAnswer answer;
            // The direct request below must be answered at once: a 407 to it
            // would be retried every few milliseconds and counted many times.
            if (request.target == "/direct") {
                answer.body = "direct";
                return answer;
            }
            if (request.header("Proxy-Authorization").isNull()) {
                answer.status = 407;
                answer.headers << qMakePair(QByteArray("Proxy-Authenticate"), QByteArray("Basic realm=\"test\""));
            } else {
                answer.body = "through";
            }
            return answer;
        });
        CDownloadManager manager;
        Reports reports;
        reports.watch(manager);
        manager.SetProxyHost(QStringLiteral("127.0.0.1"));
        manager.SetProxyPort(http->Port());
        manager.SetProxyLogin(QStringLiteral("trader"));
        manager.SetProxyPassword(QStringLiteral("Pr0xyS3cret"));
        QCOMPARE(manager.proxy().type(), QNetworkProxy::HttpProxy);
        const QString url = QStringLiteral("http://adverts.invalid/view.php?what=Login");
        manager.Download(url, true, true, nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(!reports.finished.isEmpty() || !reports.errors.isEmpty(), 10000);
        QCOMPARE(reports.finished, QStringList{url});
        QCOMPARE(manager.GetData(url), QByteArray("through"));
        QVERIFY(!http->Requests().isEmpty());
        for (const HttpRequest& request : http->Requests())
            QCOMPARE(request.target, QByteArray("http://adverts.invalid/view.php?what=Login"));
        QCOMPARE(http->Requests().last().header("Proxy-Authorization"),
                 "Basic " + QByteArray("trader:Pr0xyS3cret").toBase64());
        const QString text = logText();
        QVERIFY(text.contains(QStringLiteral("CDownloadManager::SetProxyLogin(\"trader\")")));
        QVERIFY(text.contains(QStringLiteral("CDownloadManager::SetProxyPassword(")));
        QVERIFY(!text.contains(QStringLiteral("Pr0xyS3cret")));
        // Without the proxy flag the request goes straight to its host.
        const QString direct = http->Url(QStringLiteral("/direct"));
        manager.Download(direct, false, true, nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(reports.finished.contains(direct), 10000);
        QCOMPARE(manager.GetData(direct), QByteArray("direct"));
        QCOMPARE(http->RequestsFor("/direct").size(), 1);
        QCOMPARE(http->RequestsFor("/direct").first().target, QByteArray("/direct"));
    }
};

QTEST_MAIN(TestDownload)
#include "tst_download.moc"
