// The close dialogs against a session logged in to the scripted dealer: the
// request-quote close from the price request to the confirmation page with
// every packet compared byte for byte, offers of other instruments, rejects,
// Cancel and its delay, a dealer reconnect, a lost data connection, the
// not-working-time notice, the closing result and commission payback rows,
// the choice of the position, and what the trader sees.
#include "core/app/core.h"
#include "core/testing/xercesscope.h"
#include "modkit/records/coremessages.h"
#include "modkit/settings/xmlworkdata.h"
#include "modkit/testing/loopbackpeer.h"
#include "modules/dealing/deal/closepos.h"
#include "modules/dealing/deal/offerclock.h"
#include "modules/dealing/deal/confirmclosepage.h"
#include "modules/dealing/deal/formmessage.h"
#include "modules/dealing/deal/tevoframe.h"
#include "modules/dealing/tests/common/markupnames.h"
#include "modules/dealing/tests/common/userclick.h"
#include "modules/dealing/dealingtimings.h"
#include "modules/dealing/modalseam.h"
#include "modules/dealing/model/instrument.h"
#include "modules/dealing/session/idsevents.h"
#include "modules/dealing/soundplayer.h"
#include "modules/dealing/tests/dealbase/loggedsession.h"
#include "modules/dealing/widgets/textbrowsernoselection.h"

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyleFactory>
#include <QTimer>
#include <QtTest>

#include <cstring>
#include <functional>
#include <memory>

using namespace dealingtest;

namespace {
const int Eur = 1; // EUR/USD, 4 digits
const int EurJpy = 4; // EUR/JPY, 2 digits
const int SessionId = 7; // the dealer's login answer gives it

// Little-endian fields, as the dealer reads them.
struct Le
{
    QByteArray bytes;
    // Copies the value as it lies in memory, so the expected bytes are little-endian on a
    // little-endian host. The width is that of T, which is why the helpers below cast to an exact
    // type: i32(7) gives 07 00 00 00.
    template <typename T> Le& add(T value)
    {
        char raw[sizeof(T)];
        std::memcpy(raw, &value, sizeof(T));
        bytes.append(raw, int(sizeof(T)));
        return *this;
    }
    Le& u8(int v) { return add(uint8_t(v)); }
    Le& u16(int v) { return add(uint16_t(v)); }
    Le& i32(int v) { return add(int32_t(v)); }
    Le& f32(float v) { return add(v); }
    Le& f64(double v) { return add(v); }
    Le& zeros(int n)
    {
        bytes.append(QByteArray(n, '\0'));
        return *this;
    }
};

// The sign of the amount is the side: 100000 is bought, -100000 sold. The last two fields have
// defaults, so most tests give just the first three.
struct Held
{
    int instrument;
    qint64 amount;
    double rate; // price x 10^4
    double commission = 0; // the payback a close may bring
    double paybackLimit = 0;
};

// Writes the positions one after another into a single body. An empty list gives an empty body,
// which tells the session that nothing is held any more.
QByteArray positions(const QList<Held>& list)
{
    std::vector<unsigned char> b;
    dealproto::ByteWriter w(b);
    double time = 1;
    for (const Held& h : list) {
        wire::Position p;
        p.instrumentId = uint8_t(h.instrument);
        p.amount = h.amount;
        p.openRate = h.rate;
        // The rate is read with these digits: 13400 with 4 shows as 1.3400, and 15025 with 2 as
        // 150.25.
        p.digits = h.instrument == EurJpy ? 2 : 4;
        p.commission = h.commission;
        p.paybackLimit = h.paybackLimit;
        // Rising times 1, 2, and so on follow the order of the list, the order in which
        // positionChoice expects the positions back.
        p.openTime = time++;
        wire::WritePosition(w, 209, p);
    }
    return bytesOf(b);
}

// Rate and seconds are narrowed to the packet's fields, so a rate must stay within 65535 and the
// seconds within 255.
QByteArray priceOffer(int instrument, int rate, int seconds, double commission, int flag)
{
    std::vector<unsigned char> b;
    dealproto::ByteWriter w(b);
    wire::Price p;
    p.instrumentId = uint8_t(instrument);
    p.offerId = 77;
    p.price = uint16_t(rate);
    p.seconds = uint8_t(seconds);
    p.commission = commission;
    p.flag = uint8_t(flag);
    p.write(w);
    return bytesOf(b);
}

// A position change as the dealer confirms a close: 178 answering the
// request type, or the game-mode dealer's 191 with request id -1.
QByteArray closeChange(int packetType, int instrument, qint64 amount, double rate, double result, int operation,
                       int requestId = 0)
{
    std::vector<unsigned char> b;
    dealproto::ByteWriter w(b);
    wire::Change c;
    c.instrumentId = uint8_t(instrument);
    // The amount is that of the change, not of the position: closing a bought 100000 is sent as
    // -100000.
    c.amount = amount;
    c.rate = rate;
    c.result = result;
    c.operation = uint8_t(operation);
    c.requestId = requestId;
    wire::WriteChange(w, packetType, c);
    return bytesOf(b);
}

QColor textColour(const QWidget* widget)
{
    return widget->palette().color(QPalette::WindowText);
}

// The pictures go next to the test program for a person to look at. The result of the save is not
// checked, so a folder that cannot be written to fails no test.
void keep(const QImage& image, const QString& name)
{
    image.save(QDir(QCoreApplication::applicationDirPath()).filePath(name));
}

// Pixels in the rectangle that differ from the colour.
int drawnIn(const QImage& image, const QRect& rect, QRgb background)
{
    // Counts with the alpha byte masked off, so just the colour decides. QRect's right and bottom
    // are the last pixels inside, hence the <= in both loops; points outside the image are left
    // out of the count.
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (image.rect().contains(x, y) && (image.pixel(x, y) & 0xFFFFFF) != (background & 0xFFFFFF))
                ++n;
    return n;
}

// What a modal form or page showed.
struct Shown
{
    QString kind;
    QString title;
    // Stays 0 for a page or form that is not a CMyFormMessage.
    int code = 0;
    QString text;
};

// The dealing window as the receiver of the session's events.
class CEventNotes : public QObject
{
public:
    struct Note
    {
        int type;
        QString text;
        int code;
    };
    QList<Note> notes;

protected:
    // Watches the events sent to the session's owner without taking them: the false at the end
    // lets each one go on to its receiver.
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The type number is what makes the cast below valid. Text and code are copied because the
        // event is gone after its delivery.
        if (int(event->type()) == events::NotWorkTime) {
            auto* e = static_cast<events::ErrorEvent*>(event);
            notes << Note{events::NotWorkTime, e->text, e->code};
        }
        return false;
    }
};
} // namespace

