// The position form on a session logged in to the scripted dealer: one row
// per position in instrument order, kept and updated in place from list to
// list, the rows' texts in English and in another language, each row's
// profit after a quote and the cells repainted for it, the profit-and-loss
// band's figure, colours and arrows on the grabbed picture, the commands it
// posts to the dealing widget, the add-position strip and the layout.
#include "modkit/records/mainwindowrecords.h"
#include "modules/dealing/session/idsevents.h"
#include "modkit/testing/testenvironment.h"
#include "modules/dealing/deal/accounttexts.h"
#include "modules/dealing/soundplayer.h"
#include "modules/dealing/account/mychangepassword.h"
#include "modules/dealing/tests/common/focusafternotice.h"
#include "modules/dealing/tests/common/nestedmodal.h"
#include "modules/dealing/tests/dealbase/loggedsession.h"
#include "modules/dealing/window/addpositiondialog.h"
#include "modules/dealing/window/mynowork.h"
#include "modules/dealing/window/mypositionform.h"
#include "modules/dealing/window/oneposition.h"
#include "modules/dealing/window/positiontree.h"
#include "modules/dealing/window/tabledata.h"

#include "modkit/text/helpers.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QMenu>
#include <QSignalSpy>
#include <QStyledItemDelegate>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace dealingtest;

namespace {
// Ids looked up in the logged-in session's instrument list. position() narrows them to uint8_t, so
// an id added here must stay within 0 to 255 and be known to the session, because quote() uses the
// instrument found without testing for null.
const int UsdChf = 0;
const int EurUsd = 1;
const int EurJpy = 4;

// What is kept of a posted command once its event is gone. Qt deletes a posted event after
// delivery, so the filter copies the values out and holds no pointer to the event or its record.
struct Posted
{
    // Values the tests expect: 0 for Return, Enter and a double click in columns 0 to 3 and 8, 1
    // for columns 5 and 6, 2 for Delete and columns 4 and 7, 3 for the strip's wizard.
    int kind;
    int instrument; // of the record carried, -1 for none
    bool flag;
};

// The dealing widget's place: what the form posts to the session's owner.
class CPostedRecorder : public QObject
{
public:
    // Grows in order of delivery until cleared. The recorder outlives a single test function, so
    // init() empties both lists before each one.
    QList<Posted> posted;
    QList<QPoint> popups;

protected:
    // Installed on the session's owner, so it sees each event just before the owner does. The type
    // is compared first because the static_casts are valid only for the matching event class.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (int(event->type()) == events::Position) {
            const auto* request = static_cast<const events::EventPosition*>(event);
            // A command may carry no record. It is then noted with instrument -1, which no uint8_t
            // id can equal, whereas 0 would read as UsdChf.
            posted << Posted{request->kind, request->position ? int(request->position->instrumentId) : -1,
                             request->flag};
        } else if (int(event->type()) == events::Popup) {
            const auto* popup = static_cast<const events::QCustomEventPopup*>(event);
            popups << QPoint(popup->x, popup->y);
        }
        // False lets the event travel on to the owner, so recording does not change what the owner
        // receives.
        return false;
    }
};

// The first row in which the arrow picture, drawn into its place, leaves a
// dark pixel.
int arrowTopFor(const char* picture, int y)
{
    // The 40 rows leave room for the picture at both offsets used by band(): 7 + 15 = 22 and 9 +
    // 15 = 24. The fill that follows is needed because a new QImage holds undefined pixels, which
    // could match the dark colour by chance.
    QImage image(20, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // The target rectangle scales the picture to 10 x 15, so the first dark row is that of the
    // scaled arrow and not of the file's own size.
    painter.drawPixmap(QRect(0, y, 10, 15), QPixmap(QString::fromLatin1(picture)));
    painter.end();
    for (int row = 0; row < image.height(); ++row)
        for (int x = 0; x < 10; ++x)
            if (image.pixelColor(x, row) == QColor(40, 40, 40))
                return row;
    // The same value probe() in band() reports when it finds no arrow.
    return -1;
}

// The regions painted on a widget since the last reset.
class CPaintRecorder : public QObject
{
public:
    // In the coordinates of the watched widget: the viewport's for the tree's rows, the form's own
    // for the band. Regions of several paint events are united, so a repaint split over passes
    // still counts as a whole.
    QRegion painted;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent*>(event)->region();
        // The paint event must go on to the widget, or nothing would be drawn while the recorder
        // is installed.
        return false;
    }
};

// One position of a test list in short form. positions() turns it into a full record and derives
// the profit from the amount.
struct Held
{
    int id;
    qint64 amount;
};

// Wide limits, so that the blended edge pixels of smoothed text still count in part. The arrow's
// dark 40, 40, 40 passes neither this test nor fallingPixel(), which lets band() tell the figure
// from the arrow.
bool risingPixel(const QColor& c)
{
    return c.green() > 150 && c.red() < 80 && c.blue() < 90;
}
bool fallingPixel(const QColor& c)
{
    return c.red() > 200 && c.green() < 70 && c.blue() < 70;
}
} // namespace

// Lets QList<Held> be stored in a QVariant and so be a test data column. The macro specialises a
// Qt template and must stand at global scope, outside the unnamed namespace, and before the first
// use of the type.
Q_DECLARE_METATYPE(Held)

class TestPositionForm : public QObject
{
    Q_OBJECT

    std::unique_ptr<fxtest::TestEnvironment> env;
    // The form is built on this object's session pointer, so the session must outlive the form;
    // cleanup() resets the two in that order.
    std::unique_ptr<CLoggedSession> s;
    std::unique_ptr<CMyPositionForm> form;
    // Installed on the owner in init() after the login, so what the login itself delivers to the
    // owner is not recorded.
    CPostedRecorder recorder;
    // The host's answer for the deal parameter. The lambda in init() reads it at each question, so
    // a test can change it after the form has been built.
    int dealParam = 0;

