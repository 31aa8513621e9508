// The request-quote deal dialog against the scripted dealer: the price
// request and the deal at the offered price byte for byte, the confirmation
// by 178 and by the game-mode dealer's 191, the rejects (expired price,
// errors, "still processing", other requests'), Cancel with the dealer's
// cancel delay, a lost data connection while the deal is processed, prices
// that come at the wrong time, and what the trader sees.
#include "modules/dealing/deal/quarnedeal.h"
#include "modules/dealing/deal/formmessage.h"
#include "modules/dealing/deal/offerclock.h"
#include "modules/dealing/deal/qspinbox.h"
#include "modules/dealing/deal/tevoframe.h"
#include "modules/dealing/deal/waitelement.h"
#include "modules/dealing/dealingtimings.h"
#include "modules/dealing/protocol/bytes.h"
#include "modules/dealing/tests/common/clickedrefusal.h"
#include "modules/dealing/tests/common/focusafternotice.h"
#include "modules/dealing/tests/common/markupnames.h"
#include "modules/dealing/tests/common/userclick.h"
#include "modules/dealing/wizard/labelaction.h"
#include "modules/dealing/tests/common/nestedmodal.h"
#include "modules/dealing/tests/common/typedlimits.h"
#include "modules/dealing/tests/common/typedmoney.h"
#include "modules/dealing/tests/common/fieldedits.h"
#include "modules/dealing/deal/limitwidget.h"
#include "modules/dealing/tests/dealdialogs/dealdialogfixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>

#include <limits>

using namespace dealingtest;

namespace {
const int Eur = 1; // EUR/USD, 4 digits

QByteArray ChangeRecord(int packetType, int instrument, int64_t amount, double rate, int operation, int requestId)
{
    std::vector<unsigned char> b;
    dealproto::ByteWriter w(b);
    wire::Change c;
    c.instrumentId = uint8_t(instrument);
    c.amount = amount;
    c.rate = rate;
    c.operation = uint8_t(operation);
    c.requestId = requestId;
    wire::WriteChange(w, packetType, c);
    return bytesOf(b);
}

// Paint events of one dialog's widgets, by widget.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget* dialog) : m_dialog(dialog) { qApp->installEventFilter(this); }
    ~PaintCounter() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && object->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(object);
            if (widget == m_dialog || m_dialog->isAncestorOf(widget))
                painted << widget;
        }
        return false;
    }
    QList<QWidget*> painted;

private:
    QWidget* m_dialog;
};

// What the trader reads in a dialog: every shown label's text, colour and
// enabled state, and every button's shown and enabled state, in the order
// the dialog made them. A hidden label is only hidden.
QStringList view(const QWidget& dialog)
{
    QStringList out;
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
        if (!label->isVisible()) {
            out << QStringLiteral("hidden");
            continue;
        }
        out << QStringLiteral("%1|%2|%3")
                   .arg(label->text(), label->palette().color(QPalette::WindowText).name())
                   .arg(label->isEnabled());
    }
    for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
        out << QStringLiteral("button %1|%2|%3").arg(button->text()).arg(button->isVisible()).arg(button->isEnabled());
    return out;
}

// Every update posted so far is painted.
void painted()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}
} // namespace

class TestQuarneDeal : public QObject
{
    Q_OBJECT
    CDialogFixture fx;

    // Opened for EUR/USD as the dealing window opens it, then the trader's
    // direction and amount.
    void open(CMyQuarneDeal& dialog, int direction, int amount)
    {
        dialog.SetPositionData(fx.position(Eur), fx.instrument(Eur));
        dialog.ShowDialog();
        dialog.directionList()->setCurrentIndex(direction);
        dialog.ActivateSource(direction);
        dialog.amountBox()->setData(amount);
        dialog.DepositValueChanged(amount);
    }

    // Presses the main button and waits for the request to reach the dealer.
    bool press(CMyQuarneDeal& dialog, int packetType)
    {
        const int before = fx.bodiesOf(packetType).size();
        if (!dealingtest::clickAsTrader(dialog.mainButton()))
            return false;
        return fx.waitForFrames(packetType, before + 1);
    }

    bool offer(int rate = 13456, int flag = 0, int instrument = Eur)
    {
        QSignalSpy spy(fx.session(), SIGNAL(price(CPrice)));
        fx.dealer()->Send(RoleDealer, 151, PriceOffer(instrument, rate, 5, 0.5, flag));
        return spy.wait(5000);
    }

    bool reject(int kind, int code, const QString& text)
    {
        QSignalSpy spy(fx.session(), SIGNAL(ServerReject(int, QString, int)));
        fx.dealer()->Send(RoleDealer, 160, Reject(kind, code, text));
        return spy.wait(5000);
    }

    // Everything the session sent before this point has reached the dealer.
    bool settled()
    {
        const int before = fx.dealer()->Frames().size();
        fx.session()->QuarneRequestNlf(99, 0, 0, 0);
        return QTest::qWaitFor(
            [&]() {
                const QList<Frame>& all = fx.dealer()->Frames();
                for (int i = before; i < all.size(); ++i)
                    if (all[i].type == 146 && !all[i].body.isEmpty() && uchar(all[i].body[0]) == 99)
                        return true;
                return false;
            },
            5000);
    }
    int cancels() const { return fx.bodiesOf(18).size(); }

private slots:
    void initTestCase() { fx.setUp(); }
    void cleanupTestCase() { fx.tearDown(); }
    void init() { QVERIFY(fx.start()); }
    void cleanup() { fx.stop(); }

