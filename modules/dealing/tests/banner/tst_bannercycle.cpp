// The advertising banner's cycle against a loopback advertising server: the
// view request with its headers, the redirect and its cookie leading to the
// picture, the picture kept inside the banner folder and shown, the click
// request and the address a click reports; names, targets and pictures the
// server should not be trusted with; the ticks' queries by the figures;
// errors and a stop in the middle of a cycle.
#include "modkit/module/messlog.h"
#include "modkit/records/corerecords.h"
#include "modkit/testing/testenvironment.h"
#include "modules/dealing/banner/banner.h"
#include "modules/dealing/banner/downloadmanager.h"
#include "modules/dealing/dealingtimings.h"
#include "modules/dealing/tests/common/dealinglog.h"
#include "modules/dealing/tests/banner/httpfixture.h"
#include "modules/dealing/wizard/labelaction.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLabel>
#include <QRegularExpression>
#include <QTcpServer>
#include <QUrlQuery>
#include <QtTest>

#include <memory>

using namespace bannertest;

namespace {
// The position form's part: it answers the banner's question for the
// figures with those a test sets.
class CFiguresTarget : public QWidget
{
public:
    bannerParam figures;
    int asked = 0;

protected:
    void customEvent(QEvent* event) override
    {
        if (int(event->type()) == events::IdsParam) {
            static_cast<events::IdsParamEvent*>(event)->param = figures;
            ++asked;
        }
    }
};

const unsigned Red = 0xff0000;
const unsigned Green = 0x00c000;
const char Advertised[] = "http://advertised.example/offer?id=7";

QString what(const HttpRequest& request)
{
    return QUrlQuery(QUrl(QString::fromLatin1(request.target)).query()).queryItemValue(QStringLiteral("what"));
}
} // namespace

class TestBannerCycle : public QObject
{
    Q_OBJECT

    std::unique_ptr<fxtest::TestEnvironment> env;
    std::unique_ptr<CHttpFixture> http;
    std::unique_ptr<CFiguresTarget> target;
    std::unique_ptr<banner::Action> action;
    QLabel* area = nullptr;
    QString folder;
    // What the server answers: the picture a view leads to, the pictures by
    // path, the click target.
    QByteArray location;
    QMap<QByteArray, HttpAnswer> pictures;
    QByteArray clickTarget;
    bool stallPictures = false;

    QColor shown() const
    {
        return action->pictureButton()->grab().toImage().pixelColor(area->width() / 2, area->height() / 2);
    }
    // Runs one cycle from its start to its end.
    bool cycleEnds()
    {
        return QTest::qWaitFor([this] { return !action->cycleInProgress(); }, 10000);
    }
    QList<HttpRequest> views() const { return http->RequestsFor("/adview.php"); }
    QList<HttpRequest> clicks() const { return http->RequestsFor("/adclick.php"); }
    QList<HttpRequest> pictureRequests() const
    {
        QList<HttpRequest> out;
        for (const HttpRequest& request : http->Requests())
            if (!request.target.startsWith("/adview.php") && !request.target.startsWith("/adclick.php"))
                out << request;
        return out;
    }
    void tick() { QVERIFY(QMetaObject::invokeMethod(action.get(), "TimerNewRequestDone")); }

private slots:
    void init()
    {
        env = std::make_unique<fxtest::TestEnvironment>();
        QVERIFY(env->IsValid());
        folder = env->Path() + QStringLiteral("/user/Temp/Action");
        QVERIFY(QDir().mkpath(folder));
        // The ticks come from the test; the timer's own would come much later.
        dealingTimings().bannerTickMs = 3600000;
        dealingTimings().downloadTimeoutMs = 2000;
        http = std::make_unique<CHttpFixture>();
        QVERIFY(http->Listen());
        location = http->Url(QStringLiteral("/pics/offer1.png")).toLatin1();
        pictures.clear();
        pictures.insert("/pics/offer1.png", HttpAnswer{200, {}, Picture(40, 20, Red), -1, false, false});
        pictures.insert("/pics/offer2.png", HttpAnswer{200, {}, Picture(40, 20, Green), -1, false, false});
        clickTarget = Advertised;
        stallPictures = false;
        http->SetHandler([this](const HttpRequest& request) {
            HttpAnswer answer;
            if (request.target.startsWith("/adview.php")) {
                answer.status = 302;
                if (!location.isNull())
                    answer.headers << qMakePair(QByteArray("Location"), location);
                answer.headers << qMakePair(QByteArray("Set-Cookie"), QByteArray("vid=v1; Path=/"));
            } else if (request.target.startsWith("/adclick.php")) {
                answer.status = 302;
                if (!clickTarget.isNull())
                    answer.headers << qMakePair(QByteArray("Location"), clickTarget);
            } else if (stallPictures) {
                answer.stall = true;
            } else {
                const QByteArray path = QUrl(QString::fromLatin1(request.target)).path(QUrl::FullyEncoded).toLatin1();
                answer = pictures.value(path, HttpAnswer{200, {}, Picture(40, 20, Red), -1, false, false});
            }
            return answer;
        });
        target = std::make_unique<CFiguresTarget>();
        target->resize(400, 100);
        area = new QLabel(target.get());
        area->setGeometry(10, 10, 234, 60);
        mwiProxyState proxy{};
        action = std::make_unique<banner::Action>(target.get(), area, folder, &proxy);
        action->setBaseAddresses(http->Url(QStringLiteral("/adview.php")), http->Url(QStringLiteral("/adclick.php")));
        target->show();
        QVERIFY(QTest::qWaitForWindowExposed(target.get()));
    }
    void cleanup()
    {
        action.reset();
        target.reset();
        http.reset();
        dealingTimings() = DealingTimings();
        fx::textLogLimits() = fx::TextLogLimits();
        env.reset();
    }