    CInstrument* instrument(int id) const { return s->session->Instruments()->getInstrumentForId(id); }
    // Builds a record as the dealer's list would hold it, with the profit simply set. A later
    // quote() on the instrument re-prices it, so tests that check the given profit send their
    // quote before the list.
    CPositionNlf position(int id, int64_t amount, float profit) const
    {
        CPositionNlf p;
        p.instrumentId = uint8_t(id);
        p.amount = amount;
        p.openRate = id == EurJpy ? 13456 : 13456;
        // The rate is a whole number and the digits place its point: 13456 is 1.3456 with 4 digits
        // and 134.56 with 2.
        p.digits = id == EurJpy ? 2 : 4;
        p.instrument = instrument(id);
        p.profit = profit;
        return p;
    }
    // The session's list as the dealer would have made it; the form rebuilds.
    void setPositions(const std::vector<CPositionNlf>& positions)
    {
        // Replaces the whole list. Pointers or references to records of the former list must not
        // be used after this.
        s->session->getDataPos().live() = positions;
        float total = 0;
        for (const CPositionNlf& p : positions)
            total += p.profit;
        // The records come in past the dealer's messages, so the total has to be summed here to
        // agree with them. List and total are both in place before the signal, since the form
        // reads them when it is told.
        s->session->getDataPos().profitTotal = total;
        emit s->session->ChangeShowParameter();
    }
    // Ids from the top row down, so comparing the result checks the order as well as the contents.
    // The cast relies on every top-level item being a COnePosition.
    QList<int> rowIds() const
    {
        QList<int> out;
        for (int i = 0; i < form->tree()->topLevelItemCount(); ++i)
            out << static_cast<COnePosition*>(form->tree()->topLevelItem(i))->position().instrumentId;
        return out;
    }
    COnePosition* row(int index) const { return static_cast<COnePosition*>(form->tree()->topLevelItem(index)); }
    // Returns null when no row shows the instrument, so callers use it only for positions they
    // have listed and that are not dead.
    COnePosition* rowFor(int id) const
    {
        for (int i = 0; i < form->tree()->topLevelItemCount(); ++i)
            if (row(i)->position().instrumentId == id)
                return row(i);
        return nullptr;
    }
    std::vector<CPositionNlf> positions(const QList<Held>& held) const
    {
        std::vector<CPositionNlf> out;
        // Gives each amount a profit of its own: 10000 becomes 1.0 and -200000 becomes -20.0.
        for (const Held& h : held)
            out.push_back(position(h.id, h.amount, float(h.amount) / 10000.0f));
        return out;
    }
    // Expected order computed with the instruments' own operator>, the greater one first. It does
    // not depend on the order of the ids passed in or on their numeric values.
    QList<int> inInstrumentOrder(QList<int> ids) const
    {
        std::stable_sort(ids.begin(), ids.end(), [this](int a, int b) { return *instrument(a) > *instrument(b); });
        return ids;
    }
    // Plays one quote through in the order the data needs: the instrument gets its new value, the
    // session re-prices its records from it, and the form comes last because its rows show the
    // records' profit.
    void quote(int id, float close)
    {
        CInstrument* i = instrument(id);
        fxtrCandle candle{};
        // All four prices are equal, so the result does not depend on which of them is read. The
        // braces above zero the remaining fields.
        candle.open = candle.high = candle.low = candle.close = close;
        i->lastValue().SetQuote(candle);
        s->session->ChangeQuote(i);
        form->ChangeQuote(i);
    }

private slots:
    void init()
    {
        // The environment comes first and goes last, since the session and the form are created
        // and destroyed inside it.
        env = std::make_unique<fxtest::TestEnvironment>();
        QVERIFY(env->IsValid());
        s = std::make_unique<CLoggedSession>();
        // The session's sounds stay off the desktop's sound service.
        dealing::setSoundPlayer([](int, const QString&) {});
        dealParam = 0;
        // Only the deal parameter gets a real answer; any other message returns 0 and leaves its
        // record untouched. The lambda holds this, so a changed dealParam takes effect at the next
        // question.
        s->host->answer = [this](int message, FX_WPARAM wparam) {
            if (message == MWI_GET_DEAL_PARAM && wparam)
                reinterpret_cast<mwiDealParam*>(wparam)->dealDialog = dealParam;
            return 0;
        };
        // Has to succeed before a test builds a record, because position() takes its instrument
        // from the logged-in session.
        QVERIFY(s->logIn());
        recorder.posted.clear();
        recorder.popups.clear();
        s->owner->installEventFilter(&recorder);
        form = std::make_unique<CMyPositionForm>(s->session.get());
        form->resize(1000, 400);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // Brings up the position list in place of the login page; layout() checks that exactly one
        // of the two is visible in each state.
        form->ChangeShowState(pfssWork);
    }
    void cleanup()
    {
        dealing::setSoundPlayer(nullptr);
        // The form goes first because it was given a raw pointer to the session that the next line
        // destroys.
        form.reset();
        s.reset();
        env.reset();
    }

