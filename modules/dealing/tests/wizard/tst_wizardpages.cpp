// The order wizard's pages one to five on a session logged in to the
// scripted dealer: the pair and direction the first page makes of the
// trader's choice, the second page's amount limits, pictures and lot, the
// take-profit and stop-loss checks, the last page's texts, and the pages as
// the trader sees them.
#include "modkit/records/mainwindowrecords.h"
#include "modkit/testing/enterkeys.h"
#include "modkit/testing/loopbackpeer.h"
#include "modules/dealing/deal/instantclient.h"
#include "modules/dealing/deal/formmessage.h"
#include "modules/dealing/deal/limitwidget.h"
#include "modules/dealing/deal/qspinbox.h"
#include "modules/dealing/deal/tevoframe.h"
#include "modules/dealing/deal/wizarddlg.h"
#include "modules/dealing/model/instrument.h"
#include "modules/dealing/protocol/bytes.h"
#include "modules/dealing/tests/common/clickedrefusal.h"
#include "modules/dealing/tests/common/markupnames.h"
#include "modules/dealing/tests/common/fieldedits.h"
#include "modules/dealing/tests/common/focusafternotice.h"
#include "modules/dealing/tests/common/modeldouble.h"
#include "modules/dealing/tests/common/nestedmodal.h"
#include "modules/dealing/tests/dealbase/loggedsession.h"
#include "modules/dealing/tests/common/typedlimits.h"
#include "modules/dealing/window/widgetidsstandart.h"
#include "modules/dealing/wizard/labelaction.h"
#include "modules/dealing/wizard/wizardlimitstep.h"
#include "modules/dealing/wizard/wizardstepfive.h"
#include "modules/dealing/wizard/wizardstepone.h"
#include "modules/dealing/wizard/wizardsteptwo.h"
#include "modules/dealing/wizard/wizardwidgets.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QScopeGuard>
#include <QtTest>

#include <limits>

#include <memory>

using namespace dealingtest;

namespace {
// EUR/USD 1, USD/JPY 2, USD/CHF 0, EUR/JPY 4, EUR/GBP 6.
QByteArray FiveInstruments()
{
    std::vector<unsigned char> b;
    dealproto::ByteWriter w(b);
    MakeInstrum("EUR", "", 4, 1, 1).write(w);
    MakeInstrum("JPY", "", 2, 0, 2).write(w);
    MakeInstrum("CHF", "", 4, 0, 0).write(w);
    MakeInstrum("EURJPY", "JPY", 2, 0, 4).write(w);
    MakeInstrum("EURGBP", "GBP", 4, 0, 6).write(w);
    return bytesOf(b);
}

QString code(const QString& item)
{
    return item.section(QLatin1Char(' '), 0, 0);
}

QStringList codes(const QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << code(box->itemText(i));
    return out;
}

// The trader picks the item of that currency.
void choose(QComboBox* box, const QString& currency)
{
    const int index = codes(box).indexOf(currency);
    QVERIFY2(index >= 0, qPrintable(currency));
    box->setCurrentIndex(index);
    emit box->activated(index);
    emit box->textActivated(box->itemText(index));
}

void chooseIndex(QComboBox* box, int index)
{
    box->setCurrentIndex(index);
    emit box->activated(index);
}

void keep(const QImage& image, const QString& name)
{
    image.save(QDir(QCoreApplication::applicationDirPath()).filePath(name));
}

bool hasDarkRed(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 120 && c.green() < 60 && c.blue() < 60)
                return true;
        }
    return false;
}
} // namespace

class TestWizardPages : public QObject
{
    Q_OBJECT
    SocketTestEnvironment env;
    std::unique_ptr<CLoggedSession> logged;
    std::unique_ptr<CMyWizardDlg> frame;
    std::unique_ptr<CNestedModalRunner> runner;
    QStringList chartPages;

    CIdsObject* session() const { return logged->session.get(); }
    CInstrument* instrument(int id) const { return session()->Instruments()->getInstrumentForId(id); }
    gui::WizardStepOne* one() const { return frame->stepOne(); }
    gui::WizardStepTwo* two() const { return frame->stepTwo(); }

    void setBalance(double balance)
    {
        session()->userInfo().balance = balance;
    }
    int64_t freeMaximum(int id) const
    {
        double extra = 0;
        return session()->GetMaxFreeAmmountProf(instrument(id), Leverage::osBuy, extra);
    }
    // The next message form the runner shows is read for its text.
    void readNextForm(QStringList& texts)
    {
        CNestedModalRunner::Script script;
        script.pageClass = QStringLiteral("CMyFormMessage");
        script.trigger = [&texts] {
            if (auto* form = qobject_cast<CMyFormMessage*>(QApplication::activeModalWidget()))
                texts << form->text();
        };
        runner->setScript(script);
    }
    // The wizard open on EUR/USD at its amount page.
    void openOnTheAmountPage()
    {
        session()->userInfo().maximumAmount = 1000000;
        frame->SetPositionData(instrument(1));
        frame->ShowDialog();
        QTest::mouseClick(frame->GetNext(), Qt::LeftButton);
        QCOMPARE(frame->currentPage(), 1);
        two()->amountBox()->setMaximum(1000000);
    }
    // The wizard in front of the trader on its amount page, the account's
    // balance set, and its amount box read and written in `locale`; null
    // when the window never came to the front.
    CQspinbox* amountBoxInFront(double balance, const QLocale& locale)
    {
        setBalance(balance);
        openOnTheAmountPage();
        frame->activateWindow();
        if (!QTest::qWaitForWindowActive(frame.get()))
            return nullptr;
        CQspinbox* box = two()->amountBox();
        box->setLocale(locale);
        return box;
    }
    // "150000e3" typed in the amount box: it takes 150000, and "e3" are
    // keys not taken. When `told`, Next has told so once already (read
    // into `texts`, then cleared) and stayed on the page.
    void typeKeysNotTaken(CQspinbox* box, bool told, QStringList& texts)
    {
        enterMoney(box, QStringLiteral("150000e3"), false);
        if (told) {
            readNextForm(texts);
            QTest::mouseClick(frame->GetNext(), Qt::LeftButton);
            QCOMPARE(runner->shown.size(), 1);
            texts.clear();
        }
    }
    // "15e3" typed, of which the box takes 15, below the least trade size;
    // then typed over with `meant` and undone: the box reads 15 again.
    void typeOverAndUndoBackToFifteen(CQspinbox* box, const QString& meant)
    {
        QVERIFY(box->minimum() > 15);
        enterMoney(box, QStringLiteral("15e3"), false);
        QCOMPARE(box->cleanText(), QStringLiteral("15"));
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, meant);
        QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(box->cleanText(), QStringLiteral("15"));
    }
    // Continue, clicked, stays on the page and says why: the amount is below
    // the least, and the keys "e3" were not taken.
    void continueSaysBelowTheLeastAndWhatWasNotTaken()
    {
        QStringList texts;
        readNextForm(texts);
        QTest::mouseClick(frame->GetNext(), Qt::LeftButton);
        QTRY_COMPARE(runner->shown.size(), 1);
        QCOMPARE(frame->currentPage(), 1);
        const QString told = texts.join(QLatin1Char('|'));
        QVERIFY2(namesNotTaken(told, QStringLiteral("e3")), qPrintable(told));
        QVERIFY2(told.contains(QStringLiteral("below the smallest allowed")), qPrintable(told));
        QCOMPARE(runner->timedOut, 0);
    }
    void withPositions(const QList<QPair<int, double>>& positions)
    {
        logged->dealer->Send(RoleData, 209, Positions209(positions));
        QTRY_COMPARE(int(session()->getDataPos().live().size()), positions.size());
    }

