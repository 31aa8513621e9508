// The main window's top tool bar in the real core: eight picture buttons that
// fill the bar's width across the top of the window, the menus on their
// buttons, and the commands the buttons send to the dealing module.
#include "windowharness.h"

#include "modkit/records/dealingrecords.h"
#include "modkit/testing/enterkeys.h"

#include <QDesktopServices>
#include <QSet>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

using harness::entry;

namespace {
// Without a language file every button shows its English text, never a key.
const char* const kCaptions[] = {"Trade",         "Limits",   "Close position", "Report",
                                 "Deposit Funds", "Settings", "Information",    "Exit"};
// The skin gives Limits and Close position their own pictures once the bar
// exists, whatever the bar was built with.
const char* const kPictures[] = {
    ":/qz_maindeal.png",         ":/qz_limits.png",    ":/qz_closedeal.png", ":/qzm-report.png",
    ":/qrn_real_money_icon.png", ":/qrn_settings.png", ":/qf_about.png",     ":/exit.png"};

// Share of the picture's opaque pixels whose colour shows in the area.
double pictureShown(const QImage& shot, const QRect& area, const QString& resource)
{
    const QImage picture = QImage(resource).convertToFormat(QImage::Format_ARGB32);
    QSet<QRgb> colours;
    int opaque = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (qAlpha(picture.pixel(x, y)) == 255) {
                colours.insert(picture.pixel(x, y) | 0xff000000u);
                ++opaque;
            }
    if (!opaque)
        return 0;
    int matched = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (colours.contains(shot.pixel(x, y) | 0xff000000u))
                ++matched;
    return double(matched) / opaque;
}
} // namespace

// Records the addresses the program would open, in place of a browser.
class UrlRecorder : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls << url; }
};

class TestTopBar : public QObject
{
    Q_OBJECT

    harness::Window m_run;
    UrlRecorder m_urls;

    QToolBar* bar() const { return m_run.window ? m_run.window->findChild<QToolBar*>("M0264") : nullptr; }

    // The bar's eight buttons in their order on the bar.
    QList<QToolButton*> buttons() const
    {
        QList<QToolButton*> result;
        for (QObject* child : bar()->children())
            if (child->inherits("mw::CToolButtonQuarne"))
                result << static_cast<QToolButton*>(child);
        return result;
    }

    void loginAccount(int type)
    {
        QCOMPARE(harness::fixture<int (*)(int, int)>("FixtureEmitAccount")(FXD_ADD_ACCOUNT, type), 0);
        harness::fixture<void (*)()>("FixtureClearCommands")();
    }

private slots:
    void init()
    {
        for (const char* scheme : {"http", "https", "mailto"})
            QDesktopServices::setUrlHandler(scheme, &m_urls, "open");
        m_urls.urls.clear();
        QVERIFY(m_run.start());
    }
    void cleanup()
    {
        m_run.stop();
        for (const char* scheme : {"http", "https", "mailto"})
            QDesktopServices::unsetUrlHandler(scheme);
    }