// A scenario is built from the helpers in a set order: hold gives the session its positions, the
// dialog is made, askPrice presses its button, offer sends the dealer's price, and process presses
// the same button again to take it. The session, its dealer and the recorders are shared by the
// helpers and are made anew or emptied in init.
class TestCloseDialogs : public QObject
{
    Q_OBJECT
    fxtest::XercesScope xerces;
    // Declared after the Xerces scope and before the session, so the XML library outlives both
    // during destruction.
    SocketTestEnvironment env;
    std::unique_ptr<CLoggedSession> logged;
    CEventNotes notes;
    // The element numbers passed to the sound player, in the order they were played.
    QList<int> sounds;
    // Filled by the modal runner from init, in place of windows that would wait for a press.
    QList<Shown> shown;

    // Valid between init and cleanup; outside them there is no session behind the pointer.
    CIdsObject* session() const { return logged->session.get(); }
    CFakeDealer* dealer() const { return logged->dealer.get(); }

    // The dealer's list replaces what was held. The wait compares just the number of positions, so
    // a new list of the same length would be taken as arrived at once.
    void hold(const QList<Held>& list)
    {
        dealer()->Send(RoleData, 209, positions(list));
        QTRY_COMPARE(int(session()->getDataPos().live().size()), list.size());
    }

    // Feeds a quote straight into the session without the dealer: the value is stored first, then
    // the change announced, so that whoever is told finds the new price in place.
    void quote(int instrument, float close)
    {
        CInstrument* i = session()->Instruments()->getInstrumentForId(instrument);
        QVERIFY(i);
        fxtrCandle candle{};
        candle.time = 1700000000;
        candle.close = close;
        i->lastValue().SetQuote(candle);
        session()->ChangeQuote(i);
    }

    // The delay travels as an attribute of the dealer's XML options, in milliseconds; the session
    // has read it when the wait ends.
    void options(int delay)
    {
        const QByteArray xml = "<P BtnCancelInstant=\"" + QByteArray::number(delay) + "\"/>";
        dealer()->Send(RoleDealer, 215, DealOptions(xml));
        QTRY_COMPARE(session()->dealOptions().delay(), delay);
    }

    // The payback comes with the account's trader option 8.
    void payback(bool available)
    {
        // The spy is made before the packet goes out. Waiting for the signal, not for the state,
        // also works when the option was already as asked.
        QSignalSpy changed(session(), SIGNAL(TraderOptionsChanged()));
        // A body of one byte with the value 8 set or not.
        dealer()->Send(RoleDealer, 208, QByteArray(1, char(available ? 8 : 0)));
        QVERIFY(changed.wait(5000));
        QCOMPARE(session()->HaveReturnComission(), available);
    }

    // The dialog shown and asked for a price; the 146 has arrived.
    void askPrice(MyClosePos& dialog)
    {
        dialog.ShowDialog();
        QVERIFY(dialog.isVisible());
        // Counting from what was there before lets a test ask again after earlier requests.
        const int before = logged->bodiesOf(146).size();
        QVERIFY(dealingtest::clickAsTrader(dialog.operationButton()));
        // The state changes within the click itself, while the packet has to cross the socket, so
        // the first is compared at once and the second is waited for.
        QCOMPARE(dialog.dealState(), int(DS_WAIT_PRICE));
        QTRY_COMPARE(logged->bodiesOf(146).size(), before + 1);
    }

    // The offer is valid for 5 seconds and carries a commission of 0.5, which the close request
    // later has to give back to the dealer.
    void offer(MyClosePos& dialog, int instrument = Eur, int rate = 13456)
    {
        dealer()->Send(RoleDealer, 151, priceOffer(instrument, rate, 5, 0.5, 0));
        QTRY_COMPARE(dialog.dealState(), int(DS_PRICE_OFFERED));
    }

    // Needs an offer on the button. It expects a single 176 since the login, so a test can call it
    // once.
    void process(MyClosePos& dialog)
    {
        QVERIFY(dialog.isVisible());
        QVERIFY(dealingtest::clickAsTrader(dialog.operationButton()));
        QCOMPARE(dialog.dealState(), int(DS_PROCESSING));
        QTRY_COMPARE(logged->bodiesOf(176).size(), 1);
    }

private slots:
    void initTestCase()
    {
        env.setUp();
        // One named style on all platforms keeps the drawing that looks() measures from depending
        // on the desktop's own style.
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Windows")));
    }
    void init()
    {
        // The expected texts, such as "100,000" and "+$560.00", are written the American way,
        // whatever the locale of the machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // Back to the default timings, since offerRunsOut changes them for the whole process.
        dealingTimings() = DealingTimings();
        dealing::setSoundPlayer([this](int element, const QString&) { sounds << element; });
        // A new session and dealer for each data row, so the packet counts start afresh.
        logged = std::make_unique<CLoggedSession>();
        QVERIFY(logged->logIn());
        logged->owner->installEventFilter(&notes);
        // Emptied after the login, so what the login itself caused is not counted by a test.
        notes.notes.clear();
        sounds.clear();
        shown.clear();
        // Replaces the blocking run of a modal window: it notes what the window would show and
        // answers Accepted, as if the trader had confirmed it.
        dealing::setModalRunner([this](QDialog& dialog) {
            Shown s;
            s.kind = QString::fromLatin1(dialog.metaObject()->className());
            s.title = dialog.windowTitle();
            // The three texts are joined with "|", so a line that the page leaves out shows as an
            // empty part: "Position is closed||".
            if (auto* page = qobject_cast<CMyConfirmClosePage*>(&dialog)) {
                s.text = page->titleLabel()->text() + QLatin1Char('|') + page->resultCaption()->text() +
                    QLatin1Char('|') + page->resultValue()->text();
            } else if (auto* form = qobject_cast<CMyFormMessage*>(&dialog)) {
                s.code = form->code();
                s.text = form->text();
            }
            shown << s;
            return int(QDialog::Accepted);
        });
    }
    void cleanup()
    {
        // The seams are global and their functions write into this object, so they are taken back
        // before the session is ended.
        dealing::setModalRunner(nullptr);
        dealing::setSoundPlayer(nullptr);
        logged.reset();
    }

    // ---- request-quote close, end to end at the dealer

