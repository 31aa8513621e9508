// The instant deal dialog on a session logged in to the scripted dealer in
// instant execution: the request it sends through the controller, the
// requote, execution and refusal, the cancel with a silent dealer, lost
// connections while it waits, a request the controller refuses, the price
// range controls, hiding while waiting, what the trader sees, and what a
// quote costs: one position-size line, repaints only where it changes.
#include "modkit/testing/fieldnote.h"
#include "modkit/testing/loopbackpeer.h"
#include "modkit/text/helpers.h"
#include "modules/dealing/deal/accounttexts.h"
#include "modules/dealing/deal/instantclient.h"
#include "modules/dealing/deal/qspinbox.h"
#include "modules/dealing/deal/quarnedealinst.h"
#include "modules/dealing/deal/requotedialog.h"
#include "modules/dealing/deal/tevoframe.h"
#include "modules/dealing/deal/waitelement.h"
#include "modules/dealing/dealingtimings.h"
#include "modules/dealing/model/instrument.h"
#include "modules/dealing/model/leverage.h"
#include "modules/dealing/tests/common/clickedrefusal.h"
#include "modules/dealing/tests/common/fieldedits.h"
#include "modules/dealing/tests/common/focusafternotice.h"
#include "modules/dealing/tests/common/nestedmodal.h"
#include "modules/dealing/tests/common/typedlimits.h"
#include "modules/dealing/tests/common/typedmoney.h"
#include "modules/dealing/tests/instant/instantsession.h"
#include "modules/dealing/window/widgetidsstandart.h"
#include "modules/dealing/wizard/fxbuttongroup.h"

#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <QLineEdit>
#include <QMouseEvent>
#include <QDir>
#include <QPointer>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QToolTip>
#include <QtTest>

#include <memory>
#include <set>

using namespace dealingtest;

namespace {
QByteArray Id(int requestId)
{
    std::vector<unsigned char> b;
    dealproto::ByteWriter(b).i32(requestId);
    return bytesOf(b);
}

QByteArray Processed(int requestId, int instrument)
{
    std::vector<unsigned char> b;
    dealproto::ByteWriter w(b);
    w.i32(requestId);
    w.u8(uint8_t(instrument));
    return bytesOf(b);
}

int32_t idOf(const QByteArray& body)
{
    return body.size() < 4 ? 0 : qFromLittleEndian<qint32>(body.constData());
}

bool drawnIn(const QImage& image, const QRect& rect, QRgb background)
{
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (image.rect().contains(x, y) && image.pixel(x, y) != background)
                return true;
    return false;
}

// The leverage manager keeps its session view to itself; an explicit
// instantiation may name a private member, so the test wraps the view and
// counts its refreshes: each one copies the session's position list.
using InputMember = std::unique_ptr<Leverage::CLeverageInputInterface> Leverage::CLeverageManager::*;
struct InputTag
{
    friend InputMember inputMember(InputTag);
};
template <InputMember Member> struct ExposeInput
{
    friend InputMember inputMember(InputTag) { return Member; }
};
template struct ExposeInput<&Leverage::CLeverageManager::m_input>;

class CCountingInput : public Leverage::CLeverageInputInterface
{
public:
    explicit CCountingInput(std::unique_ptr<Leverage::CLeverageInputInterface> inner) : m_inner(std::move(inner)) {}
    bool IsLeverageEnable() const override { return m_inner->IsLeverageEnable(); }
    void Update() override
    {
        ++copies;
        m_inner->Update();
    }
    void Update(unsigned char instrument) override
    {
        ++copies;
        m_inner->Update(instrument);
    }
    double GetBaseInstrumentPrice(unsigned instrument) const override
    {
        return m_inner->GetBaseInstrumentPrice(instrument);
    }
    unsigned GetPositionCount() const override { return m_inner->GetPositionCount(); }
    unsigned char GetPositionInstrumentIndicator(unsigned i) const override
    {
        return m_inner->GetPositionInstrumentIndicator(i);
    }
    double GetPositionLot(unsigned i) const override { return m_inner->GetPositionLot(i); }
    double GetInstrumentLot(unsigned char instrument) const override { return m_inner->GetInstrumentLot(instrument); }
    double GetSummOfAllLot() const override { return m_inner->GetSummOfAllLot(); }

    int copies = 0;

private:
    std::unique_ptr<Leverage::CLeverageInputInterface> m_inner;
};

CCountingInput* countCopies(CIdsObject& session)
{
    auto& input = const_cast<Leverage::CLeverageManager&>(session.leverage()).*inputMember(InputTag{});
    auto counting = std::make_unique<CCountingInput>(std::move(input));
    CCountingInput* out = counting.get();
    input = std::move(counting);
    return out;
}

// Paint events of one window and its children, per widget.
class CPaintCounter : public QObject
{
public:
    explicit CPaintCounter(QWidget* window) : m_window(window) { qApp->installEventFilter(this); }
    ~CPaintCounter() override { qApp->removeEventFilter(this); }
    int of(const QWidget* widget) const { return int(m_painted.count(widget)); }
    int inWindow() const { return int(m_painted.size()); }
    void clear() { m_painted.clear(); }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && object->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(object);
            if (widget == m_window || m_window->isAncestorOf(widget))
                m_painted.insert(widget);
        }
        return false;
    }

private:
    QWidget* m_window;
    std::multiset<const QWidget*> m_painted;
};
} // namespace

class TestInstantDeal : public QObject
{
    Q_OBJECT
    SocketTestEnvironment env;
    std::unique_ptr<CLoggedSession> s;
    std::unique_ptr<CWidgetIdsStandart> owner;
    std::unique_ptr<ExInstantClient> client;
    std::unique_ptr<CModalRecorder> modals;
    std::unique_ptr<CMyQuarneDealInst> dialog;

    CIdsObject& session() { return *s->session; }
    CFakeDealer& dealer() { return *s->dealer; }
    CInstrument* eurUsd() { return session().Instruments()->getInstrumentForId(1); }

    void quote(double close, int instrumentId = 1)
    {
        fxtrCandle candle{};
        candle.close = close;
        candle.time = 1262304000;
        CInstrument* instrument = session().Instruments()->getInstrumentForId(instrumentId);
        instrument->lastValue().SetQuote(candle);
        session().ChangeQuote(instrument);
    }

    // Logged in, EUR/USD quoted at 1.3450, the dialog shown for EUR/USD.
    void open(LoginScript script = LoginScript())
    {
        QVERIFY(LogInWith(*s, script));
        quote(1.345);
        dialog = std::make_unique<CMyQuarneDealInst>(&session(), nullptr, client.get(), nullptr);
        dialog->SetPositionData(nullptr, eurUsd());
        dialog->ShowDialog();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        QCOMPARE(dialog->dealState(), int(DS_IDLE));
    }

    // BUY 100,000 and the main button pressed.
    void buy100000()
    {
        dialog->directionList()->setCurrentIndex(0);
        dialog->amountBox()->setData(100000);
        QVERIFY(dialog->mainButton()->isEnabled());
        QTest::mouseClick(dialog->mainButton(), Qt::LeftButton);
    }

    QList<Shown> shownOf(const QString& kind) const
    {
        QList<Shown> out;
        for (const Shown& shown : modals->shown)
            if (shown.kind == kind)
                out << shown;
        return out;
    }

private slots:
    void initTestCase() { env.setUp(); }
    void init()
    {
        dealingTimings() = DealingTimings();
        s = std::make_unique<CLoggedSession>();
        owner = std::make_unique<CWidgetIdsStandart>();
        client = std::make_unique<ExInstantClient>(owner.get(), s->session.get());
        modals = std::make_unique<CModalRecorder>();
    }
    void cleanup()
    {
        dialog.reset();
        modals.reset();
        client.reset();
        owner.reset();
        s.reset();
        dealingTimings() = DealingTimings();
    }