private slots:
    void initTestCase()
    {
        env.setUp();
        qRegisterMetaType<CChangePosNlf>();
    }
    void init()
    {
        logged = std::make_unique<CLoggedSession>();
        QVERIFY(logged->logIn("demo", FiveInstruments()));
        QCOMPARE(session()->Instruments()->count(), 5);
        chartPages.clear();
        logged->host->answer = [this](int message, FX_WPARAM wparam) {
            if (message == MWI_SET_ACTIVE_PAGE_FOR_NAME_CONTENT && wparam)
                chartPages << QString::fromUtf16(reinterpret_cast<const char16_t*>(wparam));
            return 0;
        };
        setBalance(1000.0);
        session()->userInfo().minimumLimitDistance = 1.5;
        runner = std::make_unique<CNestedModalRunner>();
        frame = std::make_unique<CMyWizardDlg>(0, session(), nullptr, nullptr);
    }
    void cleanup()
    {
        frame.reset();
        runner.reset();
        logged.reset();
    }


    // Enter with the focus on a page's help link goes on, as Enter anywhere
    // in the wizard does; the article opens on a click only. Back opens
    // nothing and still goes back on Enter.
    void enterOnTheHelpLinksGoesOn()
    {
        fxtest::CLaunchWatch launches;
        openOnTheAmountPage();
        frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frame.get()));
        frame->GetBack()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(frame->GetBack(), Qt::Key_Return);
        QCOMPARE(frame->currentPage(), 0);
        for (LabelAction* link : {one()->helpLink(), two()->helpLink()}) {
            QVERIFY(link->isVisible());
            const int page = frame->currentPage();
            link->setFocus(Qt::TabFocusReason);
            QVERIFY(link->hasFocus());
            QTest::keyClick(link, Qt::Key_Return);
            QVERIFY2(launches.nothing(), qPrintable(launches.told()));
            QCOMPARE(frame->currentPage(), page + 1);
        }
        QTest::mouseClick(one()->helpLink(), Qt::LeftButton);
        QCOMPARE(launches.opened.size(), 1);
    }

    // ------------------------------------------------------------ page one

    void pairAndDirection_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("direction");
        QTest::addColumn<QString>("destination");
        QTest::addColumn<int>("operation");
        QTest::addColumn<QString>("sentence");
        QTest::addColumn<QString>("pair");
        QTest::newRow("EUR up against USD") << "EUR" << 0 << "USD" << 1 << "Buy EUR vs. USD" << "EUR/USD";
        QTest::newRow("EUR down against USD") << "EUR" << 1 << "USD" << 2 << "Sell EUR vs. USD" << "EUR/USD";
        QTest::newRow("USD up against EUR: swapped") << "USD" << 0 << "EUR" << 2 << "Sell EUR vs. USD" << "EUR/USD";
        QTest::newRow("USD down against EUR: swapped") << "USD" << 1 << "EUR" << 1 << "Buy EUR vs. USD" << "EUR/USD";
        QTest::newRow("JPY up against EUR") << "JPY" << 0 << "EUR" << 2 << "Sell EUR vs. JPY" << "EUR/JPY";
    }
    void pairAndDirection()
    {
        QFETCH(QString, source);
        QFETCH(int, direction);
        QFETCH(QString, destination);
        QFETCH(int, operation);
        QFETCH(QString, sentence);
        QFETCH(QString, pair);
        frame->SetPositionData(nullptr);
        chartPages.clear();
        choose(one()->sourceBox(), source);
        chooseIndex(one()->directionBox(), direction);
        choose(one()->destinationBox(), destination);
        QCOMPARE(int(frame->params().operation), operation);
        QCOMPARE(one()->sentenceLabel()->text(), sentence);
        QString full;
        QVERIFY(frame->params().instrument);
        QCOMPARE(frame->params().instrument->GetFullName(full), pair);
        QCOMPARE(frame->params().baseCurrency + QLatin1Char('/') + frame->params().quoteCurrency, pair);
        QVERIFY(!chartPages.isEmpty());
        QCOMPARE(chartPages.last(), pair);
        // The direction switch flips the operation and keeps the pair.
        const CInstrument* before = frame->params().instrument;
        chooseIndex(one()->directionBox(), 1 - direction);
        QCOMPARE(int(frame->params().operation), 3 - operation);
        QCOMPARE(frame->params().instrument, before);
    }

    // Each currency once, whatever instruments bring it; a pair with a
    // position is not offered.
    void listsOfCurrencies()
    {
        frame->SetPositionData(nullptr);
        QCOMPARE(codes(one()->sourceBox()), QStringList({"USD", "EUR", "JPY", "CHF", "GBP"}));
        choose(one()->sourceBox(), QStringLiteral("EUR"));
        QCOMPARE(codes(one()->destinationBox()), QStringList({"USD", "JPY", "GBP"}));
        QCOMPARE(one()->sourceBox()->itemText(1), QStringLiteral("EUR (Description of EUR)"));

        withPositions({{1, 0.1}});
        frame->SetPositionData(nullptr);
        choose(one()->sourceBox(), QStringLiteral("EUR"));
        QCOMPARE(codes(one()->destinationBox()), QStringList({"JPY", "GBP"}));
    }

    // Every pair held: no way to a new trade, and the trader is told.
    void everyPairHeld()
    {
        withPositions({{1, 0.1}, {2, 0.1}, {0, 0.1}, {4, 0.1}, {6, 0.1}});
        frame->SetPositionData(nullptr);
        QCOMPARE(one()->sourceBox()->count(), 0);
        QVERIFY(!one()->TestShow());
        QCOMPARE(runner->shown, QStringList{QStringLiteral("CMyFormMessage")});
        frame->ShowDialog();
        QVERIFY(!frame->isVisible());
    }

    void preselection()
    {
        frame->SetPositionData(nullptr);
        QCOMPARE(one()->sourceBox()->currentIndex(), 0);
        QCOMPARE(one()->destinationBox()->currentIndex(), 0);
        QCOMPARE(one()->directionBox()->currentIndex(), 0);
        QCOMPARE(one()->directionBox()->currentText(), QStringLiteral("up"));

        chartPages.clear();
        frame->SetPositionData(instrument(1));
        QCOMPARE(code(one()->sourceBox()->currentText()), QStringLiteral("EUR"));
        QCOMPARE(code(one()->destinationBox()->currentText()), QStringLiteral("USD"));
        QCOMPARE(one()->sentenceLabel()->text(), QStringLiteral("Buy EUR vs. USD"));
        QCOMPARE(chartPages, QStringList{QStringLiteral("EUR/USD")});

        // A currency that only a cross lists is found by its code too.
        frame->SetPositionData(instrument(6));
        QCOMPARE(code(one()->destinationBox()->currentText()), QStringLiteral("GBP"));
        QCOMPARE(frame->params().instrument, instrument(6));
        QCOMPARE(one()->sentenceLabel()->text(), QStringLiteral("Buy EUR vs. GBP"));
    }

    // The picture matches both codes in either order; a pair without one
    // keeps what the header showed.
    void pictures()
    {
        frame->SetPositionData(nullptr);
        choose(one()->sourceBox(), QStringLiteral("JPY"));
        choose(one()->destinationBox(), QStringLiteral("USD"));
        QCOMPARE(one()->header()->logo(), QStringLiteral(":/usd_jpy.png"));
        choose(one()->sourceBox(), QStringLiteral("EUR"));
        choose(one()->destinationBox(), QStringLiteral("GBP"));
        QVERIFY(frame->params().instrument);
        QCOMPARE(one()->header()->logo(), QStringLiteral(":/eur_usd.png"));
        choose(one()->destinationBox(), QStringLiteral("GBP"));
        QCOMPARE(one()->header()->logo(), QStringLiteral(":/eur_usd.png"));
    }

    // ------------------------------------------------------------ page two

    void upperLimit_data()
    {
        QTest::addColumn<double>("balance");
        QTest::addColumn<qlonglong>("free");
        QTest::addColumn<qlonglong>("upper");
        QTest::newRow("free 10,000") << 100.0 << 10000LL << 10000LL;
        QTest::newRow("free 10,500: down to the step") << 105.0 << 10500LL << 10000LL;
        QTest::newRow("free 2,000,000: the maximum") << 20000.0 << 2000000LL << 1000000LL;
    }
    void upperLimit()
    {
        QFETCH(double, balance);
        QFETCH(qlonglong, free);
        QFETCH(qlonglong, upper);
        session()->userInfo().amountStep = 1000;
        session()->userInfo().maximumAmount = 1000000;
        setBalance(balance);
        frame->SetPositionData(instrument(1));
        QCOMPARE(freeMaximum(1), free);
        two()->ShowFreeMarginLabel();
        QCOMPARE(two()->slider()->maximum(), upper);
        QCOMPARE(two()->currencyLabel()->text(), QStringLiteral("EUR"));
        QVERIFY(!two()->warningLabel()->isVisible());
    }

    // The currency beside the amount is the instrument's first name: a name
    // that looks like markup is shown as it stands.
    void currencyShownAsItStands()
    {
        frame->SetPositionData(instrument(1));
        GiveMarkupName(instrument(1));
        two()->ShowFreeMarginLabel();
        QCOMPARE(two()->currencyLabel()->text(), QStringLiteral("<b>EUR"));
        QVERIFY(ShownAsItStands(two()->currencyLabel()));
    }

    void dealSizePicture_data()
    {
        QTest::addColumn<int>("amount");
        QTest::addColumn<QString>("picture");
        QTest::newRow("32,000 of 100,000") << 32000 << ":/deal_size_small.png";
        QTest::newRow("33,000") << 33000 << ":/deal_size_medium.png";
        QTest::newRow("65,000") << 65000 << ":/deal_size_medium.png";
        QTest::newRow("66,000") << 66000 << ":/deal_size_big.png";
    }
    void dealSizePicture()
    {
        QFETCH(int, amount);
        QFETCH(QString, picture);
        session()->userInfo().maximumAmount = 1000000;
        frame->SetPositionData(instrument(1));
        QCOMPARE(freeMaximum(1), 100000LL);
        two()->amountBox()->setMaximum(1000000);
        two()->amountBox()->clearTyping();
        two()->amountBox()->setData(amount);
        two()->ShowPicture();
        QCOMPARE(two()->header()->logo(), picture);
    }

    // The lot's sign follows the direction; Next wants 1000 at least.
    void lotAndNext()
    {
        frame->SetPositionData(instrument(1));
        chooseIndex(one()->directionBox(), 1);
        two()->ChangeData(25000, false, false);
        two()->ShowRiskAll();
        QCOMPARE(frame->params().workLot, -0.025);
        chooseIndex(one()->directionBox(), 0);
        two()->ShowRiskAll();
        QCOMPARE(frame->params().workLot, 0.025);
        two()->ChangeData(999, false, false);
        QVERIFY(!two()->IsNextButtonEnabled());
        two()->ChangeData(1000, false, false);
        QVERIFY(two()->IsNextButtonEnabled());
    }

    void tooLittleFreeWarns()
    {
        frame->SetPositionData(instrument(1));
        setBalance(5.0);
        QVERIFY(freeMaximum(1) < session()->userInfo().minimumAmount);
        two()->ShowFreeMarginLabel();
        QVERIFY(!two()->warningLabel()->isHidden());
        QCOMPARE(two()->warningLabel()->text(),
                 QStringLiteral("Risk level is not acceptable. You must close current positions or increase the "
                                "size of your deposit."));
        QVERIFY(!frame->GetNext()->isEnabled());
    }

    // A typed amount above what a new quote allows drops to the new limit.
    void typedAmountFollowsTheLimit()
    {
        session()->userInfo().maximumAmount = 1000000;
        frame->SetPositionData(instrument(1));
        frame->ShowDialog();
        QTest::mouseClick(frame->GetNext(), Qt::LeftButton);
        QCOMPARE(frame->currentPage(), 1);
        CQspinbox* box = two()->amountBox();
        box->setMaximum(1000000);
        box->selectAll();
        QTest::keyClicks(box, QStringLiteral("50000"));
        QCOMPARE(frame->params().amount, 50000);
        setBalance(200.0);
        emit session()->ChangeIdsQuote(instrument(1));
        QCOMPARE(box->value(), 20000);
        QCOMPARE(frame->params().amount, 20000);
        // The trader is told before the page is left with it.
        QStringList texts;
        readNextForm(texts);
        QTest::mouseClick(frame->GetNext(), Qt::LeftButton);
        QCOMPARE(frame->currentPage(), 1);
        QCOMPARE(texts, QStringList{QStringLiteral("The trade size 50,000 is more than the free deposit allows: it "
                                                   "was set to 20,000.")});
        QCOMPARE(runner->timedOut, 0);
        // Not listening once the page is left.
        QTest::mouseClick(frame->GetNext(), Qt::LeftButton);
        QCOMPARE(frame->currentPage(), 2);
        setBalance(100.0);
        emit session()->ChangeIdsQuote(instrument(1));
        QCOMPARE(frame->params().amount, 20000);
    }

    // An amount typed as the locale writes it, with its group separator,
    // is that amount; Enter takes it on to the next page.
    void typedWithGroupSeparator_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("typed");
        QTest::newRow("C: 10,000") << QLocale::c() << QStringLiteral("10,000");
        QTest::newRow("German: 10.000") << QLocale(QLocale::German, QLocale::Germany) << QStringLiteral("10.000");
    }
    void typedWithGroupSeparator()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, typed);
        openOnTheAmountPage();
        CQspinbox* box = two()->amountBox();
        box->setLocale(locale);
        box->selectAll();
        QTest::keyClicks(box, typed);
        QCOMPARE(frame->params().amount, 10000);
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(box->value(), 10000);
        QCOMPARE(frame->currentPage(), 2);
        QCOMPARE(frame->params().amount, 10000);
        QCOMPARE(runner->shown, QStringList());
    }

    // An amount the box changes is never taken on without a word: the press
    // that would leave the page says what was changed, the next goes on.
    void changedAmountIsTold_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("amount");
        QTest::addColumn<QString>("told");
        QTest::newRow("off the step") << QStringLiteral("10500") << 10000
                                      << QStringLiteral("The trade size 10,500 is not a multiple of 1,000: it was set "
                                                        "to 10,000.");
        QTest::newRow("nothing") << QStringLiteral("0") << 1000
                                 << QStringLiteral("The trade size 0 is below the smallest allowed, 1,000: it was "
                                                   "set to 1,000.");
    }
    void changedAmountIsTold()
    {
        QFETCH(QString, typed);
        QFETCH(int, amount);
        QFETCH(QString, told);
        openOnTheAmountPage();
        CQspinbox* box = two()->amountBox();
        QCOMPARE(box->minimum(), 1000);
        QCOMPARE(box->singleStep(), 1000);
        box->selectAll();
        QTest::keyClicks(box, typed);
        QStringList texts;
        readNextForm(texts);
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(box->value(), amount);
        QCOMPARE(frame->currentPage(), 1);
        QCOMPARE(texts, QStringList{told});
        QCOMPARE(runner->shown, QStringList{QStringLiteral("CMyFormMessage")});
        QCOMPARE(runner->timedOut, 0);
        QTest::mouseClick(frame->GetNext(), Qt::LeftButton);
        QCOMPARE(frame->currentPage(), 2);
        QCOMPARE(frame->params().amount, amount);
        QCOMPARE(runner->shown.size(), 1);
    }

    // An amount as the trader types it key by key (or pastes it) into the
    // page's real box: either exactly the amount he meant is taken on, or
    // he is told before the page is left, on Next or on leaving the box.
    // What is taken on is never more than he typed (or the least allowed),
    // and the notice names what he typed.
    // After a notice of keys not taken, an amount the trader steps to is
    // his change: Next takes on what the box shows.
    void steppedAmountIsTaken_data()
    {
        addStepColumns();
        addStepRows(QString());
    }
    void steppedAmountIsTaken()
    {
        QFETCH(int, how);
        QFETCH(int, steps);
        CQspinbox* box = amountBoxInFront(100000.0, QLocale::c());
        QVERIFY(box);
        QStringList texts;
        readNextForm(texts);
        enterMoney(box, QStringLiteral("150000e3"), false);
        QTest::mouseClick(frame->GetNext(), Qt::LeftButton);
        QCOMPARE(runner->shown, QStringList{QStringLiteral("CMyFormMessage")});
        QVERIFY2(namesNotTaken(texts.value(0), QStringLiteral("e3")), qPrintable(texts.join('|')));
        QCOMPARE(frame->currentPage(), 1);
        QCOMPARE(box->value(), 150000);
        stepAsTrader(box, how);
        const int shown = 150000 + steps * box->singleStep();
        QCOMPARE(box->value(), shown);
        QTest::mouseClick(frame->GetNext(), Qt::LeftButton);
        QCOMPARE(runner->shown.size(), 1);
        QCOMPARE(frame->currentPage(), 2);
        QCOMPARE(frame->params().amount, shown);
        QCOMPARE(runner->timedOut, 0);
    }

    // Keys not taken and then stepped past, as a trader corrects an amount:
    // the first step settles the typing and tells what was not taken, the
    // second is his change, and Next takes on what the box shows.
    void stepsAfterKeysNotTakenAreTaken()
    {
        CQspinbox* box = amountBoxInFront(100000.0, QLocale(QLocale::French, QLocale::France));
        QVERIFY(box);
        QStringList texts;
        readNextForm(texts);
        enterMoney(box, QStringLiteral("150000e3"), false);
        QTest::keyClick(box, Qt::Key_Up);
        QTRY_COMPARE(runner->shown, QStringList{QStringLiteral("CMyFormMessage")});
        QVERIFY2(namesNotTaken(texts.value(0), QStringLiteral("e3")), qPrintable(texts.join('|')));
        QTest::keyClick(box, Qt::Key_Up);
        QCOMPARE(box->value(), 150000 + 2 * box->singleStep());
        QTest::mouseClick(frame->GetNext(), Qt::LeftButton);
        QCOMPARE(runner->shown.size(), 1);
        QCOMPARE(frame->currentPage(), 2);
        QCOMPARE(frame->params().amount, 150000 + 2 * box->singleStep());
    }

    // Undo (or redo) that brings back an amount left with keys not taken
    // brings them back too: Next tells them (again, when they had been
    // told) and stays on the page.
    void undoBringsBackWhatWasNotTaken_data()
    {
        addUndoColumns();
        addUndoRows(QString());
    }
    void undoBringsBackWhatWasNotTaken()
    {
        QFETCH(int, leftBy);
        QFETCH(int, backBy);
        QFETCH(bool, toldFirst);
        CQspinbox* box = amountBoxInFront(100000.0, QLocale::c());
        QVERIFY(box);
        QStringList texts;
        typeKeysNotTaken(box, toldFirst, texts);
        leaveAndBringBack(this, box, leftBy, backBy);
        QCOMPARE(box->cleanText(), QStringLiteral("150000"));
        readNextForm(texts);
        QTest::mouseClick(frame->GetNext(), Qt::LeftButton);
        QCOMPARE(runner->shown.size(), toldFirst ? 2 : 1);
        QCOMPARE(frame->currentPage(), 1);
        QCOMPARE(texts.size(), 1);
        QVERIFY2(namesNotTaken(texts[0], QStringLiteral("e3")), qPrintable(texts[0]));
        if (toldFirst)
            QVERIFY2(texts[0].endsWith(changeTheAmount()), qPrintable(texts[0]));
        QCOMPARE(runner->timedOut, 0);
    }

    // The trade size emptied and brought back: by undo, by leaving the box
    // (Tab, or Enter, which presses Continue too), or by stepping it (it
    // puts the text of its value back) and deleting a digit. Continue tells
    // what was not taken and stays on the page.
    void tradeSizeEmptiedAndBroughtBack_data() { addEmptiedBoxRows(); }
    void tradeSizeEmptiedAndBroughtBack()
    {
        QFETCH(int, leftBy);
        QFETCH(int, backBy);
        QFETCH(bool, toldFirst);
        CQspinbox* box = amountBoxInFront(100000.0, QLocale::c());
        QVERIFY(box);
        QStringList texts;
        typeKeysNotTaken(box, toldFirst, texts);
        if (toldFirst) {
            // The trader's keys go to the window he works in.
            frame->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(frame.get()));
        }
        leaveTheText(this, box, leftBy);
        QVERIFY(!holdsADigit(lineEditOf(box)->text()));
        readNextForm(texts);
        bringBackTheEmptied(
            box, backBy, [this] { return runner->shown.size(); },
            [this] { QTest::mouseClick(frame->GetNext(), Qt::LeftButton); }, toldFirst);
        QTRY_VERIFY(runner->shown.size() >= (toldFirst ? 2 : 1));
        QCOMPARE(frame->currentPage(), 1);
        QVERIFY2(!texts.isEmpty(), "nothing told");
        QCOMPARE(runner->timedOut, 0);
    }

    // Typed over with the amount he meant and undone, the amount of the
    // page reads the part of "15e3" it took, 15: below the least trade
    // size. Continue, clicked, says so and names what was not taken, and
    // stays on the page, whatever the button looks like when clicked.
    void continueAfterAnUndoBelowTheLeastSaysWhy_data()
    {
        QTest::addColumn<QString>("meant");
        QTest::newRow("15000") << "15000";
        QTest::newRow("150000") << "150000";
        QTest::newRow("15") << "15";
    }
    void continueAfterAnUndoBelowTheLeastSaysWhy()
    {
        QFETCH(QString, meant);
        CQspinbox* box = amountBoxInFront(100000.0, QLocale::c());
        QVERIFY(box);
        typeOverAndUndoBackToFifteen(box, meant);
        continueSaysBelowTheLeastAndWhatWasNotTaken();
    }

    // The same undo below the least trade size, in the trader's locale:
    // Continue may be greyed by it. His click on it, as his mouse gives it,
    // is heard all the same: the page says why it does nothing.
    void greyedContinueClickedSaysWhy_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::newRow("C") << QLocale::c();
        QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany);
        QTest::newRow("fr_FR") << QLocale(QLocale::French, QLocale::France);
    }
    void greyedContinueClickedSaysWhy()
    {
        QFETCH(QLocale, locale);
        const QLocale was;
        QLocale::setDefault(locale);
        const auto restore = qScopeGuard([was] { QLocale::setDefault(was); });
        CQspinbox* box = amountBoxInFront(100000.0, locale);
        QVERIFY(box);
        typeOverAndUndoBackToFifteen(box, QStringLiteral("15000"));
        // A quote comes, as they do in game mode every second: the page
        // looks at the amount again.
        emit session()->ChangeIdsQuote(instrument(1));
        QVERIFY(!frame->GetNext()->isEnabled());
        continueSaysBelowTheLeastAndWhatWasNotTaken();
    }

    // A notice over the field the trader was typing in (Enter pressed in
    // it, or a click on Next, which takes the focus): once it is closed, his
    // next keys land in the field the notice names, with the text it held
    // under the notice, not on a button of the wizard.
    void focusIsBackAfterANotice_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("clicked");
        QTest::newRow("trade size, keys not taken") << 1 << "150000e3" << false;
        QTest::newRow("trade size below the least") << 1 << "15" << false;
        QTest::newRow("stop-loss, keys not taken") << 3 << "12e" << false;
        QTest::newRow("trade size, keys not taken, Next clicked") << 1 << "150000e3" << true;
        QTest::newRow("stop-loss, keys not taken, Next clicked") << 3 << "12e" << true;
    }
    void focusIsBackAfterANotice()
    {
        QFETCH(int, page);
        QFETCH(QString, typed);
        QFETCH(bool, clicked);
        QVERIFY(amountBoxInFront(100000.0, QLocale::c()));
        QWidget* field = two()->amountBox();
        if (page == 3) {
            two()->amountBox()->clearTyping();
            two()->amountBox()->setData(10000);
            two()->ChangeData(10000, true, true);
            QTest::mouseClick(frame->GetNext(), Qt::LeftButton);
            frame->stepThree()->editor()->limitEdit()->setText(QStringLiteral("150.00"));
            QTest::mouseClick(frame->GetNext(), Qt::LeftButton);
            QCOMPARE(frame->currentPage(), 3);
            field = frame->stepFour()->editor()->limitEdit();
        }
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        lineEditOf(field)->selectAll();
        QTest::keyClicks(field, typed);
        QString under;
        CNestedModalRunner::Script script;
        script.pageClass = QStringLiteral("CMyFormMessage");
        script.trigger = [&under, field] { under = lineEditOf(field)->text(); };
        runner->setScript(script);
        if (clicked)
            QTest::mouseClick(frame->GetNext(), Qt::LeftButton);
        else
            QTest::keyClick(field, Qt::Key_Return);
        QTRY_COMPARE(runner->shown, QStringList{QStringLiteral("CMyFormMessage")});
        QCOMPARE(frame->currentPage(), page);
        QVERIFY(!under.isEmpty());
        focusIsBackIn(field, under);
        QCOMPARE(runner->timedOut, 0);
    }

    // The same refusal brought by a click on Next as the trader's mouse
    // gives it: the press takes the focus, the field tells as it is left,
    // before the release. Closed, the caret is at the end of the field's
    // figure and the keys typed at once land there; a blank never presses
    // Next.
    void caretBackAfterAClickedRefusal_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("keys");
        const QLocale french(QLocale::French, QLocale::France);
        QTest::newRow("C, trade size, \"5\"") << QLocale::c() << 1 << "5";
        QTest::newRow("fr_FR, trade size, \"5\"") << french << 1 << "5";
        QTest::newRow("fr_FR, trade size, \"10 000\"") << french << 1 << "10 000";
        QTest::newRow("C, stop-loss, \"5\"") << QLocale::c() << 3 << "5";
        QTest::newRow("fr_FR, stop-loss, \"10 000\"") << french << 3 << "10 000";
    }
    void caretBackAfterAClickedRefusal()
    {
        QFETCH(QLocale, locale);
        QFETCH(int, page);
        QFETCH(QString, keys);
        const QLocale was;
        QLocale::setDefault(locale);
        const auto restore = qScopeGuard([was] { QLocale::setDefault(was); });
        QVERIFY(amountBoxInFront(100000.0, locale));
        QWidget* field = two()->amountBox();
        QString typed = QStringLiteral("150000e3");
        if (page == 3) {
            two()->amountBox()->clearTyping();
            two()->amountBox()->setData(10000);
            two()->ChangeData(10000, true, true);
            QTest::mouseClick(frame->GetNext(), Qt::LeftButton);
            frame->stepThree()->editor()->limitEdit()->setText(QStringLiteral("150.00"));
            QTest::mouseClick(frame->GetNext(), Qt::LeftButton);
            QCOMPARE(frame->currentPage(), 3);
            field = frame->stepFour()->editor()->limitEdit();
            typed = QStringLiteral("12e");
        }
        QLineEdit* edit = lineEditOf(field);
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        edit->selectAll();
        QTest::keyClicks(field, typed);
        // The caret left inside the figure, as a rewritten figure leaves it.
        edit->setCursorPosition(1);
        QSignalSpy pressed(frame->GetNext(), &QAbstractButton::clicked);
        clickHeldAsTrader(frame->GetNext());
        QTRY_COMPARE(runner->shown, QStringList{QStringLiteral("CMyFormMessage")});
        QTRY_VERIFY(dealing::runningModals().isEmpty());
        QCOMPARE(frame->currentPage(), page);
        // The window below holds its focus in the field, and gives it there
        // when the window system makes it active again.
        QVERIFY(focusHeldIn(field));
        QVERIFY(activeAgain(frame.get()));
        QVERIFY2(field->hasFocus(), qPrintable(focusNow()));
        QVERIFY(!edit->hasSelectedText());
        QCOMPARE(edit->cursorPosition(), figureEndOf(field));
        const QString shown = edit->text();
        const int clicks = pressed.count();
        CKeysReaching reaching(field);
        typeAtOnce(frame.get(), keys);
        QCOMPARE(reaching.presses(), keys.size());
        QCOMPARE(pressed.count(), clicks);
        if (!keys.contains(QLatin1Char(' ')))
            QCOMPARE(edit->text(), withTypedAtTheEnd(field, shown, keys));
        QCoreApplication::processEvents();
        QCOMPARE(frame->currentPage(), page);
        QCOMPARE(runner->shown.size(), 1);
        QCOMPARE(runner->timedOut, 0);
    }

    void typedAmountIsMeantOrTold_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("pasted");
        QTest::addColumn<bool>("leaveByTab");
        QTest::addColumn<int>("meant"); // taken on without a word; 0: told first
        QTest::addColumn<int>("most");  // the most the text can mean
        QTest::addColumn<QString>("named"); // in the notice, when not empty
        // The account's balance (its free deposit, 100 times the balance)
        // and its largest trade size.
        QTest::addColumn<double>("balance");
        QTest::addColumn<int>("maximum");
        // The balance the account falls to while the first notice is open
        // (a quote moves the free deposit); 0: none.
        QTest::addColumn<double>("dropTo");
        const QLocale c = QLocale::c();
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        const QLocale german(QLocale::German, QLocale::Germany);
        QTest::newRow("5,000.00") << c << "5,000.00" << false << false << 0 << 5000 << "\"5,000.00\"" << 100000.0 << 1000000 << 0.0;
        QTest::newRow("2,500.00 en_US") << english << "2,500.00" << false << false << 0 << 2500 << "\"2,500.00\"" << 100000.0 << 1000000 << 0.0;
        QTest::newRow("5.000,00 de_DE") << german << "5.000,00" << false << false << 0 << 5000 << "\"5.000,00\"" << 100000.0 << 1000000 << 0.0;
        QTest::newRow("10,000.5") << c << "10,000.5" << false << false << 0 << 10000 << "\"10,000.5\"" << 100000.0 << 1000000 << 0.0;
        QTest::newRow("1.5e3") << c << "1.5e3" << false << false << 0 << 1500 << "\"1.5e3\"" << 100000.0 << 1000000 << 0.0;
        QTest::newRow("1.5e3, Tab") << c << "1.5e3" << false << true << 0 << 1500 << "\"1.5e3\"" << 100000.0 << 1000000 << 0.0;
        QTest::newRow("0, Tab") << c << "0" << false << true << 0 << 0 << "" << 100000.0 << 1000000 << 0.0;
        QTest::newRow("99999999") << c << "99999999" << false << false << 0 << 99999999 << "99999999" << 100000.0 << 1000000 << 0.0;
        QTest::newRow("99999999, Tab") << c << "99999999" << false << true << 0 << 99999999 << "99999999" << 100000.0 << 1000000 << 0.0;
        // Past what an int holds is above the largest allowed too, never
        // unreadable and never the least.
        QTest::newRow("9999999999") << c << "9999999999" << false << false << 0 << std::numeric_limits<int>::max()
                                    << "9999999999" << 100000.0 << 1000000 << 0.0;
        QTest::newRow("9999999999, Tab") << c << "9999999999" << false << true << 0
                                         << std::numeric_limits<int>::max() << "9999999999" << 100000.0 << 1000000 << 0.0;
        // An exponent's digits are not taken as more digits.
        QTest::newRow("15e3") << c << "15e3" << false << false << 0 << 15000 << "\"15e3\"" << 100000.0 << 1000000 << 0.0;
        QTest::newRow("15e3, Tab") << c << "15e3" << false << true << 0 << 15000 << "\"15e3\"" << 100000.0 << 1000000 << 0.0;
        QTest::newRow("pasted ' 15,000 EUR'") << c << " 15,000 EUR" << true << false << 15000 << 15000 << "" << 100000.0 << 1000000 << 0.0;
        QTest::newRow("5,000") << c << "5,000" << false << false << 5000 << 5000 << "" << 100000.0 << 1000000 << 0.0;
        // A blank groups digits in every locale.
        QTest::newRow("5 000") << c << "5 000" << false << false << 5000 << 5000 << "" << 100000.0 << 1000000 << 0.0;
        QTest::newRow("5.000 de_DE, Tab") << german << "5.000" << false << true << 5000 << 5000 << "" << 100000.0 << 1000000 << 0.0;
        // Decimals in the other convention: the whole part is kept.
        QTest::newRow("5.000,00 C") << c << "5.000,00" << false << false << 0 << 5000 << "\"5.000,00\"" << 100000.0 << 1000000 << 0.0;
        QTest::newRow("5.000,00 C, Tab") << c << "5.000,00" << false << true << 0 << 5000 << "\"5.000,00\"" << 100000.0 << 1000000 << 0.0;
        QTest::newRow("5.000,00 en_US") << english << "5.000,00" << false << false << 0 << 5000 << "\"5.000,00\"" << 100000.0 << 1000000 << 0.0;
        QTest::newRow("5.000,00 en_US, Tab") << english << "5.000,00" << false << true << 0 << 5000
                                             << "\"5.000,00\"" << 100000.0 << 1000000 << 0.0;
        QTest::newRow("5,000.00 de_DE") << german << "5,000.00" << false << false << 0 << 5000 << "\"5,000.00\"" << 100000.0 << 1000000 << 0.0;
        QTest::newRow("5,000.00 de_DE, Tab") << german << "5,000.00" << false << true << 0 << 5000
                                             << "\"5,000.00\"" << 100000.0 << 1000000 << 0.0;
        QTest::newRow("25000,50 C, Tab") << c << "25000,50" << false << true << 0 << 25000 << "\"25000,50\"" << 100000.0 << 1000000 << 0.0;
        QTest::newRow("25.000,50 en_US") << english << "25.000,50" << false << false << 0 << 25000
                                         << "\"25.000,50\"" << 100000.0 << 1000000 << 0.0;
        // A paste is named whole, and the box keeps what it had.
        // The free deposit below the account's largest trade size, also as
        // quotes move it while the trader reads the notice: the notice names
        // what he typed and the figure the box then holds, the one taken on.
        QTest::newRow("300000, free deposit below the largest")
            << c << "300000" << false << false << 0 << 300000 << "300000" << 2475.0 << 1000000 << 0.0;
        QTest::newRow("300000, Tab, free deposit below the largest")
            << c << "300000" << false << true << 0 << 300000 << "300000" << 2475.0 << 1000000 << 0.0;
        QTest::newRow("300000 above the largest, free deposit just above it, falling under the notice")
            << c << "300000" << false << false << 0 << 300000 << "300000" << 2505.0 << 250000 << 2400.0;
        QTest::newRow("300000, free deposit below the largest, falling under the notice")
            << c << "300000" << false << false << 0 << 300000 << "300000" << 2475.0 << 1000000 << 2400.0;
        QTest::newRow("300000, Tab, free deposit below the largest, falling under the notice")
            << c << "300000" << false << true << 0 << 300000 << "300000" << 2475.0 << 1000000 << 2400.0;
        QTest::newRow("pasted 10,000 de_DE") << german << "10,000" << true << false << 0 << 0 << "\"10,000\"" << 100000.0 << 1000000 << 0.0;
    }
    void typedAmountIsMeantOrTold()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, typed);
        QFETCH(bool, pasted);
        QFETCH(bool, leaveByTab);
        QFETCH(int, meant);
        QFETCH(int, most);
        QFETCH(QString, named);
        QFETCH(double, balance);
        QFETCH(int, maximum);
        QFETCH(double, dropTo);
        // By default a free deposit enough for 10,000,000: no limit catches
        // a misread amount.
        setBalance(balance);
        openOnTheAmountPage();
        if (maximum != session()->userInfo().maximumAmount) {
            session()->userInfo().maximumAmount = maximum;
            emit session()->UserInfoChanged();
            QCOMPARE(two()->amountBox()->maximum(), maximum);
        }
        frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frame.get()));
        CQspinbox* box = two()->amountBox();
        box->setLocale(locale);
        box->setFocus();
        QTRY_VERIFY(box->hasFocus());
        QStringList texts;
        CNestedModalRunner::Script script;
        script.pageClass = QStringLiteral("CMyFormMessage");
        script.trigger = [&texts] {
            if (auto* form = qobject_cast<CMyFormMessage*>(QApplication::activeModalWidget()))
                texts << form->text() << form->caption()
                      << (form->link()->isVisible() ? QStringLiteral("support link") : QString());
        };
        CNestedModalRunner::Script first = script;
        // What the box holds while the trader reads the first notice.
        int heldUnder = -1;
        if (dropTo > 0)
            first.trigger = [this, &texts, dropTo, box, &heldUnder] {
                if (auto* form = qobject_cast<CMyFormMessage*>(QApplication::activeModalWidget()))
                    texts << form->text() << form->caption()
                          << (form->link()->isVisible() ? QStringLiteral("support link") : QString());
                setBalance(dropTo);
                emit session()->ChangeIdsQuote(instrument(1));
                heldUnder = box->value();
            };
        runner->setScript(first);
        // A refused paste leaves what the box held.
        const int before = box->value();
        const int bound = qMax(qMax(most, box->minimum()), pasted ? before : 0);
        // A whole number typed above the largest the box takes (also past
        // what an int holds) is set to the largest allowed, never to the
        // least.
        bool whole = false;
        const bool aboveTheBox = typed.toLongLong(&whole) > box->maximum() && whole;
        box->selectAll();
        if (pasted) {
            QApplication::clipboard()->setText(typed);
            QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        } else {
            QTest::keyClicks(box, typed);
        }
        if (leaveByTab) {
            QTest::keyClick(box, Qt::Key_Tab);
            QVERIFY(!box->hasFocus());
            if (!meant)
                QTRY_COMPARE(runner->shown, QStringList{QStringLiteral("CMyFormMessage")});
            else
                QCOMPARE(runner->shown, QStringList());
            runner->setScript(script);
        }
        QTest::mouseClick(frame->GetNext(), Qt::LeftButton);
        if (meant) {
            QCOMPARE(runner->shown, QStringList());
            QCOMPARE(frame->currentPage(), 2);
            QCOMPARE(frame->params().amount, meant);
            return;
        }
        QCOMPARE(runner->timedOut, 0);
        QVERIFY(texts.size() >= 3);
        if (dropTo > 0) {
            // While the trader read the notice the box held the figure it
            // names; the free deposit fell meanwhile. The press that would
            // take the amount on tells him first, naming what he typed and
            // the figure the box holds now, and the next goes on with it.
            QVERIFY2(texts[0].contains(named), qPrintable(texts[0]));
            QVERIFY2(texts[0].contains(locale.toString(heldUnder)), qPrintable(texts[0]));
            if (!leaveByTab) {
                runner->setScript(script);
                QTest::mouseClick(frame->GetNext(), Qt::LeftButton);
            }
            QCOMPARE(runner->shown.size(), 2);
            QCOMPARE(texts.size(), 6);
            const int shown = box->value();
            QVERIFY(shown < heldUnder);
            QVERIFY2(texts[3].contains(named), qPrintable(texts[3]));
            QVERIFY2(texts[3].contains(locale.toString(shown)), qPrintable(texts[3]));
            QCOMPARE(frame->currentPage(), 1);
            QTest::mouseClick(frame->GetNext(), Qt::LeftButton);
            QCOMPARE(frame->currentPage(), 2);
            QCOMPARE(frame->params().amount, shown);
            QCOMPARE(runner->shown.size(), 2);
            return;
        }
        // Keys not taken: the box reads part of what the trader typed, and
        // Next takes nothing on until he has changed its text.
        const bool refused =
            texts[0].contains(QStringLiteral("not taken")) || texts[0].contains(QStringLiteral("could not be taken"));
        if (refused) {
            // Every bare press tells again, up to the third.
            while (runner->shown.size() < 3) {
                const int notices = runner->shown.size();
                runner->setScript(script);
                QTest::mouseClick(frame->GetNext(), Qt::LeftButton);
                QCOMPARE(runner->shown.size(), notices + 1);
            }
            QCOMPARE(texts.size(), 9);
            QCOMPARE(frame->currentPage(), 1);
            if (!named.isEmpty())
                QVERIFY2(texts[0].contains(named), qPrintable(texts[0]));
            QVERIFY2(texts[3].endsWith(changeTheAmount()), qPrintable(texts[3]));
            QVERIFY2(texts[6] == texts[3], qPrintable(texts[6]));
            const int shown = box->value();
            QVERIFY2(texts[0].contains(locale.toString(shown)), qPrintable(texts[0]));
            QVERIFY2(shown <= bound, qPrintable(texts[0]));
            changeText(box);
            QTest::mouseClick(frame->GetNext(), Qt::LeftButton);
            QCOMPARE(frame->currentPage(), 2);
            QCOMPARE(frame->params().amount, shown);
            QCOMPARE(runner->shown.size(), 3);
            return;
        }
        QCOMPARE(runner->shown, QStringList{QStringLiteral("CMyFormMessage")});
        QCOMPARE(texts.size(), 3);
        if (!named.isEmpty())
            QVERIFY2(texts[0].contains(named), qPrintable(texts[0]));
        // A refused paste is named whole, with the amount the box kept, and
        // no other figure.
        if (pasted)
            QCOMPARE(texts[0], QStringLiteral("A trade size is a whole number, and %1 could not be taken: it reads %2.")
                                   .arg(named, locale.toString(before)));
        if (leaveByTab) {
            // Told on leaving the box: Next takes on what he was shown.
            QCOMPARE(frame->currentPage(), 2);
            QCOMPARE(frame->params().amount, two()->amountBox()->value());
            QVERIFY2(texts[0].contains(locale.toString(frame->params().amount)), qPrintable(texts[0]));
            QVERIFY2(frame->params().amount <= bound, qPrintable(texts[0]));
            if (aboveTheBox)
                QVERIFY2(frame->params().amount > box->minimum(), qPrintable(texts[0]));
            return;
        }
        QCOMPARE(frame->currentPage(), 1);
        QCOMPARE(texts[1], QStringLiteral("Trade size"));
        QCOMPARE(texts[2], QString());
        // What the trader was told is what he sees and what goes on.
        const int shown = box->value();
        QVERIFY2(texts[0].contains(locale.toString(shown)), qPrintable(texts[0]));
        QTest::mouseClick(frame->GetNext(), Qt::LeftButton);
        QCOMPARE(frame->currentPage(), 2);
        QCOMPARE(frame->params().amount, shown);
        QVERIFY2(shown <= bound, qPrintable(texts[0]));
        if (aboveTheBox)
            QVERIFY2(shown > box->minimum(), qPrintable(texts[0]));
        QCOMPARE(runner->shown.size(), 1);
    }

    // Keys not taken in the trade size or a limit, told at Next or not.
    // Told, the page keeps the notice's hold while the wizard stays open:
    // Back and Next again bring the trader to the same text, and Next tells
    // again. Closed by Escape and opened again as the dealing window opens
    // it, the wizard tells nothing of the earlier typing: Next takes on what
    // each page shows.
    void refusalsGoWithTheirWizard_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("toldFirst");
        for (const int page : {1, 2, 3}) {
            const char* name = page == 1 ? "trade size" : page == 2 ? "take-profit" : "stop-loss";
            QTest::addRow("%s, left untold", name) << page << false;
            QTest::addRow("%s, told at Next, then Back and Next", name) << page << true;
        }
    }
    void refusalsGoWithTheirWizard()
    {
        QFETCH(int, page);
        QFETCH(bool, toldFirst);
        openOnTheAmountPage();
        frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frame.get()));
        while (frame->currentPage() < page)
            QTest::mouseClick(frame->GetNext(), Qt::LeftButton);
        QCOMPARE(frame->currentPage(), page);
        QCOMPARE(runner->shown, QStringList());
        gui::WizardLimitStep* step = page == 2 ? static_cast<gui::WizardLimitStep*>(frame->stepThree())
                                               : static_cast<gui::WizardLimitStep*>(frame->stepFour());
        CQspinbox* box = two()->amountBox();
        QWidget* field = page == 1 ? static_cast<QWidget*>(box) : step->editor()->limitEdit();
        // The amount the field holds, an exponent after it not taken.
        const QString held = page == 1 ? QString::number(box->value()) : step->editor()->limitEdit()->text();
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, held + QStringLiteral("e3"));
        QStringList texts;
        if (toldFirst) {
            readNextForm(texts);
            QTest::mouseClick(frame->GetNext(), Qt::LeftButton);
            QCOMPARE(runner->shown, QStringList{QStringLiteral("CMyFormMessage")});
            QCOMPARE(frame->currentPage(), page);
            QVERIFY2(texts.size() == 1 && texts[0].contains(QStringLiteral("\"e3\"")), qPrintable(texts.join('|')));
            // The page hidden and shown again within the open wizard.
            QTest::mouseClick(frame->GetBack(), Qt::LeftButton);
            QCOMPARE(frame->currentPage(), page - 1);
            QTest::mouseClick(frame->GetNext(), Qt::LeftButton);
            QCOMPARE(frame->currentPage(), page);
            QCOMPARE(runner->shown.size(), 1);
            readNextForm(texts);
            QTest::mouseClick(frame->GetNext(), Qt::LeftButton);
            QCOMPARE(runner->shown.size(), 2);
            QCOMPARE(frame->currentPage(), page);
            QVERIFY2(texts.size() == 2 && texts[1].endsWith(changeTheAmount()), qPrintable(texts.join('|')));
        }
        const int notices = runner->shown.size();
        QTest::keyClick(field, Qt::Key_Escape);
        QTRY_VERIFY(!frame->isVisible());
        frame->SetPositionData(instrument(1));
        frame->ShowDialog();
        QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
        QCoreApplication::processEvents();
        // The trader types nothing: each Next takes on what its page shows.
        while (frame->currentPage() <= page) {
            const int at = frame->currentPage();
            QTest::mouseClick(frame->GetNext(), Qt::LeftButton);
            QVERIFY2(runner->shown.size() == notices, qPrintable(QStringLiteral("a notice at page %1").arg(at)));
            QCOMPARE(frame->currentPage(), at + 1);
        }
        if (page == 1) {
            QCOMPARE(frame->params().amount, box->value());
            return;
        }
        double shown = 0;
        QVERIFY(step->editor()->readValue(&shown));
        const idsLimit limit = page == 2 ? frame->params().takeProfit : frame->params().stopLoss;
        QCOMPARE(int(limit.set), 1);
        QCOMPARE(qlonglong(limit.value), qRound64(shown * 100.0));
    }

    // An amount above the most the page allows, typed or pasted, and left
    // by Tab, by Enter or by Next: the same outcome every way, the most
    // allowed, and a notice that names what was typed and what is kept.
    void aboveTheLargestAllowed_data()
    {
        QTest::addColumn<QString>("leave");
        QTest::addColumn<bool>("pasted");
        QTest::addColumn<double>("balance");
        for (const bool pasted : {false, true})
            for (const char* leave : {"Tab", "Enter", "Next"})
                QTest::addRow("%s%s", pasted ? "pasted, " : "", leave)
                    << QString::fromLatin1(leave) << pasted << 100000.0;
        QTest::newRow("free deposit, Enter") << "Enter" << false << 500.0;
        QTest::newRow("free deposit, pasted, Tab") << "Tab" << true << 500.0;
    }
    void aboveTheLargestAllowed()
    {
        QFETCH(QString, leave);
        QFETCH(bool, pasted);
        QFETCH(double, balance);
        setBalance(balance);
        openOnTheAmountPage();
        frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frame.get()));
        CQspinbox* box = two()->amountBox();
        const int64_t free = freeMaximum(1);
        const int step = box->singleStep();
        const bool byFree = free < box->maximum();
        QVERIFY(free >= 2 * box->minimum());
        const int kept = byFree ? int(free - free % step) : box->maximum();
        box->setFocus();
        QTRY_VERIFY(box->hasFocus());
        QStringList texts;
        readNextForm(texts);
        box->selectAll();
        const QString typed = QStringLiteral("99999999");
        if (pasted) {
            QApplication::clipboard()->setText(typed);
            QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        } else {
            QTest::keyClicks(box, typed);
        }
        if (leave == QLatin1String("Tab"))
            QTest::keyClick(box, Qt::Key_Tab);
        else if (leave == QLatin1String("Enter"))
            QTest::keyClick(box, Qt::Key_Return);
        else
            QTest::mouseClick(frame->GetNext(), Qt::LeftButton);
        QTRY_COMPARE(runner->shown, QStringList{QStringLiteral("CMyFormMessage")});
        QCOMPARE(runner->timedOut, 0);
        const QLocale locale = box->locale();
        const QString told =
            byFree ? QStringLiteral("The trade size %1 is more than the free deposit allows: it was set to %2.")
                         .arg(locale.toString(99999999), locale.toString(kept))
                   : QStringLiteral("The trade size %1 is above the largest allowed, %2: it was set to %2.")
                         .arg(locale.toString(99999999), locale.toString(kept));
        QCOMPARE(texts, QStringList{told});
        QCOMPARE(box->value(), kept);
        QCOMPARE(frame->currentPage(), 1);
        QTest::mouseClick(frame->GetNext(), Qt::LeftButton);
        QCOMPARE(frame->currentPage(), 2);
        QCOMPARE(frame->params().amount, kept);
        QCOMPARE(runner->shown.size(), 1);
    }

    // The step-rounded limit below the least amount (a minimum off the step,
    // or a maximum below the minimum) counts as too little free deposit.
    void upperLimitBelowTheMinimum_data()
    {
        QTest::addColumn<qlonglong>("minimum");
        QTest::addColumn<qlonglong>("maximum");
        QTest::addColumn<double>("balance");
        QTest::newRow("minimum 1500 in steps of 1000, free 1800") << 1500LL << 1000000LL << 18.0;
        QTest::newRow("maximum 0 below the minimum 1000") << 1000LL << 0LL << 1000.0;
    }
    void upperLimitBelowTheMinimum()
    {
        QFETCH(qlonglong, minimum);
        QFETCH(qlonglong, maximum);
        QFETCH(double, balance);
        CUserInfoEx& info = session()->userInfo();
        info.minimumAmount = minimum;
        info.maximumAmount = maximum;
        info.amountStep = 1000;
        emit session()->UserInfoChanged();
        setBalance(balance);
        QVERIFY(freeMaximum(1) >= minimum);
        frame->SetPositionData(instrument(1));
        frame->ShowDialog();
        QVERIFY(frame->isVisible());
        QTest::mouseClick(frame->GetNext(), Qt::LeftButton);
        QCOMPARE(frame->currentPage(), 1);
        QVERIFY(two()->warningLabel()->isVisible());
        QVERIFY(!two()->IsNextButtonEnabled());
        QVERIFY(!frame->GetNext()->isEnabled());
        QVERIFY(hasDarkRed(frame->grab().toImage()));
    }

    // ---------------------------------------------------- pages three and four

    void limitMessages_data()
    {
        QTest::addColumn<int>("languageKind");
        QTest::addColumn<QString>("profit");
        QTest::addColumn<QString>("loss");
        QTest::newRow("English") << 0 << "Profit can be set from $15.00" << "Loss can be set from $15.00";
        QTest::newRow("sign after the number") << 1 << "Profit can be set from 15.00$" << "Loss can be set from 15.00$";
    }
    void limitMessages()
    {
        QFETCH(int, languageKind);
        QFETCH(QString, profit);
        QFETCH(QString, loss);
        logged->host->languageKind = languageKind;
        frame->SetPositionData(instrument(1));
        two()->ChangeData(10000, false, false);
        QCOMPARE(frame->getMinLimits(0), 15.0f);
        frame->TestEnabledTP(false);
        frame->TestEnabledSL(false);
        QCOMPARE(frame->stepThree()->message()->messageText, profit);
        QCOMPARE(frame->stepFour()->message()->messageText, loss);
        QCOMPARE(frame->stepThree()->message()->linkText, QStringLiteral("(See Trading Rules)"));
        logged->host->languageKind = 0;
    }

    void limitCheck_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("passes");
        QTest::addColumn<qlonglong>("stored");
        QTest::newRow("15.00, the minimum") << "15.00" << true << 1500LL;
        QTest::newRow("14.99") << "14.99" << false << 1499LL;
        QTest::newRow("45.67") << "45.67" << true << 4567LL;
        // Below 0: what the page held before stays; never 0, which is no limit.
        QTest::newRow("not a number is refused, never read as 0") << "abc" << false << -1LL;
    }
    void limitCheck()
    {
        QFETCH(QString, typed);
        QFETCH(bool, passes);
        QFETCH(qlonglong, stored);
        frame->SetPositionData(instrument(1));
        two()->ChangeData(10000, false, false);
        for (gui::WizardLimitStep* step : {static_cast<gui::WizardLimitStep*>(frame->stepThree()),
                                           static_cast<gui::WizardLimitStep*>(frame->stepFour())}) {
            const bool profit = step == frame->stepThree();
            step->editor()->limitEdit()->setText(QStringLiteral("20.00"));
            const int64_t held = (profit ? frame->params().takeProfit : frame->params().stopLoss).value;
            QCOMPARE(held, int64_t(2000));
            step->editor()->limitEdit()->setText(typed);
            const bool verdict = profit ? frame->TestEnabledTP(false) : frame->TestEnabledSL(false);
            QCOMPARE(verdict, passes);
            QCOMPARE(step->IsNextButtonEnabled(), passes);
            QCOMPARE(frame->GetNext()->isEnabled(), passes);
            QCOMPARE(step->message()->textColor, passes ? QColor(Qt::black) : QColor(170, 0, 0));
            const idsLimit limit = profit ? frame->params().takeProfit : frame->params().stopLoss;
            QCOMPARE(int(limit.set), 1);
            QCOMPARE(qlonglong(limit.value), stored < 0 ? qlonglong(held) : stored);
        }
    }

    // No limit: false and 0, no message; a reset puts twice and 0.8 times
    // the balance in the editors.
    void noLimitAndReset()
    {
        frame->SetPositionData(instrument(1));
        two()->ChangeData(10000, false, false);
        auto* three = frame->stepThree();
        QTest::mouseClick(three->offButton(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(8, three->offButton()->height() / 2));
        QVERIFY(three->offButton()->isChecked());
        const idsLimit none = frame->params().takeProfit;
        QCOMPARE(int(none.set), 0);
        QCOMPARE(qlonglong(none.value), 0LL);
        QVERIFY(three->message()->isHidden());
        QVERIFY(three->editor()->isHidden());
        QCOMPARE(three->header()->logo(), QStringLiteral(":/profit_big.png"));

        frame->stepThree()->InitDepoData();
        frame->stepThree()->PrepareTab();
        frame->stepFour()->PrepareTab();
        QCOMPARE(three->editor()->limitEdit()->text(), QStringLiteral("2000.00"));
        QCOMPARE(frame->stepFour()->editor()->limitEdit()->text(), QStringLiteral("800.00"));
        const idsLimit profit = frame->params().takeProfit;
        const idsLimit loss = frame->params().stopLoss;
        QCOMPARE(qlonglong(profit.value), 200000LL);
        QCOMPARE(qlonglong(loss.value), 80000LL);
    }

    // m = 15: the pictures by the size of the limit.
    void limitPictures_data()
    {
        QTest::addColumn<bool>("profit");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("picture");
        QTest::newRow("profit 45") << true << "45.00" << ":/profit_small.png";
        QTest::newRow("profit 45.01") << true << "45.01" << ":/profit_medium.png";
        QTest::newRow("profit 150") << true << "150.00" << ":/profit_medium.png";
        QTest::newRow("profit 150.01") << true << "150.01" << ":/profit_big.png";
        QTest::newRow("loss 45") << false << "45.00" << ":/loss_big.png";
        QTest::newRow("loss 150") << false << "150.00" << ":/loss_medium.png";
        QTest::newRow("loss 151") << false << "151.00" << ":/loss_small.png";
    }
    void limitPictures()
    {
        QFETCH(bool, profit);
        QFETCH(QString, typed);
        QFETCH(QString, picture);
        frame->SetPositionData(instrument(1));
        two()->ChangeData(10000, false, false);
        gui::WizardLimitStep* step = profit ? static_cast<gui::WizardLimitStep*>(frame->stepThree())
                                            : static_cast<gui::WizardLimitStep*>(frame->stepFour());
        step->editor()->limitEdit()->setText(typed);
        step->ShowPicture();
        QCOMPARE(step->header()->logo(), picture);
    }

    // ------------------------------------------------------------ page five

    void lastPageTexts_data()
    {
        QTest::addColumn<QString>("takeProfit");
        QTest::addColumn<QString>("stopLoss");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("both set") << "150.00" << "75.00" << QString()
                                  << "Take-profit: $150.00 Stop-loss $75.00.";
        QTest::newRow("neither") << QString() << QString() << QString()
                                 << "Take-profit: not set Stop-loss by full account balance";
        QTest::newRow("a prefix of blanks adds none") << "150.00" << QString() << "   "
                                                      << "Take-profit: $150.00 Stop-loss by full account balance";
        QTest::newRow("a word as prefix") << "150.00" << QString() << "at"
                                          << "Take-profit: at $150.00 Stop-loss by full account balance";
    }
    void lastPageTexts()
    {
        QFETCH(QString, takeProfit);
        QFETCH(QString, stopLoss);
        QFETCH(QString, prefix);
        QFETCH(QString, sentence);
        if (!prefix.isNull())
            logged->host->texts.insert(QStringLiteral("EX0147"), prefix);
        session()->userInfo().minimumLimitDistance = 0.5;
        frame->SetPositionData(instrument(1));
        two()->ChangeData(10000, false, false);
        for (gui::WizardLimitStep* step : {static_cast<gui::WizardLimitStep*>(frame->stepThree()),
                                           static_cast<gui::WizardLimitStep*>(frame->stepFour())}) {
            const QString value = step == frame->stepThree() ? takeProfit : stopLoss;
            QAbstractButton* choice = value.isEmpty() ? step->offButton() : step->onButton();
            QTest::mouseClick(choice, Qt::LeftButton, Qt::NoModifier, QPoint(8, choice->height() / 2));
            if (!value.isEmpty())
                step->editor()->limitEdit()->setText(value);
        }
        frame->stepFive()->ShowCommonResultLabel();
        frame->stepFive()->ShowLabelFinalOperation();
        QCOMPARE(frame->stepFive()->resultLabel()->text(), sentence);
        QCOMPARE(frame->stepFive()->titleLabel()->text(), QStringLiteral("I want to BUY 10000 EUR vs. USD"));
        logged->host->texts.remove(QStringLiteral("EX0147"));
    }

    // A lot of exactly 0 reads as a sell on both kinds of button.
    void zeroLotReadsAsSell()
    {
        CWidgetIdsStandart owner;
        ExInstantClient client(&owner, session());
        CMyWizardDlg instant(1, session(), &client, nullptr);
        for (CMyWizardDlg* f : {frame.get(), &instant}) {
            f->SetPositionData(instrument(1));
            f->stepTwo()->ChangeData(0, false, false);
            f->stepTwo()->ShowRiskAll();
            QCOMPARE(f->params().workLot, 0.0);
        }
        QString text;
        QCOMPARE(frame->stepFive()->getNameOpeartionButton(text), QStringLiteral("SELL at"));
        QCOMPARE(instant.stepFive()->getNameOpeartionButton(text), QStringLiteral("Click to SELL."));
    }

    // ------------------------------------------------------------ pictures

    // The five pages in both modes as the trader sees them.
    void pagesAsSeen_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("request quote") << 0;
        QTest::newRow("instant execution") << 1;
    }
    void pagesAsSeen()
    {
        QFETCH(int, mode);
        fxtrCandle quote{};
        quote.time = 1700000000;
        quote.close = 1.345f;
        instrument(1)->lastValue().SetQuote(quote);
        CWidgetIdsStandart owner;
        ExInstantClient client(&owner, session());
        if (mode == 1) {
            logged->dealer->Send(RoleDealer, 185, MarketRanges(-1, 1, 5, 0, 99));
            QTRY_COMPARE(int(session()->marketRanges().dealType), 1);
        }
        CMyWizardDlg wizard(mode, session(), mode == 1 ? &client : nullptr, nullptr);
        wizard.SetPositionData(instrument(1));
        wizard.ShowDialog();
        QVERIFY(wizard.isVisible());
        for (int page = 0; page < 5; ++page) {
            QCOMPARE(wizard.currentPage(), page);
            const QImage image = wizard.grab().toImage();
            keep(image, QStringLiteral("wizard_mode%1_page%2.png").arg(mode).arg(page + 1));
            QCOMPARE(image.size(), QSize(535, 350));
            // The header band across the top with its picture on the right.
            QVERIFY(image.pixelColor(5, 5) != QColor(Qt::white));
            QVERIFY(image.pixelColor(445 + 37, 20 + 45) != image.pixelColor(5, 5));
            // Back only from page two on.
            QCOMPARE(wizard.GetBack()->isVisible(), page > 0);
            if (page == 1) {
                const CMySlider* slider = wizard.stepTwo()->slider();
                QVERIFY(slider->handlePos() >= 10 && slider->handlePos() <= slider->width() - 10);
                QVERIFY(wizard.stepTwo()->helpLink()->isVisible());
            }
            if (page == 2) {
                // Too small a take-profit: the message in dark red.
                auto* three = wizard.stepThree();
                three->editor()->limitEdit()->setText(QStringLiteral("1.00"));
                QVERIFY(hasDarkRed(three->message()->grab().toImage()));
                keep(wizard.grab().toImage(), QStringLiteral("wizard_mode%1_page3_red.png").arg(mode));
                three->editor()->limitEdit()->setText(QStringLiteral("300.00"));
                QVERIFY(!hasDarkRed(three->message()->grab().toImage()));
            }
            if (page < 4)
                QTest::mouseClick(wizard.GetNext(), Qt::LeftButton);
        }
        if (mode == 1)
            QCOMPARE(wizard.stepFive()->actionButton()->text(), QStringLiteral("Current price 1.3450"));
        else
            QCOMPARE(wizard.stepFive()->actionButton()->text(), QStringLiteral("Request Price"));
        wizard.hide();
    }
};

QTEST_MAIN(TestWizardPages)
#include "tst_wizardpages.moc"