    void layout()
    {
        QVERIFY(!form->loginPage()->isVisible());
        QVERIFY(form->tree()->isVisible());
        QCOMPARE(form->tree()->y(), int(CMyPositionForm::BandHeight));
        // The strip takes the lowest 19 pixels and stops at 850, where the 150 pixel table at the
        // right begins. The table keeps the full height of 400.
        QCOMPARE(form->strip()->geometry(), QRect(0, 400 - 19, 1000 - 150, 19));
        QCOMPARE(form->tableData()->geometry(), QRect(850, 0, 150, 400));
        QCOMPARE(form->tree()->height(), 400 - 71 - 19);
        int columns = 0;
        for (int c = 0; c < 8; ++c)
            columns += form->tree()->columnWidth(c);
        // The sum is 920, more than the 850 pixels left of the table, so at a width of 1000
        // nothing remains for column 8.
        QCOMPARE(columns, 75 + 100 + 100 + 75 + 100 + 120 + 120 + 230);
        // Column 8 takes what is left when the form is wide enough.
        form->resize(1400, 400);
        // A visible scroll bar takes its width from the columns. At 1400 the tree has 1400 - 150 =
        // 1250 pixels, so column 8 gets 1250 - 920 - 2 = 328 without a bar and less with one.
        const int bar = form->tree()->verticalScrollBar()->isVisible() ? form->tree()->verticalScrollBar()->width() : 0;
        QCOMPARE(form->tree()->columnWidth(8), 1250 - columns - bar - 2);
        form->resize(1000, 400);
        QCOMPARE(form->tree()->header()->sectionResizeMode(0), QHeaderView::Fixed);
        QVERIFY(!form->tree()->header()->sectionsMovable());
        // Below 250 the layout stays.
        form->resize(1000, 200);
        // Still 381, the place it has at a height of 400, and not the 181 that a height of 200
        // would give.
        QCOMPARE(form->strip()->y(), 400 - 19);
        // Session gone: the login page covers the left part.
        form->resize(1000, 400);
        form->ChangeShowState(pfssNoWork);
        QVERIFY(form->loginPage()->isVisible());
        QVERIFY(!form->tree()->isVisible());
        QCOMPARE(form->loginPage()->size(), QSize(850, 400));
        QVERIFY(form->strip()->isVisible());
        const QImage picture = form->grab().toImage();
        // Written beside the test program for looking at; the test fails if that directory cannot
        // be written to.
        QVERIFY(picture.save(QCoreApplication::applicationDirPath() + "/positionform-login.png"));
    }

    // At start the dealing window sets the login page up for the trader:
    // with no account remembered yet, what he types at once goes into the
    // account field, no Tab first.
    void accountFieldHasTheFocusAtStart()
    {
        form->ChangeShowState(pfssNoWork);
        form->activateWindow();
        // hasFocus() is true only in the active window, so the focus checks below mean nothing
        // until the window system has activated the form.
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        form->SetLastLogin();
        QComboBox* account = form->loginPage()->loginField();
        QTRY_VERIFY(account->hasFocus());
        // The keys go to whichever widget has the focus and not to the account field directly, so
        // the text arrives there only if the focus is really right.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("700123"));
        QCOMPARE(account->currentText(), QStringLiteral("700123"));
    }

    // "Change password" over the window, each page in its own loop: the
    // trader types, clicks Change, the dealer confirms, the box is answered
    // and the dialog closes itself. His next keys are back in the window's
    // control that had them, the position list.
    void focusBackInTheWindowAfterThePasswordDialog()
    {
        setPositions({position(EurUsd, 10000, 3)});
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        // Sets the starting point: the list has the focus and a current row before the dialog
        // opens, so its return can be told from a focus that was never there.
        form->tree()->setFocus();
        form->tree()->setCurrentItem(form->tree()->topLevelItem(0));
        QTRY_VERIFY(form->tree()->hasFocus());
        CNestedModalRunner runner;
        CNestedModalRunner::Script script;
        script.pageClass = QStringLiteral("CMyChangePassword");
        // Runs while the dialog is open. If another widget is modal it does nothing, and the
        // comparison of the shown pages then fails.
        script.trigger = [this] {
            auto* dialog = qobject_cast<CMyChangePassword*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            dialog->currentEdit()->setText(QStringLiteral("secret"));
            dialog->newEdit()->setText(QStringLiteral("n3w"));
            dialog->confirmEdit()->setText(QStringLiteral("n3w"));
            QTest::mouseClick(dialog->changeButton(), Qt::LeftButton);
            // The confirmation is sent only once the dealer has received the dialog's request,
            // frame 161. Sent earlier it would answer a request not yet made. After 5 seconds
            // without one nothing is sent.
            if (QTest::qWaitFor([this] { return !s->bodiesOf(161).isEmpty(); }, 5000))
                s->dealer->Send(RoleDealer, 43);
        };
        // The dialog closes itself after its box.
        script.done = [] { return false; };
        // The script must be in place before the next line, because ChangePasswordDlg() runs the
        // dialog's loop and returns only when the dialog has closed.
        runner.setScript(script);
        form->ChangePasswordDlg();
        // Checks the order too: the password dialog first, then the message box on top of it.
        QCOMPARE(runner.shown, (QStringList{QStringLiteral("CMyChangePassword"), QStringLiteral("CMyFormMessage")}));
        QCOMPARE(runner.timedOut, 0);
        QVERIFY(s->session->IsLoginPassword(QStringLiteral("n3w")));
        focusIsBackIn(form->tree());
        // His keys work the list: Return on the row asks for its deal.
        recorder.posted.clear();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(recorder.posted.size(), 1);
        QCOMPARE(recorder.posted[0].kind, 0);
    }

    void rowsFollowTheList()
    {
        setPositions({position(EurJpy, 50000, 1), position(UsdChf, -20000, 2), position(EurUsd, 10000, 3)});
        QList<int> expected = {EurJpy, UsdChf, EurUsd};
        std::sort(expected.begin(), expected.end(), [this](int a, int b) { return *instrument(a) > *instrument(b); });
        QCOMPARE(rowIds(), expected);
        COnePosition* first = row(0);
        // A change updates the row; a dead position gets none; a gone one loses it.
        std::vector<CPositionNlf> next = {position(EurJpy, 70000, 1), position(UsdChf, -20000, 2),
                                          position(EurUsd, 10000, 3)};
        // Index 1 is the UsdChf record. A non-zero deadNumber makes the form drop the row although
        // the record is still in the session's list.
        next[1].deadNumber = 5;
        setPositions(next);
        QCOMPARE(rowIds().size(), 2);
        QVERIFY(!rowIds().contains(UsdChf));
        QCOMPARE(form->tree()->topLevelItemCount(), 2);
        for (int i = 0; i < 2; ++i)
            if (row(i)->position().instrumentId == EurJpy)
                QCOMPARE(row(i)->text(1), QStringLiteral("70,000 "));
        setPositions({position(EurUsd, 10000, 3)});
        QCOMPARE(rowIds(), QList<int>{EurUsd});
        Q_UNUSED(first);
    }