    // No advertising server answers: the banner tries once a minute all
    // day. The first failed try is in the dealing log; the same failure
    // again adds nothing, until the failure changes or a try goes through.
    // The log rolls over at its size, keeping one older copy, so that a
    // day of tries cannot fill the disk.
    void failingTryLoggedOnceAndLogBounded()
    {
        dealingtest::CDealingLog log;
        const QString path = QDir::current().filePath(QStringLiteral("dealing.log"));
        // Both copies, the older first.
        const auto logged = [&path] {
            QString text;
            for (const QString& name : {path + QStringLiteral(".1"), path}) {
                QFile file(name);
                if (file.open(QIODevice::ReadOnly))
                    text += QString::fromUtf8(file.readAll());
            }
            return text;
        };
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const QString dead = QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
        probe.close();
        const QString live = http->Url(QStringLiteral("/adview.php"));
        action->setBaseAddresses(dead + QStringLiteral("/adview.php"), http->Url(QStringLiteral("/adclick.php")));
        action->startShowBanner(QStringLiteral("Tolmar"), true);
        QVERIFY(cycleEnds());
        for (int i = 0; i < 30; ++i) {
            tick();
            QVERIFY(cycleEnds());
        }
        const QString failedTry =
            QStringLiteral("Action::SlotError(downloadManager, \"") + dead + QStringLiteral("/adview.php");
        QCOMPARE(logged().count(failedTry), 1);
        QCOMPARE(logged().count(QStringLiteral("Action::getNameFile(")), 1);

        // Through again: the try is logged, the repeats counted in one line.
        action->setBaseAddresses(live, http->Url(QStringLiteral("/adclick.php")));
        tick();
        QVERIFY(cycleEnds());
        QCOMPARE(clicks().size(), 1);
        QCOMPARE(logged().count(QStringLiteral("Action::getNameFile(")), 2);
        QCOMPARE(logged().count(QStringLiteral("the failure above came again 30 more times")), 1);
        // Failing again after a success is news once more, and once.
        action->setBaseAddresses(dead + QStringLiteral("/adview.php"), http->Url(QStringLiteral("/adclick.php")));
        for (int i = 0; i < 5; ++i) {
            tick();
            QVERIFY(cycleEnds());
        }
        QCOMPARE(logged().count(failedTry), 2);

        // A long day of tries that go through: the log keeps its place and
        // name and stays within its bound, with one older copy beside it.
        const qint64 bound = 4096;
        fx::textLogLimits().rollBytes = bound;
        action->setBaseAddresses(live, http->Url(QStringLiteral("/adclick.php")));
        for (int i = 0; i < 40; ++i) {
            tick();
            QVERIFY(cycleEnds());
        }
        QCOMPARE(clicks().size(), 41);
        QVERIFY(QFileInfo(path).isFile());
        QVERIFY(QFileInfo(path + QStringLiteral(".1")).isFile());
        // A line more than the bound at most.
        QVERIFY2(QFileInfo(path).size() <= bound + 1024, qPrintable(QString::number(QFileInfo(path).size())));
        QVERIFY2(QFileInfo(path + QStringLiteral(".1")).size() <= bound + 1024,
                 qPrintable(QString::number(QFileInfo(path + QStringLiteral(".1")).size())));
        QVERIFY(!QFileInfo::exists(path + QStringLiteral(".2")));
        // The newest lines are those of the last try.
        QVERIFY(log.text().contains(QStringLiteral("Action::SlotGetClickURLFinished")));
    }