    void barAcrossTheTop_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("part"); // each of the first seven buttons
        QTest::addColumn<int>("exit");
        // (width - 3 separators of 6) / 8, truncated; the rest goes to Exit.
        QTest::newRow("1000") << 1000 << 122 << 128;
        QTest::newRow("1283") << 1283 << 158 << 159;
        QTest::newRow("801") << 801 << 97 << 104;
    }

    // The bar spans the window above the panels; the buttons lie left to
    // right with the three separators between them, fill the bar exactly and
    // each shows its picture and caption.
    void barAcrossTheTop()
    {
        QFETCH(int, width);
        QFETCH(int, part);
        QFETCH(int, exit);
        QMainWindow* window = m_run.window.data();
        window->showNormal();
        window->resize(width, 700);
        QToolBar* top = bar();
        QVERIFY(top);
        QTRY_COMPARE(top->width(), window->width());
        QCOMPARE(top->windowTitle(), QString("Deal"));
        QCOMPARE(top->height(), 51);
        QCOMPARE(top->mapTo(window, QPoint(0, 0)), QPoint(0, 0));
        QVERIFY(!top->isMovable());
        QVERIFY(!top->isFloatable());
        QCOMPARE(window->toolBarArea(top), Qt::TopToolBarArea);
        QSplitter* panels = window->findChild<QSplitter*>();
        QVERIFY(panels);
        QVERIFY(panels->mapTo(window, QPoint(0, 0)).y() >= 51);

        const QList<QToolButton*> list = buttons();
        QCOMPARE(list.size(), 8);
        QTRY_COMPARE(list.last()->geometry().right(), top->width() - 1);
        int x = 0;
        for (int i = 0; i < 8; ++i) {
            QToolButton* button = list.at(i);
            QCOMPARE(button->text(), QString(kCaptions[i]));
            QVERIFY(button->isVisible());
            QCOMPARE(button->geometry(), QRect(x, 0, i == 7 ? exit : part, 51));
            x += button->width() + ((i == 3 || i == 4 || i == 6) ? 6 : 0);
        }
        // No button went into an overflow menu.
        for (QToolButton* extension : top->findChildren<QToolButton*>("qt_toolbar_ext_button"))
            QVERIFY(!extension->isVisible());

        const QImage shot = window->grab().toImage();
        for (int i = 0; i < 8; ++i) {
            const QRect area(list.at(i)->mapTo(window, QPoint(0, 0)), list.at(i)->size());
            QVERIFY2(pictureShown(shot, area, kPictures[i]) > 0.5, kPictures[i]);
        }
        // The caption is drawn in the bar's text colour right of the picture.
        const QImage trade = list.first()->grab().toImage();
        int dark = 0;
        for (int y = 0; y < trade.height(); ++y)
            for (int xx = trade.width() / 2; xx < trade.width(); ++xx)
                dark += qGray(trade.pixel(xx, y)) < 60 ? 1 : 0;
        QVERIFY(dark > 10);
    }

    // Trade, Settings and Information open their menus; the settings menu
    // ends with the language choice; the information menu has the account
    // entry of the edition first.
    void menusOnTheirButtons()
    {
        const QList<QToolButton*> list = buttons();
        QCOMPARE(list.size(), 8);
        QCOMPARE(list.at(0)->menu(), m_run.menu("dealMenu"));
        QCOMPARE(list.at(5)->menu(), m_run.menu("settingsMenu"));
        QCOMPARE(list.at(6)->menu(), m_run.menu("informMenu"));
        for (int i : {0, 5, 6})
            QCOMPARE(list.at(i)->popupMode(), QToolButton::InstantPopup);
        for (int i : {1, 2, 3, 4, 7})
            QVERIFY(!list.at(i)->menu());

        const QList<QAction*> settings = m_run.menu("settingsMenu")->actions();
        QVERIFY(settings.last()->menu());
        QCOMPARE(settings.last()->menu()->title(), QString("Select language"));

        QList<int> ids;
        for (QAction* action : m_run.menu("informMenu")->actions())
            if (!action->isSeparator())
                ids << action->data().toInt();
        QCOMPARE(ids, (QList<int>{4, 0, 5, 1, 2, 6, 3}));
        QCOMPARE(entry(m_run.menu("informMenu"), 4)->text(), QString("Manage trading account"));
    }

    void buttonsSendCommands_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("accountType");
        QTest::addColumn<QVector<int>>("sent");
        QTest::newRow("limits") << 1 << 1 << QVector<int>{FXD_SET_ORDER_WORK};
        QTest::newRow("close position") << 2 << 1 << QVector<int>{FXD_SET_POS_WORK};
        QTest::newRow("report") << 3 << 1 << QVector<int>{FXD_SHOW_REPORT};
        QTest::newRow("demo deposit") << 4 << 1 << QVector<int>{FXD_REPLENISH_DEMO_ACCOUNT};
        // A contest account's deposit is refused with a notice.
        QTest::newRow("contest deposit") << 4 << 2 << QVector<int>{};
        // The wizard is the first start's deal mode.
        QTest::newRow("trade") << 0 << 1 << QVector<int>{FXD_SET_POS_WORK_WIZARD};
    }

    // A click on a button sends exactly its command.
    void buttonsSendCommands()
    {
        QFETCH(int, button);
        QFETCH(int, accountType);
        QFETCH(QVector<int>, sent);
        loginAccount(accountType);
        QToolButton* target = buttons().value(button);
        QVERIFY(target);
        // Left of the drop-down part of the Trade button.
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(10, 25));
        QCOMPARE(harness::dealingCommands(), sent);
        QCOMPARE(m_run.dialogs->boxes().size(), sent.isEmpty() ? 1 : 0);
    }

    // The deal menu's choice decides what the main part of Trade opens.
    void tradeFollowsTheDealMenu()
    {
        loginAccount(1);
        QToolButton* trade = buttons().value(0);
        QMenu* deal = m_run.menu("dealMenu");
        entry(deal, 0)->trigger();
        QVERIFY(entry(deal, 0)->isChecked());
        QVERIFY(!entry(deal, 1)->isChecked());
        QTest::mouseClick(trade, Qt::LeftButton, {}, QPoint(10, 25));
        QCOMPARE(harness::dealingCommands(), (QVector<int>{FXD_SET_POS_WORK, FXD_SET_POS_WORK}));
        harness::fixture<void (*)()>("FixtureClearCommands")();
        entry(deal, 1)->trigger();
        QTest::mouseClick(trade, Qt::LeftButton, {}, QPoint(10, 25));
        QCOMPARE(harness::dealingCommands(), (QVector<int>{FXD_SET_POS_WORK_WIZARD, FXD_SET_POS_WORK_WIZARD}));
    }

    void informationOpensAddresses_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("accountType"); // -1 none logged in
        QTest::addColumn<QString>("opened"); // empty: nothing
        // Without an edition the addresses are the built-in loopback ones.
        QTest::newRow("trading rules") << 0 << -1 << "http://127.0.0.1";
        QTest::newRow("web site") << 1 << -1 << "http://127.0.0.1/";
        QTest::newRow("support by mail") << 2 << -1 << "mailto:support@quarneforex.invalid";
        QTest::newRow("account") << 4 << -1 << "http://127.0.0.1/";
        QTest::newRow("payment, real account") << 5 << 0 << "http://127.0.0.1/";
        QTest::newRow("payment, demo account") << 5 << 1 << "";
        QTest::newRow("payment, no account") << 5 << -1 << "";
    }

    // An information entry opens its address of the edition and sends
    // nothing to the dealing module.
    void informationOpensAddresses()
    {
        QFETCH(int, id);
        QFETCH(int, accountType);
        QFETCH(QString, opened);
        if (accountType >= 0)
            loginAccount(accountType);
        QAction* action = entry(m_run.menu("informMenu"), id);
        QVERIFY(action);
        action->trigger();
        QCOMPARE(m_urls.urls.size(), opened.isEmpty() ? 0 : 1);
        if (!opened.isEmpty())
            QCOMPARE(m_urls.urls.first().toString(), opened);
        QCOMPARE(harness::dealingCommands(), QVector<int>{});
    }

    // "About platform" runs the About box, modally.
    void informationShowsTheAboutBox()
    {
        QAction* action = entry(m_run.menu("informMenu"), 3);
        QVERIFY(action);
        action->trigger();
        QCOMPARE(m_run.dialogs->dialogCount(), 1);
        QCOMPARE(m_urls.urls.size(), 0);
    }


    // Enter in the About box closes it, in its own loop, wherever Tab put
    // the focus; its links open on a click only.
    void enterClosesTheAboutBox()
    {
        QAction* action = entry(m_run.menu("informMenu"), 3);
        QVERIFY(action);
        int places = 0;
        m_run.dialogs->queueDialogAction([&places](QDialog& dialog) {
            QTimer::singleShot(0, &dialog, [&dialog, &places] {
                dialog.activateWindow();
                if (QTest::qWaitForWindowActive(&dialog))
                    places = fxtest::tabPlaces(&dialog);
                dialog.done(-1);
            });
            return dialog.exec();
        });
        action->trigger();
        QVERIFY(places >= 1);
        for (int tabs = 0; tabs < places; ++tabs) {
            int result = -2;
            m_run.dialogs->queueDialogAction([&result, tabs](QDialog& dialog) {
                QTimer::singleShot(0, &dialog, [&dialog, tabs] {
                    dialog.activateWindow();
                    if (QTest::qWaitForWindowActive(&dialog))
                        fxtest::returnAfterTabs(&dialog, tabs);
                    if (dialog.isVisible())
                        dialog.done(-1);
                });
                result = dialog.exec();
                return result;
            });
            action->trigger();
            QCOMPARE(result, int(QDialog::Accepted));
        }
        QCOMPARE(m_urls.urls.size(), 0);
    }

    // Deposit Funds of a real account opens the payment page.
    void depositOfARealAccountOpensThePaymentPage()
    {
        loginAccount(0);
        QTest::mouseClick(buttons().value(4), Qt::LeftButton);
        QCOMPARE(m_urls.urls.size(), 1);
        QCOMPARE(m_urls.urls.first().toString(), QString("http://127.0.0.1/"));
        QCOMPARE(harness::dealingCommands(), QVector<int>{});
    }

    // Exit closes the main window.
    void exitCloses()
    {
        QToolButton* exit = buttons().value(7);
        QVERIFY(exit);
        QTest::mouseClick(exit, Qt::LeftButton);
        QTRY_VERIFY(m_run.window.isNull());
    }
};

QTEST_MAIN(TestTopBar)
#include "tst_topbar.moc"