    // Rows stay the same objects while their positions stay listed: a
    // changed position is updated in its row, a gone one loses its row, a
    // new one gets a row in instrument order.
    void rowsKeptFromListToList_data()
    {
        QTest::addColumn<QList<Held>>("first");
        QTest::addColumn<QList<Held>>("next");
        // Ids that must keep the very same row object. An id in the next list that is missing here
        // must have a new row.
        QTest::addColumn<QList<int>>("kept");
        QTest::newRow("amounts changed") << QList<Held>{{EurUsd, 10000}, {UsdChf, 20000}}
                                         << QList<Held>{{EurUsd, 30000}, {UsdChf, -40000}}
                                         << QList<int>{EurUsd, UsdChf};
        QTest::newRow("one gone") << QList<Held>{{EurUsd, 10000}, {UsdChf, 20000}, {EurJpy, 50000}}
                                  << QList<Held>{{EurJpy, 50000}, {EurUsd, 10000}} << QList<int>{EurUsd, EurJpy};
        // The first list is given out of id order and the new position comes first in the next
        // one, so the row's place must come from the instrument order and not from the list.
        QTest::newRow("one added between")
            << QList<Held>{{EurJpy, 50000}, {EurUsd, 10000}}
            << QList<Held>{{UsdChf, 20000}, {EurJpy, 50000}, {EurUsd, 10000}} << QList<int>{EurUsd, EurJpy};
        QTest::newRow("all gone") << QList<Held>{{EurUsd, 10000}, {UsdChf, 20000}} << QList<Held>{} << QList<int>{};
        QTest::newRow("all new") << QList<Held>{} << QList<Held>{{UsdChf, 20000}, {EurUsd, 10000}} << QList<int>{};
    }
    void rowsKeptFromListToList()
    {
        QFETCH(QList<Held>, first);
        QFETCH(QList<Held>, next);
        QFETCH(QList<int>, kept);
        setPositions(positions(first));
        // Row objects by id before the change. They are compared only as addresses afterwards,
        // since the row of a position that has gone may have been deleted.
        QMap<int, COnePosition*> before;
        for (const Held& h : first)
            before[h.id] = rowFor(h.id);
        setPositions(positions(next));
        QList<int> ids;
        for (const Held& h : next)
            ids << h.id;
        QCOMPARE(rowIds(), inInstrumentOrder(ids));
        for (const Held& h : next) {
            COnePosition* r = rowFor(h.id);
            // For an id not listed before, value() gives null, which differs from the row now
            // found, so the comparison is false just as "kept" expects.
            QCOMPARE(r == before.value(h.id), kept.contains(h.id));
            QCOMPARE(r->position().amount, int64_t(h.amount));
            // The amount is shown without its sign: -40000 reads "40,000 " with the closing blank.
            QCOMPARE(r->text(1), QLocale().toString(qlonglong(std::llabs(h.amount))) + QLatin1Char(' '));
        }
    }

    // The session's stop clears the tree; the next login's list makes the
    // rows anew, and a list after it updates those.
    void rowsAfterTheSessionsStop()
    {
        setPositions(positions({{EurUsd, 10000}, {UsdChf, 20000}}));
        // Called on the form directly, so only its own clearing is tested. The session stays
        // logged in and can still supply instruments for the next list.
        form->CloseSession(tctServer);
        QCOMPARE(form->tree()->topLevelItemCount(), 0);
        setPositions(positions({{UsdChf, 20000}, {EurJpy, 50000}}));
        QCOMPARE(rowIds(), inInstrumentOrder({UsdChf, EurJpy}));
        COnePosition* chf = rowFor(UsdChf);
        setPositions(positions({{UsdChf, -70000}, {EurJpy, 50000}}));
        QCOMPARE(rowFor(UsdChf), chf);
        QCOMPARE(chf->text(1), QStringLiteral("70,000 "));
        QCOMPARE(form->tree()->topLevelItemCount(), 2);
    }

    // A quote re-prices the rows whose instrument it is, each with its own
    // record's profit; the other rows keep their texts; a row whose record
    // the session no longer lists keeps its text too.
    void profitOfEachRowAfterAQuote_data()
    {
        QTest::addColumn<int>("quoted");
        QTest::addColumn<bool>("listChangedUnseen");
        // Two data rows for each of the three instruments, one with the record left alone and one
        // with it changed behind the form's back.
        for (int id : {EurUsd, UsdChf, EurJpy}) {
            QTest::addRow("instrument %d", id) << id << false;
            QTest::addRow("instrument %d, its record changed unseen", id) << id << true;
        }
    }
    void profitOfEachRowAfterAQuote()
    {
        QFETCH(int, quoted);
        QFETCH(bool, listChangedUnseen);
        // All three instruments need a price before the list is made, so that the later quote is a
        // change from a known value.
        quote(EurUsd, 1.3456f);
        quote(UsdChf, 1.2000f);
        quote(EurJpy, 130.00f);
        setPositions(positions({{EurUsd, 100000}, {UsdChf, -200000}, {EurJpy, 300000}}));
        QMap<int, QString> shown;
        for (int id : {EurUsd, UsdChf, EurJpy})
            shown[id] = rowFor(id)->text(4);
        auto& live = s->session->getDataPos().live();
        // The amount is changed in place with no signal, so the row still holds the old record and
        // no longer finds its equal in the session's list.
        if (listChangedUnseen)
            for (CPositionNlf& p : live)
                if (p.instrumentId == quoted)
                    p.amount += 10000;
        // Each new price differs from the first one, 131.00 against 130.00 for instance, so a row
        // that is re-priced must change its text.
        quote(quoted, quoted == EurJpy ? 131.00f : quoted == UsdChf ? 1.2100f : 1.3556f);
        for (int id : {EurUsd, UsdChf, EurJpy}) {
            const CPositionNlf* record = nullptr;
            for (const CPositionNlf& p : live)
                if (p.instrumentId == id)
                    record = &p;
            QVERIFY(record);
            COnePosition* r = rowFor(id);
            // Untouched rows and the row whose record was changed unseen must both read as before;
            // only a quoted row with a matching record goes on to the checks below.
            if (id != quoted || listChangedUnseen) {
                QCOMPARE(r->text(4), shown.value(id));
                continue;
            }
            QCOMPARE(r->shownProfit(), record->profit);
            QCOMPARE(r->text(4), dealing::PositionMoneyText(record->profit, true) + QLatin1Char(' '));
            // Guards the test itself: if the quote left the text the same, the comparisons above
            // would prove nothing.
            QVERIFY(r->text(4) != shown.value(id));
        }
    }

