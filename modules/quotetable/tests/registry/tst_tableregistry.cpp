// The registry of providers and instruments through the module: one
// subscription per instrument, day values, percent change, and what a list
// refresh keeps, drops and ends.
#include "modules/quotetable/tests/common/tablefixture.h"

#include <QtTest>

using qtest::TableFixture;

// Drives the quote table module through a fixture that plays the core and the providers, and
// checks what the module stores, shows and sends. Typically a case edits the provider's data,
// starts the fixture, opens windows whose rows subscribe, then sends a quote, a list change or an
// event. Provider data has to be set before the call that makes the module ask for it. Message
// counts add up until the core's Clear(), so cases clear them just before the step they measure.
// Each test body builds its own fixture.
class TestTableRegistry : public QObject
{
    Q_OBJECT

    void* const provider = reinterpret_cast<void*>(0x9100);

private slots:
    void takesMiddleInstrumentsOnly()
    {
        TableFixture f;
        // With both currency texts empty the listed name falls back to the plain "GOLD" instead of
        // a pair such as "EUR/USD".
        f.providers[0].list.push_back({"GOLD", "Middle", "", "", true, 2});
        // A duplicate must not produce a second "EUR/USD" in the list checked below.
        f.providers[0].list.push_back({"EUR", "Middle", "EUR", "USD", false, 4}); // the same name and type again
        f.start();
        QStringList names;
        f.module->getListInstrument("TOLMAR", names);
        QCOMPARE(names, QStringList({"EUR/USD", "USD/JPY", "EUR/JPY", "GOLD"}));
        QStringList posts;
        f.module->getListPost(posts);
        QCOMPARE(posts, QStringList({"TOLMAR"}));
        // Only "Middle" items are kept, so there is no bid to give.
        QCOMPARE(f.module->getValueBid("TOLMAR", "EUR"), 0.0f);
        // Maps the shown pair back to the provider's own instrument name; an unknown provider
        // gives a null string.
        QCOMPARE(f.module->getNameFromExNamePost("USD/JPY", "TOLMAR"), QString("JPY"));
        QVERIFY(f.module->getNameFromExNamePost("USD/JPY", "NOBODY").isNull());
    }

    // Checks that the windows share one provider subscription per instrument: the first user opens
    // it and the last one to leave ends it.
    void oneSubscriptionPerInstrument()
    {
        TableFixture f;
        f.start();
        CTableWidget* first = f.createWindow();
        CTableWidget* second = f.createWindow();
        QVERIFY(first && second);
        f.core->Clear();
        f.module->subscribeDPA(first, "GOLD/X", "TOLMAR"); // not listed: nothing
        QCOMPARE(f.core->Count(FXTR_SUBSCRIBE), 0);

        // Both windows hold the three instruments from the start: one 4006 each.
        f.module->unSubscribeDPA(first, "EUR/USD", "TOLMAR");
        // The second window still uses EUR/USD, so the first one's release must stay inside the
        // module.
        QCOMPARE(f.core->Count(FXTR_UNSUBSCRIBE), 0);
        f.module->unSubscribeDPA(second, "EUR/USD", "TOLMAR");
        QCOMPARE(f.core->Count(FXTR_UNSUBSCRIBE), 1);
        // The arguments stand in the reverse order of 4006.
        QCOMPARE(f.core->Last(FXTR_UNSUBSCRIBE)->target, provider);
        QCOMPARE(qtable::fromUtf16Field(f.lastUnsubscribed.name, 255), QString("EUR"));
        void* const handle = f.lastUnsubscriber.handle;
        void* const object = f.lastUnsubscriber.object;
        QCOMPARE(handle, qtest::OwnHandle);
        // The provider has to get back the same object it was given when EUR was subscribed, or it
        // could not match the two requests.
        QCOMPARE(object, f.subscribed["EUR"]);

        f.core->Clear();
        f.module->subscribeDPA(first, "EUR/USD", "TOLMAR");
        f.module->subscribeDPA(second, "EUR/USD", "TOLMAR");
        // Both windows had let go of EUR/USD, so the first call subscribes afresh and the second
        // joins it: one message for two calls.
        QCOMPARE(f.core->Count(FXTR_SUBSCRIBE), 1);
    }