    // The whole cycle: the view request with the view headers, its cookie
    // sent with the picture and the click requests, the picture written
    // inside the banner folder for its owner only and shown over the whole
    // area, the click target reported by a click.
    void fullCycle()
    {
        QSignalSpy clicked(action.get(), &banner::Action::clickedBanner);
        QTest::mouseClick(action->pictureButton(), Qt::LeftButton);
        QVERIFY(clicked.last().first().toString().startsWith(QLatin1String("http")));
        action->startShowBanner(QStringLiteral("Tolmar"), true);
        QVERIFY(action->requestTimer()->isActive());
        QCOMPARE(action->requestTimer()->interval(), dealingTimings().bannerTickMs);
        QVERIFY(cycleEnds());

        QCOMPARE(views().size(), 1);
        const HttpRequest view = views().first();
        const QString code = action->lastCode();
        QCOMPARE(QString::fromLatin1(view.target),
                 QStringLiteral("/adview.php?what=Login/Tolmar/real&clientid=0&n=") + code);
        QCOMPARE(view.header("accept"), QByteArray("*/*"));
        QCOMPARE(view.header("host"), QByteArray("127.0.0.1"));
        QCOMPARE(view.header("referer"), QByteArray("http://127.0.0.1:85/"));
        QCOMPARE(view.header("Accept-Language"), QByteArray("ru,en-us;q=0.5"));
        QCOMPARE(view.header("user-agent"), QByteArray("Mozilla/4.0 (compatible; MSIE 5.0; Windows 98)"));
        QCOMPARE(view.header("Cache-Control"), QByteArray("max-age=259200"));

        QCOMPARE(pictureRequests().size(), 1);
        QCOMPARE(pictureRequests().first().target, QByteArray("/pics/offer1.png"));
        QCOMPARE(pictureRequests().first().header("Cookie"), QByteArray("vid=v1"));
        QCOMPARE(clicks().size(), 1);
        QCOMPARE(QString::fromLatin1(clicks().first().target), QStringLiteral("/adclick.php?n=") + code);
        QCOMPARE(clicks().first().header("Cookie"), QByteArray("vid=v1"));
        QVERIFY(clicks().first().header("accept").isNull());

        const QString file = folder + QStringLiteral("/offer1.png");
        QVERIFY(QFileInfo::exists(file));
        const QFile::Permissions permissions = QFileInfo(file).permissions();
        QVERIFY(permissions & QFile::ReadOwner);
        QVERIFY(!(permissions &
                  (QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther | QFile::ReadGroup |
                   QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther)));
        // The picture fills the banner area.
        const QImage picture = area->grab().toImage();
        picture.save(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("banner-area.png")));
        for (const QPoint& at : {QPoint(1, 1), QPoint(232, 1), QPoint(1, 58), QPoint(232, 58), QPoint(117, 30)})
            QCOMPARE(picture.pixelColor(at), QColor(Qt::red));