    // What a quote changes is repainted at the next pass: the profit cell
    // of the row it re-prices (the whole row when the record's marker
    // changed) and the band.
    void quoteRepaintsWhatItChanged_data()
    {
        QTest::addColumn<bool>("marker");
        QTest::newRow("profit") << false;
        QTest::newRow("profit and a marker") << true;
    }
    void quoteRepaintsWhatItChanged()
    {
        QFETCH(bool, marker);
        quote(EurUsd, 1.3456f);
        quote(UsdChf, 1.2000f);
        setPositions(positions({{EurUsd, 100000}, {UsdChf, -200000}}));
        // Lets layout and paint events left over from the new list run before recording begins.
        QCoreApplication::processEvents();
        CPaintRecorder viewport;
        CPaintRecorder band;
        // Two recorders because the rows are painted on the tree's viewport while the band is
        // painted by the form itself.
        form->tree()->viewport()->installEventFilter(&viewport);
        form->installEventFilter(&band);
        // Whatever the list asked for is painted first.
        form->repaint();
        viewport.painted = band.painted = QRegion();
        // Set in the session's record without a signal, so only the quote that follows can lead
        // the form to repaint for it.
        if (marker)
            for (CPositionNlf& p : s->session->getDataPos().live())
                if (p.instrumentId == EurUsd)
                    p.closedByTakeProfit = 1;
        quote(EurUsd, 1.3556f);
        COnePosition* r = rowFor(EurUsd);
        // True when nothing of the rectangle is left after taking away what was painted. Painting
        // more than was needed is allowed.
        const auto covers = [](const QRegion& painted, const QRect& r) { return (QRegion(r) - painted).isEmpty(); };
        // The widgets only ask for a repaint; the paint event comes in a later pass of the event
        // loop, hence the retries.
        QTRY_VERIFY(covers(viewport.painted, form->tree()->itemRect(r, 4)));
        QTRY_VERIFY(covers(band.painted, QRect(0, 0, form->width(), CMyPositionForm::BandHeight)));
        const QRect whole = form->tree()->visualItemRect(r);
        if (marker)
            QTRY_VERIFY(
                covers(viewport.painted, QRect(0, whole.y(), form->tree()->viewport()->width(), whole.height())));
        form->tree()->viewport()->removeEventFilter(&viewport);
        form->removeEventFilter(&band);
    }

    // The rows draw their own texts; the cells under them look as a plain
    // item view draws them: backgrounds, selection and focus.
    void rowsPaintAsAPlainView()
    {
        CPositionNlf marked = position(UsdChf, 20000, -2);
        // A row closed by its stop loss is included, so the comparison covers a marked row beside
        // ordinary ones.
        marked.closedByStopLoss = 1;
        quote(EurUsd, 1.3456f);
        setPositions({position(EurUsd, 10000, 2), marked, position(EurJpy, -30000, 1)});
        // The window is made active and a row current, so that selection and focus are part of
        // both pictures.
        QApplication::setActiveWindow(form.get());
        form->tree()->setFocus();
        form->tree()->setCurrentItem(row(1));
        QCoreApplication::processEvents();
        const QImage own = form->tree()->viewport()->grab().toImage();
        // A view does not own its delegate, so the form's own one survives the exchange and can be
        // put back.
        QAbstractItemDelegate* kept = form->tree()->itemDelegate();
        QStyledItemDelegate plain;
        form->tree()->setItemDelegate(&plain);
        const QImage standard = form->tree()->viewport()->grab().toImage();
        // Put back before the comparison, because a failing QCOMPARE leaves the function at once
        // and the tree would be left pointing at the delegate on the stack.
        form->tree()->setItemDelegate(kept);
        QCOMPARE(own, standard);
    }