    // The range the session's market ranges give: -1 checks "Actual price",
    // hides the spin box and sends any price; another value shows it and is
    // sent.
    void priceRange_data()
    {
        QTest::addColumn<int>("range");
        QTest::addColumn<int>("sent");
        QTest::newRow("range 5") << 5 << 5;
        QTest::newRow("any price") << -1 << 0xFFFF;
    }
    void priceRange()
    {
        QFETCH(int, range);
        QFETCH(int, sent);
        LoginScript script;
        script.range = range;
        open(script);
        QCOMPARE(dialog->anyPriceRadio()->isChecked(), range == -1);
        QCOMPARE(dialog->rangeRadio()->isChecked(), range != -1);
        QCOMPARE(dialog->rangeSpin()->isVisible(), range != -1);
        buy100000();
        QTRY_COMPARE(s->bodiesOf(190).size(), 1);
        const QByteArray body = s->bodiesOf(190).last();
        QCOMPARE(body.size(), 48);
        InstantRequest expected;
        expected.requestId = idOf(body);
        expected.amount = 100000;
        expected.rate = 13450;
        expected.range = uint16_t(sent);
        expected.quoteTime = UnixToDateTime(1262304000);
        QCOMPARE(body.toHex(), expected.bytes().toHex());
        QCOMPARE(dialog->dealState(), int(DS_WAIT_PRICE));
        QVERIFY(!dialog->rangeRadio()->isEnabled());
        QVERIFY(dialog->sentPriceLabel()->isVisible());
        QCOMPARE(modals->sounds.count(3), 1);
    }

    // The main button plays "deal under way" for a press that sends its
    // request, never for one refused with a notice: each bare press after
    // keys not taken tells again, in the notice's own loop, and is silent.
    void mainButtonSoundsOnlyWhenItSends_data()
    {
        QTest::addColumn<QString>("field");
        QTest::newRow("trade size") << "size";
        QTest::newRow("range") << "range";
    }
    void mainButtonSoundsOnlyWhenItSends()
    {
        QFETCH(QString, field);
        open();
        dialog->setLocale(QLocale::c());
        dialog->directionList()->setCurrentIndex(0);
        dialog->amountBox()->setData(100000);
        const bool size = field == QLatin1String("size");
        QWidget* typedInto = size ? static_cast<QWidget*>(dialog->amountBox()) : dialog->rangeSpin();
        QVERIFY(typedInto->isVisible());
        CNestedModalRunner runner;
        QStringList told;
        enterMoney(typedInto, size ? QStringLiteral("15000e3") : QStringLiteral("1.5"), false);
        modals->sounds.clear();
        for (int press = 0; press < 3; ++press) {
            told.clear();
            watchFieldNotices(runner, told);
            QTest::mouseClick(dialog->mainButton(), Qt::LeftButton);
            QVERIFY2(told.size() == 2, qPrintable(told.join(QLatin1Char('|'))));
            QCOMPARE(dialog->dealState(), int(DS_IDLE));
        }
        QVERIFY(s->bodiesOf(190).isEmpty());
        QCOMPARE(modals->sounds.count(3), 0);
        enterMoney(typedInto, size ? QStringLiteral("20000") : QStringLiteral("7"), false);
        told.clear();
        watchFieldNotices(runner, told);
        QTest::mouseClick(dialog->mainButton(), Qt::LeftButton);
        QTRY_COMPARE(s->bodiesOf(190).size(), 1);
        QVERIFY2(told.isEmpty(), qPrintable(told.join(QLatin1Char('|'))));
        QCOMPARE(modals->sounds.count(3), 1);
        QCOMPARE(runner.timedOut, 0);
    }