    void dayValuesAndPercent_data()
    {
        QTest::addColumn<float>("open");
        QTest::addColumn<float>("price");
        QTest::addColumn<float>("percent");
        // 1.30 against an open of 1.25 is 1.30 / 1.25 - 1 = 0.04, that is 4 percent.
        QTest::newRow("rise of four percent") << 1.25f << 1.30f << 4.0f;
        // An open of 0 cannot serve as a divisor; the percent is then expected to be -1.
        QTest::newRow("day open 0") << 0.0f << 1.30f << -1.0f;
    }
    void dayValuesAndPercent()
    {
        QFETCH(float, open);
        QFETCH(float, price);
        QFETCH(float, percent);
        TableFixture f;
        f.providers[0].day.dayStart = 86400;
        f.providers[0].day.open = open;
        f.providers[0].day.high = 1.40f;
        f.providers[0].day.low = 1.10f;
        f.start();
        QVERIFY(f.createWindow());
        f.core->Clear();
        f.quote("EUR", price);
        // No day values are held yet, so the first quote makes the module request them.
        QCOMPARE(f.core->Count(FXTR_GET_ELST_DATA), 1);
        // The pointer is kept across the later quotes, so the checks below see the same record
        // being updated in place.
        const CInstrunment* values = f.module->registry()->providers()[0]->instruments[0]->values();
        QCOMPARE(values->open, open);
        // Compared with a tolerance because the percent is a rounded float result.
        QVERIFY(qAbs(values->percent - percent) < 1e-4f);
        // Inside the day's range: no second request.
        f.quote("EUR", 1.20f);
        // 1.20 lies between the low of 1.10 and the high of 1.40.
        QCOMPARE(f.core->Count(FXTR_GET_ELST_DATA), 1);
        // Above the high: asked again, the old high moves to the previous one.
        f.providers[0].day.high = 1.60f;
        // 1.50 passes the stored high of 1.40. The provider's answer was raised to 1.60 beforehand
        // because the request is answered while this quote is handled.
        f.quote("EUR", 1.50f);
        QCOMPARE(f.core->Count(FXTR_GET_ELST_DATA), 2);
        QCOMPARE(values->prevHigh, 1.40f);
        QCOMPARE(values->high, 1.60f);
    }

    // When the provider leaves the day request unanswered, open, high and low stay at NoValue,
    // while the last price is still taken from the quote.
    void unansweredDayRequestKeepsValues()
    {
        TableFixture f;
        f.providers[0].answerDay = false;
        f.start();
        QVERIFY(f.createWindow());
        f.quote("EUR", 1.30f);
        const CInstrunment* values = f.module->registry()->providers()[0]->instruments[0]->values();
        QCOMPARE(values->open, qtable::NoValue);
        QCOMPARE(values->high, qtable::NoValue);
        QCOMPARE(values->low, qtable::NoValue);
        QCOMPARE(values->last, 1.30f);
    }

    void refreshEndsTheSubscriptionOfADroppedInstrument()
    {
        TableFixture f;
        f.start();
        QVERIFY(f.createWindow());
        // Remembered before the refresh, to compare with the object named in the unsubscription.
        void* eur = f.subscribed["EUR"];
        QVERIFY(eur);
        // Both items named "EUR" go.
        f.providers[0].list.erase(f.providers[0].list.begin());
        f.providers[0].list.pop_back();
        f.core->Clear();
        f.send(FXTR_CHANGE_LIST_INSTRUMENT);
        // Two items named "EUR" were dropped but a single subscription existed, so one
        // unsubscription is expected.
        QCOMPARE(f.core->Count(FXTR_UNSUBSCRIBE), 1);
        void* const object = f.lastUnsubscriber.object;
        QCOMPARE(object, eur);
        QStringList names;
        f.module->getListInstrument("TOLMAR", names);
        QCOMPARE(names, QStringList({"USD/JPY", "EUR/JPY"}));
    }