    // The profit written in place reads exactly as the locale's own
    // conversion: separators, digits, signs and rounding of each locale.
    void moneyTextInPlace_data()
    {
        QTest::addColumn<QString>("locale");
        // A mix of group and decimal separators, sign forms and native digits, so that nothing
        // fixed to English can pass.
        for (const char* name : {"C", "en_US", "de_DE", "fr_FR", "ar_EG", "hi_IN", "fa_IR"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void moneyTextInPlace()
    {
        QFETCH(QString, locale);
        // A QLocale made without arguments is a copy of the current default, kept so that the last
        // line can restore it for the tests that follow.
        const QLocale kept;
        QLocale::setDefault(QLocale(locale));
        // One string is reused for all values on purpose: a shorter text written after a longer
        // one must leave nothing of it behind.
        QString out;
        // Chosen for the edges: -0.004 rounds to zero from below, 999.995 lies at the step to a
        // fourth digit before the point, the two floats carry their rounding error into double,
        // and 1e300 needs hundreds of digits.
        for (double value : {0.0, 0.004, -0.004, -0.005, 0.005, 0.015, 12.5, -12.5, 999.995, 1234.567, -1234567.891,
                             100000000000000.0, double(12.345f), double(-0.1f), 1e300}) {
            for (bool plus : {false, true}) {
                dealing::WritePositionMoneyText(out, value, plus, QLatin1Char(' '));
                QCOMPARE(out, dealing::PositionMoneyText(value, plus) + QLatin1Char(' '));
                // A null QChar stands for no closing character, so the result must equal the plain
                // conversion.
                dealing::WritePositionMoneyText(out, value, plus, QChar());
                QCOMPARE(out, dealing::PositionMoneyText(value, plus));
            }
        }
        // A copy taken of the text keeps it when the next one is written.
        dealing::WritePositionMoneyText(out, 1.0, false, QChar());
        // The copy shares its buffer with out until one of them is written. Writing in place must
        // therefore detach first, or held would turn into the text for 2.0.
        const QString held = out;
        dealing::WritePositionMoneyText(out, 2.0, false, QChar());
        QCOMPARE(held, dealing::PositionMoneyText(1.0));
        QLocale::setDefault(kept);
    }

    void rowTexts_data()
    {
        QTest::addColumn<int>("language"); // 0 English, 1 the fixture's other language
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<float>("profit");
        QTest::addColumn<QStringList>("texts"); // columns 0, 1, 2, 3, 4
        QTest::addColumn<bool>("profitColour");
        for (int language : {0, 1}) {
            const bool en = language == 0;
            const char* l = en ? "English" : "other";
            // In English the currency sign comes before the figure, in the other language after
            // it. Only a profit above 0 gets a plus.
            QTest::addRow("%s, bought, profit", l)
                << language << qint64(150000) << 12.5f
                << QStringList{en ? "Bought" : "Gekauft", "150,000 ", en ? "EUR for USD" : "EUR gegen USD", "1.3456 ",
                               en ? "$ +12.50 " : "+12.50 $ "}
                << true;
            QTest::addRow("%s, sold, loss", l)
                << language << qint64(-20000) << -3.0f
                << QStringList{en ? "Sold" : "Verkauft", "20,000 ", en ? "EUR for USD" : "EUR gegen USD", "1.3456 ",
                               en ? "$ -3.00 " : "-3.00 $ "}
                << false;
            // The side does not follow the sign alone: 400 is positive and is still expected to
            // read as sold. A profit of 0 has no sign and takes the loss colour.
            QTest::addRow("%s, 400 units read sold, no profit", l)
                << language << qint64(400) << 0.0f
                << QStringList{en ? "Sold" : "Verkauft", "400 ", en ? "EUR for USD" : "EUR gegen USD", "1.3456 ",
                               en ? "$ 0.00 " : "0.00 $ "}
                << false;
        }
    }
    void rowTexts()
    {
        QFETCH(int, language);
        QFETCH(qint64, amount);
        QFETCH(float, profit);
        QFETCH(QStringList, texts);
        QFETCH(bool, profitColour);
        // Language and texts are set before the list, because the rows take their wording when
        // they are filled.
        s->host->languageKind = language;
        if (language == 1)
            s->host->texts = {{"EX0040", "Gekauft"},
                              {"EX0041", "Verkauft"},
                              {"EX0042", "gegen"},
                              {"EX0034", "Unbegrenzt"},
                              {"EX0036", "Ganzer Kontostand"}};
        // The quote goes out while the list is still empty. After the list it would re-price the
        // record and replace the profit this data row gives.
        quote(EurUsd, 1.3456f);
        setPositions({position(EurUsd, amount, profit)});
        COnePosition* r = row(0);
        for (int c = 0; c < texts.size(); ++c)
            QCOMPARE(r->text(c), texts.at(c));
        // The record has neither limit flag set, so columns 5 and 6 show words in place of
        // amounts.
        QCOMPARE(r->text(5), language == 0 ? QStringLiteral("Unlimited") : QStringLiteral("Unbegrenzt"));
        QCOMPARE(r->text(6),
                 language == 0 ? QStringLiteral("Full account balance") : QStringLiteral("Ganzer Kontostand"));
        QVERIFY(r->text(7).isEmpty()); // no commission return
        // The profit cell in the profit colour only above 0, else the loss colour.
        form->tree()->clearSelection();
        const QImage picture = form->tree()->viewport()->grab().toImage();
        const QRect cell = form->tree()->itemRect(r, 4);
        const QColor wanted = s->session->GetColorProfitLoss(profitColour);
        // Counts pixels within 40 of the wanted colour in each channel, since smoothed glyph edges
        // are blended with the background. More than 3 are required, so a few stray pixels do not
        // pass for text.
        int hits = 0;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x) {
                const QColor c = picture.pixelColor(x, y);
                hits += std::abs(c.red() - wanted.red()) < 40 && std::abs(c.green() - wanted.green()) < 40 &&
                    std::abs(c.blue() - wanted.blue()) < 40;
            }
        QVERIFY2(hits > 3, qPrintable(QString::number(hits)));
    }

    void limitsAndCommission()
    {
        CPositionNlf p = position(EurUsd, 10000, 5);
        p.takeProfitFlag = 1;
        // The limits are whole cents: 1234 reads "$ 12.34" and 50000 reads "$ 500.00". Each counts
        // only with its flag set.
        p.takeProfit = 1234;
        p.stopLossFlag = 1;
        p.stopLoss = 50000;
        p.commission = 2.5;
        // Bound for the return of the commission: the profit of 5 lies below 10 and column 7 shows
        // 2.50, while 11 below lies above it and the cell is empty.
        p.paybackLimit = 10;
        quote(EurUsd, 1.3456f);
        setPositions({p});
        QCOMPARE(row(0)->text(5), QStringLiteral("$ 12.34"));
        QCOMPARE(row(0)->text(6), QStringLiteral("$ 500.00"));
        QCOMPARE(row(0)->text(7), QStringLiteral("$ 2.50"));
        // Above the bound no return is offered.
        p.profit = 11;
        setPositions({p});
        QVERIFY(row(0)->text(7).isEmpty());
        // Hidden money figures.
        s->settings->showStateAccount = false;
        // The same list is sent again because the rows read the setting when they are updated.
        // Column 7 now shows stars although this profit of 11 offers no return.
        setPositions({p});
        QCOMPARE(row(0)->text(4), QStringLiteral("***** "));
        QCOMPARE(row(0)->text(7), QStringLiteral("***** "));
    }

    void commissionHeaderByTraderOption()
    {
        QVERIFY(s->session->HaveReturnComission());
        QCOMPARE(form->tree()->headerItem()->text(7), QStringLiteral("Commission payback"));
        // The spy is set up before the frame is sent, so the signal cannot be missed. After it the
        // session's option is off, and the form is told separately to take over the header.
        QSignalSpy changed(s->session.get(), SIGNAL(TraderOptionsChanged()));
        s->dealer->Send(RoleDealer, 208, QByteArray(1, char(2)));
        QVERIFY(changed.wait(5000));
        QVERIFY(!s->session->HaveReturnComission());
        form->UpdateByUserInfo();
        QCOMPARE(form->tree()->headerItem()->text(7), QStringLiteral("Possible commission return"));
    }

    // Quotes move the figure; its colour and arrow follow the direction.
    void band()
    {
        // The large amount makes small steps in the rate move the figure clearly. The quotes come
        // after the list here, because this test wants the record re-priced.
        setPositions({position(EurUsd, 1000000, 0)});
        quote(EurUsd, 1.3456f);
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        const int lw = form->labelWidth();
        // Grabs the form, notes which colours the figure has, and looks for the arrow only to the
        // right of the last coloured pixel. Grabbing paints the band, and the arrow is shown for
        // one paint only, so each call uses it up.
        auto probe = [&](bool& rising, bool& falling, int& arrowTop) {
            const QImage picture = form->grab().toImage();
            rising = falling = false;
            arrowTop = -1;
            int figureRight = lw;
            // The band's part for the figure: rows 4 to 25 and 260 pixels from the end of the
            // label. The rightmost coloured pixel marks where the figure ends.
            for (int y = 4; y < 26; ++y)
                for (int x = lw; x < lw + 260; ++x) {
                    const QColor c = picture.pixelColor(x, y);
                    if (risingPixel(c) || fallingPixel(c)) {
                        rising |= risingPixel(c);
                        falling |= fallingPixel(c);
                        figureRight = std::max(figureRight, x);
                    }
                }
            // Goes down row by row, so the first hit is the arrow's top, which can be compared
            // with arrowTopFor(). It stays -1 if no arrow is drawn.
            for (int y = 0; y < 30 && arrowTop < 0; ++y)
                for (int x = figureRight + 1; x < figureRight + 40; ++x)
                    if (picture.pixelColor(x, y) == QColor(40, 40, 40)) {
                        arrowTop = y;
                        break;
                    }
            return picture;
        };
        bool rising = false, falling = false;
        int arrowTop = -1;
        probe(rising, falling, arrowTop); // the first paint takes the start value
        quote(EurUsd, 1.3556f);
        const float total = s->session->getDataPos().profitTotal;
        QVERIFY(total > 0);
        // The figure is the sum of the rows' profits to the cent.
        float rows = 0;
        for (int i = 0; i < form->tree()->topLevelItemCount(); ++i)
            rows += row(i)->shownProfit();
        // Both sums are compared as text with two decimals, so float errors below a cent do not
        // count.
        QCOMPARE(QString::asprintf("%.2f", double(rows)), QString::asprintf("%.2f", double(total)));
        QString number;
        GetDecimalValue(number, double(total), 2);
        QCOMPARE(form->ProfitLossText(), QStringLiteral(" +") + number + QStringLiteral(" $ "));

        const QImage up = probe(rising, falling, arrowTop);
        QVERIFY(up.save(QCoreApplication::applicationDirPath() + "/band-rising.png"));
        QVERIFY(rising && !falling);
        QCOMPARE(arrowTop, arrowTopFor(":/arrow_up.png", 7));
        // No quote came in between, so the figure keeps its colour while the arrow has gone.
        probe(rising, falling, arrowTop);
        QVERIFY(rising && !falling);
        QCOMPARE(arrowTop, -1);

        // Below the last quote of 1.3556 but still above the first of 1.3456: the colour and the
        // arrow follow the latest move and not the sign of the profit.
        quote(EurUsd, 1.3500f);
        const QImage down = probe(rising, falling, arrowTop);
        QVERIFY(down.save(QCoreApplication::applicationDirPath() + "/band-falling.png"));
        QVERIFY(falling && !rising);
        QCOMPARE(arrowTop, arrowTopFor(":/arrow_down.png", 9));
        probe(rising, falling, arrowTop);
        QVERIFY(falling && !rising);
        QCOMPARE(arrowTop, -1);
    }

    void doubleClicks_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("kind");
        // Indexed by column: the return figures in 4 and 7 ask for kind 2, the limits in 5 and 6
        // for kind 1, the others for kind 0.
        const int kinds[] = {0, 0, 0, 0, 2, 1, 1, 2, 0};
        for (int c = 0; c < 9; ++c)
            QTest::addRow("column %d", c) << c << kinds[c];
    }
    void doubleClicks()
    {
        QFETCH(int, column);
        QFETCH(int, kind);
        form->resize(1400, 400); // every column in view
        setPositions({position(EurUsd, 10000, 1), position(UsdChf, 10000, 1)});
        form->tree()->setCurrentItem(row(1));
        const QRect cell = form->tree()->itemRect(row(1), column);
        // A single click first, because an item view treats a double click on a cell that was not
        // pressed before as a plain press.
        QTest::mouseClick(form->tree()->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        QTest::mouseDClick(form->tree()->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        // The form posts the command and does not call the owner, so it arrives only when the
        // event loop runs.
        QTRY_COMPARE(recorder.posted.size(), 1);
        QCOMPARE(recorder.posted.first().kind, kind);
        QCOMPARE(recorder.posted.first().instrument, int(row(1)->position().instrumentId));
        QVERIFY(!recorder.posted.first().flag);
    }

    void markedRowsOpenNothing()
    {
        CPositionNlf p = position(EurUsd, 10000, 1);
        // Marks the position as closed by its stop loss. The row stays in the list, but neither
        // clicks nor GetCurrentExPosition() may offer it for a deal.
        p.closedByStopLoss = 1;
        setPositions({p});
        form->tree()->setCurrentItem(row(0));
        QTest::mouseClick(form->tree()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          form->tree()->itemRect(row(0), 2).center());
        QTest::mouseDClick(form->tree()->viewport(), Qt::LeftButton, Qt::NoModifier,
                           form->tree()->itemRect(row(0), 2).center());
        QCoreApplication::processEvents();
        // A second pass, so that a command posted while the first one was handled would also have
        // arrived before the list is found empty.
        QCoreApplication::processEvents();
        QVERIFY(recorder.posted.isEmpty());
        QVERIFY(form->GetCurrentExInstr());
        QVERIFY(!form->GetCurrentExPosition());
    }

    void keys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("kind");
        QTest::newRow("Return") << int(Qt::Key_Return) << 0;
        QTest::newRow("Enter") << int(Qt::Key_Enter) << 0;
        QTest::newRow("Delete") << int(Qt::Key_Delete) << 2;
    }
    void keys()
    {
        QFETCH(int, key);
        QFETCH(int, kind);
        setPositions({position(EurUsd, 10000, 1)});
        form->tree()->setCurrentItem(row(0));
        QTest::keyClick(form->tree(), Qt::Key(key));
        QTRY_COMPARE(recorder.posted.size(), 1);
        QCOMPARE(recorder.posted.first().kind, kind);
    }

    void rowMenu_data()
    {
        QTest::addColumn<bool>("working");
        QTest::addColumn<bool>("positions");
        // Without a position only the entries that need one, closing and limits, are disabled;
        // without a working session all four are.
        QTest::addColumn<QList<bool>>("enabled"); // close, position, limits, report
        QTest::newRow("working with positions") << true << true << QList<bool>{true, true, true, true};
        QTest::newRow("working, no positions") << true << false << QList<bool>{false, true, false, true};
        QTest::newRow("not working") << false << true << QList<bool>{false, false, false, false};
    }
    void rowMenu()
    {
        QFETCH(bool, working);
        QFETCH(bool, positions);
        QFETCH(QList<bool>, enabled);
        if (positions)
            setPositions({position(EurUsd, 10000, 1)});
        if (!working)
            s->session->StopIdsSession(tctServer);
        // Emitted by hand in place of a right click. The test goes on while the menu is open, so
        // the slot must show it without waiting for a choice.
        emit form->tree()->customContextMenuRequested(QPoint(10, 10));
        QMenu* menu = form->popupMenu();
        QVERIFY(menu);
        QList<bool> seen;
        QStringList texts;
        for (QAction* action : menu->actions())
            if (!action->isSeparator()) {
                seen << action->isEnabled();
                texts << action->text();
            }
        QCOMPARE(texts, (QStringList{"Close position", "Position", "Limits", "Report"}));
        QCOMPARE(seen, enabled);
        // An open popup grabs the mouse and keyboard, so it is closed before the next test.
        menu->hide();
    }

    void strip_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("dealParam");
        QTest::addColumn<int>("kind"); // -1: nothing posted
        // The text begins at x 10, so 9 is the last pixel that must do nothing and 10 the first
        // that must react.
        QTest::newRow("x 9") << 9 << 0 << -1;
        QTest::newRow("x 10, the wizard") << 10 << 0 << 3;
        QTest::newRow("x 10, the deal dialog as the main window asks") << 10 << 1 << 0;
        QTest::newRow("right of the text") << 845 << 0 << -1;
    }
    void strip()
    {
        QFETCH(int, x);
        QFETCH(int, dealParam);
        QFETCH(int, kind);
        // The fetched local has the same name and hides the member, so this-> is needed to reach
        // the value the host's answer reads.
        this->dealParam = dealParam;
        form->strip()->grab(); // paints once: the text's width is known
        // Makes sure that 845 in the last data row really lies beyond the text, yet still inside
        // the strip's 850 pixels.
        QVERIFY(form->strip()->textWidth() + 10 < 845);
        QTest::mouseClick(form->strip(), Qt::LeftButton, Qt::NoModifier, QPoint(x, 9));
        QCoreApplication::processEvents();
        if (kind < 0) {
            QVERIFY(recorder.posted.isEmpty());
            return;
        }
        QTRY_COMPARE(recorder.posted.size(), 1);
        QCOMPARE(recorder.posted.first().kind, kind);
        QVERIFY(recorder.posted.first().flag);
    }

    void rightClickAsksForTheMainMenu()
    {
        // The point lies in the band, above the tree's top at 71, so the form itself gets the
        // click. The event must carry the same form coordinates.
        QTest::mouseClick(form.get(), Qt::RightButton, Qt::NoModifier, QPoint(300, 30));
        QTRY_COMPARE(recorder.popups, QList<QPoint>{QPoint(300, 30)});
    }

    // With no position record() gives an all-zero record. Its id 0 is also that of UsdChf, so a
    // receiver has to look at the position pointer to know that none was sent.
    void eventWithoutRecord()
    {
        events::EventPosition event(events::Position, 4, nullptr, nullptr, false);
        // A fixed number in Qt's range for user events, 1000 to 65535. Changing it would break
        // whoever compares event types with it.
        QCOMPARE(int(event.type()), 64010);
        QCOMPARE(event.record().instrumentId, uint8_t(0));
        QCOMPARE(event.record().amount, int64_t(0));
        QCOMPARE(event.record().openRate, 0.0);
        QVERIFY(!event.flag);
    }
};

// Creates the QApplication the widgets need and runs the private slots as tests. The moc file is
// included below because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(TestPositionForm)
#include "tst_positionform.moc"