    void rangeTyped_data() { addTypedRangeRows(5); }
    // The range sent is the whole points the trader typed, never a larger
    // one made of a refused key; what the box did not take is told first,
    // in a notice answered in its own loop, and that press sends nothing.
    void rangeTyped()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, typed);
        QFETCH(bool, pasted);
        QFETCH(int, meant);
        QFETCH(int, then);
        QFETCH(int, changed);
        QFETCH(QString, notTaken);
        open();
        dialog->setLocale(locale);
        QVERIFY(dialog->rangeSpin()->isVisible());
        CNestedModalRunner runner;
        QStringList told;
        enterMoney(dialog->rangeSpin(), typed, pasted);
        const auto rangeSent = [this] {
            const QByteArray body = s->bodiesOf(190).last();
            InstantRequest expected;
            expected.requestId = idOf(body);
            expected.amount = 100000;
            expected.rate = 13450;
            expected.quoteTime = UnixToDateTime(1262304000);
            for (int range = 0; range < 100; ++range) {
                expected.range = uint16_t(range);
                if (expected.bytes() == body)
                    return range;
            }
            return -1;
        };

        watchFieldNotices(runner, told);
        buy100000();
        if (meant >= 0) {
            QTRY_COMPARE(s->bodiesOf(190).size(), 1);
            QCOMPARE(rangeSent(), meant);
            QVERIFY2(told.isEmpty(), qPrintable(told.join(QLatin1Char('|'))));
            return;
        }
        QCOMPARE(told.size(), 2);
        QCOMPARE(told[0], QStringLiteral("Market range"));
        QVERIFY2(namesNotTaken(told[1], notTaken), qPrintable(told[1]));
        QVERIFY2(told[1].contains(QStringLiteral("Nothing was sent.")), qPrintable(told[1]));
        // The box shows what a press sends once the trader has changed it.
        QCOMPARE(dialog->rangeSpin()->cleanText(), locale.toString(changed));
        QCOMPARE(dialog->dealState(), int(DS_IDLE));

        // Every bare press after the notice tells again and sends nothing.
        for (const char* press : {"second press", "third press"}) {
            told.clear();
            watchFieldNotices(runner, told);
            buy100000();
            if (then >= 0)
                break;
            QVERIFY2(told.size() == 2,
                     qPrintable(QString::fromLatin1(press) + QLatin1Char(' ') + told.join(QLatin1Char('|'))));
            QVERIFY2(told[1].endsWith(changeTheRange()), qPrintable(told[1]));
            QVERIFY(s->bodiesOf(190).isEmpty());
            QCOMPARE(dialog->dealState(), int(DS_IDLE));
        }
        if (then < 0) {
            changeText(dialog->rangeSpin());
            told.clear();
            watchFieldNotices(runner, told);
            buy100000();
        }
        QTRY_COMPARE(s->bodiesOf(190).size(), 1);
        QCOMPARE(rangeSent(), then >= 0 ? then : changed);
        QVERIFY2(told.isEmpty(), qPrintable(told.join(QLatin1Char('|'))));
        QCOMPARE(runner.timedOut, 0);
    }

    // What the range box did not take belongs to the text it was typed
    // into: a range the program sets in its place, or the dialog closed and
    // opened again, leaves nothing of it to tell; the press sends the range
    // the box shows, without a word. So does the wait for a change after a
    // press that told it: the range shown then is not the one told of.
    void rangeRefusalsGoWithTheirText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("reopened");
        QTest::addColumn<int>("sent");
        QTest::addColumn<bool>("toldFirst");
        for (const bool toldFirst : {false, true}) {
            const char* told = toldFirst ? ", told at a press before" : "";
            QTest::addRow("a range set by the program%s", told) << "1.5" << false << 7 << toldFirst;
            QTest::addRow("opened again, the range as it was%s", told) << "5.5" << true << 5 << toldFirst;
            QTest::addRow("opened again, the session's range%s", told) << "1.5" << true << 5 << toldFirst;
        }
    }
    void rangeRefusalsGoWithTheirText()
    {
        QFETCH(QString, typed);
        QFETCH(bool, reopened);
        QFETCH(int, sent);
        QFETCH(bool, toldFirst);
        open();
        QCOMPARE(dialog->rangeSpin()->value(), 5);
        enterMoney(dialog->rangeSpin(), typed, false);
        QVERIFY(dialog->rangeSpin()->hasUntold());
        if (toldFirst) {
            CNestedModalRunner runner;
            QStringList told;
            watchFieldNotices(runner, told);
            buy100000();
            QCOMPARE(told.size(), 2);
            QVERIFY2(namesNotTaken(told[1], QStringLiteral(".5")), qPrintable(told[1]));
            QVERIFY(s->bodiesOf(190).isEmpty());
            QCOMPARE(runner.timedOut, 0);
        }
        if (reopened) {
            dialog->hide();
            dialog->ShowDialog();
            QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        } else {
            dialog->rangeSpin()->setValue(sent);
        }
        QCOMPARE(dialog->rangeSpin()->value(), sent);
        CNestedModalRunner runner;
        QStringList told;
        watchFieldNotices(runner, told);
        buy100000();
        QTRY_COMPARE(s->bodiesOf(190).size(), 1);
        InstantRequest expected;
        expected.requestId = idOf(s->bodiesOf(190).last());
        expected.amount = 100000;
        expected.rate = 13450;
        expected.range = uint16_t(sent);
        expected.quoteTime = UnixToDateTime(1262304000);
        QCOMPARE(s->bodiesOf(190).last().toHex(), expected.bytes().toHex());
        QVERIFY2(told.isEmpty(), qPrintable(told.join(QLatin1Char('|'))));
    }

    // The note that names a refused key, at each number field of the deal
    // dialog, hides no button, choice, other field or hint under a limit.
    void notesLeaveTheDialogFree_data()
    {
        QTest::addColumn<QString>("field");
        QTest::newRow("market range") << "range";
        QTest::newRow("trade size") << "size";
        QTest::newRow("take-profit") << "take-profit";
        QTest::newRow("stop-loss") << "stop-loss";
    }
    void notesLeaveTheDialogFree()
    {
        QFETCH(QString, field);
        // The desktop's tool-tip font (the offscreen screen's own is larger
        // than a desktop's, and would leave no room in the dialog).
        const QFont desktopFont = QToolTip::font();
        QFont small = desktopFont;
        small.setPointSize(9);
        QToolTip::setFont(small);
        const auto restore = qScopeGuard([desktopFont] { QToolTip::setFont(desktopFont); });
        open();
        QWidget* typedInto = nullptr;
        if (field == "range") {
            typedInto = dialog->rangeSpin();
        } else if (field == "size") {
            typedInto = dialog->amountBox();
        } else {
            const bool loss = field == "stop-loss";
            QRadioButton* on = loss ? dialog->stopLossOn() : dialog->takeProfitOn();
            QTest::mouseClick(on, Qt::LeftButton, Qt::NoModifier, QPoint(4, on->height() / 2));
            QVERIFY(on->isChecked());
            typedInto = (loss ? dialog->stopLossEditor() : dialog->takeProfitEditor())->limitEdit();
        }
        QVERIFY(typedInto->isVisible() && typedInto->isEnabled());
        enterMoney(typedInto, QStringLiteral("1x"), false);
        QTRY_VERIFY(fxtest::shownNote());
        QList<QWidget*> kept{dialog->takeProfitHint(), dialog->stopLossHint()};
        for (QWidget* widget : dialog->findChildren<QWidget*>())
            if (qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLineEdit*>(widget) ||
                qobject_cast<QAbstractSpinBox*>(widget) || qobject_cast<QComboBox*>(widget))
                kept << widget;
        const QString hidden = fxtest::hiddenByTheNote(kept);
        // Within the dialog, its lines wrapped to its width: over no other
        // window, where a click on it reaches no other window.
        const QString outside = fxtest::noteOutside(dialog.get());
        fxtest::closeNote();
        QVERIFY2(hidden.isEmpty(), qPrintable(hidden));
        QVERIFY2(outside.isEmpty(), qPrintable(outside));
    }

    // The dialog is hidden by Escape and shown again as the program shows
    // it: a limit or trade size left with keys not taken, told at a press or
    // not, tells nothing of them at the reopened dialog's first press, which
    // sends what the field shows (the field as the trader left it, or what
    // the opening put in it).
    void refusalsGoWithTheirDialog_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("toldFirst");
        for (const char* field : {"take-profit", "stop-loss", "trade size"}) {
            QTest::addRow("%s, left untold", field) << field << false;
            QTest::addRow("%s, told at a press", field) << field << true;
        }
    }
    void refusalsGoWithTheirDialog()
    {
        QFETCH(QString, field);
        QFETCH(bool, toldFirst);
        open();
        dialog->directionList()->setCurrentIndex(0);
        const bool size = field == "trade size";
        // The trade size as the opening puts it, which the opening puts there again.
        const QString proposed = QString::number(dialog->amountBox()->value());
        const bool stopLoss = field == "stop-loss";
        CMyLimitWidget* editor = stopLoss ? dialog->stopLossEditor() : dialog->takeProfitEditor();
        QWidget* typedInto = dialog->amountBox();
        if (!size) {
            QAbstractButton* on = stopLoss ? dialog->stopLossOn() : dialog->takeProfitOn();
            on->click();
            QVERIFY(on->isChecked());
            typedInto = editor->limitEdit();
        }
        // The amount the field holds, an exponent after it not taken.
        enterMoney(typedInto, (size ? proposed : QStringLiteral("15")) + QStringLiteral("e3"), false);
        QVERIFY(size ? dialog->amountBox()->text().startsWith(proposed)
                     : editor->limitEdit()->text() == QStringLiteral("15"));
        if (toldFirst) {
            CNestedModalRunner runner;
            QStringList told;
            watchFieldNotices(runner, told);
            QTest::mouseClick(dialog->mainButton(), Qt::LeftButton);
            QTRY_COMPARE(runner.shown, QStringList{QStringLiteral("CMyFormMessage")});
            QCOMPARE(told.size(), 2);
            QVERIFY2(namesNotTaken(told[1], QStringLiteral("e3")), qPrintable(told[1]));
            QVERIFY(s->bodiesOf(190).isEmpty());
        }
        QTest::keyClick(typedInto, Qt::Key_Escape);
        QTRY_VERIFY(!dialog->isVisible());
        dialog->SetPositionData(nullptr, eurUsd());
        dialog->ShowDialog();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        // The trader types nothing: the press sends what he sees.
        const int amount = dialog->amountBox()->value();
        const QString limitShown = editor->limitEdit()->text();
        const bool limitOn = (stopLoss ? dialog->stopLossOn() : dialog->takeProfitOn())->isChecked();
        CNestedModalRunner runner;
        QStringList told;
        watchFieldNotices(runner, told);
        QTest::mouseClick(dialog->mainButton(), Qt::LeftButton);
        QTRY_COMPARE(s->bodiesOf(190).size(), 1);
        QVERIFY2(runner.shown.isEmpty(), qPrintable(told.join(QLatin1Char('|'))));
        const QByteArray body = s->bodiesOf(190).last();
        QCOMPARE(qFromLittleEndian<qint64>(body.constData() + 6), qint64(amount));
        if (!size) {
            const int at = stopLoss ? 29 : 20;
            QCOMPARE(int(uchar(body[at])), limitOn ? 1 : 0);
            if (limitOn)
                QCOMPARE(qFromLittleEndian<qint64>(body.constData() + at + 1),
                         qRound64(QLocale::c().toDouble(limitShown) * 100.0));
        }
    }

    // The trader's own settling keeps what is to be told: he leaves the box
    // or steps it, and the press still tells what was not taken.
    void rangeRefusalsStayThroughTheTradersSteps_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("left with Tab") << int(Qt::Key_Tab);
        QTest::newRow("stepped up") << int(Qt::Key_Up);
    }
    void rangeRefusalsStayThroughTheTradersSteps()
    {
        QFETCH(int, key);
        open();
        enterMoney(dialog->rangeSpin(), QStringLiteral("1.5"), false);
        QTest::keyClick(dialog->rangeSpin(), Qt::Key(key));
        QVERIFY(dialog->rangeSpin()->hasUntold());
        CNestedModalRunner runner;
        QStringList told;
        watchFieldNotices(runner, told);
        buy100000();
        QTRY_COMPARE(runner.shown, QStringList{QStringLiteral("CMyFormMessage")});
        QCOMPARE(told.size(), 2);
        QVERIFY2(namesNotTaken(told[1], QStringLiteral(".5")), qPrintable(told[1]));
        QVERIFY(s->bodiesOf(190).isEmpty());
    }

    // The trade size's currency after its figure: End, Home, Shift with
    // them and a click past the text keep to the figure, and the request
    // carries what the box reads, without a note.
    void figureEditsStayWithinTheFigure_data()
    {
        addFigureEditColumns();
        addFigureEditRows();
    }
    void figureEditsStayWithinTheFigure()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, edit);
        QFETCH(int, start);
        QFETCH(int, reads);
        open();
        dialog->directionList()->setCurrentIndex(0);
        CQspinbox* box = dialog->amountBox();
        box->setLocale(locale);
        box->setData(start);
        QCOMPARE(box->value(), start);
        QVERIFY(!box->suffix().trimmed().isEmpty());
        QVERIFY(box->maximum() >= reads && box->minimum() <= reads && reads % box->singleStep() == 0);
        CNestedModalRunner runner;
        QStringList told;
        watchFieldNotices(runner, told);
        editFigure(box, edit);
        QVERIFY2(!fxtest::shownNote(), qPrintable(fxtest::noteText()));
        QTest::mouseClick(dialog->mainButton(), Qt::LeftButton);
        QTRY_COMPARE(s->bodiesOf(190).size(), 1);
        QVERIFY2(told.isEmpty(), qPrintable(told.join(QLatin1Char('|'))));
        QCOMPARE(qFromLittleEndian<qint64>(s->bodiesOf(190).last().constData() + 6), qint64(reads));
    }

    // After a notice of keys not taken, a value the trader steps to in the
    // trade size or the range is his change: the press sends what the box
    // shows.
    void steppedValueIsSent_data()
    {
        addStepColumns();
        for (const bool range : {false, true})
            addStepRows(QLatin1String(range ? "range, " : "trade size, "));
    }
    void steppedValueIsSent()
    {
        QFETCH(int, how);
        QFETCH(int, steps);
        const bool range = QString::fromLatin1(QTest::currentDataTag()).startsWith(QLatin1String("range"));
        open();
        dialog->directionList()->setCurrentIndex(0);
        QSpinBox* box = range ? static_cast<QSpinBox*>(dialog->rangeSpin()) : dialog->amountBox();
        const int typed = range ? 12 : 150000;
        enterMoney(box, QString::number(typed) + QStringLiteral("e3"), false);
        CNestedModalRunner runner;
        QStringList told;
        watchFieldNotices(runner, told);
        QTest::mouseClick(dialog->mainButton(), Qt::LeftButton);
        QTRY_COMPARE(runner.shown, QStringList{QStringLiteral("CMyFormMessage")});
        QVERIFY2(namesNotTaken(told.value(1), QStringLiteral("e3")), qPrintable(told.join(QLatin1Char('|'))));
        QVERIFY(s->bodiesOf(190).isEmpty());
        QCOMPARE(box->value(), typed);
        stepAsTrader(box, how);
        const int shown = typed + steps * box->singleStep();
        QCOMPARE(box->value(), shown);
        told.clear();
        watchFieldNotices(runner, told);
        QTest::mouseClick(dialog->mainButton(), Qt::LeftButton);
        QTRY_COMPARE(s->bodiesOf(190).size(), 1);
        QVERIFY2(told.isEmpty(), qPrintable(told.join(QLatin1Char('|'))));
        const QByteArray body = s->bodiesOf(190).last();
        if (range)
            QCOMPARE(int(qFromLittleEndian<quint16>(body.constData() + 18)), shown);
        else
            QCOMPARE(qFromLittleEndian<qint64>(body.constData() + 6), qint64(shown));
        QCOMPARE(runner.timedOut, 0);
    }

    // Undo (or redo) that brings back a trade size or range left with keys
    // not taken brings them back too: the press tells them (again, when
    // they had been told), and nothing is sent.
    void undoBringsBackWhatWasNotTaken_data()
    {
        addUndoColumns();
        addUndoRows(QStringLiteral("trade size, "));
        addUndoRows(QStringLiteral("range, "));
    }
    void undoBringsBackWhatWasNotTaken()
    {
        QFETCH(int, leftBy);
        QFETCH(int, backBy);
        QFETCH(bool, toldFirst);
        const bool range = QString::fromLatin1(QTest::currentDataTag()).startsWith(QLatin1String("range"));
        open();
        dialog->directionList()->setCurrentIndex(0);
        QSpinBox* box = range ? static_cast<QSpinBox*>(dialog->rangeSpin()) : dialog->amountBox();
        const QString typed = range ? QStringLiteral("12") : QStringLiteral("150000");
        enterMoney(box, typed + QStringLiteral("e3"), false);
        CNestedModalRunner runner;
        QStringList told;
        if (toldFirst) {
            watchFieldNotices(runner, told);
            QTest::mouseClick(dialog->mainButton(), Qt::LeftButton);
            QTRY_COMPARE(runner.shown.size(), 1);
            told.clear();
        }
        leaveAndBringBack(this, box, leftBy, backBy);
        QCOMPARE(box->cleanText(), typed);
        watchFieldNotices(runner, told);
        QTest::mouseClick(dialog->mainButton(), Qt::LeftButton);
        QTRY_COMPARE(runner.shown.size(), toldFirst ? 2 : 1);
        QCOMPARE(told.size(), 2);
        QVERIFY2(namesNotTaken(told[1], QStringLiteral("e3")), qPrintable(told[1]));
        if (toldFirst)
            QVERIFY2(told[1].endsWith(range ? changeTheRange() : changeTheAmount()), qPrintable(told[1]));
        QVERIFY(s->bodiesOf(190).isEmpty());
        QCOMPARE(dialog->dealState(), int(DS_IDLE));
        QCOMPARE(runner.timedOut, 0);
    }

    // A range stepped to after keys the box did not take is the trader's
    // own choice: the press tells what was not taken and sends nothing, and
    // the next press sends the range stepped to without a word; the step
    // was the change the notice asks for.
    void rangeSteppedAfterKeysNotTakenIsTheChange_data()
    {
        addStepColumns();
        addStepRows(QString());
    }
    void rangeSteppedAfterKeysNotTakenIsTheChange()
    {
        QFETCH(int, how);
        QFETCH(int, steps);
        open();
        dialog->directionList()->setCurrentIndex(0);
        dialog->amountBox()->setData(100000);
        CRangeSpin* box = dialog->rangeSpin();
        enterMoney(box, QStringLiteral("12.5"), false);
        QCOMPARE(box->value(), 12);
        stepAsTrader(box, how);
        const int stepped = 12 + steps * box->singleStep();
        QCOMPARE(box->value(), stepped);
        CNestedModalRunner runner;
        QStringList told;
        watchFieldNotices(runner, told);
        QTest::mouseClick(dialog->mainButton(), Qt::LeftButton);
        QTRY_COMPARE(runner.shown.size(), 1);
        QCOMPARE(told.size(), 2);
        QVERIFY2(namesNotTaken(told[1], QStringLiteral(".5")), qPrintable(told[1]));
        QVERIFY(s->bodiesOf(190).isEmpty());
        told.clear();
        watchFieldNotices(runner, told);
        QTest::mouseClick(dialog->mainButton(), Qt::LeftButton);
        QTRY_COMPARE(s->bodiesOf(190).size(), 1);
        QVERIFY2(told.isEmpty(), qPrintable(told.join(QLatin1Char('|'))));
        QCOMPARE(int(qFromLittleEndian<quint16>(s->bodiesOf(190).last().constData() + 18)), stepped);
        QCOMPARE(runner.timedOut, 0);
    }

    // A trade size stepped to after keys the box did not take is the
    // trader's choice, as a range is: the press tells what was not taken and
    // sends nothing; the next press sends the size stepped to.
    void tradeSizeSteppedAfterKeysNotTakenIsTheChange_data()
    {
        addStepColumns();
        addStepRows(QString());
    }
    void tradeSizeSteppedAfterKeysNotTakenIsTheChange()
    {
        QFETCH(int, how);
        QFETCH(int, steps);
        open();
        dialog->directionList()->setCurrentIndex(0);
        CQspinbox* box = dialog->amountBox();
        enterMoney(box, QStringLiteral("150000e3"), false);
        QCOMPARE(box->value(), 150000);
        stepAsTrader(box, how);
        const int stepped = 150000 + steps * box->singleStep();
        QCOMPARE(box->value(), stepped);
        CNestedModalRunner runner;
        QStringList told;
        watchFieldNotices(runner, told);
        QTest::mouseClick(dialog->mainButton(), Qt::LeftButton);
        QTRY_COMPARE(runner.shown.size(), 1);
        QVERIFY2(namesNotTaken(told.join(QLatin1Char('|')), QStringLiteral("e3")),
                 qPrintable(told.join(QLatin1Char('|'))));
        QVERIFY(s->bodiesOf(190).isEmpty());
        told.clear();
        watchFieldNotices(runner, told);
        QTest::mouseClick(dialog->mainButton(), Qt::LeftButton);
        QTRY_COMPARE(s->bodiesOf(190).size(), 1);
        QVERIFY2(told.isEmpty(), qPrintable(told.join(QLatin1Char('|'))));
        QCOMPARE(qFromLittleEndian<qint64>(s->bodiesOf(190).last().constData() + 6), qint64(stepped));
        QCOMPARE(runner.timedOut, 0);
    }

    // A trade size the box settled as the trader left it ("150000e3", Tab:
    // "e3" still to be told) keeps its text's mark: typed over and undone,
    // the press tells what was not taken and sends nothing.
    void tradeSizeLeftTypedOverAndUndoneIsTold()
    {
        open();
        dialog->directionList()->setCurrentIndex(0);
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
        CQspinbox* box = dialog->amountBox();
        enterMoney(box, QStringLiteral("150000e3"), false);
        QTest::keyClick(box, Qt::Key_Tab);
        QVERIFY(!box->hasFocus());
        box->setFocus();
        const QString left = lineEditOf(box)->text();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, QStringLiteral("7"));
        undoUntil(this, box, false, left);
        CNestedModalRunner runner;
        QStringList told;
        watchFieldNotices(runner, told);
        QTest::mouseClick(dialog->mainButton(), Qt::LeftButton);
        QTRY_COMPARE(runner.shown.size(), 1);
        QVERIFY2(namesNotTaken(told.join(QLatin1Char('|')), QStringLiteral("e3")),
                 qPrintable(told.join(QLatin1Char('|'))));
        QVERIFY(s->bodiesOf(190).isEmpty());
        QCOMPARE(runner.timedOut, 0);
    }

    // The trade size emptied and brought back, as the range: by undo, Tab,
    // Enter (which presses the dialog's default button too), or a step and
    // a digit deleted. The press tells (the box's "set to", and the keys
    // not taken) and sends nothing.
    void tradeSizeEmptiedAndBroughtBack_data() { addEmptiedBoxRows(); }
    void tradeSizeEmptiedAndBroughtBack()
    {
        QFETCH(int, leftBy);
        QFETCH(int, backBy);
        QFETCH(bool, toldFirst);
        open();
        dialog->directionList()->setCurrentIndex(0);
        CQspinbox* box = dialog->amountBox();
        enterMoney(box, QStringLiteral("150000e3"), false);
        CNestedModalRunner runner;
        QStringList told;
        if (toldFirst) {
            watchFieldNotices(runner, told);
            QTest::mouseClick(dialog->mainButton(), Qt::LeftButton);
            QTRY_COMPARE(runner.shown.size(), 1);
        }
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
        leaveTheText(this, box, leftBy);
        told.clear();
        watchFieldNotices(runner, told);
        bringBackTheEmptied(
            box, backBy, [&runner] { return runner.shown.size(); },
            [this] { QTest::mouseClick(dialog->mainButton(), Qt::LeftButton); }, toldFirst);
        QTRY_VERIFY(runner.shown.size() >= (toldFirst ? 2 : 1));
        QVERIFY2(!told.isEmpty(), "nothing told");
        QVERIFY(s->bodiesOf(190).isEmpty());
        QCOMPARE(runner.timedOut, 0);
    }

    // Told of ".5" in "12.5", the trader steps the range to 13: his own. He
    // empties the box and leaves it (it puts 13 back, or Enter does):
    // the press sends 13 without a word of the keys of an amount he left.
    void olderRefusalNotToldOverASteppedRange_data()
    {
        QTest::addColumn<bool>("byEnter");
        QTest::newRow("Tab") << false;
        QTest::newRow("Enter") << true;
    }
    void olderRefusalNotToldOverASteppedRange()
    {
        QFETCH(bool, byEnter);
        open();
        dialog->directionList()->setCurrentIndex(0);
        dialog->amountBox()->setData(100000);
        CRangeSpin* box = dialog->rangeSpin();
        enterMoney(box, QStringLiteral("12.5"), false);
        CNestedModalRunner runner;
        QStringList told;
        watchFieldNotices(runner, told);
        QTest::mouseClick(dialog->mainButton(), Qt::LeftButton);
        QTRY_COMPARE(runner.shown.size(), 1);
        QVERIFY(s->bodiesOf(190).isEmpty());
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Up);
        QCOMPARE(box->value(), 13);
        leaveTheText(this, box, LeftByClearing);
        told.clear();
        watchFieldNotices(runner, told);
        if (byEnter) {
            QTest::keyClick(box, Qt::Key_Return);
        } else {
            QTest::keyClick(box, Qt::Key_Tab);
            QCOMPARE(box->cleanText(), QStringLiteral("13"));
        }
        if (s->bodiesOf(190).isEmpty() && told.isEmpty())
            QTest::mouseClick(dialog->mainButton(), Qt::LeftButton);
        QTRY_COMPARE(s->bodiesOf(190).size(), 1);
        QVERIFY2(told.isEmpty(), qPrintable(told.join(QLatin1Char('|'))));
        QCOMPARE(int(qFromLittleEndian<quint16>(s->bodiesOf(190).last().constData() + 18)), 13);
        QCOMPARE(runner.timedOut, 0);
    }

    // A new user in fr_FR types the range "12.5" (the box takes 12), empties
    // it and brings the figure back: by undo, or by leaving the box empty
    // (it puts the text of its value back), with Tab or with Enter, which
    // presses the dialog's default button too, or by stepping it (the same
    // put-back) and deleting a digit. The press tells what was not taken
    // (again, when it had been told) and sends nothing.
    void rangeEmptiedAndBroughtBackInFrench_data() { addEmptiedBoxRows(); }
    void rangeEmptiedAndBroughtBackInFrench()
    {
        QFETCH(int, leftBy);
        QFETCH(int, backBy);
        QFETCH(bool, toldFirst);
        const QLocale was;
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
        const auto restore = qScopeGuard([was] { QLocale::setDefault(was); });
        open();
        dialog->directionList()->setCurrentIndex(0);
        dialog->amountBox()->setData(100000);
        CRangeSpin* box = dialog->rangeSpin();
        QCOMPARE(box->locale().decimalPoint(), QLatin1Char(','));
        enterMoney(box, QStringLiteral("12.5"), false);
        QCOMPARE(box->cleanText(), QStringLiteral("12"));
        CNestedModalRunner runner;
        QStringList told;
        if (toldFirst) {
            watchFieldNotices(runner, told);
            QTest::mouseClick(dialog->mainButton(), Qt::LeftButton);
            QTRY_COMPARE(runner.shown.size(), 1);
            told.clear();
        }
        // The trader's keys go to the window he works in.
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
        leaveTheText(this, box, leftBy);
        QCOMPARE(box->cleanText(), QString());
        watchFieldNotices(runner, told);
        bool editedAfter = false;
        bringBackTheEmptied(
            box, backBy, [&runner] { return runner.shown.size(); },
            [this] { QTest::mouseClick(dialog->mainButton(), Qt::LeftButton); }, toldFirst, &editedAfter);
        QTRY_COMPARE(runner.shown.size(), toldFirst ? 2 : 1);
        if (backBy == EmptiedBackByUndo) {
            QCOMPARE(box->cleanText(), QStringLiteral("12"));
        } else {
            // The box shows its value: the figure it held last, which the
            // deletions key by key made smaller.
            QCOMPARE(box->cleanText(), box->locale().toString(box->value()));
        }
        QCOMPARE(told.size(), 2);
        QVERIFY2(namesNotTaken(told[1], QStringLiteral(".5")), qPrintable(told[1]));
        QVERIFY2(told[1].contains(QStringLiteral("Nothing was sent.")) || told[1].endsWith(changeTheRange()),
                 qPrintable(told[1]));
        // A figure the deletions left is named as the box's, not as one the
        // trader typed (unless he edited it after).
        if (backBy != EmptiedBackByUndo && box->cleanText() != QStringLiteral("12") && !toldFirst && !editedAfter)
            QVERIFY2(told[1].contains(QStringLiteral("put back the last figure it held")), qPrintable(told[1]));
        QVERIFY(s->bodiesOf(190).isEmpty());
        QCOMPARE(dialog->dealState(), int(DS_IDLE));
        QCOMPARE(runner.timedOut, 0);
    }

    // A notice over the field the trader was typing in (Enter pressed in
    // it, which presses the price button, or a click on the price button,
    // which takes the focus): once it is closed, his next keys land in the
    // field the notice names, with the text it held under the notice.
    void focusIsBackAfterANotice_data()
    {
        QTest::addColumn<bool>("range");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("clicked");
        QTest::newRow("trade size, keys not taken") << false << "150000e3" << false;
        QTest::newRow("range, keys not taken") << true << "12e3" << false;
        QTest::newRow("trade size, keys not taken, price button clicked") << false << "150000e3" << true;
        QTest::newRow("range, keys not taken, price button clicked") << true << "12e3" << true;
    }
    void focusIsBackAfterANotice()
    {
        QFETCH(bool, range);
        QFETCH(QString, typed);
        QFETCH(bool, clicked);
        open();
        dialog->directionList()->setCurrentIndex(0);
        dialog->amountBox()->setData(100000);
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
        QWidget* field = range ? static_cast<QWidget*>(dialog->rangeSpin()) : dialog->amountBox();
        enterMoney(field, typed, false);
        QTRY_VERIFY(field->hasFocus());
        CNestedModalRunner runner;
        QString under;
        CNestedModalRunner::Script script;
        script.pageClass = QStringLiteral("CMyFormMessage");
        script.trigger = [&under, field] { under = lineEditOf(field)->text(); };
        runner.setScript(script);
        if (clicked)
            QTest::mouseClick(dialog->mainButton(), Qt::LeftButton);
        else
            QTest::keyClick(field, Qt::Key_Return);
        QTRY_VERIFY(!runner.shown.isEmpty());
        QTRY_VERIFY(dealing::runningModals().isEmpty());
        QVERIFY(s->bodiesOf(190).isEmpty());
        QCOMPARE(dialog->dealState(), int(DS_IDLE));
        QVERIFY(!under.isEmpty());
        focusIsBackIn(field, under);
        QCOMPARE(runner.timedOut, 0);
    }

    // The same refusal brought by a click as the trader's mouse gives it, in
    // a freshly opened dialog, the pointer left on the price button: the
    // press takes the focus and the field tells as it is left, in the
    // notice's own loop, before the release. Once the notice is closed the
    // caret is in the field it named, at the end of its figure, and the
    // keys typed at once land there: a blank never presses the button. The
    // same when the window, active again, hands its focus to the button.
    void caretBackAfterAClickedRefusal_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<bool>("range");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<bool>("focusToButton");
        const QLocale french(QLocale::French, QLocale::France);
        for (const auto& locale : {qMakePair(QStringLiteral("C"), QLocale::c()), qMakePair(QStringLiteral("fr_FR"), french)}) {
            const QString name = locale.first;
            QTest::newRow(qPrintable(name + " trade size, \"10 000\"")) << locale.second << false << "10 000" << false;
            QTest::newRow(qPrintable(name + " trade size, \"5\"")) << locale.second << false << "5" << false;
            QTest::newRow(qPrintable(name + " range, \"5\"")) << locale.second << true << "5" << false;
            QTest::newRow(qPrintable(name + " trade size, the window hands its focus to the button"))
                << locale.second << false << "10 000" << true;
        }
    }
    void caretBackAfterAClickedRefusal()
    {
        QFETCH(QLocale, locale);
        QFETCH(bool, range);
        QFETCH(QString, keys);
        QFETCH(bool, focusToButton);
        const QLocale was;
        QLocale::setDefault(locale);
        const auto restore = qScopeGuard([was] { QLocale::setDefault(was); });
        open();
        dialog->directionList()->setCurrentIndex(0);
        dialog->amountBox()->setData(100000);
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
        QWidget* field = range ? static_cast<QWidget*>(dialog->rangeSpin()) : dialog->amountBox();
        QLineEdit* edit = lineEditOf(field);
        enterMoney(field, range ? QStringLiteral("1e3") : QStringLiteral("150000e3"), false);
        QTRY_VERIFY(field->hasFocus());
        // The caret left inside the figure, as a rewritten figure leaves it.
        edit->setCursorPosition(0);
        CNestedModalRunner runner;
        QSignalSpy pressed(dialog->mainButton(), &QAbstractButton::clicked);
        clickHeldAsTrader(dialog->mainButton());
        QTRY_COMPARE(runner.shown, QStringList{QStringLiteral("CMyFormMessage")});
        QTRY_VERIFY(dealing::runningModals().isEmpty());
        QVERIFY(s->bodiesOf(190).isEmpty());
        // Back in the field, at the end of its figure, nothing selected.
        // The window below holds its focus in the field, and gives it there
        // when the window system makes it active again.
        QVERIFY(focusHeldIn(field));
        // As a window system may leave it: the clicked button its control.
        if (focusToButton)
            dialog->mainButton()->setFocus(Qt::ActiveWindowFocusReason);
        QVERIFY(activeAgain(dialog.get()));
        QVERIFY2(field->hasFocus(), qPrintable(focusNow()));
        QVERIFY(!edit->hasSelectedText());
        const QString before = edit->text();
        QCOMPARE(edit->cursorPosition(), figureEndOf(field));
        const int clicksBefore = pressed.count();
        CKeysReaching reaching(field);
        typeAtOnce(dialog.get(), keys);
        QCOMPARE(reaching.presses(), keys.size());
        QCOMPARE(pressed.count(), clicksBefore);
        if (!keys.contains(QLatin1Char(' ')))
            QCOMPARE(edit->text(), withTypedAtTheEnd(field, before, keys));
        QCoreApplication::processEvents();
        QVERIFY(s->bodiesOf(190).isEmpty());
        QCOMPARE(dialog->dealState(), int(DS_IDLE));
        QCOMPARE(runner.shown.size(), 1);
        QCOMPARE(runner.timedOut, 0);
    }

    // The levels reach the 190 to the cent, large ones too.
    void levelsTravelToTheCent_data()
    {
        QTest::addColumn<QString>("takeProfit");
        QTest::addColumn<QString>("stopLoss");
        QTest::addColumn<qlonglong>("takeProfitSent");
        QTest::addColumn<qlonglong>("stopLossSent");
        QTest::newRow("150,000.01 and 12.34") << "150000.01" << "12.34" << 15000001LL << 1234LL;
        QTest::newRow("99,999.99 and 0.07") << "99999.99" << "0.07" << 9999999LL << 7LL;
    }
    void levelsTravelToTheCent()
    {
        QFETCH(QString, takeProfit);
        QFETCH(QString, stopLoss);
        QFETCH(qlonglong, takeProfitSent);
        QFETCH(qlonglong, stopLossSent);
        open();
        dialog->takeProfitOn()->setChecked(true);
        dialog->stopLossOn()->setChecked(true);
        dialog->directionList()->setCurrentIndex(0);
        dialog->amountBox()->setData(100000);
        dialog->takeProfitEditor()->limitEdit()->setText(takeProfit);
        dialog->stopLossEditor()->limitEdit()->setText(stopLoss);
        QVERIFY(dialog->mainButton()->isEnabled());
        QTest::mouseClick(dialog->mainButton(), Qt::LeftButton);
        QTRY_COMPARE(s->bodiesOf(190).size(), 1);
        const QByteArray body = s->bodiesOf(190).last();
        QCOMPARE(body.size(), 48);
        QCOMPARE(uchar(body[20]), uchar(1));
        QCOMPARE(qFromLittleEndian<qint64>(body.constData() + 21), takeProfitSent);
        QCOMPARE(uchar(body[29]), uchar(1));
        QCOMPARE(qFromLittleEndian<qint64>(body.constData() + 30), stopLossSent);
    }

    // A take-profit or stop-loss typed key by key into the instant deal
    // dialog: the request carries the amount typed, to the cent, or nothing
    // goes out and the trader is told in a notice naming the field.
    void typedLimitIsSentOrTold_data()
    {
        addTypedLimitColumns();
        addTypedLimitRows(QStringLiteral("take-profit"));
        addTypedLimitRows(QStringLiteral("stop-loss"));
    }
    void typedLimitIsSentOrTold()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, typed);
        QFETCH(double, meant);
        QFETCH(double, then);
        QFETCH(double, changed);
        QFETCH(bool, pasted);
        QFETCH(QString, notTaken);
        const bool stopLoss = QByteArray(QTest::currentDataTag()).startsWith("stop-loss");
        open();
        dialog->setLocale(locale);
        dialog->directionList()->setCurrentIndex(0);
        dialog->amountBox()->setData(100000);
        QAbstractButton* on = stopLoss ? dialog->stopLossOn() : dialog->takeProfitOn();
        on->click();
        QVERIFY(on->isChecked());
        CMyLimitWidget* editor = stopLoss ? dialog->stopLossEditor() : dialog->takeProfitEditor();
        CNestedModalRunner runner;
        QStringList told;
        const auto watch = [&] { watchFieldNotices(runner, told); };
        watch();
        enterLimit(editor->limitEdit(), typed, pasted);
        const QString shown = editor->limitEdit()->text();
        const QString field = stopLoss ? QStringLiteral("Stop-loss") : QStringLiteral("Take-profit");
        // The request's limit of the field: set and cents.
        const auto sent = [&]() {
            const QByteArray body = s->bodiesOf(190).last();
            const int at = stopLoss ? 29 : 20;
            return qMakePair(int(uchar(body[at])), qFromLittleEndian<qint64>(body.constData() + at + 1));
        };
        const auto cents = [](double amount) { return qMakePair(1, qint64(qRound64(amount * 100.0))); };
        QTest::mouseClick(dialog->mainButton(), Qt::LeftButton);
        if (meant >= 0) {
            QTRY_COMPARE(s->bodiesOf(190).size(), 1);
            QCOMPARE(sent(), cents(meant));
            QCOMPARE(runner.shown, QStringList());
            QCOMPARE(shown, asShown(typed, locale));
            return;
        }
        QCOMPARE(runner.shown, QStringList{QStringLiteral("CMyFormMessage")});
        QCOMPARE(runner.timedOut, 0);
        QCOMPARE(dialog->dealState(), int(DS_IDLE));
        QCOMPARE(told.size(), 2);
        QCOMPARE(told[0], field);
        QVERIFY2(told[1].startsWith(field + QLatin1Char(':')), qPrintable(told[1]));
        QVERIFY2(namesNotTaken(told[1], notTaken), qPrintable(told[1]));
        QCOMPARE(editor->limitEdit()->text(), shown);
        // The presses after it: told while the field reads what the notice
        // named; once the trader has changed the text, what it reads goes.
        for (const LaterPress& press : laterPresses(then, changed)) {
            if (press.changeFirst)
                changeText(editor->limitEdit());
            const int notices = runner.shown.size();
            told.clear();
            watch();
            QTest::mouseClick(dialog->mainButton(), Qt::LeftButton);
            if (press.sends >= 0) {
                QTRY_COMPARE(s->bodiesOf(190).size(), 1);
                QCOMPARE(sent(), cents(press.sends));
                QVERIFY2(runner.shown.size() == notices, press.name);
                return;
            }
            QVERIFY2(runner.shown.size() == notices + 1, press.name);
            QVERIFY2(told.size() == 2 && told[1].startsWith(field + QLatin1Char(':')), qPrintable(told.join('|')));
            if (!notTaken.isEmpty() && !press.changeFirst)
                QVERIFY2(told[1].endsWith(changeTheAmount()), qPrintable(told[1]));
            QCOMPARE(dialog->dealState(), int(DS_IDLE));
            QVERIFY(s->bodiesOf(190).isEmpty());
        }
    }

    // The whole road with a requote: the dialog's request, the requote
    // dialog titled for it, the request again at the new price, the
    // execution with 193 and the page, and the deal dialog accepted.
    void requoteThenExecution()
    {
        open();
        buy100000();
        QTRY_COMPARE(s->bodiesOf(190).size(), 1);
        const int id = idOf(s->bodiesOf(190).last());
        QSignalSpy requoted(client.get(), SIGNAL(RequoteDialog()));
        dealer().Send(RoleDealer, 195, RequoteBody(id, 3000, 13460));
        QVERIFY(requoted.wait(5000));
        gui::RequoteDialog* requote = client->requoteDialog();
        QVERIFY(requote && requote->isVisible());
        QCOMPARE(requote->windowTitle(), QStringLiteral("Confirm: Buy 100000 EUR vs. USD"));
        QVERIFY(!dialog->cancelButton()->isEnabled());
        QTest::mouseClick(requote->acceptButton(), Qt::LeftButton);
        QTRY_COMPARE(s->bodiesOf(190).size(), 2);
        const QByteArray again = s->bodiesOf(190).last();
        QCOMPARE(idOf(again), id);
        QCOMPARE(qFromLittleEndian<qint32>(again.constData() + 14), 13460);
        QCOMPARE(qFromLittleEndian<quint16>(again.constData() + 38), quint16(1));
        QSignalSpy finished(dialog.get(), SIGNAL(finished(int)));
        dealer().Send(RoleDealer, 191, InstantResultBody(id, 1, 100000, 13460));
        QVERIFY(finished.wait(5000));
        QCOMPARE(finished.at(0).at(0).toInt(), int(QDialog::Accepted));
        QTRY_VERIFY(s->bodiesOf(193).contains(Processed(id, 1)));
        QCOMPARE(shownOf(QStringLiteral("deal")).size(), 1);
        QVERIFY(shownOf(QStringLiteral("deal"))[0].requestPrice.startsWith(QStringLiteral("Price at request")));
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->dealState(), int(DS_IDLE));
    }

    // A refusal brings 193 and the form; the dialog stays open and idle.
    void refusal()
    {
        open();
        buy100000();
        QTRY_COMPARE(s->bodiesOf(190).size(), 1);
        const int id = idOf(s->bodiesOf(190).last());
        dealer().Send(RoleDealer, 194, InstantReject(id, 9, QStringLiteral("Off quotes")));
        QTRY_COMPARE(dialog->dealState(), int(DS_IDLE));
        QTRY_VERIFY(s->bodiesOf(193).contains(Processed(id, 1)));
        QCOMPARE(shownOf(QStringLiteral("form")).size(), 1);
        QCOMPARE(shownOf(QStringLiteral("form"))[0].code, 9);
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->mainButton()->isVisible());
    }

    // A silent dealer and Cancel: 197 for the request, then after the
    // shortened wait the dialog is idle and the trader is told that the
    // dealer answered neither the deal nor its cancel; the session keeps its
    // connections and claims no connection loss.
    void silentDealerAndCancel()
    {
        dealingTimings().cancelWaitMs = 200;
        client = std::make_unique<ExInstantClient>(owner.get(), s->session.get());
        LoginScript script;
        script.cancelDelayMs = -1;
        open(script);
        buy100000();
        QTRY_COMPARE(s->bodiesOf(190).size(), 1);
        const int id = idOf(s->bodiesOf(190).last());
        QVERIFY(dialog->cancelButton()->isEnabled());
        QSignalSpy stopped(client.get(), SIGNAL(DealStopped()));
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        QTRY_COMPARE(s->bodiesOf(197).size(), 1);
        QCOMPARE(s->bodiesOf(197).last().toHex(), Id(id).toHex());
        QVERIFY(!dialog->cancelButton()->isEnabled());
        QVERIFY(stopped.wait(5000));
        QTRY_COMPARE(dialog->dealState(), int(DS_IDLE));
        QVERIFY(dialog->cancelButton()->isEnabled());
        QTRY_COMPARE(shownOf(QStringLiteral("form")).size(), 1);
        QVERIFY(shownOf(QStringLiteral("form"))[0].text.startsWith(
            QStringLiteral("The dealer has answered neither your deal nor its cancel.")));
        QCOMPARE(shownOf(QStringLiteral("form"))[0].code, 0);
        // A marker request on the same connections: nothing reconnected.
        session().QuarneRequestNlf(99, 0, 0, 0);
        QTRY_COMPARE(s->bodiesOf(146).size(), 1);
        QCOMPARE(dealer().Connections(RoleData), 1);
        QCOMPARE(dealer().Connections(RoleDealer), 1);
        QCOMPARE(s->bodiesOf(190).size(), 1);
    }

    // The dealer connection drops while the deal waits and comes back: the
    // deal is not sent a second time; the trader gets the form telling him
    // to check the report, and the dialog is idle. A data connection drop
    // leaves the deal to the dealer: the dialog stays busy and says so until
    // the dealer's new login ends the wait the same way.
    void connectionLostWhileWaiting_data()
    {
        QTest::addColumn<int>("role");
        QTest::newRow("dealer connection") << int(RoleDealer);
        QTest::newRow("data connection") << int(RoleData);
    }
    void connectionLostWhileWaiting()
    {
        QFETCH(int, role);
        open();
        buy100000();
        QTRY_COMPARE(s->bodiesOf(190).size(), 1);
        QSignalSpy dataLost(&session().connection(), SIGNAL(DataDisconnect()));
        dealer().Close(role);
        if (role == RoleData) {
            QVERIFY(dataLost.wait(5000));
            QCOMPARE(dialog->dealState(), int(DS_WAIT_PRICE));
            QVERIFY(dialog->answerAwaited());
            QVERIFY(shownOf(QStringLiteral("form")).isEmpty());
            emit session().DealerServerIsConnect();
        }
        if (role == RoleDealer) {
            QTRY_VERIFY_WITH_TIMEOUT(
                dealer().Connections(RoleDealer) == 2 && dealer().FramesOf(RoleDealer).last().type == 164, 15000);
            QSignalSpy up(&session(), SIGNAL(DealerServerIsConnect()));
            dealer().Send(RoleDealer, 192, LoginAnswer(7, 2, 0x20));
            QVERIFY(up.wait(5000));
        }
        QTRY_COMPARE(dialog->dealState(), int(DS_IDLE));
        QTRY_COMPARE(shownOf(QStringLiteral("form")).size(), 1);
        QCOMPARE(shownOf(QStringLiteral("form"))[0].code, 400);
        QVERIFY(shownOf(QStringLiteral("form"))[0].text.startsWith(
            QStringLiteral("While processing the transaction the connection with the server was lost.")));
        QCoreApplication::processEvents();
        QCOMPARE(s->bodiesOf(190).size(), 1);
        QVERIFY(dialog->isVisible());
    }

    // A request the controller does not take leaves the dialog idle: no wait
    // animation, nothing sent, and Cancel closes the dialog without a 197 or
    // a restart later.
    void requestNotTakenLeavesTheDialogIdle()
    {
        dealingTimings().cancelWaitMs = 100;
        client = std::make_unique<ExInstantClient>(owner.get(), s->session.get());
        open();
        session().SendBusyServer();
        QCOMPARE(client->GetState(), ExInstantClient::WS_BUSY);
        QSignalSpy stopped(client.get(), SIGNAL(DealStopped()));
        buy100000();
        QCOMPARE(dialog->dealState(), int(DS_IDLE));
        QVERIFY(!dialog->waitLabel()->isVisible());
        QVERIFY(dialog->mainButton()->isVisible());
        QVERIFY(!dialog->sentPriceLabel()->isVisible());
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        QVERIFY(!dialog->isVisible());
        QCoreApplication::processEvents();
        QVERIFY(s->bodiesOf(190).isEmpty());
        QVERIFY(s->bodiesOf(197).isEmpty());
        QCOMPARE(stopped.count(), 0);
        QVERIFY(!client->cancelWaitActive());
        QCOMPARE(dealer().Connections(RoleDealer), 1);
    }

    // Hiding the dialog while it waits cancels the request at once.
    void hidingWhileWaitingCancels()
    {
        open();
        buy100000();
        QTRY_COMPARE(s->bodiesOf(190).size(), 1);
        const int id = idOf(s->bodiesOf(190).last());
        dialog->hide();
        QTRY_COMPARE(s->bodiesOf(197).size(), 1);
        QCOMPARE(s->bodiesOf(197).last().toHex(), Id(id).toHex());
        QCOMPARE(dialog->dealState(), int(DS_IDLE));
        QVERIFY(!dialog->stateEntry()->isBusy());
    }

    // The ranges of the session are taken when the dialog is shown, not
    // while it is visible.
    void rangesChangeOnlyWhileHidden()
    {
        open();
        market_ranges::CMarketRanges ranges = session().marketRanges();
        ranges.marketRange = -1;
        dialog->ChangeDealType(ranges);
        QVERIFY(dialog->rangeRadio()->isChecked());
        dialog->hide();
        dialog->ChangeDealType(ranges);
        QVERIFY(dialog->anyPriceRadio()->isChecked());
        QVERIFY(!dialog->rangeSpin()->isVisibleTo(dialog.get()));
    }

    // The main button names the direction and the price; without a quote
    // it cannot be pressed; the commission line shows twice the first rate.
    void mainButtonAndCommission()
    {
        open();
        QString price;
        GetDecimalValue(price, 1.345, 4);
        QCOMPARE(dialog->mainButton()->text(), QStringLiteral("Current price ") + price);
        QCOMPARE(dialog->mainButton()->textAgree, QStringLiteral("Click to BUY."));
        dialog->directionList()->setCurrentIndex(1);
        dialog->ActivateSource(1);
        QCOMPARE(dialog->mainButton()->textAgree, QStringLiteral("Click to SELL."));
        QString sentence;
        CreateStrComission(sentence, QStringLiteral("Commission of"), QStringLiteral("per"),
                           2.0 * session().userInfo().commission, 1000);
        QCOMPARE(dialog->noteLine()->text(), sentence + QStringLiteral(" EUR"));
        QCOMPARE(dialog->size(), QSize(435, 410).expandedTo(dialog->minimumSizeHint()));
        const QImage image = dialog->grab().toImage();
        image.save(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("instantdeal.png")));
        const QRgb white = qRgb(255, 255, 255);
        QVERIFY(drawnIn(image, dialog->mainButton()->geometry(), white));
        QVERIFY(drawnIn(image, dialog->rangeBox()->geometry(), white));
        // A quote of 0 leaves nothing to deal at.
        quote(0);
        dialog->ChangeQuote(eurUsd());
        QCOMPARE(dialog->mainButton()->text(), QStringLiteral("****"));
        QVERIFY(!dialog->mainButton()->isEnabled());
    }

    // Every quote computes the position-size line exactly once (one copy
    // of the position list), whether it is the dialog's instrument with a
    // price, without one, or another instrument: the line is brought back
    // from a stale text each time, and the main button follows the price.
    void positionSizeLineOncePerQuote_data()
    {
        QTest::addColumn<int>("instrument");
        QTest::addColumn<double>("close");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("button");
        QString price;
        GetDecimalValue(price, 1.3462, 4);
        QTest::newRow("own instrument") << 1 << 1.3462 << true << QStringLiteral("Current price ") + price;
        QTest::newRow("own instrument, no price") << 1 << 0.0 << false << QStringLiteral("****");
        GetDecimalValue(price, 1.345, 4);
        QTest::newRow("other instrument") << 0 << 0.9871 << true << QStringLiteral("Current price ") + price;
    }
    void positionSizeLineOncePerQuote()
    {
        QFETCH(int, instrument);
        QFETCH(double, close);
        QFETCH(bool, enabled);
        QFETCH(QString, button);
        open();
        CCountingInput* counting = countCopies(session());
        const QString line = dialog->sizeLine()->text();
        QVERIFY(line.startsWith(QStringLiteral("Allowed levels: from")));
        dialog->sizeLine()->setText(QStringLiteral("stale"));
        quote(close, instrument);
        QCOMPARE(counting->copies, 1);
        QCOMPARE(dialog->sizeLine()->text(), line);
        QCOMPARE(dialog->mainButton()->text(), button);
        QCOMPARE(dialog->mainButton()->isEnabled(), enabled);
    }

    // A quote repaints only the widgets it changes: nothing of the dialog
    // for another instrument's quote, the main button with the new price
    // for its own, and never the controls whose state stays.
    void quotesRepaintWhatTheyChange()
    {
        open();
        CPaintCounter paints(dialog.get());
        dialog->update();
        QTRY_VERIFY(paints.of(dialog.get()) > 0);
        // Pending updates delivered, then no event loop runs until the
        // quote's own updates are: no timer can add a paint in between.
        auto settle = [&paints]() {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents();
            paints.clear();
        };
        settle();
        quote(0.9871, 0);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(paints.inWindow(), 0);
        settle();
        quote(1.3462);
        QCoreApplication::sendPostedEvents();
        QVERIFY(paints.of(dialog->mainButton()) > 0);
        const QList<const QWidget*> unchanged = {dialog->directionList(), dialog->amountBox(), dialog->rangeBox(),
                                                 dialog->sizeLine()};
        for (const QWidget* widget : unchanged)
            QCOMPARE(paints.of(widget), 0);
    }

    // The notice's link follows its text on the same line when there is
    // room, after the last wrapped line otherwise; only a press on it
    // counts, and nothing counts before it was drawn.
    void yellowNotice_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("wrapped");
        QTest::newRow("one line") << "Open a live account" << false;
        QTest::newRow("wrapped") << QString("Trading on a live account needs a deposit first; ").repeated(3) << true;
    }
    void yellowNotice()
    {
        QFETCH(QString, message);
        QFETCH(bool, wrapped);
        QWidget host;
        host.resize(600, 200);
        CMyYellowWidget notice(&host);
        QCOMPARE(notice.geometry(), QRect(15, 112, 505, 50));
        QSignalSpy released(&notice, SIGNAL(released()));
        QTest::mouseClick(&notice, Qt::LeftButton, {}, QPoint(0, 10));
        QCOMPARE(released.count(), 0);
        notice.SetTexts(message, QStringLiteral("here"));
        const QImage image = notice.grab().toImage();
        QCOMPARE(image.pixelColor(2, 2), QColor(254, 254, 214));
        const QRect link = notice.linkRect();
        QVERIFY(link.width() > 0);
        QCOMPARE(link.top() > 0, wrapped);
        if (!wrapped)
            QVERIFY(link.left() > 5 && link.right() < notice.width());
        auto moveTo = [&notice](int x) {
            QMouseEvent move(QEvent::MouseMove, QPointF(x, 10), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&notice, &move);
        };
        moveTo(link.center().x());
        QCOMPARE(notice.cursor().shape(), Qt::PointingHandCursor);
        moveTo(2);
        QCOMPARE(notice.cursor().shape(), Qt::ArrowCursor);
        QTest::mouseClick(&notice, Qt::LeftButton, {}, QPoint(link.center().x(), 10));
        QCOMPARE(released.count(), 1);
        QTest::mouseClick(&notice, Qt::LeftButton, {}, QPoint(link.left() - 3, 10));
        QCOMPARE(released.count(), 1);
    }
};

QTEST_MAIN(TestInstantDeal)
#include "tst_instantdeal.moc"