        QCOMPARE(action->clickAddress(), QString::fromLatin1(Advertised));
        QTest::mouseClick(action->pictureButton(), Qt::LeftButton);
        QCOMPARE(clicked.last().first().toString(), QString::fromLatin1(Advertised));
        // Every download was removed once it served.
        QCOMPARE(action->viewManager().Count() + action->pictureManager().Count() + action->clickManager().Count(), 0);
    }

    // Whatever the server names the picture, the file lies directly inside
    // the banner folder, and no other file is written.
    void pictureNames_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("relative, upwards") << "../../evil.png"
                                           << "evil.png";
        QTest::newRow("encoded upwards") << "/pics/%2e%2e%2f%2e%2e%2fevil.png"
                                         << "";
        QTest::newRow("folder") << "/pics/a/"
                                << "";
        QTest::newRow("hidden") << "/pics/.profile"
                                << "";
        QTest::newRow("plain") << "/pics/offer_2-b.png"
                               << "offer_2-b.png";
    }
    void pictureNames()
    {
        QFETCH(QString, location);
        QFETCH(QString, fileName);
        this->location = location.startsWith(QLatin1Char('/')) ? http->Url(location).toLatin1() : location.toLatin1();
        action->startShowBanner(QStringLiteral("Tolmar"), false);
        QVERIFY(cycleEnds());
        QCOMPARE(pictureRequests().size(), 1);
        QCOMPARE(clicks().size(), 1);
        const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(files.size(), 1);
        if (fileName.isEmpty())
            QVERIFY2(QRegularExpression(QStringLiteral("^[0-9a-f]{40}\\.img$")).match(files.first()).hasMatch(),
                     qPrintable(files.first()));
        else
            QCOMPARE(files.first(), fileName);
        int written = 0;
        QDirIterator all(env->Path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (all.hasNext()) {
            const QString path = all.next();
            if (path.endsWith(QLatin1String(".png")) || path.endsWith(QLatin1String(".img")) ||
                path.endsWith(QLatin1String(".profile"))) {
                QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(folder).absoluteFilePath());
                ++written;
            }
        }
        QCOMPARE(written, 1);
        QCOMPARE(shown(), QColor(Qt::red));
    }

    // A click target the browser must not be given leaves the site address.
    void clickTargets_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("file") << QByteArray("file:///etc/passwd");
        QTest::newRow("script") << QByteArray("javascript:x");
        QTest::newRow("none") << QByteArray();
    }
    void clickTargets()
    {
        QFETCH(QByteArray, target);
        clickTarget = target;
        action->startShowBanner(QStringLiteral("Tolmar"), true);
        QVERIFY(cycleEnds());
        QCOMPARE(clicks().size(), 1);
        QSignalSpy clicked(action.get(), &banner::Action::clickedBanner);
        QTest::mouseClick(action->pictureButton(), Qt::LeftButton);
        const QString address = clicked.last().first().toString();
        QVERIFY2(address.startsWith(QLatin1String("http")), qPrintable(address));
        QVERIFY(!address.contains(QLatin1String("passwd")));
    }

    // A picture too large in pixels or in bytes, or an error on the way,
    // ends the cycle with every download removed; the picture shown before
    // stays.
    void badPictures_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("4000 x 4000 pixels") << "pixels";
        QTest::newRow("over 1 MiB") << "bytes";
        QTest::newRow("not found") << "404";
        QTest::newRow("not a picture") << "text";
        QTest::newRow("no Location") << "no location";
    }
    void badPictures()
    {
        QFETCH(QString, kind);
        action->startShowBanner(QStringLiteral("Tolmar"), true);
        QVERIFY(cycleEnds());
        QCOMPARE(shown(), QColor(Qt::red));
        QByteArray bad;
        HttpAnswer answer;
        if (kind == QLatin1String("pixels")) {
            answer.body = Picture(4000, 4000, Green);
        } else if (kind == QLatin1String("bytes")) {
            answer.body = Picture(40, 20, Green) + QByteArray(int(dealingTimings().downloadBodyLimit), 'x');
        } else if (kind == QLatin1String("404")) {
            answer.status = 404;
        } else {
            answer.body = "#!/bin/sh\necho hello\n";
        }
        pictures.insert("/pics/bad.png", answer);
        location =
            kind == QLatin1String("no location") ? QByteArray() : http->Url(QStringLiteral("/pics/bad.png")).toLatin1();
        const int picturesBefore = pictureRequests().size();
        tick();
        QVERIFY(cycleEnds());
        QCOMPARE(views().size(), 2);
        QCOMPARE(clicks().size(), 1);
        if (kind != QLatin1String("no location"))
            QCOMPARE(pictureRequests().size(), picturesBefore + 1);
        QCOMPARE(action->viewManager().Count() + action->pictureManager().Count() + action->clickManager().Count(), 0);
        QCOMPARE(shown(), QColor(Qt::red));
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/bad.png")));
    }

    // The ticks' queries by the figures the form gives: none without open
    // positions but a timer query, none at all for a neutral figure, and
    // a loss queried as a timer query first, as a loss while its label stays.
    void ticks()
    {
        action->startShowBanner(QStringLiteral("Tolmar"), true);
        QVERIFY(cycleEnds());
        target->figures = bannerParam{0, 0, 0};
        tick();
        QVERIFY(cycleEnds());
        QCOMPARE(target->asked, 1);
        QCOMPARE(what(views().last()), QStringLiteral("Timer/nopos/Tolmar/real"));
        const int viewsBefore = views().size();
        target->figures = bannerParam{0.5f, 0, 3};
        tick();
        QCOMPARE(views().size(), viewsBefore);
        QVERIFY(!action->cycleInProgress());
        QCOMPARE(action->pictureButton()->picture().cacheKey(), action->defaultPicture().cacheKey());
        target->figures = bannerParam{-60.0f, 0, 2};
        tick();
        QVERIFY(cycleEnds());
        QCOMPARE(what(views().last()), QStringLiteral("Timer/l25/Tolmar/real"));
        tick();
        QVERIFY(cycleEnds());
        QCOMPARE(what(views().last()), QStringLiteral("Loss/l25/Tolmar/real"));
        QCOMPARE(views().size(), viewsBefore + 2);
    }

    // A picture already on disk is shown without a download; the click
    // request still follows.
    void pictureOnDisk()
    {
        action->startShowBanner(QStringLiteral("Tolmar"), true);
        QVERIFY(cycleEnds());
        location = http->Url(QStringLiteral("/pics/offer2.png")).toLatin1();
        tick();
        QVERIFY(cycleEnds());
        QCOMPARE(shown(), QColor(Green));
        location = http->Url(QStringLiteral("/pics/offer1.png")).toLatin1();
        tick();
        QVERIFY(cycleEnds());
        QCOMPARE(pictureRequests().size(), 2);
        QCOMPARE(clicks().size(), 3);
        QCOMPARE(shown(), QColor(Qt::red));
    }

    // A link that leads nowhere at a picture's name is never written
    // through: nothing is made where it leads, and the link stays.
    void linkAtPictureNameIsNotWrittenThrough()
    {
        QTemporaryDir outside;
        const QString target = outside.filePath("elsewhere.png");
        const QString name = folder + QStringLiteral("/offer2.png");
        QFile::remove(name);
        QVERIFY(QFile::link(target, name));
        action->startShowBanner(QStringLiteral("Tolmar"), true);
        QVERIFY(cycleEnds());
        location = http->Url(QStringLiteral("/pics/offer2.png")).toLatin1();
        tick();
        QVERIFY(cycleEnds());
        QVERIFY(!QFileInfo::exists(target));
        QVERIFY(QFileInfo(name).isSymLink());
        QFile::remove(name);
    }

    // A second start leaves the timer alone, and its query is dropped while
    // the first cycle runs; a stop in the middle lets no answer through
    // and shows the built-in picture again.
    void startAndStopDuringCycle()
    {
        stallPictures = true;
        action->startShowBanner(QStringLiteral("Tolmar"), true);
        QTRY_COMPARE(pictureRequests().size(), 1);
        const int remaining = action->requestTimer()->remainingTime();
        action->startShowBanner(QStringLiteral("Tolmar"), true);
        QVERIFY(action->requestTimer()->remainingTime() <= remaining);
        QCOMPARE(views().size(), 1);
        action->stopShowBanner();
        QVERIFY(action->isStopped());
        QVERIFY(!action->requestTimer()->isActive());
        QVERIFY(!action->cycleInProgress());
        QCOMPARE(action->viewManager().Count() + action->pictureManager().Count() + action->clickManager().Count(), 0);
        QCOMPARE(action->pictureButton()->picture().cacheKey(), action->defaultPicture().cacheKey());
        QTRY_COMPARE(http->OpenConnections(), 0);
        // Stopped, a tick asks nothing.
        tick();
        QCOMPARE(target->asked, 0);
        QCOMPARE(views().size(), 1);
        QCOMPARE(clicks().size(), 0);
    }

    // The banner's own timer runs the ticks.
    void timerTicks()
    {
        dealingTimings().bannerTickMs = 50;
        action->startShowBanner(QStringLiteral("Tolmar"), false);
        QTRY_VERIFY_WITH_TIMEOUT(views().size() >= 3, 10000);
        QCOMPARE(what(views().at(1)), QStringLiteral("Timer/nopos/Tolmar/virtual"));
        action->stopShowBanner();
    }
};

QTEST_MAIN(TestBannerCycle)
#include "tst_bannercycle.moc"