    void refreshKeepsChosenRows_data()
    {
        QTest::addColumn<int>("dropped"); // how many of the first items the new list loses
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("subscribes");
        QTest::addColumn<int>("unsubscribes");
        // Rows restored as a workspace load does: the grid's last row (filled
        // from the provider, so an instrument row) stays below them, hidden.
        QTest::newRow("unchanged list") << 0 << QStringList({"EUR/JPY", "USD/JPY", "EUR/JPY"}) << 0 << 0;
        // Dropping the first two items removes EUR/USD and USD/JPY. The USD/JPY row goes with its
        // subscription; EUR/USD had no row left, so it adds no second unsubscription. Both EUR/JPY
        // rows stay.
        QTest::newRow("one row's instrument gone") << 2 << QStringList({"EUR/JPY", "EUR/JPY"}) << 0 << 1;
    }
    void refreshKeepsChosenRows()
    {
        QFETCH(int, dropped);
        QFETCH(QStringList, rows);
        QFETCH(int, subscribes);
        QFETCH(int, unsubscribes);
        TableFixture f;
        f.start();
        CTableWidget* window = f.createWindow();
        CGUIListView* grid = window->grid();
        // The trader's own rows, as a workspace restores them.
        grid->closeAllRows();
        grid->addLastRowValue("TOLMAR", "EUR/JPY");
        grid->addLastRowValue("TOLMAR", "USD/JPY");
        grid->setParamTable();
        f.providers[0].list.erase(f.providers[0].list.begin(), f.providers[0].list.begin() + dropped);
        // Clears the messages caused by rebuilding the rows, so that the counts below belong to
        // the refresh alone.
        f.core->Clear();
        f.send(FXTR_CHANGE_LIST_INSTRUMENT);
        QCOMPARE(TableFixture::column(grid, 1), rows);
        QCOMPARE(f.core->Count(FXTR_SUBSCRIBE), subscribes);
        QCOMPARE(f.core->Count(FXTR_UNSUBSCRIBE), unsubscribes);
    }

    // If the new list contains none of the instruments on show, the grid is filled again from that
    // list, in its order, rather than left without rows.
    void refreshWithNoneOfTheRowsFillsFromTheProvider()
    {
        TableFixture f;
        f.start();
        CTableWidget* window = f.createWindow();
        CGUIListView* grid = window->grid();
        grid->closeAllRows();
        grid->addLastRowValue("TOLMAR", "USD/JPY");
        // Replaces the whole list, so the hidden EUR/JPY row left by closeAllRows() loses its
        // instrument as well as the chosen USD/JPY row.
        f.providers[0].list = {{"CHF", "Middle", "USD", "CHF", false, 4}, {"GBP", "Middle", "GBP", "USD", false, 4}};
        f.send(FXTR_CHANGE_LIST_INSTRUMENT);
        QCOMPARE(TableFixture::column(grid, 1), QStringList({"USD/CHF", "GBP/USD"}));
    }

    // Between the close and the next loading message, quotes leave the rows unchanged and account
    // events are answered with -1 and add nothing.
    void quotesAndEventsWhileClosing()
    {
        TableFixture f;
        f.start();
        CTableWidget* window = f.createWindow();
        f.send(CORE_MAINWINDOW_ISCLOSE);
        f.quote("EUR", 1.5f);
        QCOMPARE(window->grid()->topLevelItem(0)->text(2), QString("n/a"));
        QCOMPARE(f.event(FXD_ADD_ACCOUNT, nullptr), -1);
        QCOMPARE(f.module->getCountAccount(), 0);
        f.send(CORE_MAINWINDOW_ISLOADING);
        // The same quote is sent again because the earlier one was dropped, not queued for later.
        f.quote("EUR", 1.5f);
        QCOMPARE(window->grid()->topLevelItem(0)->text(2), QString("1.5000"));
    }

    // Accounts are told apart by their session pointer, not by name: three additions over two
    // sessions leave two accounts.
    void accounts()
    {
        TableFixture f;
        f.start();
        // These variables only lend their addresses as distinct session identities.
        int session1 = 0, session2 = 0;
        f.addAccount(&session1, "first");
        f.addAccount(&session1, "again"); // a listed session adds nothing
        f.addAccount(&session2, "second");
        QCOMPARE(f.module->getCountAccount(), 2);
        fxdDealAccount gone;
        std::memset(&gone, 0, sizeof(gone));
        // The session is the one field filled in, and it is enough to find the account to remove.
        gone.session = &session1;
        f.event(FXD_DEL_ACCOUNT, &gone);
        QCOMPARE(f.module->getCountAccount(), 1);
        // One slot is enough because the count was just checked to be 1; the list call fills one
        // pointer per account.
        CTrading* copies[1] = {nullptr};
        f.module->getListAccount(copies);
        QCOMPARE(copies[0]->name, QString("second"));
        QCOMPARE(copies[0]->module, qtest::DealingHandle);
        // The list call hands out copies that belong to the caller, so the test deletes the one it
        // received.
        delete copies[0];
    }
};

QTEST_MAIN(TestTableRegistry)
#include "tst_tableregistry.moc"