    void closeAtTheOfferedPrice_data()
    {
        QTest::addColumn<qlonglong>("amount");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("upper");
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("sound");
        // 178 carries no result: the page leaves the line out rather than
        // show a loss the dealer never gave, and sounds as a confirmation.
        QTest::newRow("bought 0.1 lot, 178")
            << 100000LL << 178 << QStringLiteral("SELL at") << QStringLiteral("Position is closed||") << 7;
        // A sold position is closed by buying, so the words on the button turn round; the amount
        // of the change is positive.
        QTest::newRow("sold 0.25 lot, 180 with the result")
            << -250000LL << 180 << QStringLiteral("BUY at") << QStringLiteral("Position is closed|Profit|+$560.00")
            << 5;
        // The game dealer's answer is a packet of its own type, yet it has to end the dialog just
        // as 180 does.
        QTest::newRow("bought 0.1 lot, the game dealer's 191")
            << 100000LL << 191 << QStringLiteral("SELL at") << QStringLiteral("Position is closed|Profit|+$560.00")
            << 5;
    }
    void closeAtTheOfferedPrice()
    {
        QFETCH(qlonglong, amount);
        QFETCH(int, answer);
        QFETCH(QString, upper);
        QFETCH(QString, page);
        QFETCH(int, sound);
        hold({{Eur, amount, 13400}});
        MyClosePos dialog(session(), nullptr, nullptr);
        // The same button asks for the price and later takes it, so its text tells which step it
        // stands for.
        QCOMPARE(dialog.operationButton()->text(), QStringLiteral("Close position"));
        askPrice(dialog);
        // A close has the opposite sign of the position. 100000 gives -10 / 100 = -0.1, and
        // -250000 gives 25 / 100 = 0.25; the packets carry these times 100, so -10 and 25.
        const float lots = float(-amount / 10000) / 100.0f;
        // Compared as hex text, so a mismatch is readable in the test's output. The body is the
        // instrument, the amount and two zero doubles: 1 + 4 + 8 + 8 = 21 bytes.
        QCOMPARE(logged->bodiesOf(146).first().toHex(' '), Le().u8(Eur).f32(lots * 100).f64(0).f64(0).bytes.toHex(' '));
        QVERIFY(dialog.statusLabel()->isVisible());
        // While the price is on its way there is nothing to press: the status line is shown in
        // place of the button.
        QVERIFY(!dialog.operationButton()->isVisible());
        QVERIFY(dialog.noModalEntry().isBusy());

        offer(dialog);
        // The arriving offer plays one sound, and this is the first sound of the test.
        QCOMPARE(sounds, QList<int>{4});
        QVERIFY(dialog.operationButton()->isVisible());
        QVERIFY(dialog.operationButton()->flashing());
        QCOMPARE(dialog.operationButton()->textAgree, upper);
        QCOMPARE(dialog.operationButton()->text(), QStringLiteral("1.3456"));
        QCOMPARE(dialog.resultCaption()->text(), QStringLiteral("Trade result will be"));
        // The seconds left to take the offer.
        QVERIFY(dialog.statusLabel()->isVisible());
        // Just the beginning is compared, because the seconds after it count down while the test
        // runs.
        QVERIFY(dialog.statusLabel()->text().startsWith(QStringLiteral("Price valid: ")));
        // Line and button are visible together in this state alone, so here they must not cover
        // each other.
        QVERIFY(!dialog.statusLabel()->geometry().intersects(dialog.operationButton()->geometry()));
        QVERIFY(dialog.rect().contains(dialog.statusLabel()->geometry()));

        process(dialog);
        QVERIFY(!dialog.statusLabel()->isVisible());
        QCOMPARE(
            logged->bodiesOf(176).first().toHex(' '),
            Le().u8(Eur).f32(lots * 100).f32(13456).f64(0).f64(0).f64(0.5).u8(0).zeros(8).u8(176).bytes.toHex(' '));
        // The fields above add up to 1 + 4 + 4 + 8 + 8 + 8 + 1 + 8 + 1 = 43 bytes.
        QCOMPARE(logged->bodiesOf(176).first().size(), 43);

        // Taken before the dealer answers, so the one extra 33 checked below is the refresh that
        // the finished close brings.
        const int refreshes = logged->bodiesOf(33).size();
        // The 560 is the dealer's figure and is not worked out by the dialog. What was sold at
        // 1.3400 and bought back at 1.3456 would be a loss, yet the page has to show the +$560.00
        // it was told.
        dealer()->Send(RoleDealer, answer, closeChange(answer, Eur, -amount, 13456, 560, 176, answer == 191 ? -1 : 0));
        QTRY_COMPARE(shown.size(), 1);
        QCOMPARE(shown[0].kind, QStringLiteral("CMyConfirmClosePage"));
        QCOMPARE(shown[0].text, page);
        // The offer's sound comes first, then that of the page: 5 with a profit, 7 when no result
        // is known.
        QCOMPARE(sounds, (QList<int>{4, sound}));
        QTRY_COMPARE(logged->bodiesOf(33).size(), refreshes + 1);
        // The close ends the dialog as accepted, and its entry is released so that it no longer
        // counts as busy.
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.dealState(), int(DS_IDLE));
        QVERIFY(!dialog.noModalEntry().isBusy());
    }

    // The offer of another instrument answers somebody else's request.
    void takesOnlyTheOfferOfItsInstrument()
    {
        hold({{Eur, 100000, 13400}, {EurJpy, 200000, 15025}});
        MyClosePos dialog(session(), nullptr, nullptr);
        askPrice(dialog);
        // The spy shows that the session did pass the offer on. Without that, an unchanged dialog
        // would prove nothing, as the packet might still be on its way.
        QSignalSpy offers(session(), SIGNAL(price(CPrice)));
        dealer()->Send(RoleDealer, 151, priceOffer(EurJpy, 15050, 5, 0.5, 0));
        QVERIFY(offers.wait(5000));
        QCOMPARE(dialog.dealState(), int(DS_WAIT_PRICE));
        QVERIFY(sounds.isEmpty());
        QVERIFY(!dialog.operationButton()->isVisible());
        // The foreign offer must not have used up the request: the dialog's own offer is still
        // taken afterwards.
        offer(dialog);
        QCOMPARE(dialog.offeredPrice().instrumentId, uint8_t(Eur));
        QCOMPARE(dialog.operationButton()->text(), QStringLiteral("1.3456"));
    }

    // A price that comes while the dialog waits for none changes nothing:
    // a close that went out is never offered for a second press.
    void offerWhileNotWaiting()
    {
        hold({{Eur, 100000, 13400}});
        MyClosePos dialog(session(), nullptr, nullptr);
        askPrice(dialog);
        offer(dialog);
        process(dialog);
        QSignalSpy offers(session(), SIGNAL(price(CPrice)));
        // One step above the offer already taken, at 13457, so it is a new price for the right
        // instrument that comes at the wrong time.
        dealer()->Send(RoleDealer, 151, priceOffer(Eur, 13457, 5, 0.5, 0));
        QVERIFY(offers.wait(5000));
        QCOMPARE(dialog.dealState(), int(DS_PROCESSING));
        QVERIFY(dialog.noModalEntry().isBusy());
    }

    // ---- rejects

    void rejects_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("taken");
        QTest::newRow("price request refused") << int(DS_WAIT_PRICE) << 146 << true;
        QTest::newRow("close refused") << int(DS_PROCESSING) << 176 << true;
        // 174 and 190 are not requests that this dialog sends, so their refusals belong to others
        // even though the dialog is waiting for an answer.
        QTest::newRow("another open refused") << int(DS_WAIT_PRICE) << 174 << false;
        QTest::newRow("an instant request refused") << int(DS_PROCESSING) << 190 << false;
    }
    void rejects()
    {
        QFETCH(int, state);
        QFETCH(int, kind);
        QFETCH(bool, taken);
        hold({{Eur, 100000, 13400}});
        MyClosePos dialog(session(), nullptr, nullptr);
        askPrice(dialog);
        // The closing state is reached just by way of an offer, so both steps are needed here.
        if (state == DS_PROCESSING) {
            offer(dialog);
            process(dialog);
        }
        QSignalSpy rejected(session(), SIGNAL(ServerReject(int, QString, int)));
        // Tags, an ampersand and a link in one text: a label that guessed the format would show it
        // as rich text.
        const QString text = QStringLiteral("<b>Price</b> & range <a href=\"x\">changed</a>");
        dealer()->Send(RoleDealer, 160, Reject(kind, 12, text));
        QVERIFY(rejected.wait(5000));
        // The dialog returns to idle when the refused request is the one it waits for, and
        // otherwise stays in the state it was in.
        QCOMPARE(dialog.dealState(), taken ? int(DS_IDLE) : state);
        QCOMPARE(dialog.rejectText()->isVisible(), taken);
        QCOMPARE(dialog.rejectPicture()->isVisible(), taken);
        // A refusal is shown inside the dialog, with no window to confirm.
        QVERIFY(shown.isEmpty());
        if (!taken)
            return;
        // The dealer's words as they are, never as markup.
        QCOMPARE(dialog.rejectText()->text(), text);
        QCOMPARE(dialog.rejectText()->textFormat(), Qt::PlainText);
        QVERIFY(!dialog.noModalEntry().isBusy());
        QCOMPARE(dialog.operationButton()->text(), QStringLiteral("Close position"));
        // The refusal ended the dialog's request: a close the dealer books
        // after it answers no request of the dialog, which stays as it is.
        QSignalSpy changed(session(), SIGNAL(PositionChange(CChangePosNlf)));
        // The instrument and the request type 176 both fit the dialog. What keeps it from taking
        // the change is that it waits for nothing.
        dealer()->Send(RoleDealer, 180, closeChange(180, Eur, -100000, 13456, -20, 176));
        QVERIFY(changed.wait(5000));
        // Gives queued work a chance to run, so a page opened a moment late would be seen by the
        // next check.
        QCoreApplication::processEvents();
        QVERIFY(shown.isEmpty());
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.dealState(), int(DS_IDLE));
    }

    // Rejects and changes of other requests leave an idle dialog alone.
    void idleIgnoresAnswersOfOthers()
    {
        hold({{Eur, 100000, 13400}});
        MyClosePos dialog(session(), nullptr, nullptr);
        dialog.ShowDialog();
        QSignalSpy rejected(session(), SIGNAL(ServerReject(int, QString, int)));
        // The kind is one that the dialog does send, so being idle is the one reason for ignoring
        // it.
        dealer()->Send(RoleDealer, 160, Reject(146, 12, QStringLiteral("late")));
        QVERIFY(rejected.wait(5000));
        QVERIFY(!dialog.rejectText()->isVisible());
        QSignalSpy changed(session(), SIGNAL(PositionChange(CChangePosNlf)));
        // The change of an opening: the amount is positive and the request type is 174, not 176.
        dealer()->Send(RoleDealer, 178, closeChange(178, Eur, 100000, 13456, 0, 174));
        QVERIFY(changed.wait(5000));
        QVERIFY(shown.isEmpty());
        QVERIFY(dialog.isVisible());
    }

    // ---- Cancel

    void cancel_data()
    {
        QTest::addColumn<int>("state");
        QTest::newRow("waiting for the price") << int(DS_WAIT_PRICE);
        QTest::newRow("price offered") << int(DS_PRICE_OFFERED);
        QTest::newRow("closing") << int(DS_PROCESSING);
    }
    void cancel()
    {
        QFETCH(int, state);
        hold({{Eur, 100000, 13400}});
        MyClosePos dialog(session(), nullptr, nullptr);
        askPrice(dialog);
        // Relies on the state values rising in the order of a deal, since the closing state needs
        // the offer as well.
        if (state >= DS_PRICE_OFFERED)
            offer(dialog);
        if (state == DS_PROCESSING)
            process(dialog);
        QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
        QTRY_COMPARE(logged->bodiesOf(18).size(), 1);
        // The cancel request names the session and nothing else: 7 as four bytes, 07 00 00 00.
        QCOMPARE(logged->bodiesOf(18).first().toHex(' '), Le().i32(SessionId).bytes.toHex(' '));
        QVERIFY(dialog.isVisible());
        if (state == DS_PROCESSING) {
            // The close went out: only the dealer's answer ends it.
            QCOMPARE(dialog.dealState(), int(DS_PROCESSING));
            QVERIFY(dialog.answerAwaited());
            QVERIFY(!dialog.cancelButton()->isEnabled());
            // The dealer may drop the close or carry it out; here it refuses it, and just that
            // answer frees the dialog.
            dealer()->Send(RoleDealer, 160, Reject(176, 12, QStringLiteral("cancelled")));
            QTRY_COMPARE(dialog.dealState(), int(DS_IDLE));
        }
        QCOMPARE(dialog.dealState(), int(DS_IDLE));
        QVERIFY(!dialog.noModalEntry().isBusy());
        // Idle, Cancel closes the dialog and asks the dealer nothing.
        QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // A second cancel request would get its chance to arrive here, before the count is taken.
        QCoreApplication::processEvents();
        QCOMPARE(logged->bodiesOf(18).size(), 1);
    }

    // The offer shows the seconds left to take it; once they are up (a
    // margin before the dealer's own count ends) it is withdrawn as an
    // expired one and the dealer told to drop it, by the clock's tick or at
    // a late click; no close goes out.
    void offerRunsOut_data()
    {
        QTest::addColumn<bool>("clicked");
        QTest::newRow("by the clock") << false;
        QTest::newRow("clicked after the time") << true;
    }
    void offerRunsOut()
    {
        QFETCH(bool, clicked);
        // 200 ms of the 5 s on screen; a late click meets no tick first.
        dealingTimings().offerMarginMs = 4800;
        // With a tick of ten minutes the clock cannot withdraw the offer during the test, so the
        // click has to find out by itself. With 20 ms the tick does it.
        dealingTimings().offerTickMs = clicked ? 600000 : 20;
        hold({{Eur, 100000, 13400}});
        MyClosePos dialog(session(), nullptr, nullptr);
        askPrice(dialog);
        offer(dialog);
        // With 200 ms left the display may have rounded to 0 or to 1, and both are accepted.
        QVERIFY(QRegularExpression(QStringLiteral("^Price valid: [01] s$")).match(dialog.statusLabel()->text()).hasMatch());
        if (clicked) {
            // The time is up, but without a tick nobody has acted on it: the offer is still on the
            // button when the click comes.
            QTRY_VERIFY(dialog.offerClock()->expired());
            QCOMPARE(dialog.dealState(), int(DS_PRICE_OFFERED));
            QTest::mouseClick(dialog.operationButton(), Qt::LeftButton);
        }
        QTRY_COMPARE(dialog.dealState(), int(DS_IDLE));
        QVERIFY(dialog.rejectText()->isVisible());
        QCOMPARE(dialog.rejectText()->text(),
                 QStringLiteral("The price requested no longer available! Please make another price request."));
        QTRY_COMPARE(logged->bodiesOf(18).size(), 1);
        // The late click must not have sent the close at a price that no longer holds.
        QVERIFY(logged->bodiesOf(176).isEmpty());
    }

    // Hiding a waiting dialog cancels its request once and frees it.
    void hideWhileWaiting()
    {
        hold({{Eur, 100000, 13400}});
        MyClosePos dialog(session(), nullptr, nullptr);
        askPrice(dialog);
        // Hiding goes past the Cancel button, so the request has to be withdrawn by the dialog's
        // own reaction to being hidden.
        dialog.hide();
        QTRY_COMPARE(logged->bodiesOf(18).size(), 1);
        QCOMPARE(dialog.dealState(), int(DS_IDLE));
        QVERIFY(!dialog.noModalEntry().isBusy());
        // Hidden, it no longer hears the session.
        dealer()->Send(RoleDealer, 151, priceOffer(Eur, 13456, 5, 0.5, 0));
        QSignalSpy offers(session(), SIGNAL(price(CPrice)));
        QVERIFY(offers.wait(5000));
        QCOMPARE(dialog.dealState(), int(DS_IDLE));
        // An offer that the dialog had heard would have played its sound.
        QVERIFY(sounds.isEmpty());
    }

    void cancelDelay_data()
    {
        QTest::addColumn<int>("delay");
        QTest::addColumn<bool>("heldBack");
        // The timer holds Cancel back for 50 ms after the price request.
        QTest::newRow("50 ms") << 50 << true;
        QTest::newRow("none (-1)") << -1 << false;
        // A delay that no timer can run must not keep Cancel off for good.
        QTest::newRow("negative (-5)") << -5 << false;
    }
    void cancelDelay()
    {
        QFETCH(int, delay);
        QFETCH(bool, heldBack);
        hold({{Eur, 100000, 13400}});
        // The delay is in the session before the dialog is made and asks for its price.
        options(delay);
        MyClosePos dialog(session(), nullptr, nullptr);
        dialog.ShowDialog();
        // Clicked directly and not through askPrice, which waits for the packet to arrive; the 50
        // ms could be over by then and the next checks would come too late.
        QTest::mouseClick(dialog.operationButton(), Qt::LeftButton);
        QCOMPARE(dialog.dealState(), int(DS_WAIT_PRICE));
        QCOMPARE(dialog.cancelButton()->isEnabled(), !heldBack);
        QCOMPARE(dialog.delayTimer()->isActive(), heldBack);
        QTRY_VERIFY(dialog.cancelButton()->isEnabled());
        // The end of the delay enables Cancel and changes nothing else: the price is still
        // awaited.
        QCOMPARE(dialog.dealState(), int(DS_WAIT_PRICE));
    }

    // Back to idle during the delay: Cancel at once, the timer stopped.
    void rejectDuringTheDelay()
    {
        hold({{Eur, 100000, 13400}});
        // A full minute, so an enabled Cancel further down can come just from the refusal and not
        // from the timer running out.
        options(60000);
        MyClosePos dialog(session(), nullptr, nullptr);
        askPrice(dialog);
        QVERIFY(!dialog.cancelButton()->isEnabled());
        QSignalSpy rejected(session(), SIGNAL(ServerReject(int, QString, int)));
        dealer()->Send(RoleDealer, 160, Reject(146, 5, QStringLiteral("no")));
        QVERIFY(rejected.wait(5000));
        QVERIFY(dialog.cancelButton()->isEnabled());
        QVERIFY(!dialog.delayTimer()->isActive());
    }

    // ---- connections, not-working time, stop

    // A lost dealer connection while the price is asked for: the dialog asks
    // again once the dealer is back, for the same position; when the
    // position went meanwhile, there is nothing to ask for and it closes.
    void dealerReconnectAsksAgain_data()
    {
        QTest::addColumn<bool>("stillHeld");
        QTest::newRow("position still held") << true;
        QTest::newRow("position gone") << false;
    }
    void dealerReconnectAsksAgain()
    {
        QFETCH(bool, stillHeld);
        hold({{Eur, 100000, 13400}});
        MyClosePos dialog(session(), nullptr, nullptr);
        askPrice(dialog);
        // Kept to compare with the request after the reconnect, which has to be the same byte for
        // byte.
        const QByteArray first = logged->bodiesOf(146).first();
        if (!stillHeld) {
            // An empty list over the data connection, while the dealer connection still stands.
            dealer()->Send(RoleData, 209, positions({}));
            QTRY_VERIFY(session()->getDataPos().live().empty());
            // The list says at once that there is nothing to close: the
            // price asked is withdrawn.
            QVERIFY(dialog.positionGone());
            QCOMPARE(dialog.dealState(), int(DS_IDLE));
        }
        QSignalSpy dealerUp(session(), SIGNAL(DealerServerIsConnect()));
        dealer()->Close(RoleDealer);
        // The frames are looked at once the second connection exists. Its last frame must be the
        // login request 164 before the test can answer it; the 15 seconds leave room for the
        // session's pause before reconnecting.
        QTRY_VERIFY_WITH_TIMEOUT(
            dealer()->Connections(RoleDealer) == 2 && dealer()->FramesOf(RoleDealer).last().type == 164, 15000);
        // The login is answered by hand with the same session id as before, which lets the session
        // report the dealer as connected.
        dealer()->Send(RoleDealer, 192, LoginAnswer(SessionId, 2, 0x20));
        QVERIFY(dealerUp.wait(5000));
        if (!stillHeld) {
            // It stays, saying so, with only Close to press.
            QVERIFY(dialog.isVisible());
            QCOMPARE(dialog.positionLabel()->text(), QStringLiteral("This position is no longer open"));
            QCOMPARE(dialog.dealState(), int(DS_IDLE));
            QVERIFY(!dialog.noModalEntry().isBusy());
            QCoreApplication::processEvents();
            // Just the request from before the break is there: nothing was asked for a position
            // that is gone.
            QCOMPARE(logged->bodiesOf(146).size(), 1);
            return;
        }
        QTRY_COMPARE(logged->bodiesOf(146).size(), 2);
        QCOMPARE(logged->bodiesOf(146).last(), first);
        QCOMPARE(dialog.dealState(), int(DS_WAIT_PRICE));
        QVERIFY(dialog.isVisible());
    }

    // A lost data connection while the close is processed: the close may
    // still execute, so the dialog waits for the dealer; a new dealer login
    // without the answer sends the trader to the trading report.
    void dataDropWhileClosing_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("form");
        QTest::newRow("closing") << int(DS_PROCESSING) << true;
        QTest::newRow("waiting for the price") << int(DS_WAIT_PRICE) << false;
    }
    void dataDropWhileClosing()
    {
        QFETCH(int, state);
        QFETCH(bool, form);
        hold({{Eur, 100000, 13400}});
        MyClosePos dialog(session(), nullptr, nullptr);
        askPrice(dialog);
        if (state == DS_PROCESSING) {
            offer(dialog);
            process(dialog);
        }
        // Listens to the connection itself, since the loss of the data line is what the dialog has
        // to live through here.
        QSignalSpy dropped(&session()->connection(), SIGNAL(DataDisconnect()));
        dealer()->Close(RoleData);
        QVERIFY(dropped.wait(10000));
        QVERIFY(shown.isEmpty());
        QCOMPARE(dialog.dealState(), state);
        // An outstanding price request can simply be repeated. A close that went out may have been
        // carried out, so that alone counts as an answer awaited.
        QCOMPARE(dialog.answerAwaited(), form);
        if (!form)
            return;
        // Emitted by hand in place of a real reconnect: for the dialog it means a new login that
        // brought no answer to the close.
        emit session()->DealerServerIsConnect();
        // Idle at once; the box after the login's signal has returned.
        QCOMPARE(dialog.dealState(), int(DS_IDLE));
        QVERIFY(shown.isEmpty());
        // The message box comes from the event loop. Opened inside the signal, it would hold up
        // the login that is still being handled.
        QTRY_COMPARE(shown.size(), 1);
        QCOMPARE(shown[0].kind, QStringLiteral("CMyFormMessage"));
        QCOMPARE(shown[0].code, 400);
        QCOMPARE(shown[0].text,
                 QStringLiteral("While processing the transaction the connection with the server was "
                                "lost. Check the result of this transaction in the trading report."));
        // The dialog stays open after the message, ready for another try if the report shows the
        // position still there.
        QVERIFY(dialog.isVisible());
    }

    // The session tells the dialog of the notice (a session without a
    // dealing window emits it); the dialog passes it on only while it waits
    // for the price, and closes in every state.
    void notWorkingTime_data()
    {
        QTest::addColumn<int>("state");
        // Idle, the dialog closes but passes nothing on, as no request of its own was turned down.
        QTest::addColumn<bool>("posted");
        QTest::newRow("idle") << int(DS_IDLE) << false;
        QTest::newRow("waiting for the price") << int(DS_WAIT_PRICE) << true;
        QTest::newRow("price offered") << int(DS_PRICE_OFFERED) << false;
    }
    void notWorkingTime()
    {
        QFETCH(int, state);
        QFETCH(bool, posted);
        hold({{Eur, 100000, 13400}});
        MyClosePos dialog(session(), nullptr, nullptr);
        if (state == DS_IDLE)
            dialog.ShowDialog();
        else
            askPrice(dialog);
        if (state == DS_PRICE_OFFERED)
            offer(dialog);
        // Emitted on the session directly, with a text and a code that must reach the owner
        // unchanged.
        emit session()->NotWorkingTime(QStringLiteral("Closed until Monday"), 106);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.dealState(), int(DS_IDLE));
        QVERIFY(!dialog.noModalEntry().isBusy());
        // The notice is posted to the owner, not sent, so it arrives when the events are
        // processed.
        QCoreApplication::processEvents();
        QCOMPARE(notes.notes.size(), posted ? 1 : 0);
        if (posted) {
            QCOMPARE(notes.notes[0].text, QStringLiteral("Closed until Monday"));
            QCOMPARE(notes.notes[0].code, 106);
        }
    }

    void sessionStopClosesTheDialog()
    {
        hold({{Eur, 100000, 13400}});
        MyClosePos dialog(session(), nullptr, nullptr);
        askPrice(dialog);
        // Emitted by hand: for the dialog the session is over, while the dealer can still be
        // reached to receive the cancel.
        emit session()->StopSession(0);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(dialog.dealState(), int(DS_IDLE));
        // At least one cancel is asked for, as the price request was still open when the dialog
        // went.
        QTRY_VERIFY(logged->bodiesOf(18).size() >= 1);
    }

    // ---- the closing result and the payback rows

    void closingResult_data()
    {
        QTest::addColumn<float>("quote");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("profit");
        // 100000 * (1.3456 - 1.3400) = 560.
        QTest::newRow("profit") << 1.3456f << QStringLiteral("+$560.00") << true;
        // The quote equals the open rate. Zero is written without a sign and takes the colour of a
        // loss, so profit begins above zero.
        QTest::newRow("exactly nothing") << 1.34f << QStringLiteral("$0.00") << false;
        // 100000 * (1.3390 - 1.3400) = -100.
        QTest::newRow("loss") << 1.3390f << QStringLiteral("-$100.00") << false;
    }
    void closingResult()
    {
        QFETCH(float, quote);
        QFETCH(QString, text);
        QFETCH(bool, profit);
        hold({{Eur, 100000, 13400}});
        MyClosePos dialog(session(), nullptr, nullptr);
        dialog.ShowDialog();
        // The fetched variable hides the helper of the same name, hence the explicit this.
        this->quote(Eur, quote);
        QCOMPARE(dialog.resultAmount()->text(), text);
        QCOMPARE(textColour(dialog.resultAmount()), session()->GetColorProfitLoss(profit));
        QCOMPARE(dialog.resultCaption()->text(), QStringLiteral("Current P/L"));
    }

    // Quotes leave the result at the offered price alone.
    void offerKeepsItsResult()
    {
        hold({{Eur, 100000, 13400}});
        MyClosePos dialog(session(), nullptr, nullptr);
        // A first quote, worth +$560.00, that the offer's own result has to replace.
        quote(Eur, 1.3456f);
        askPrice(dialog);
        // 100000 * (1.3410 - 1.3400) = 100, the result at the offered price.
        offer(dialog, Eur, 13410);
        QCOMPARE(dialog.resultAmount()->text(), QStringLiteral("+$100.00"));
        // At 1.3500 the running result would be +$1,000.00; the amount shown must stay with the
        // price the trader is asked to accept.
        quote(Eur, 1.3500f);
        QCOMPARE(dialog.resultAmount()->text(), QStringLiteral("+$100.00"));
        process(dialog);
        // The same holds once the close is on its way: 1.3300 would turn the amount into a loss.
        quote(Eur, 1.3300f);
        QCOMPARE(dialog.resultAmount()->text(), QStringLiteral("+$100.00"));
    }

    void paybackRows_data()
    {
        QTest::addColumn<float>("quote");
        QTest::addColumn<double>("limit");
        QTest::addColumn<bool>("available");
        QTest::addColumn<bool>("shown");
        // The rows are shown while the result is not above the limit: 0 against 0 here, 10 against
        // 50 below, then 560 against 100 hides them, and -100 against 0 shows them again. The
        // trader option does not decide this, it just changes the wording.
        QTest::newRow("no result, no limit") << 1.34f << 0.0 << true << true;
        QTest::newRow("result under the limit") << 1.3401f << 50.0 << false << true;
        QTest::newRow("result above the limit") << 1.3456f << 100.0 << true << false;
        QTest::newRow("a loss") << 1.3390f << 0.0 << false << true;
    }
    void paybackRows()
    {
        QFETCH(float, quote);
        QFETCH(double, limit);
        QFETCH(bool, available);
        // Hides the list of modal windows of the same name, which this test does not use.
        QFETCH(bool, shown);
        payback(available);
        // A commission of 2.5 to pay back, with the limit of the row.
        hold({{Eur, 100000, 13400, 2.5, limit}});
        MyClosePos dialog(session(), nullptr, nullptr);
        dialog.ShowDialog();
        this->quote(Eur, quote);
        QCOMPARE(dialog.commissionText()->isVisible(), shown);
        QCOMPARE(dialog.paybackAmount()->isVisible(), shown);
        if (!shown) {
            QVERIFY(!dialog.paybackHint()->isVisible());
            return;
        }
        // The whole commission is shown as a gain, even in the row where the position itself
        // loses.
        QCOMPARE(dialog.paybackAmount()->text(), QStringLiteral("+$2.50"));
        QCOMPARE(textColour(dialog.paybackAmount()), session()->GetColorProfitLoss(true));
        const QString caption = dialog.commissionText()->toPlainText();
        const QString html = dialog.commissionText()->toHtml();
        // With the option the payback is a plain fact. Without it the caption says "Possible",
        // both texts carry a link, and the hint explains what is missing.
        if (available) {
            QCOMPARE(caption, QStringLiteral("Commission payback"));
            QVERIFY(!html.contains(QLatin1String("href")));
            QVERIFY(!dialog.paybackHint()->isVisible());
        } else {
            QCOMPARE(caption, QStringLiteral("Possible commission return"));
            QVERIFY(html.contains(QLatin1String("href")));
            QVERIFY(dialog.paybackHint()->isVisible());
            QCOMPARE(dialog.paybackHint()->toPlainText(),
                     QStringLiteral("Comission refunds are only availiable on Silver service package and higher."));
            QVERIFY(dialog.paybackHint()->toHtml().contains(QLatin1String("href")));
        }
        // The amount sits right of the wider of the two captions.
        QVERIFY(dialog.paybackAmount()->x() > dialog.commissionText()->geometry().right());
        // Both amounts begin at the same x, so they form one column.
        QCOMPARE(dialog.resultAmount()->x(), dialog.paybackAmount()->x());
    }

    // ---- which position

    // The position's line names the instrument: a name that looks like
    // markup is shown as it stands.
    void positionLineShowsTheNameAsItStands()
    {
        hold({{Eur, 100000, 13400}});
        // The instrument is renamed before the dialog is made, because the line is read without
        // the dialog having been shown.
        GiveMarkupName(session()->Instruments()->getInstrumentForId(Eur));
        MyClosePos dialog(session(), nullptr, nullptr);
        QCOMPARE(dialog.positionLabel()->text(), QStringLiteral("Bought 100,000 <b>EUR vs. USD at the price 1.3400"));
        QVERIFY(ShownAsItStands(dialog.positionLabel()));
    }

    void positionChoice_data()
    {
        QTest::addColumn<int>("given"); // -1 none
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("text");
        QTest::newRow("none given: the first")
            << -1 << 0 << QStringLiteral("Bought 100,000 EUR vs. USD at the price 1.3400");
        QTest::newRow("the second given")
            << EurJpy << 1 << QStringLiteral("Sold 200,000 EUR vs. JPY at the price 150.25");
        // Id 0 is not among the held instruments, so the dialog falls back to the first position,
        // as if none had been given.
        QTest::newRow("one not held: the first")
            << 0 << 0 << QStringLiteral("Bought 100,000 EUR vs. USD at the price 1.3400");
    }
    void positionChoice()
    {
        QFETCH(int, given);
        QFETCH(int, selected);
        QFETCH(QString, text);
        hold({{Eur, 100000, 13400}, {EurJpy, -200000, 15025}});
        CPositionNlf position;
        position.instrumentId = uint8_t(given);
        // For -1 the position above is left unused and a null pointer is passed.
        MyClosePos dialog(session(), given < 0 ? nullptr : &position, nullptr);
        // The list keeps the order of the dealer's list, and the selected index counts in it.
        QCOMPARE(dialog.instrumentIds(), (std::vector<int>{Eur, EurJpy}));
        QCOMPARE(dialog.selectedIndex(), selected);
        QCOMPARE(dialog.positionLabel()->text(), text);
        // The list is made again for the position the window hands over.
        dialog.SetPositionData(nullptr);
        QCOMPARE(dialog.selectedIndex(), 0);
        askPrice(dialog);
        // The first byte of the price request is the instrument, so the choice on screen is also
        // what the dealer is asked about.
        QCOMPARE(logged->bodiesOf(146).first().at(0), char(Eur));
    }

    void withoutPositions()
    {
        MyClosePos dialog(session(), nullptr, nullptr);
        QCOMPARE(dialog.selectedIndex(), -1);
        // Without a position there is no amount to work out, and the field shows stars in place of
        // a number.
        QCOMPARE(dialog.resultAmount()->text(), QStringLiteral("***"));
        dialog.SetPositionData(nullptr);
        QCOMPARE(dialog.selectedIndex(), -1);
        // With nothing to close the dialog does not appear, and a direct request for a price is
        // turned down before a packet goes out.
        dialog.ShowDialog();
        QVERIFY(!dialog.isVisible());
        QVERIFY(!dialog.GetPrice());
        QVERIFY(logged->bodiesOf(146).isEmpty());
    }

    void caption_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("title");
        QTest::newRow("normal") << 0 << QStringLiteral("Closing position");
        QTest::newRow("game mode") << 1 << QStringLiteral("GAME MODE! Closing position");
    }
    void caption()
    {
        QFETCH(int, mode);
        QFETCH(QString, title);
        // Set on the host before the dialog is made, as the title depends on it.
        logged->host->mode = mode;
        hold({{Eur, 100000, 13400}});
        MyClosePos dialog(session(), nullptr, nullptr);
        dialog.ShowDialog();
        QCOMPARE(dialog.windowTitle(), title);
        QCOMPARE(dialog.headingLabel()->text(), QStringLiteral("Select position to close"));
        QCOMPARE(dialog.cancelButton()->text(), QStringLiteral("Cancel"));
    }

    // ---- the place in the workspace

    // Saved under "CLOSEDEALWIDGET" of the window's placement node in a
    // document of the real core, and read back from there.
    void placement()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        CCore core;
        core.SetPaths(folder.path() + "/root", folder.path());
        const QString path = folder.path() + "/workspace.xml";
        coreXmlFile file;
        // Zeroed first, so the path copied in below ends with a zero although the copy leaves the
        // terminator out.
        std::memset(&file, 0, sizeof(file));
        // The size is in bytes, two for each UTF-16 unit; the path has to fit the structure's
        // array.
        std::memcpy(file.path, path.utf16(), size_t(path.size()) * 2);
        SendMessageCallback(&core, CORE_OPEN_XML, reinterpret_cast<FX_WPARAM>(&file), 1);
        QVERIFY(file.document);
        {
            // The nodes live in a block of their own, so they are gone before the document they
            // point into is closed below.
            CXMLWorkData root(&core, file.document, "WORKSPACE", &SendMessageCallback);
            std::unique_ptr<CXMLWorkData> node(root.createNode("PLACEMENT_WIDGET", 0));
            QVERIFY(node);
            MyClosePos dialog(session(), nullptr, nullptr);
            dialog.move(123, 45);
            // The event carries the parent node, and the dialog makes its own node beneath it.
            // sendEvent handles it at once, so the values can be read right after.
            events::PlaceEvent save(events::SavePlacement, node.get());
            QCoreApplication::sendEvent(&dialog, &save);
            std::unique_ptr<CXMLWorkData> own(node->createNode("CLOSEDEALWIDGET", 0));
            QVERIFY(own);
            // The parameters are loaded before they are read. The default of -1 differs from both
            // coordinates, so a value that was not saved is noticed.
            own->readParameters();
            QCOMPARE(own->readInteger("POSITION_X", -1), 123);
            QCOMPARE(own->readInteger("POSITION_Y", -1), 45);

            MyClosePos other(session(), nullptr, nullptr);
            // A place different from the saved one, so that both a wrong move and a missing one
            // show.
            other.move(7, 8);
            // Not a placement event, or one without a node: nothing moves.
            QEvent plain(static_cast<QEvent::Type>(events::RestorePlacement));
            // The type number is that of a restore but the object is no PlaceEvent: the dialog
            // must not go by the number alone and read a node from it.
            QCoreApplication::sendEvent(&other, &plain);
            events::PlaceEvent empty(events::RestorePlacement, nullptr);
            QCoreApplication::sendEvent(&other, &empty);
            QCOMPARE(other.pos(), QPoint(7, 8));
            events::PlaceEvent restore(events::RestorePlacement, node.get());
            QCoreApplication::sendEvent(&other, &restore);
            QCOMPARE(other.pos(), QPoint(123, 45));
        }
        SendMessageCallback(&core, CORE_CLOSE_XML, reinterpret_cast<FX_WPARAM>(file.document), 0);
    }

    // ---- what the trader sees

    void looks()
    {
        // A commission and no limit, so the payback rows are part of the picture as well.
        hold({{Eur, 100000, 13400, 2.5, 0}});
        MyClosePos dialog(session(), nullptr, nullptr);
        quote(Eur, 1.3400f);
        dialog.ShowDialog();
        QCOMPARE(dialog.size(), QSize(370, 270));
        // Equal limits mean that the trader cannot resize the dialog, so the fixed coordinates
        // below hold.
        QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
        const QImage idle = dialog.grab().toImage();
        keep(idle, QStringLiteral("closepos-idle.png"));
        // White ground; the heading, the button and Cancel drawn on it.
        QCOMPARE(idle.pixel(365, 5) & 0xFFFFFF, QColor(Qt::white).rgb() & 0xFFFFFF);
        // The thresholds are low counts, enough to tell drawn from blank while leaving room for
        // other fonts.
        QVERIFY(drawnIn(idle, QRect(10, 10, 200, 21), QColor(Qt::white).rgb()) > 20);
        QVERIFY(drawnIn(idle, dialog.operationButton()->geometry(), QColor(Qt::white).rgb()) > 500);
        QVERIFY(drawnIn(idle, dialog.cancelButton()->geometry(), QColor(Qt::white).rgb()) > 200);

        askPrice(dialog);
        offer(dialog);
        const QImage offered = dialog.grab().toImage();
        keep(offered, QStringLiteral("closepos-offer.png"));
        // The offer has to change what is on screen, not just the state behind it.
        QVERIFY(offered != idle);
        QVERIFY(drawnIn(offered, dialog.operationButton()->geometry(), QColor(Qt::white).rgb()) > 500);

        process(dialog);
        dealer()->Send(RoleDealer, 160, Reject(176, 12, QStringLiteral("The price has changed")));
        // The refusal crosses the socket first, so the picture is taken once its text is visible.
        QTRY_VERIFY(dialog.rejectText()->isVisible());
        const QImage refused = dialog.grab().toImage();
        keep(refused, QStringLiteral("closepos-reject.png"));
        // The warning sign is drawn in its corner.
        QVERIFY(drawnIn(refused, dialog.rejectPicture()->geometry(), QColor(Qt::white).rgb()) > 20);
    }
};

// Makes the QApplication and runs the slots. The moc output is included below because the test
// class is declared in this source.
QTEST_MAIN(TestCloseDialogs)
#include "tst_closedialogs.moc"