    // The trade size refused by a click on the request button as the
    // trader's mouse gives it, in the freshly opened dialog, the pointer
    // left on the button: the press takes the focus, the box tells as it is
    // left, before the release. Closed, the caret is at the end of the
    // figure and the keys typed at once land there; a blank never asks for
    // a price.
    void caretBackAfterAClickedRefusal_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("keys");
        QTest::newRow("C, \"5\"") << QLocale::c() << "5";
        QTest::newRow("C, \"10 000\"") << QLocale::c() << "10 000";
        QTest::newRow("fr_FR, \"5\"") << QLocale(QLocale::French, QLocale::France) << "5";
        QTest::newRow("fr_FR, \"10 000\"") << QLocale(QLocale::French, QLocale::France) << "10 000";
    }
    void caretBackAfterAClickedRefusal()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, keys);
        const QLocale was;
        QLocale::setDefault(locale);
        const auto restore = qScopeGuard([was] { QLocale::setDefault(was); });
        CMyQuarneDeal dialog(fx.session(), nullptr, nullptr);
        open(dialog, 0, 100000);
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QWidget* field = dialog.amountBox();
        QLineEdit* edit = lineEditOf(field);
        enterMoney(field, QStringLiteral("150000e3"), false);
        edit->setCursorPosition(1);
        dealingtest::CNestedModalRunner runner;
        QSignalSpy pressed(dialog.mainButton(), &QAbstractButton::clicked);
        const int asked = fx.bodiesOf(146).size();
        dealingtest::clickHeldAsTrader(dialog.mainButton());
        QTRY_COMPARE(runner.shown, QStringList{QStringLiteral("CMyFormMessage")});
        QTRY_VERIFY(dealing::runningModals().isEmpty());
        // The window below holds its focus in the field, and gives it there
        // when the window system makes it active again.
        QVERIFY(dealingtest::focusHeldIn(field));
        QVERIFY(dealingtest::activeAgain(&dialog));
        QVERIFY2(field->hasFocus(), qPrintable(dealingtest::focusNow()));
        QVERIFY(!edit->hasSelectedText());
        QCOMPARE(edit->cursorPosition(), dealingtest::figureEndOf(field));
        const QString shown = edit->text();
        const int clicks = pressed.count();
        dealingtest::CKeysReaching reaching(field);
        dealingtest::typeAtOnce(&dialog, keys);
        QCOMPARE(reaching.presses(), keys.size());
        QCOMPARE(pressed.count(), clicks);
        if (!keys.contains(QLatin1Char(' ')))
            QCOMPARE(edit->text(), dealingtest::withTypedAtTheEnd(field, shown, keys));
        QCoreApplication::processEvents();
        QVERIFY(settled());
        QCOMPARE(fx.bodiesOf(146).size(), asked + 1); // the marker of settled() only
        QCOMPARE(dialog.dealState(), int(DS_IDLE));
        QCOMPARE(runner.shown.size(), 1);
        QCOMPARE(runner.timedOut, 0);
    }

    // The commission line under an offer names the instrument: a name that
    // looks like markup is shown as it stands.
    void commissionLineShowsTheNameAsItStands()
    {
        fx.session()->userInfo().commission = 5;
        GiveMarkupName(fx.instrument(Eur));
        CMyQuarneDeal dialog(fx.session(), nullptr, nullptr);
        open(dialog, 0, 100000);
        QVERIFY(press(dialog, 146));
        QVERIFY(offer());
        QVERIFY(!dialog.noteLine()->isHidden());
        QCOMPARE(dialog.noteLine()->text(), QStringLiteral("Commission of $10.00 per 1000 <b>EUR"));
        QVERIFY(ShownAsItStands(dialog.noteLine()));
    }

    // BUY 100,000 EUR/USD with a take-profit of 12.34: the price request,
    // the flashing offer, the deal at its rate, the confirmation page, the
    // dialog closed. The game-mode dealer confirms with its instant result.
    void requestQuoteOpen_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("178") << 178;
        QTest::newRow("191 of the game-mode dealer") << 191;
    }
    void requestQuoteOpen()
    {
        QFETCH(int, answer);
        fx.session()->userInfo().commission = 5;
        fx.session()->userInfo().commission2 = 3;
        CMyQuarneDeal dialog(fx.session(), nullptr, nullptr);
        open(dialog, 0, 100000);
        dialog.takeProfitOn()->click();
        QVERIFY(dialog.takeProfitOn()->isChecked());
        dialog.takeProfitEditor()->setLimitValue(12.34);
        QVERIFY(press(dialog, 146));
        const QByteArray request = fx.bodiesOf(146).last();
        QCOMPARE(request.size(), 21);
        QCOMPARE(uchar(request[0]), uchar(Eur));
        QCOMPARE(f32At(request, 1), 10.0f);
        QCOMPARE(f64At(request, 5), 12.34);
        QCOMPARE(f64At(request, 13), 0.0);
        QCOMPARE(dialog.dealState(), int(DS_WAIT_PRICE));
        QVERIFY(!dialog.statusLabel()->isHidden());
        // The text ends in its own ellipsis; none is added to it.
        QCOMPARE(dialog.statusLabel()->text(), QStringLiteral("Waiting for price..."));
        QCOMPARE(dialog.mainButton()->text(), QStringLiteral("Waiting for price..."));
        QVERIFY(dialog.stateEntry()->isBusy());
        QVERIFY(fx.sounds.contains(3));

        QVERIFY(offer());
        QCOMPARE(dialog.dealState(), int(DS_PRICE_OFFERED));
        QCOMPARE(dialog.mainButton()->stateShow(), SSB_FLASHING);
        QCOMPARE(dialog.mainButton()->textAgree, QStringLiteral("BUY at"));
        QCOMPARE(dialog.mainButton()->text(), QStringLiteral("1.3456"));
        QVERIFY(fx.sounds.contains(4));
        // Opening: no result yet, in the loss colour; twice the first commission.
        QCOMPARE(dialog.plValue()->text(), QStringLiteral("$0.00"));
        QCOMPARE(textColour(dialog.plValue()), fx.session()->GetColorProfitLoss(false));
        QCOMPARE(dialog.noteLine()->text(), QStringLiteral("Commission of $10.00 per 1000 EUR"));
        QVERIFY(!dialog.amountBox()->isEnabled());
        QVERIFY(dialog.mainButton()->isEnabled());

        QVERIFY(press(dialog, 174));
        const QByteArray deal = fx.bodiesOf(174).last();
        QCOMPARE(deal.size(), 43);
        QCOMPARE(uchar(deal[0]), uchar(Eur));
        QCOMPARE(f32At(deal, 1), 10.0f);
        QCOMPARE(f32At(deal, 5), 13456.0f);
        QCOMPARE(f64At(deal, 9), 12.34);
        QCOMPARE(f64At(deal, 17), 0.0);
        // The deal carries the terms of the offer taken, as the wizard's.
        QCOMPARE(f64At(deal, 25), 0.5);
        QCOMPARE(uchar(deal[33]), uchar(0));
        QCOMPARE(uchar(deal[42]), uchar(174));
        QCOMPARE(dialog.dealState(), int(DS_PROCESSING));
        QCOMPARE(dialog.requestSent(), 1);
        QVERIFY(dialog.mainButton()->isHidden());
        QVERIFY(dialog.cancelButton()->isEnabled());

        const int refreshes = fx.dealer()->FramesOf(RoleData).size();
        fx.dealer()->Send(RoleDealer, answer,
                          ChangeRecord(answer, Eur, 100000, 13456, answer == 178 ? 174 : 0, answer == 178 ? 0 : -1));
        QTRY_COMPARE(fx.runs.size(), 1);
        QCOMPARE(fx.runs[0].className, QStringLiteral("CMyConfirmDealPage"));
        QVERIFY(fx.runs[0].labels.contains(QStringLiteral("Trade confirmed!")));
        QVERIFY(fx.runs[0].labels.contains(QStringLiteral("BUY 100,000 EUR vs. USD at the price 1.3456")));
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.dealState(), int(DS_IDLE));
        QVERIFY(!dialog.stateEntry()->isBusy());
        bool refreshed = false;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&]() {
                const QList<Frame> data = fx.dealer()->FramesOf(RoleData);
                for (int i = refreshes; i < data.size(); ++i)
                    refreshed = refreshed || data[i].type == 33;
                return refreshed;
            }(),
            5000);
    }

    // Closing the whole position goes out as 176 and ends on the close page.
    void requestQuoteClose()
    {
        QVERIFY(fx.setPositions({{Eur, 0.1}}));
        CMyQuarneDeal dialog(fx.session(), nullptr, nullptr);
        open(dialog, 1, 100000);
        QVERIFY(press(dialog, 146));
        QCOMPARE(f32At(fx.bodiesOf(146).last(), 1), -10.0f);
        QVERIFY(offer(13400, 1));
        QCOMPARE(dialog.plCaption()->text(), QStringLiteral("Trade result will be"));
        QCOMPARE(dialog.mainButton()->textAgree, QStringLiteral("SELL at"));
        QVERIFY(dialog.noteLine()->isHidden());
        QVERIFY(press(dialog, 176));
        const QByteArray deal = fx.bodiesOf(176).last();
        QCOMPARE(deal.size(), 43);
        QCOMPARE(f32At(deal, 5), 13400.0f);
        // The offer's flag (which chose the commission rate) travels too.
        QCOMPARE(f64At(deal, 25), 0.5);
        QCOMPARE(uchar(deal[33]), uchar(1));
        QCOMPARE(uchar(deal[42]), uchar(176));
        fx.dealer()->Send(RoleDealer, 178, ChangeRecord(178, Eur, -100000, 13400, 176, 0));
        QTRY_COMPARE(fx.runs.size(), 1);
        QCOMPARE(fx.runs[0].className, QStringLiteral("CMyConfirmClosePage"));
        QVERIFY(!dialog.isVisible());
    }

    // A change that answers another kind of request leaves the dialog alone.
    void otherChangesIgnored()
    {
        CMyQuarneDeal dialog(fx.session(), nullptr, nullptr);
        open(dialog, 0, 100000);
        QVERIFY(press(dialog, 146));
        QSignalSpy changes(fx.session(), SIGNAL(PositionChange(CChangePosNlf)));
        fx.dealer()->Send(RoleDealer, 178, ChangeRecord(178, Eur, 100000, 13456, 177, 0));
        QVERIFY(changes.wait(5000));
        QVERIFY(fx.runs.isEmpty());
        QCOMPARE(dialog.dealState(), int(DS_WAIT_PRICE));
        QVERIFY(dialog.isVisible());
    }

    // A confirmation of an instrument the session does not list answers no
    // deal of the dialog: no page, and the dialog still waits for its own
    // deal's answer.
    void confirmationOfUnlistedInstrument()
    {
        CMyQuarneDeal dialog(fx.session(), nullptr, nullptr);
        open(dialog, 0, 100000);
        QVERIFY(press(dialog, 146));
        QVERIFY(offer());
        QVERIFY(press(dialog, 174));
        QSignalSpy changes(fx.session(), SIGNAL(PositionChange(CChangePosNlf)));
        fx.dealer()->Send(RoleDealer, 178, ChangeRecord(178, 99, 100000, 13456, 174, 0));
        QVERIFY(changes.wait(5000));
        QVERIFY(fx.runs.isEmpty());
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.dealState(), int(DS_PROCESSING));
        QCOMPARE(dialog.requestSent(), 1);
    }

    // The texts follow the language.
    void languageChange()
    {
        CMyQuarneDeal dialog(fx.session(), nullptr, nullptr);
        open(dialog, 0, 100000);
        fx.logged->host->texts.insert(QStringLiteral("EX0160"), QStringLiteral("Handeln"));
        fx.logged->host->texts.insert(QStringLiteral("EX0180"), QStringLiteral("Warten auf den Preis\u2026"));
        fx.logged->host->texts.insert(QStringLiteral("EX0184"), QStringLiteral("Preis anfragen"));
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(&dialog, &change);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Handeln"));
        QCOMPARE(dialog.mainButton()->text(), QStringLiteral("Preis anfragen"));
        QCOMPARE(dialog.statusLabel()->text(), QStringLiteral("Warten auf den Preis\u2026"));
    }

    // What each reject does, before and after the deal went out.
    void rejects_data()
    {
        QTest::addColumn<bool>("dealSent");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("formCode");
        QTest::addColumn<bool>("expiredNote");
        QTest::newRow("price expired") << false << 146 << 106 << int(DS_IDLE) << -1 << true;
        QTest::newRow("error 12") << false << 146 << 12 << int(DS_IDLE) << 12 << false;
        QTest::newRow("still processing the deal") << true << 174 << 6 << int(DS_PROCESSING) << -1 << false;
        QTest::newRow("6 before any deal") << false << 146 << 6 << int(DS_IDLE) << 6 << false;
        QTest::newRow("error 12 after the deal") << true << 174 << 12 << int(DS_IDLE) << 12 << false;
        QTest::newRow("an instant request's") << false << 190 << 12 << int(DS_WAIT_PRICE) << -1 << false;
        QTest::newRow("a limit change's") << true << 177 << 12 << int(DS_PROCESSING) << -1 << false;
    }
    void rejects()
    {
        QFETCH(bool, dealSent);
        QFETCH(int, kind);
        QFETCH(int, code);
        QFETCH(int, state);
        QFETCH(int, formCode);
        QFETCH(bool, expiredNote);
        CMyQuarneDeal dialog(fx.session(), nullptr, nullptr);
        open(dialog, 0, 100000);
        QVERIFY(press(dialog, 146));
        if (dealSent) {
            QVERIFY(offer());
            QVERIFY(press(dialog, 174));
        }
        QVERIFY(reject(kind, code, QStringLiteral("Refused <b>now</b>")));
        QCOMPARE(dialog.dealState(), state);
        QVERIFY(dialog.isVisible());
        QCOMPARE(!dialog.expiredNote()->isHidden(), expiredNote);
        QCOMPARE(!dialog.noteIcon()->isHidden(), expiredNote);
        if (expiredNote)
            QVERIFY(dialog.noteLine()->isHidden());
        if (state == DS_PROCESSING)
            QVERIFY(dialog.waitElement()->isActive());
        if (formCode < 0) {
            QVERIFY(fx.runs.isEmpty());
        } else {
            QCOMPARE(fx.runs.size(), 1);
            QCOMPARE(fx.runs[0].code, formCode);
            QCOMPARE(fx.runs[0].text, QStringLiteral("Refused <b>now</b>"));
            QVERIFY(fx.runs[0].body.contains(QStringLiteral("(Event code %1)").arg(formCode)));
            QVERIFY(fx.runs[0].body.contains(QStringLiteral("&lt;b&gt;")));
            QCOMPARE(dialog.requestSent(), 0);
        }
    }

    void rejectWhileHiddenOrIdle()
    {
        CMyQuarneDeal dialog(fx.session(), nullptr, nullptr);
        open(dialog, 0, 100000);
        QVERIFY(reject(146, 12, QStringLiteral("late")));
        QVERIFY(fx.runs.isEmpty());
        dialog.hide();
        QVERIFY(reject(146, 12, QStringLiteral("late")));
        QVERIFY(fx.runs.isEmpty());
    }

    // Cancel stays disabled for the dealer's delay after the request; it then
    // sends 18 once and keeps the dialog open.
    void cancelWhileWaiting_data()
    {
        QTest::addColumn<int>("delay");
        QTest::newRow("50 ms") << 50;
        QTest::newRow("none") << -1;
    }
    void cancelWhileWaiting()
    {
        QFETCH(int, delay);
        fx.dealer()->Send(RoleDealer, 215,
                          DealOptions(QStringLiteral("<P BtnCancelInstant=\"%1\"/>").arg(delay).toLatin1()));
        QTRY_COMPARE(fx.session()->dealOptions().delay(), delay);
        CMyQuarneDeal dialog(fx.session(), nullptr, nullptr);
        open(dialog, 0, 100000);
        QTest::mouseClick(dialog.mainButton(), Qt::LeftButton);
        QCOMPARE(dialog.dealState(), int(DS_WAIT_PRICE));
        QCOMPARE(dialog.cancelButton()->isEnabled(), delay < 0);
        QVERIFY(fx.waitForFrames(146, 1));
        QTRY_VERIFY(dialog.cancelButton()->isEnabled());
        QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
        QVERIFY(settled());
        QCOMPARE(cancels(), 1);
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.dealState(), int(DS_IDLE));
        QCOMPARE(dialog.mainButton()->text(), QStringLiteral("Request Price"));
        // Idle, Cancel closes the dialog and sends nothing.
        QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(settled());
        QCOMPARE(cancels(), 1);
    }

    // The offer shows the seconds left to take it. Once they are up (a margin
    // before the dealer's own count of the offer's 5 s ends) the offer is
    // withdrawn as an expired one and the dealer told to drop it, whether
    // the clock's tick or a late click finds it so; no deal goes out.
    void offerRunsOut_data()
    {
        QTest::addColumn<bool>("clicked");
        QTest::newRow("by the clock") << false;
        QTest::newRow("clicked after the time") << true;
    }
    void offerRunsOut()
    {
        QFETCH(bool, clicked);
        struct Restore
        {
            DealingTimings saved = dealingTimings();
            ~Restore() { dealingTimings() = saved; }
        } restore;
        // 200 ms of the 5 s on screen; a late click meets no tick first.
        dealingTimings().offerMarginMs = 4800;
        dealingTimings().offerTickMs = clicked ? 600000 : 20;
        CMyQuarneDeal dialog(fx.session(), nullptr, nullptr);
        open(dialog, 0, 100000);
        QVERIFY(press(dialog, 146));
        QVERIFY(offer());
        QVERIFY(QRegularExpression(QStringLiteral("^Price valid: [01] s$")).match(dialog.statusLabel()->text()).hasMatch());
        if (clicked) {
            QTRY_VERIFY(dialog.offerClock()->expired());
            QCOMPARE(dialog.dealState(), int(DS_PRICE_OFFERED));
            QTest::mouseClick(dialog.mainButton(), Qt::LeftButton);
        }
        QTRY_COMPARE(dialog.dealState(), int(DS_IDLE));
        QVERIFY(dialog.expiredNote()->isVisible());
        QCOMPARE(dialog.mainButton()->text(), QStringLiteral("Request Price"));
        QVERIFY(settled());
        QCOMPARE(cancels(), 1);
        QVERIFY(fx.bodiesOf(174).isEmpty());

        // The trader's keys stay with the offer's place while its button
        // holds still, never on Cancel: an Enter at once closes nothing, and
        // once the button is back it has the focus again.
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QWidget* focus = QApplication::focusWidget();
        QVERIFY2(focus != dialog.cancelButton(), "the focus went to Cancel");
        QTest::keyClick(focus ? focus : static_cast<QWidget*>(&dialog), Qt::Key_Return);
        QVERIFY(dialog.isVisible());
        QTRY_VERIFY(dialog.mainButton()->isEnabled());
        QTRY_VERIFY(dialog.mainButton()->hasFocus());
    }

    // An offer the trader takes in time shows the seconds left of the 5 s,
    // less the margin kept back.
    void offerShowsTheTimeLeft()
    {
        CMyQuarneDeal dialog(fx.session(), nullptr, nullptr);
        open(dialog, 0, 100000);
        QVERIFY(press(dialog, 146));
        QVERIFY(offer());
        QVERIFY(dialog.statusLabel()->isVisible());
        QVERIFY(QRegularExpression(QStringLiteral("^Price valid: [1-4] s$")).match(dialog.statusLabel()->text()).hasMatch());
        // The seconds stand inside the dialog, clear of the price the trader clicks.
        QVERIFY(!dialog.statusLabel()->geometry().intersects(dialog.mainButton()->geometry()));
        QVERIFY(dialog.rect().contains(dialog.statusLabel()->geometry()));
        QVERIFY(press(dialog, 174));
        QVERIFY(!dialog.statusLabel()->isVisible());
    }

    // While the price is awaited the main button is out of the trader's
    // reach even after quotes have enabled it again: a click that reaches
    // it anyway sends neither a second request nor a deal. The price that then comes is dealt once, by one click.
    void waitingIgnoresTheMainButton()
    {
        CMyQuarneDeal dialog(fx.session(), nullptr, nullptr);
        open(dialog, 0, 100000);
        QVERIFY(press(dialog, 146));
        QCOMPARE(dialog.dealState(), int(DS_WAIT_PRICE));
        emit fx.session()->ChangeIdsQuote(fx.instrument(Eur));
        QVERIFY(dialog.mainButton()->isHidden());
        QTest::mouseClick(dialog.mainButton(), Qt::LeftButton);
        QVERIFY(settled());
        int requests = 0;
        for (const QByteArray& body : fx.bodiesOf(146))
            requests += uchar(body[0]) == uchar(Eur) ? 1 : 0;
        QCOMPARE(requests, 1);
        QVERIFY(fx.bodiesOf(174).isEmpty());
        QCOMPARE(dialog.dealState(), int(DS_WAIT_PRICE));
        QVERIFY(dialog.isVisible());

        QVERIFY(offer());
        QVERIFY(!dialog.mainButton()->isHidden());
        QVERIFY(press(dialog, 174));
        QTest::mouseClick(dialog.mainButton(), Qt::LeftButton);
        QVERIFY(settled());
        QCOMPARE(fx.bodiesOf(174).size(), 1);
        QCOMPARE(dialog.dealState(), int(DS_PROCESSING));
    }

    // Hiding a dialog that waits cancels its request.
    void hidingCancels()
    {
        CMyQuarneDeal dialog(fx.session(), nullptr, nullptr);
        open(dialog, 0, 100000);
        QVERIFY(press(dialog, 146));
        QVERIFY(offer());
        dialog.hide();
        QVERIFY(settled());
        QCOMPARE(cancels(), 1);
        QCOMPARE(dialog.dealState(), int(DS_IDLE));
        QVERIFY(!dialog.stateEntry()->isBusy());
    }

    // Quotes while the dialog stands idle: it shows what a dialog opened
    // afresh in the same state shows, whatever quotes came before, and a
    // quote that changes nothing it shows repaints nothing; one that changes
    // the result repaints the result, not the limit controls.
    void idleQuotes_data()
    {
        QTest::addColumn<double>("lots");
        QTest::addColumn<int>("direction");
        QTest::newRow("adding to a position") << 0.1 << 0;
        QTest::newRow("closing it") << 0.1 << 1;
        QTest::newRow("reducing it") << 1.0 << 1;
    }
    void idleQuotes()
    {
        QFETCH(double, lots);
        QFETCH(int, direction);
        QVERIFY(fx.setPositions({{Eur, lots}}));
        CPositionNlf& held = fx.session()->getDataPos().live()[0];
        CMyQuarneDeal dialog(fx.session(), nullptr, nullptr);
        open(dialog, direction, 100000);
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto quote = [&](float profit) {
            held.profit = profit;
            emit fx.session()->ChangeIdsQuote(fx.instrument(Eur));
            emit fx.session()->ChangeIdsQuote(fx.instrument(4));
        };
        auto fresh = [&] {
            CMyQuarneDeal other(fx.session(), nullptr, nullptr);
            open(other, direction, 100000);
            return view(other);
        };
        quote(12.5f);
        quote(-250.75f);
        quote(40.0f);
        painted();
        QCOMPARE(view(dialog), fresh());
        QCOMPARE(dialog.plValue()->text(), QStringLiteral("+$40.00"));
        // The other dialog gone, this one is active again and repaints for that.
        painted();

        PaintCounter paints(&dialog);
        quote(40.0f);
        quote(40.0f);
        painted();
        QCOMPARE(paints.painted, QList<QWidget*>());
        QCOMPARE(view(dialog), fresh());

        quote(-3.25f);
        QTRY_VERIFY(paints.painted.contains(dialog.plValue()));
        painted();
        for (QWidget* widget : paints.painted)
            QVERIFY2(widget == dialog.plValue() || widget == &dialog, widget->metaObject()->className());
        QCOMPARE(dialog.plValue()->text(), QStringLiteral("-$3.25"));
        QCOMPARE(view(dialog), fresh());

        // The amount changed between quotes: the size line follows.
        dialog.amountBox()->setData(200000);
        dialog.DepositValueChanged(200000);
        quote(-3.25f);
        painted();
        CMyQuarneDeal other(fx.session(), nullptr, nullptr);
        open(other, direction, 200000);
        QCOMPARE(view(dialog), view(other));
    }

    // A price that comes when none is awaited changes nothing; a quote while
    // an offer is shown leaves the offered result alone.
    void pricesAtTheWrongTime()
    {
        QVERIFY(fx.setPositions({{Eur, 0.1}}));
        CMyQuarneDeal dialog(fx.session(), nullptr, nullptr);
        open(dialog, 0, 100000);
        QVERIFY(offer());
        QCOMPARE(dialog.dealState(), int(DS_IDLE));
        QCOMPARE(dialog.mainButton()->stateShow(), SSB_STANDARD);
        QVERIFY(press(dialog, 146));
        QVERIFY(offer(13500));
        const QString offered = dialog.plValue()->text();
        fx.session()->getDataPos().live()[0].profit = 99;
        emit fx.session()->ChangeIdsQuote(fx.instrument(Eur));
        QCOMPARE(dialog.plValue()->text(), offered);
        QVERIFY(offer(13600));
        QCOMPARE(dialog.mainButton()->text(), QStringLiteral("1.3500"));
        QVERIFY(press(dialog, 175));
        QVERIFY(offer(13700));
        QCOMPARE(dialog.dealState(), int(DS_PROCESSING));
        // Idle again once the dealer refuses the deal; quotes show the position's result.
        QVERIFY(reject(175, 12, QStringLiteral("late")));
        QCOMPARE(dialog.dealState(), int(DS_IDLE));
        QCOMPARE(dialog.plValue()->text(), QStringLiteral("+$99.00"));
    }

    // Only an offer for the dialog's own pair becomes its price: one for
    // EUR/JPY answers somebody else's request, and the button must never
    // deal EUR/USD at it.
    void takesOnlyTheOfferOfItsPair_data()
    {
        QTest::addColumn<int>("instrument");
        QTest::addColumn<int>("rate");
        QTest::addColumn<bool>("taken");
        QTest::newRow("EUR/JPY at 150.12") << 4 << 15012 << false;
        QTest::newRow("EUR/USD at 1.3456") << Eur << 13456 << true;
    }
    void takesOnlyTheOfferOfItsPair()
    {
        QFETCH(int, instrument);
        QFETCH(int, rate);
        QFETCH(bool, taken);
        CMyQuarneDeal dialog(fx.session(), nullptr, nullptr);
        open(dialog, 0, 100000);
        QVERIFY(press(dialog, 146));
        QVERIFY(offer(rate, 0, instrument));
        QCOMPARE(dialog.dealState(), int(taken ? DS_PRICE_OFFERED : DS_WAIT_PRICE));
        QCOMPARE(dialog.mainButton()->stateShow(), taken ? SSB_FLASHING : SSB_STANDARD);
        if (!taken) {
            QVERIFY(dialog.mainButton()->text() != QStringLiteral("1.5012"));
            // Its own offer comes later and is the one dealt.
            QVERIFY(offer(13456));
            QCOMPARE(dialog.dealState(), int(DS_PRICE_OFFERED));
        }
        QCOMPARE(dialog.mainButton()->text(), QStringLiteral("1.3456"));
        QVERIFY(press(dialog, 174));
        QCOMPARE(fx.bodiesOf(174).size(), 1);
        QCOMPARE(uchar(fx.bodiesOf(174).last()[0]), uchar(Eur));
        QCOMPARE(f32At(fx.bodiesOf(174).last(), 5), 13456.0f);
    }

    // An amount the free money cannot carry: the size line says in red
    // which levels are allowed, the main button is shut, and a press sends
    // nothing.
    void amountOverTheFreeMoneyIsRefusedWithItsReason()
    {
        CMyQuarneDeal dialog(fx.session(), nullptr, nullptr);
        open(dialog, 0, 100000);
        const CUserInfoEx& user = fx.session()->userInfo();
        double reverse = 0;
        int64_t free = fx.session()->GetMaxFreeAmmountProf(fx.instrument(Eur), Leverage::osBuy, reverse);
        // Less money, so that the free amount lies between the minimum and the maximum.
        while (free + 2 * user.amountStep > user.maximumAmount && fx.session()->userInfo().balance > 1) {
            fx.session()->userInfo().balance /= 2;
            free = fx.session()->GetMaxFreeAmmountProf(fx.instrument(Eur), Leverage::osBuy, reverse);
        }
        QVERIFY2(free >= user.minimumAmount, qPrintable(QString::number(free)));
        const int over = int(free - free % user.amountStep + user.amountStep);
        QVERIFY(over <= user.maximumAmount);
        dialog.amountBox()->setData(over);
        dialog.DepositValueChanged(over);
        dialog.ShowFreeMarginLabel();
        QVERIFY(dialog.sizeLine()->isVisible());
        QVERIFY2(dialog.sizeLine()->text().startsWith(QStringLiteral("Allowed levels: from")),
                 qPrintable(dialog.sizeLine()->text()));
        QCOMPARE(dialog.sizeLine()->palette().color(QPalette::Active, QPalette::WindowText), QColor(170, 0, 0));
        QVERIFY(!dialog.mainButton()->isEnabled());
        const int before = fx.bodiesOf(146).size();
        QTest::mouseClick(dialog.mainButton(), Qt::LeftButton);
        QVERIFY(settled());
        // Only the marker of settled() went out.
        QCOMPARE(fx.bodiesOf(146).size(), before + 1);
        QCOMPARE(dialog.dealState(), int(DS_IDLE));
    }

    // An amount the box changed (0 typed: the least amount) is never asked
    // for unseen: the press, by mouse or by Enter, tells the trader what was
    // changed and asks for nothing; the next press asks for what he now sees.
    void changedAmountIsToldBeforeTheRequest_data()
    {
        QTest::addColumn<bool>("mouse");
        QTest::newRow("mouse") << true;
        QTest::newRow("Enter") << false;
    }
    void changedAmountIsToldBeforeTheRequest()
    {
        QFETCH(bool, mouse);
        CMyQuarneDeal dialog(fx.session(), nullptr, nullptr);
        open(dialog, 0, 100000);
        CNestedModalRunner runner;
        QStringList texts;
        CNestedModalRunner::Script script;
        script.pageClass = QStringLiteral("CMyFormMessage");
        script.trigger = [&texts] {
            if (auto* form = qobject_cast<CMyFormMessage*>(QApplication::activeModalWidget()))
                texts << form->text();
        };
        runner.setScript(script);
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        CQspinbox* box = dialog.amountBox();
        box->setFocus();
        QTRY_VERIFY(box->hasFocus());
        box->selectAll();
        QTest::keyClicks(box, QStringLiteral("0"));
        QVERIFY(dialog.mainButton()->isEnabled());
        const int requests = fx.bodiesOf(146).size();
        if (mouse)
            QTest::mouseClick(dialog.mainButton(), Qt::LeftButton);
        else
            QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(runner.shown, QStringList{QStringLiteral("CMyFormMessage")});
        QCOMPARE(runner.timedOut, 0);
        QCOMPARE(texts, QStringList{QStringLiteral("The trade size 0 is below the smallest allowed, 1,000: it was set "
                                                   "to 1,000.")});
        QCOMPARE(box->value(), 1000);
        QCOMPARE(dialog.dealState(), int(DS_IDLE));
        QVERIFY(settled());
        QCOMPARE(fx.bodiesOf(146).size(), requests + 1); // settled()'s own marker
        QVERIFY(press(dialog, 146));
        QCOMPARE(f32At(fx.bodiesOf(146).last(), 1), 0.1f);
        QCOMPARE(runner.shown.size(), 1);
    }

    // An amount as the trader types it key by key (or pastes it) into the
    // real box: either exactly the amount he meant is asked for, or he is
    // told before anything goes out, at the press or on leaving the box.
    // A decimal separator, an exponent or a group separator out of place is
    // never read as more digits: what goes out is never more than he typed
    // (or the least allowed), and the notice names what he typed.
    void typedAmountIsMeantOrTold_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("pasted");
        QTest::addColumn<bool>("leaveByTab");
        QTest::addColumn<int>("meant"); // asked for without a word; 0: told first
        QTest::addColumn<int>("most");  // the most the text can mean
        QTest::addColumn<QString>("named"); // in the notice, when not empty
        const QLocale c = QLocale::c();
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        const QLocale german(QLocale::German, QLocale::Germany);
        QTest::newRow("5,000.00") << c << "5,000.00" << false << false << 0 << 5000 << "\"5,000.00\"";
        QTest::newRow("2,500.00 en_US") << english << "2,500.00" << false << false << 0 << 2500 << "\"2,500.00\"";
        QTest::newRow("5.000,00 de_DE") << german << "5.000,00" << false << false << 0 << 5000 << "\"5.000,00\"";
        QTest::newRow("10,000.5") << c << "10,000.5" << false << false << 0 << 10000 << "\"10,000.5\"";
        QTest::newRow("1.5e3") << c << "1.5e3" << false << false << 0 << 1500 << "\"1.5e3\"";
        QTest::newRow("1.5e3, Tab") << c << "1.5e3" << false << true << 0 << 1500 << "\"1.5e3\"";
        QTest::newRow("0") << c << "0" << false << false << 0 << 0 << "";
        QTest::newRow("0, Tab") << c << "0" << false << true << 0 << 0 << "";
        QTest::newRow("99999999") << c << "99999999" << false << false << 0 << 99999999 << "99999999";
        QTest::newRow("99999999, Tab") << c << "99999999" << false << true << 0 << 99999999 << "99999999";
        // Past what an int holds is above the largest allowed too, never
        // unreadable and never the least.
        QTest::newRow("9999999999") << c << "9999999999" << false << false << 0 << std::numeric_limits<int>::max()
                                    << "9999999999";
        QTest::newRow("9999999999, Tab") << c << "9999999999" << false << true << 0
                                         << std::numeric_limits<int>::max() << "9999999999";
        // An exponent's digits are not taken as more digits.
        QTest::newRow("15e3") << c << "15e3" << false << false << 0 << 15000 << "\"15e3\"";
        QTest::newRow("15e3, Tab") << c << "15e3" << false << true << 0 << 15000 << "\"15e3\"";
        QTest::newRow("5,0000: a group too long") << c << "5,0000" << false << false << 0 << 50000 << "";
        QTest::newRow("5,00: a group too short, Tab") << c << "5,00" << false << true << 0 << 500 << "\"5,00\"";
        QTest::newRow("pasted ' 15,000 EUR'") << c << " 15,000 EUR" << true << false << 15000 << 15000 << "";
        QTest::newRow("pasted '15,000 USD'") << c << "15,000 USD" << true << false << 0 << 0
                                             << "\"15,000 USD\"";
        QTest::newRow("5,000") << c << "5,000" << false << false << 5000 << 5000 << "";
        QTest::newRow("5.000 de_DE") << german << "5.000" << false << false << 5000 << 5000 << "";
        QTest::newRow("12000, Tab") << c << "12000" << false << true << 12000 << 12000 << "";
        // Decimals in the other convention: the whole part is kept.
        QTest::newRow("5.000,00 C") << c << "5.000,00" << false << false << 0 << 5000 << "\"5.000,00\"";
        QTest::newRow("5.000,00 C, Tab") << c << "5.000,00" << false << true << 0 << 5000 << "\"5.000,00\"";
        QTest::newRow("5.000,00 en_US") << english << "5.000,00" << false << false << 0 << 5000 << "\"5.000,00\"";
        QTest::newRow("5.000,00 en_US, Tab") << english << "5.000,00" << false << true << 0 << 5000
                                             << "\"5.000,00\"";
        QTest::newRow("5,000.00 de_DE") << german << "5,000.00" << false << false << 0 << 5000 << "\"5,000.00\"";
        QTest::newRow("5,000.00 de_DE, Tab") << german << "5,000.00" << false << true << 0 << 5000
                                             << "\"5,000.00\"";
        QTest::newRow("5000,00 C, Tab") << c << "5000,00" << false << true << 0 << 5000 << "\"5000,00\"";
        QTest::newRow("25000,50 en_US") << english << "25000,50" << false << false << 0 << 25000 << "\"25000,50\"";
        QTest::newRow("25.000,50 C, Tab") << c << "25.000,50" << false << true << 0 << 25000 << "\"25.000,50\"";
        // A paste is named whole, and the box keeps what it had.
        QTest::newRow("pasted 5,000.00 de_DE") << german << "5,000.00" << true << false << 0 << 0
                                               << "\"5,000.00\"";
        QTest::newRow("pasted 10,000 de_DE") << german << "10,000" << true << false << 0 << 0
                                             << "\"10,000\"";
        // A blank groups digits in every locale, typed or pasted.
        QTest::newRow("pasted 5 000, Tab") << c << "5 000" << true << true << 5000 << 5000 << "";
        QTest::newRow("5 000") << c << "5 000" << false << false << 5000 << 5000 << "";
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
        CMyQuarneDeal dialog(fx.session(), nullptr, nullptr);
        open(dialog, 0, 100000);
        CNestedModalRunner runner;
        QStringList texts;
        CNestedModalRunner::Script script;
        script.pageClass = QStringLiteral("CMyFormMessage");
        script.trigger = [&texts] {
            if (auto* form = qobject_cast<CMyFormMessage*>(QApplication::activeModalWidget()))
                texts << form->text() << form->caption()
                      << (form->link()->isVisible() ? QStringLiteral("support link") : QString());
        };
        runner.setScript(script);
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        CQspinbox* box = dialog.amountBox();
        box->setLocale(locale);
        box->setFocus();
        QTRY_VERIFY(box->hasFocus());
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
        const int requests = fx.bodiesOf(146).size();
        if (leaveByTab) {
            QTest::keyClick(box, Qt::Key_Tab);
            QVERIFY(!box->hasFocus());
            if (!meant)
                QTRY_COMPARE(runner.shown, QStringList{QStringLiteral("CMyFormMessage")});
            else
                QCOMPARE(runner.shown, QStringList());
            runner.setScript(script);
        }
        // Whatever was typed, the press answers: it asks for the amount or
        // tells what was changed, never does nothing without a word.
        QVERIFY(dialog.mainButton()->isEnabled());
        clickAsTrader(dialog.mainButton());
        QVERIFY(settled());
        if (meant) {
            QCOMPARE(runner.shown, QStringList());
            QCOMPARE(fx.bodiesOf(146).size(), requests + 2); // settled()'s marker after it
            QCOMPARE(f32At(fx.bodiesOf(146).at(requests), 1), float(meant) / 10000.0f);
            QCOMPARE(dialog.dealState(), int(DS_WAIT_PRICE));
            return;
        }
        QCOMPARE(runner.timedOut, 0);
        QVERIFY(texts.size() >= 3);
        // Keys not taken: the box reads part of what the trader typed, and
        // no press asks for it until he has changed its text.
        const bool refused =
            texts[0].contains(QStringLiteral("not taken")) || texts[0].contains(QStringLiteral("could not be taken"));
        QCOMPARE(runner.shown.size(), refused && leaveByTab ? 2 : 1);
        QCOMPARE(texts.size(), 3 * runner.shown.size());
        // The terminal's own word: no server spoke, nothing for support.
        QCOMPARE(texts[1], QStringLiteral("Trade size"));
        QCOMPARE(texts[2], QString());
        // What the trader was told is what he sees, and what is asked for:
        // by the press after the notice on leaving the box, or by the next
        // press when the notice refused the first. Never more than he typed.
        const int shown = box->value();
        QVERIFY2(texts[0].contains(locale.toString(shown)), qPrintable(texts[0]));
        if (!named.isEmpty())
            QVERIFY2(texts[0].contains(named), qPrintable(texts[0]));
        // A refused paste is named whole, with the amount the box kept, and
        // no other figure.
        if (pasted)
            QCOMPARE(texts[0], QStringLiteral("A trade size is a whole number, and %1 could not be taken: it reads %2.")
                                   .arg(named, locale.toString(before)));
        QVERIFY2(shown <= bound, qPrintable(QString::number(shown)));
        if (aboveTheBox)
            QVERIFY2(shown > box->minimum(), qPrintable(QString::number(shown)));
        // The line of allowed sizes agrees with what the box holds.
        QCOMPARE(textColour(dialog.sizeLine()), QColor(136, 136, 136));
        if (refused) {
            // Every bare press tells again, up to the third.
            for (int press = runner.shown.size(); press < 3; ++press) {
                const int notices = runner.shown.size();
                runner.setScript(script);
                clickAsTrader(dialog.mainButton());
                QVERIFY(settled());
                QCOMPARE(runner.shown.size(), notices + 1);
            }
            QCOMPARE(texts.size(), 9);
            QVERIFY2(texts[3].endsWith(changeTheAmount()), qPrintable(texts[3]));
            QVERIFY2(texts[6] == texts[3], qPrintable(texts[6]));
            // settled()'s own markers only, one a press.
            const int presses = leaveByTab ? 2 : 3;
            QCOMPARE(fx.bodiesOf(146).size(), requests + presses);
            QCOMPARE(dialog.dealState(), int(DS_IDLE));
            changeText(box);
            QVERIFY(press(dialog, 146));
            QCOMPARE(f32At(fx.bodiesOf(146).at(requests + presses), 1), float(shown) / 10000.0f);
            QCOMPARE(runner.shown.size(), 3);
            return;
        }
        if (leaveByTab) {
            QCOMPARE(fx.bodiesOf(146).size(), requests + 2);
            QCOMPARE(f32At(fx.bodiesOf(146).at(requests), 1), float(shown) / 10000.0f);
        } else {
            QCOMPARE(fx.bodiesOf(146).size(), requests + 1); // settled()'s own marker only
            QCOMPARE(dialog.dealState(), int(DS_IDLE));
            QVERIFY(press(dialog, 146));
            QCOMPARE(f32At(fx.bodiesOf(146).last(), 1), float(shown) / 10000.0f);
        }
        QCOMPARE(runner.shown.size(), 1);
    }

    // The price button plays "deal under way" for a press that sends its
    // request, never for one refused with a notice: each bare press after
    // keys not taken tells again, in the notice's own loop, and is silent.
    void priceButtonSoundsOnlyWhenItSends_data()
    {
        QTest::addColumn<QString>("field");
        QTest::newRow("trade size") << "size";
        QTest::newRow("take-profit") << "take-profit";
    }
    void priceButtonSoundsOnlyWhenItSends()
    {
        QFETCH(QString, field);
        CMyQuarneDeal dialog(fx.session(), nullptr, nullptr);
        dialog.setLocale(QLocale::c());
        open(dialog, 0, 100000);
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        const bool size = field == QLatin1String("size");
        QWidget* typedInto = dialog.amountBox();
        if (!size) {
            dialog.takeProfitOn()->click();
            QVERIFY(dialog.takeProfitOn()->isChecked());
            typedInto = dialog.takeProfitEditor()->limitEdit();
        }
        CNestedModalRunner runner;
        QStringList told;
        if (size)
            enterMoney(typedInto, QStringLiteral("15000e3"), false);
        else
            enterLimit(typedInto, QStringLiteral("15e3"), false);
        fx.sounds.clear();
        const int requests = fx.bodiesOf(146).size();
        for (int press = 0; press < 3; ++press) {
            const int notices = runner.shown.size();
            told.clear();
            watchFieldNotices(runner, told);
            clickAsTrader(dialog.mainButton());
            QVERIFY(settled());
            QCOMPARE(runner.shown.size(), notices + 1);
            QCOMPARE(dialog.dealState(), int(DS_IDLE));
        }
        QCOMPARE(fx.bodiesOf(146).size(), requests + 3); // settled()'s own markers only
        QCOMPARE(fx.sounds.count(3), 0);
        if (size)
            enterMoney(typedInto, QStringLiteral("20000"), false);
        else
            enterLimit(typedInto, QStringLiteral("25"), false);
        told.clear();
        watchFieldNotices(runner, told);
        QVERIFY(press(dialog, 146));
        QVERIFY2(told.isEmpty(), qPrintable(told.join(QLatin1Char('|'))));
        QCOMPARE(fx.sounds.count(3), 1);
        QCOMPARE(runner.timedOut, 0);
    }

    // The trader selects all the amount box holds and types (or pastes) the
    // size anew: what the first typing did not take is past. A clean size
    // is asked for at the first press; only what the new typing did not
    // take is told.
    void retypedAmountForgetsWhatWasRefused_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("retyped");
        QTest::addColumn<bool>("pasted");
        QTest::addColumn<int>("sent"); // 0: told first
        QTest::addColumn<QString>("notTaken");
        QTest::addColumn<bool>("clearedFirst"); // emptied with Backspace, then typed
        QTest::newRow("decimals, retyped clean") << "1500.5" << "3000" << false << 3000 << "" << false;
        QTest::newRow("decimals, retyped from the same digit") << "2500.5" << "2000" << false << 2000 << "" << false;
        QTest::newRow("exponent, pasted over") << "15e3" << "15000" << true << 15000 << "" << false;
        QTest::newRow("decimals, retyped with decimals") << "1500.5" << "2000.7" << false << 0 << ".7" << false;
        QTest::newRow("decimals, cleared, typed clean") << "1500.5" << "3000" << false << 3000 << "" << true;
        QTest::newRow("exponent, cleared, typed with decimals") << "15e3" << "2000.7" << false << 0 << ".7" << true;
    }
    void retypedAmountForgetsWhatWasRefused()
    {
        QFETCH(QString, first);
        QFETCH(QString, retyped);
        QFETCH(bool, pasted);
        QFETCH(int, sent);
        QFETCH(QString, notTaken);
        QFETCH(bool, clearedFirst);
        CMyQuarneDeal dialog(fx.session(), nullptr, nullptr);
        open(dialog, 0, 100000);
        CNestedModalRunner runner;
        QStringList told;
        CNestedModalRunner::Script script;
        script.pageClass = QStringLiteral("CMyFormMessage");
        script.trigger = [&told] {
            if (auto* form = qobject_cast<CMyFormMessage*>(QApplication::activeModalWidget()))
                told << form->text();
        };
        runner.setScript(script);
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        CQspinbox* box = dialog.amountBox();
        box->setLocale(QLocale::c());
        box->setFocus();
        QTRY_VERIFY(box->hasFocus());
        box->selectAll();
        QTest::keyClicks(box, first);
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        if (clearedFirst)
            QTest::keyClick(box, Qt::Key_Backspace);
        if (pasted) {
            QApplication::clipboard()->setText(retyped);
            QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        } else {
            QTest::keyClicks(box, retyped);
        }
        const int requests = fx.bodiesOf(146).size();
        clickAsTrader(dialog.mainButton());
        QVERIFY(settled());
        if (sent) {
            QVERIFY2(told.isEmpty(), qPrintable(told.join(QLatin1Char('|'))));
            QCOMPARE(fx.bodiesOf(146).size(), requests + 2); // settled()'s marker after it
            QCOMPARE(f32At(fx.bodiesOf(146).at(requests), 1), float(sent) / 10000.0f);
            return;
        }
        QCOMPARE(runner.shown, QStringList{QStringLiteral("CMyFormMessage")});
        QCOMPARE(told.size(), 1);
        // The new typing alone: nothing of the first is named, before or
        // after it.
        QVERIFY2(told[0].startsWith(QStringLiteral("A trade size is a whole number: of \"%1\" as typed, \"%2\" was "
                                                   "not taken")
                                        .arg(retyped, notTaken)),
                 qPrintable(told[0]));
        QVERIFY2(!told[0].contains(QLatin1Char('"') + first + QLatin1Char('"')), qPrintable(told[0]));
        QCOMPARE(fx.bodiesOf(146).size(), requests + 1); // settled()'s own marker only
        QCOMPARE(runner.timedOut, 0);
    }

    // The amount box shows its currency after the figure ("10000  EUR"):
    // the trader's End, Home, Shift with them and a click past the text keep
    // to the figure, so an edit of its end is taken as any other, without a
    // note, and the price is asked for the amount the box reads.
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
        CMyQuarneDeal dialog(fx.session(), nullptr, nullptr);
        open(dialog, 0, start);
        CNestedModalRunner runner;
        QStringList told;
        watchFieldNotices(runner, told);
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        CQspinbox* box = dialog.amountBox();
        box->setLocale(locale);
        QVERIFY(!box->suffix().trimmed().isEmpty());
        QCOMPARE(box->value(), start);
        QVERIFY(box->maximum() >= reads && box->minimum() <= reads && reads % box->singleStep() == 0);
        editFigure(box, edit);
        QVERIFY2(!fxtest::shownNote(), qPrintable(fxtest::noteText()));
        QVERIFY2(box->text().endsWith(box->suffix()), qPrintable(box->text()));
        const int requests = fx.bodiesOf(146).size();
        clickAsTrader(dialog.mainButton());
        QVERIFY(settled());
        QVERIFY2(told.isEmpty(), qPrintable(told.join(QLatin1Char('|'))));
        QCOMPARE(fx.bodiesOf(146).size(), requests + 2); // settled()'s marker after it
        QCOMPARE(f32At(fx.bodiesOf(146).at(requests), 1), float(reads) / 10000.0f);
        QCOMPARE(box->value(), reads);
    }

    // After a notice of keys not taken, a value the trader steps to is his
    // change: the press asks the price for what the box shows.
    void steppedTradeSizeIsSent_data()
    {
        addStepColumns();
        addStepRows(QString());
    }
    void steppedTradeSizeIsSent()
    {
        QFETCH(int, how);
        QFETCH(int, steps);
        CMyQuarneDeal dialog(fx.session(), nullptr, nullptr);
        open(dialog, 0, 100000);
        CNestedModalRunner runner;
        QStringList told;
        watchFieldNotices(runner, told);
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        CQspinbox* box = dialog.amountBox();
        box->setLocale(QLocale::c());
        enterMoney(box, QStringLiteral("150000e3"), false);
        const int requests = fx.bodiesOf(146).size();
        clickAsTrader(dialog.mainButton());
        QVERIFY(settled());
        QCOMPARE(runner.shown, QStringList{QStringLiteral("CMyFormMessage")});
        QVERIFY2(namesNotTaken(told.value(1), QStringLiteral("e3")), qPrintable(told.join(QLatin1Char('|'))));
        QCOMPARE(box->value(), 150000);
        stepAsTrader(box, how);
        const int shown = 150000 + steps * box->singleStep();
        QCOMPARE(box->value(), shown);
        told.clear();
        watchFieldNotices(runner, told);
        clickAsTrader(dialog.mainButton());
        QVERIFY(settled());
        QVERIFY2(told.isEmpty(), qPrintable(told.join(QLatin1Char('|'))));
        QCOMPARE(fx.bodiesOf(146).size(), requests + 3); // settled()'s markers around it
        QCOMPARE(f32At(fx.bodiesOf(146).at(requests + 1), 1), float(shown) / 10000.0f);
        QCOMPARE(runner.timedOut, 0);
    }

    // Undo (or redo) that brings back the amount the trader left with keys
    // not taken brings them back too: the press tells them (again, when
    // they had been told) and asks for nothing.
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
        CMyQuarneDeal dialog(fx.session(), nullptr, nullptr);
        open(dialog, 0, 100000);
        CNestedModalRunner runner;
        QStringList told;
        watchFieldNotices(runner, told);
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        CQspinbox* box = dialog.amountBox();
        box->setLocale(QLocale::c());
        enterMoney(box, QStringLiteral("150000e3"), false);
        const int requests = fx.bodiesOf(146).size();
        if (toldFirst) {
            clickAsTrader(dialog.mainButton());
            QVERIFY(settled());
            QCOMPARE(runner.shown.size(), 1);
            told.clear();
            watchFieldNotices(runner, told);
        }
        leaveAndBringBack(this, box, leftBy, backBy);
        QCOMPARE(box->cleanText(), QStringLiteral("150000"));
        clickAsTrader(dialog.mainButton());
        QVERIFY(settled());
        QCOMPARE(runner.shown.size(), toldFirst ? 2 : 1);
        QCOMPARE(told.size(), 2);
        QVERIFY2(namesNotTaken(told[1], QStringLiteral("e3")), qPrintable(told[1]));
        if (toldFirst)
            QVERIFY2(told[1].endsWith(changeTheAmount()), qPrintable(told[1]));
        // settled()'s own markers only.
        QCOMPARE(fx.bodiesOf(146).size(), requests + (toldFirst ? 2 : 1));
        QCOMPARE(runner.timedOut, 0);
    }

    // A take-profit or stop-loss typed key by key into the deal dialog: the
    // price request carries the amount typed, or nothing goes out and the
    // trader is told in a notice that names the field. Text that cannot
    // be read is never sent as 0, which is no limit.
    // The dialog is hidden by Escape and shown again for a new trade as the
    // dealing window shows it: a limit or trade size left with keys not
    // taken, told at a press or not, tells nothing of them at the reopened
    // dialog's first press, which asks the price for what the fields show.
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
        CMyQuarneDeal dialog(fx.session(), nullptr, nullptr);
        const auto openForANewTrade = [&] {
            dialog.SetPositionData(nullptr, fx.instrument(Eur));
            dialog.ShowDialog();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        };
        openForANewTrade();
        dialog.directionList()->setCurrentIndex(0);
        dialog.ActivateSource(0);
        const bool size = field == "trade size";
        // The trade size as the opening puts it, which the opening puts there again.
        const QString proposed = QString::number(dialog.amountBox()->value());
        const bool stopLoss = field == "stop-loss";
        CMyLimitWidget* editor = stopLoss ? dialog.stopLossEditor() : dialog.takeProfitEditor();
        QWidget* typedInto = dialog.amountBox();
        if (!size) {
            QAbstractButton* on = stopLoss ? dialog.stopLossOn() : dialog.takeProfitOn();
            on->click();
            QVERIFY(on->isChecked());
            typedInto = editor->limitEdit();
        }
        // The amount the field holds, an exponent after it not taken.
        typedInto->setFocus();
        QTest::keyClick(typedInto, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(typedInto, (size ? proposed : QStringLiteral("15")) + QStringLiteral("e3"));
        QVERIFY(size ? dialog.amountBox()->text().startsWith(proposed)
                     : editor->limitEdit()->text() == QStringLiteral("15"));
        const int requests = fx.bodiesOf(146).size();
        if (toldFirst) {
            CNestedModalRunner runner;
            QStringList told;
            watchFieldNotices(runner, told);
            clickAsTrader(dialog.mainButton());
            QVERIFY(settled());
            QCOMPARE(runner.shown, QStringList{QStringLiteral("CMyFormMessage")});
            QVERIFY2(told.size() == 2 && namesNotTaken(told[1], QStringLiteral("e3")), qPrintable(told.join('|')));
            QCOMPARE(fx.bodiesOf(146).size(), requests + 1); // settled()'s own marker only
        }
        QTest::keyClick(typedInto, Qt::Key_Escape);
        QTRY_VERIFY(!dialog.isVisible());
        openForANewTrade();
        // The trader types nothing: the press asks for what he sees.
        const float units = float(dialog.amountBox()->value()) / 10000.0f;
        const bool limitOn = (stopLoss ? dialog.stopLossOn() : dialog.takeProfitOn())->isChecked();
        double shown = 0;
        QVERIFY(!limitOn || editor->readValue(&shown));
        CNestedModalRunner runner;
        QStringList told;
        watchFieldNotices(runner, told);
        const int before = fx.bodiesOf(146).size();
        clickAsTrader(dialog.mainButton());
        QVERIFY(settled());
        QVERIFY2(runner.shown.isEmpty(), qPrintable(told.join(QLatin1Char('|'))));
        QCOMPARE(fx.bodiesOf(146).size(), before + 2); // settled()'s marker after it
        const QByteArray request = fx.bodiesOf(146).at(before);
        QCOMPARE(uchar(request[0]), uchar(Eur));
        QCOMPARE(f32At(request, 1), units);
        if (!size)
            QCOMPARE(f64At(request, stopLoss ? 13 : 5), limitOn ? shown : 0.0);
    }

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
        CMyQuarneDeal dialog(fx.session(), nullptr, nullptr);
        dialog.setLocale(locale);
        open(dialog, 0, 100000);
        QAbstractButton* on = stopLoss ? dialog.stopLossOn() : dialog.takeProfitOn();
        on->click();
        QVERIFY(on->isChecked());
        CMyLimitWidget* editor = stopLoss ? dialog.stopLossEditor() : dialog.takeProfitEditor();
        QVERIFY(editor->isVisible());
        CNestedModalRunner runner;
        QStringList told;
        const auto watch = [&] { watchFieldNotices(runner, told); };
        watch();
        enterLimit(editor->limitEdit(), typed, pasted);
        const QString shown = editor->limitEdit()->text();
        const QString field = stopLoss ? QStringLiteral("Stop-loss") : QStringLiteral("Take-profit");
        // The request's take-profit and stop-loss.
        const auto limits = [](const QByteArray& request) {
            return qMakePair(f64At(request, 5), f64At(request, 13));
        };
        const auto sent = [&](double amount) {
            return stopLoss ? qMakePair(0.0, amount) : qMakePair(amount, 0.0);
        };
        const int requests = fx.bodiesOf(146).size();
        clickAsTrader(dialog.mainButton());
        QVERIFY(settled());
        if (meant >= 0) {
            QCOMPARE(runner.shown, QStringList());
            QCOMPARE(fx.bodiesOf(146).size(), requests + 2); // settled()'s marker after it
            QCOMPARE(limits(fx.bodiesOf(146).at(requests)), sent(meant));
            QCOMPARE(shown, asShown(typed, locale));
            return;
        }
        QCOMPARE(runner.shown, QStringList{QStringLiteral("CMyFormMessage")});
        QCOMPARE(runner.timedOut, 0);
        QCOMPARE(fx.bodiesOf(146).size(), requests + 1); // settled()'s own marker only
        QCOMPARE(dialog.dealState(), int(DS_IDLE));
        QCOMPARE(told.size(), 2);
        QCOMPARE(told[0], field);
        QVERIFY2(told[1].startsWith(field + QLatin1Char(':')), qPrintable(told[1]));
        QVERIFY2(namesNotTaken(told[1], notTaken), qPrintable(told[1]));
        QCOMPARE(editor->limitEdit()->text(), shown);
        if (!shown.isEmpty())
            QVERIFY2(told[1].contains(QLatin1Char('"') + shown + QLatin1Char('"')), qPrintable(told[1]));
        // The presses after it: told while the field reads what the notice
        // named; once the trader has changed the text, what it reads goes.
        for (const LaterPress& press : laterPresses(then, changed)) {
            if (press.changeFirst)
                changeText(editor->limitEdit());
            const int notices = runner.shown.size();
            told.clear();
            watch();
            const int again = fx.bodiesOf(146).size();
            clickAsTrader(dialog.mainButton());
            QVERIFY(settled());
            if (press.sends >= 0) {
                QVERIFY2(runner.shown.size() == notices, press.name);
                QCOMPARE(fx.bodiesOf(146).size(), again + 2);
                QCOMPARE(limits(fx.bodiesOf(146).at(again)), sent(press.sends));
                return;
            }
            QVERIFY2(runner.shown.size() == notices + 1, press.name);
            QCOMPARE(fx.bodiesOf(146).size(), again + 1);
            QVERIFY2(told.size() == 2 && told[1].startsWith(field + QLatin1Char(':')), qPrintable(told.join('|')));
            if (!notTaken.isEmpty() && !press.changeFirst)
                QVERIFY2(told[1].endsWith(changeTheAmount()), qPrintable(told[1]));
        }
    }

    // Both limit fields hold refused keys and the first notice is open
    // when the session stops or the dialog is closed: the second field's
    // notice does not open over a dialog that is gone.
    void noLimitNoticeAfterTheDialogWent_data()
    {
        QTest::addColumn<bool>("sessionStops");
        QTest::newRow("the session stops") << true;
        QTest::newRow("the dialog is closed") << false;
    }
    void noLimitNoticeAfterTheDialogWent()
    {
        QFETCH(bool, sessionStops);
        CMyQuarneDeal dialog(fx.session(), nullptr, nullptr);
        open(dialog, 0, 100000);
        dialog.takeProfitOn()->click();
        dialog.stopLossOn()->click();
        typeLimit(dialog.takeProfitEditor()->limitEdit(), QStringLiteral("15e3"));
        typeLimit(dialog.stopLossEditor()->limitEdit(), QStringLiteral("12x5"));
        QVERIFY(dialog.takeProfitEditor()->hasUntold());
        QVERIFY(dialog.stopLossEditor()->hasUntold());
        CNestedModalRunner runner;
        CNestedModalRunner::Script script;
        script.pageClass = QStringLiteral("CMyFormMessage");
        script.trigger = [&dialog, sessionStops] {
            if (sessionStops)
                dialog.CloseSession(0);
            else
                dialog.reject();
        };
        script.done = [&dialog] { return !dialog.isVisible(); };
        runner.setScript(script);
        const int requests = fx.bodiesOf(146).size();
        // The trader leaves the take-profit field.
        emit dialog.takeProfitEditor()->changeToTell();
        QTRY_VERIFY(!dialog.isVisible() && dealing::runningModals().isEmpty());
        QCOMPARE(runner.timedOut, 0);
        QCOMPARE(runner.shown, QStringList{QStringLiteral("CMyFormMessage")});
        QVERIFY(settled());
        QCOMPARE(fx.bodiesOf(146).size(), requests + 1); // settled()'s own marker only
    }

    // An amount above the most the deal allows, typed or pasted, and left
    // by Tab, by Enter or by the press: the same outcome every way. The box
    // holds the most allowed, the one figure the line of allowed sizes
    // shows, and the notice names what was typed and what is kept; the
    // press after it asks for that amount.
    void aboveTheLargestAllowed_data()
    {
        QTest::addColumn<QString>("leave");
        QTest::addColumn<bool>("pasted");
        QTest::addColumn<bool>("accountLargest"); // the account's largest below the free amount
        for (const bool pasted : {false, true})
            for (const char* leave : {"Tab", "Enter", "press"})
                QTest::addRow("%s%s", pasted ? "pasted, " : "", leave) << QString::fromLatin1(leave) << pasted << false;
        QTest::newRow("account's largest, Enter") << "Enter" << false << true;
        QTest::newRow("account's largest, pasted, Tab") << "Tab" << true << true;
    }
    void aboveTheLargestAllowed()
    {
        QFETCH(QString, leave);
        QFETCH(bool, pasted);
        QFETCH(bool, accountLargest);
        CUserInfoEx& user = fx.session()->userInfo();
        double reverse = 0;
        int64_t free = fx.session()->GetMaxFreeAmmountProf(fx.instrument(Eur), Leverage::osBuy, reverse);
        // Less money, so that the free amount lies well below the account's largest.
        while (free * 4 > user.maximumAmount && user.balance > 1) {
            user.balance /= 2;
            free = fx.session()->GetMaxFreeAmmountProf(fx.instrument(Eur), Leverage::osBuy, reverse);
        }
        QVERIFY2(free >= 4 * user.minimumAmount, qPrintable(QString::number(free)));
        if (accountLargest)
            user.maximumAmount = (free / 2) - (free / 2) % user.amountStep;
        const int64_t largest = accountLargest ? user.maximumAmount : free - free % user.amountStep;
        CMyQuarneDeal dialog(fx.session(), nullptr, nullptr);
        dialog.UserInfoChanged();
        open(dialog, 0, int(user.minimumAmount));
        QCOMPARE(dialog.sizeLine()->text(),
                 QStringLiteral("Allowed levels: from %1 to %2 EUR").arg(user.minimumAmount).arg(largest));
        CNestedModalRunner runner;
        QStringList texts;
        CNestedModalRunner::Script script;
        script.pageClass = QStringLiteral("CMyFormMessage");
        script.trigger = [&texts] {
            if (auto* form = qobject_cast<CMyFormMessage*>(QApplication::activeModalWidget()))
                texts << form->text();
        };
        runner.setScript(script);
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        CQspinbox* box = dialog.amountBox();
        box->setFocus();
        QTRY_VERIFY(box->hasFocus());
        box->selectAll();
        const QString typed = QStringLiteral("99999999");
        if (pasted) {
            QApplication::clipboard()->setText(typed);
            QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        } else {
            QTest::keyClicks(box, typed);
        }
        const int requests = fx.bodiesOf(146).size();
        if (leave == QLatin1String("Tab"))
            QTest::keyClick(box, Qt::Key_Tab);
        else if (leave == QLatin1String("Enter"))
            QTest::keyClick(box, Qt::Key_Return);
        else
            clickAsTrader(dialog.mainButton());
        QTRY_COMPARE(runner.shown, QStringList{QStringLiteral("CMyFormMessage")});
        QCOMPARE(runner.timedOut, 0);
        const QLocale locale = box->locale();
        const QString told =
            accountLargest
                ? QStringLiteral("The trade size %1 is above the largest allowed, %2: it was set to %2.")
                      .arg(locale.toString(99999999), locale.toString(qlonglong(largest)))
                : QStringLiteral("The trade size %1 is more than the free deposit allows: it was set to %2.")
                      .arg(locale.toString(99999999), locale.toString(qlonglong(largest)));
        QCOMPARE(texts, QStringList{told});
        QCOMPARE(box->value(), int(largest));
        QCOMPARE(textColour(dialog.sizeLine()), QColor(136, 136, 136));
        QVERIFY(settled());
        QCOMPARE(fx.bodiesOf(146).size(), requests + 1); // settled()'s own marker only
        QCOMPARE(dialog.dealState(), int(DS_IDLE));
        // The press after the notice asks for what the trader was told.
        QVERIFY(dialog.mainButton()->isEnabled());
        QVERIFY(press(dialog, 146));
        QCOMPARE(f32At(fx.bodiesOf(146).last(), 1), float(largest) / 10000.0f);
        QCOMPARE(runner.shown.size(), 1);
    }

    // The data connection drops while the deal is processed: the deal may
    // still execute, so the dialog stays busy and says it waits for the
    // dealer. A new dealer login without the answer tells the trader to
    // check the trading report.
    void dataDropWhileProcessing()
    {
        CMyQuarneDeal dialog(fx.session(), nullptr, nullptr);
        open(dialog, 0, 100000);
        QVERIFY(press(dialog, 146));
        QVERIFY(offer());
        QVERIFY(press(dialog, 174));
        QSignalSpy lost(&fx.session()->connection(), SIGNAL(DataDisconnect()));
        fx.dealer()->Close(RoleData);
        QVERIFY(lost.wait(5000));
        QVERIFY(fx.runs.isEmpty());
        QCOMPARE(dialog.dealState(), int(DS_PROCESSING));
        QVERIFY(dialog.answerAwaited());
        QVERIFY(dialog.isVisible());
        emit fx.session()->DealerServerIsConnect();
        // Idle at once; the box after the login's signal has returned.
        QCOMPARE(dialog.dealState(), int(DS_IDLE));
        QVERIFY(fx.runs.isEmpty());
        QTRY_COMPARE(fx.runs.size(), 1);
        QCOMPARE(fx.runs[0].className, QStringLiteral("CMyFormMessage"));
        QCOMPARE(fx.runs[0].code, 400);
        QCOMPARE(fx.runs[0].text,
                 QStringLiteral("While processing the transaction the connection with the server "
                                "was lost. Check the result of this transaction in the trading "
                                "report."));
        QCOMPARE(dialog.dealState(), int(DS_IDLE));
        QVERIFY(!dialog.answerAwaited());
    }

    // The session's end cancels and closes the dialog.
    void sessionStops()
    {
        CMyQuarneDeal dialog(fx.session(), nullptr, nullptr);
        open(dialog, 0, 100000);
        QVERIFY(press(dialog, 146));
        emit fx.session()->StopSession(0);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(dialog.dealState(), int(DS_IDLE));
        QVERIFY(settled());
        QCOMPARE(cancels(), 2);
    }

    // The not-working-time answer while waiting goes to the dealing window.
    void notWorkingTime()
    {
        CMyQuarneDeal dialog(fx.session(), nullptr, nullptr);
        open(dialog, 0, 100000);
        QVERIFY(press(dialog, 146));
        emit fx.session()->NotWorkingTime(QStringLiteral("Closed for the weekend"), 106);
        QCOMPARE(dialog.dealState(), int(DS_IDLE));
        QCoreApplication::sendPostedEvents(fx.logged->owner.get());
        QCOMPARE(fx.posted->events.size(), 1);
        QCOMPARE(fx.posted->events[0].type, int(events::NotWorkTime));
        QCOMPARE(fx.posted->events[0].text, QStringLiteral("Closed for the weekend"));
        QVERIFY(fx.runs.isEmpty());
    }

    // What the trader sees: the dialog with and without a position, and the
    // offer flashing on the main button.
    void pictures_data()
    {
        QTest::addColumn<bool>("withPosition");
        QTest::addColumn<bool>("offered");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("file");
        QTest::newRow("without a position") << false << false << QSize(435, 370) << "quarnedeal_open.png";
        QTest::newRow("with a position") << true << false << QSize(535, 530) << "quarnedeal_position.png";
        QTest::newRow("offer flashing") << false << true << QSize(435, 370) << "quarnedeal_offer.png";
    }
    void pictures()
    {
        QFETCH(bool, withPosition);
        QFETCH(bool, offered);
        QFETCH(QSize, size);
        QFETCH(QString, file);
        if (withPosition)
            QVERIFY(fx.setPositions({{Eur, -0.3}}));
        CMyQuarneDeal dialog(fx.session(), nullptr, nullptr);
        open(dialog, withPosition ? 0 : 0, withPosition ? 300000 : 100000);
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QImage idle = dialog.grab().toImage();
        QCOMPARE(idle.size(), size);
        QImage image = idle;
        if (offered) {
            QVERIFY(press(dialog, 146));
            QVERIFY(offer());
            image = dialog.grab().toImage();
            // The button's picture changed: the offer is drawn on it.
            const QRect button = dialog.mainButton()->geometry();
            QVERIFY(image.copy(button) != idle.copy(button));
        }
        CDialogFixture::keep(image, file);
        QCOMPARE(QColor(image.pixel(size.width() - 3, size.height() - 3)), QColor(Qt::white));
    }
};

QTEST_MAIN(TestQuarneDeal)
#include "tst_quarnedeal.moc"
