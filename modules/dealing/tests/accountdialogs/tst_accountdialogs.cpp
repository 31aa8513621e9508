// The account dialogs and the report request on a session logged in to the
// scripted dealer: what each tells the dealing window when it closes, the
// dealer's text and what it may not fetch, which closed positions each lists and
// acknowledges, the password and balance requests and their answers, the
// banner's built-in picture, and the statement request from its sending to
// the window showing it.
#include "modkit/module/messlog.h"
#include "modkit/testing/enterkeys.h"
#include "modkit/testing/testenvironment.h"
#include "modules/dealing/account/accountevents.h"
#include "modules/dealing/banner/banner.h"
#include "modules/dealing/account/deadforlife.h"
#include "modules/dealing/account/mychangedeposit.h"
#include "modules/dealing/account/mychangepassword.h"
#include "modules/dealing/account/mydealermessage.h"
#include "modules/dealing/account/mydeaddeal.h"
#include "modules/dealing/account/nfadialogs.h"
#include "modules/dealing/deal/formmessage.h"
#include "modules/dealing/deal/moneyfield.h"
#include "modules/dealing/modalseam.h"
#include "modules/dealing/protocol/bytes.h"
#include "modules/dealing/protocol/idslog.h"
#include "modules/dealing/reports/startreport.h"
#include "modules/dealing/soundplayer.h"
#include "modules/dealing/tests/common/markupnames.h"
#include "modules/dealing/tests/common/ordinarymessages.h"
#include "modules/dealing/tests/common/typedlimits.h"
#include "modules/dealing/tests/dealbase/loggedsession.h"
#include "modules/dealing/tests/dealingwidget/widgetsession.h"
#include "modules/dealing/widgets/fxtextbrowser.h"
#include "modules/dealing/widgets/servertextdocument.h"
#include "modules/dealing/widgets/servertextprobe.h"
#include "modules/dealing/window/mypositionform.h"
#include "modules/dealing/wizard/labelaction.h"

#include <QRadioButton>
#include <QRegularExpression>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QTreeWidget>
#include <QtTest>

#include <functional>
#include <memory>

using namespace dealingtest;

namespace {
void keep(const QImage& image, const QString& name)
{
    image.save(QDir(QCoreApplication::applicationDirPath()).filePath(name));
}

// What the text classes built in a view, measured on the document itself:
// the deepest run of tables inside tables and the grid cells of every table
// (rows times columns, spans included), a cell one table deeper counting
// twice.
struct BuiltTables
{
    int deepest = 0;
    qint64 cells = 0;
};

void measureTables(QTextFrame* frame, int depth, qint64 weight, BuiltTables& built)
{
    if (auto* table = qobject_cast<QTextTable*>(frame)) {
        built.deepest = qMax(built.deepest, ++depth);
        built.cells += weight * table->rows() * table->columns();
        weight = qMin<qint64>(weight * 2, qint64(1) << 40);
    }
    for (QTextFrame* child : frame->childFrames())
        measureTables(child, depth, weight, built);
}

// How each line and character of a document looks, one entry a line and
// one a character: what a trader sees of the text's markup, the table a
// line stands in with its frame, room, width, alignment and background, and
// the cell with its vertical alignment and background.
QStringList looksOf(QTextDocument* document)
{
    QStringList looks;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat line = block.blockFormat();
        QString look = QStringLiteral("line: align %1, indent %2, margins %3 %4, rule %5, unbroken %6")
                           .arg(int(line.alignment()))
                           .arg(line.indent())
                           .arg(line.topMargin())
                           .arg(line.bottomMargin())
                           .arg(line.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth))
                           .arg(line.nonBreakableLines());
        if (QTextList* list = block.textList())
            look += QStringLiteral(", list %1 item %2 of %3").arg(list->format().style()).arg(list->itemNumber(block)).arg(list->count());
        if (QTextTable* table = QTextCursor(block).currentTable()) {
            const QTextTableCell cell = table->cellAt(block.position());
            look += QStringLiteral(", table %1x%2 cell %3,%4 span %5x%6")
                        .arg(table->rows())
                        .arg(table->columns())
                        .arg(cell.row())
                        .arg(cell.column())
                        .arg(cell.rowSpan())
                        .arg(cell.columnSpan());
            const QTextTableFormat frame = table->format();
            look += QStringLiteral(", border %1 style %2, padding %3, spacing %4, width %5 %6, align %7, background %8 %9")
                        .arg(frame.border())
                        .arg(int(frame.borderStyle()))
                        .arg(frame.cellPadding())
                        .arg(frame.cellSpacing())
                        .arg(int(frame.width().type()))
                        .arg(frame.width().rawValue())
                        .arg(int(frame.alignment()))
                        .arg(int(frame.background().style()))
                        .arg(frame.background().color().name());
            const QTextCharFormat inCell = cell.format();
            look += QStringLiteral(", cell valign %1 background %2 %3")
                        .arg(int(inCell.verticalAlignment()))
                        .arg(int(inCell.background().style()))
                        .arg(inCell.background().color().name());
        }
        looks << look;
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat f = fragment.charFormat();
            const QString shape = QStringLiteral("weight %1 italic %2 underline %3 strike %4 colour %5 %6 "
                                                 "raised %7 size %8 step %9 family %10 link %11")
                                      .arg(f.fontWeight())
                                      .arg(f.fontItalic())
                                      .arg(f.fontUnderline())
                                      .arg(f.fontStrikeOut())
                                      .arg(f.foreground().style())
                                      .arg(f.foreground().color().name())
                                      .arg(int(f.verticalAlignment()))
                                      .arg(f.font().pointSizeF())
                                      .arg(f.intProperty(QTextFormat::FontSizeAdjustment))
                                      .arg(f.fontFamily())
                                      .arg(f.anchorHref());
            // Each character by its code: a tab, a no-break space and a
            // space differ here as they do on the screen.
            for (const QChar c : fragment.text())
                looks << QStringLiteral("U+%1 ").arg(c.unicode(), 4, 16, QLatin1Char('0')) + QString(c) +
                             QLatin1Char(' ') + shape;
        }
    }
    return looks;
}

BuiltTables tablesIn(QTextDocument* document)
{
    BuiltTables built;
    measureTables(document->rootFrame(), 0, 1, built);
    return built;
}
} // namespace

namespace {
const int EurUsd = 1;
const int UsdChf = 0;

// The dealing window's place: the events it is sent or posted, with the
// dialog a 64012 names and the close reason a 64025 carries.
class CWindowRecorder : public QWidget
{
public:
    QList<int> types;
    QList<QWidget*> deadDialogs;
    QList<int> reasons;

protected:
    bool event(QEvent* event) override
    {
        if (int(event->type()) < QEvent::User)
            return QWidget::event(event);
        types << int(event->type());
        if (int(event->type()) == events::DeadLifeClosed)
            deadDialogs << static_cast<events::EvCloseDeadLife*>(event)->dialog;
        if (int(event->type()) == events::Stop)
            reasons << static_cast<events::LoginErrorEvent*>(event)->reason;
        return true;
    }
};

// The same for the session's owner, which is a plain object in these tests.
class COwnerRecorder : public QObject
{
public:
    QList<int> types;
    QList<int> reasons;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (int(event->type()) >= QEvent::User) {
            types << int(event->type());
            if (int(event->type()) == events::Stop)
                reasons << static_cast<events::LoginErrorEvent*>(event)->reason;
        }
        return false;
    }
};

struct Form
{
    int status;
    int code;
    QString text;
};

wire::Position closed(int instrument, int number, int takeProfit, int stopLoss, double result, double payback)
{
    wire::Position p;
    p.instrumentId = uint8_t(instrument);
    p.amount = 20000;
    p.openRate = 13456;
    p.digits = 4;
    p.closedByTakeProfit = uint8_t(takeProfit);
    p.closedByStopLoss = uint8_t(stopLoss);
    p.deadNumber = number;
    p.closeResult = result;
    p.commission = payback;
    p.openTime = number;
    return p;
}

QByteArray list209(const std::vector<wire::Position>& positions)
{
    std::vector<unsigned char> b;
    dealproto::ByteWriter w(b);
    for (const wire::Position& p : positions)
        wire::WritePosition(w, 209, p);
    return QByteArray(reinterpret_cast<const char*>(b.data()), int(b.size()));
}

int32_t firstWord(const QByteArray& body)
{
    int32_t value = 0;
    std::memcpy(&value, body.constData(), sizeof value);
    return value;
}

enum Way { ByButton, ByReject, ByClose };
} // namespace

Q_DECLARE_METATYPE(Way)

class TestAccountDialogs : public QObject
{
    Q_OBJECT

    std::unique_ptr<fxtest::TestEnvironment> env;
    std::unique_ptr<CLoggedSession> s;
    COwnerRecorder owner;
    QList<Form> forms;

    CIdsObject* session() const { return s->session.get(); }
    // The server closes these positions; the session holds them as closed.
    void serverCloses(const std::vector<wire::Position>& positions)
    {
        QSignalSpy rebound(session(), SIGNAL(RebindInstrument()));
        s->dealer->Send(RoleData, 209, list209(positions));
        QVERIFY(rebound.wait(5000));
        QCOMPARE(int(session()->getDataPos().dead().size()), int(positions.size()));
    }
    QList<int32_t> acknowledged() const
    {
        QList<int32_t> ids;
        for (const QByteArray& body : s->bodiesOf(155))
            ids << firstWord(body);
        return ids;
    }

private slots:
    void init()
    {
        env = std::make_unique<fxtest::TestEnvironment>();
        QVERIFY(env->IsValid());
        // What a text looks like is compared here, not how long its layout
        // takes: on a loaded machine, or built with the sanitizers, an
        // ordinary message may take longer than the program's budget. A
        // layout given up on by the last test has ended first.
        QVERIFY(dealing::WaitForServerLayoutProbe(-1));
        dealing::SetServerTextLayoutBudget(600000);
        dealing::setSoundPlayer([](int, const QString&) {});
        forms.clear();
        dealing::setModalRunner([this](QDialog& dialog) {
            if (auto* form = dynamic_cast<CMyFormMessage*>(&dialog))
                forms << Form{form->status(), form->code(), form->text()};
            return int(QDialog::Accepted);
        });
        s = std::make_unique<CLoggedSession>();
        QVERIFY(s->logIn());
        owner.types.clear();
        owner.reasons.clear();
        s->owner->installEventFilter(&owner);
    }
    void cleanup()
    {
        dealing::setModalRunner(nullptr);
        dealing::setSoundPlayer(nullptr);
        s.reset();
        env.reset();
    }

    // Every way out of a non-modal dialog tells the window exactly once,
    // with the dialog's own event.
    void closingNotices_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<Way>("way");
        QTest::addColumn<int>("expected");
        const QList<QPair<QString, int>> dialogs = {{QStringLiteral("dealer"), events::DealerMessageClosed},
                                                    {QStringLiteral("limits"), events::DeadDealClosed},
                                                    {QStringLiteral("margin"), events::MarginCallClosed},
                                                    {QStringLiteral("order"), events::DeadLifeClosed}};
        const QList<QPair<const char*, Way>> ways = {{"button", ByButton}, {"escape", ByReject}, {"frame", ByClose}};
        for (const auto& d : dialogs)
            for (const auto& w : ways)
                QTest::newRow(qPrintable(d.first + QLatin1Char(' ') + QLatin1String(w.first)))
                    << d.first << w.second << d.second;
    }
    void closingNotices()
    {
        QFETCH(QString, dialog);
        QFETCH(Way, way);
        QFETCH(int, expected);
        serverCloses({closed(EurUsd, 11, 1, 0, 12.5, 0), closed(UsdChf, 12, 0, 0, -40, 0)});
        CWindowRecorder window;
        QPointer<QDialog> shown;
        QPushButton* button = nullptr;
        if (dialog == QLatin1String("dealer")) {
            auto* d = new CMyDealerMessage(session(), QStringLiteral("hello"), &window);
            button = d->closeButton();
            shown = d;
        } else if (dialog == QLatin1String("limits")) {
            auto* d = new CMyDeadDeal(session(), &window);
            button = d->closeButton();
            shown = d;
        } else if (dialog == QLatin1String("margin")) {
            auto* d = new CMyDeadDealMarginCall(session(), &window);
            button = d->closeButton();
            shown = d;
        } else {
            auto* d = new CDeadForLife(session(), session()->getDataPos().dead().front(), &window);
            button = d->closeButton();
            shown = d;
        }
        shown->show();
        QVERIFY(QTest::qWaitForWindowExposed(shown.data()));
        if (way == ByButton)
            QTest::mouseClick(button, Qt::LeftButton);
        else if (way == ByReject)
            QTest::keyClick(shown.data(), Qt::Key_Escape);
        else
            shown->close();
        QCOMPARE(window.types, QList<int>{expected});
        if (expected == events::DeadLifeClosed)
            QCOMPARE(window.deadDialogs.value(0), static_cast<QWidget*>(shown.data()));
        QVERIFY(shown.isNull() || !shown->isVisible());
        // The dialog goes by itself once the window has let it go.
        QTRY_VERIFY(shown.isNull());
        QCOMPARE(window.types.size(), 1);
        QVERIFY(owner.reasons.isEmpty());
    }


    // Enter in a notice of the account, wherever Tab put the focus (its
    // report link, the fold of the blocked account's server text, a link
    // in the dealer's or the server's text), does what the notice's button
    // does: it ends the notice; no page opens and no report is asked for.
    void enterEndsTheNotice_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::newRow("dealer message with a link") << QStringLiteral("dealer");
        QTest::newRow("limits executed") << QStringLiteral("limits");
        QTest::newRow("margin call") << QStringLiteral("margin");
        QTest::newRow("order executed") << QStringLiteral("order");
        QTest::newRow("blocked, server text unfolded") << QStringLiteral("blocked");
    }
    void enterEndsTheNotice()
    {
        QFETCH(QString, dialog);
        serverCloses({closed(EurUsd, 11, 1, 0, 12.5, 0), closed(UsdChf, 12, 0, 0, -40, 0)});
        const CPositionNlf order = session()->getDataPos().dead().front();
        const QString link = QStringLiteral("Call <a href=\"http://127.0.0.1/\">us</a> or <a "
                                            "href=\"http://127.0.0.1/x\">them</a>");
        CWindowRecorder window;
        auto open = [&]() -> QPointer<QDialog> {
            QPointer<QDialog> shown;
            if (dialog == QLatin1String("dealer"))
                shown = new CMyDealerMessage(session(), link, &window);
            else if (dialog == QLatin1String("limits"))
                shown = new CMyDeadDeal(session(), &window);
            else if (dialog == QLatin1String("margin"))
                shown = new CMyDeadDealMarginCall(session(), &window);
            else if (dialog == QLatin1String("order"))
                shown = new CDeadForLife(session(), order, &window);
            else
                shown = new CNFABlocked(session(), link, &window);
            shown->show();
            if (auto* blocked = qobject_cast<CNFABlocked*>(shown.data()))
                QTest::mouseClick(blocked->linkButton(), Qt::LeftButton);
            shown->activateWindow();
            return shown;
        };
        fxtest::CLaunchWatch launches;
        int places = 0;
        {
            QPointer<QDialog> shown = open();
            QVERIFY(QTest::qWaitForWindowActive(shown.data()));
            places = fxtest::tabPlaces(shown.data());
            delete shown.data();
        }
        QVERIFY2(places >= 2, qPrintable(QString::number(places)));
        for (int tabs = 0; tabs < places; ++tabs) {
            QPointer<QDialog> shown = open();
            QVERIFY(QTest::qWaitForWindowActive(shown.data()));
            fxtest::returnAfterTabs(shown.data(), tabs);
            QVERIFY2(shown.isNull() || !shown->isVisible(), qPrintable(QStringLiteral("open after %1 Tab").arg(tabs)));
            QVERIFY2(launches.nothing(), qPrintable(QStringLiteral("after %1 Tab: ").arg(tabs) + launches.told()));
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            QVERIFY2(!owner.types.contains(int(events::Position)),
                     qPrintable(QStringLiteral("report after %1 Tab").arg(tabs)));
            delete shown.data();
        }
    }

    // The dealer's markup is shown as such and plain text keeps its line
    // breaks; the newest first, under the grey rule.
    void dealerText_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("shown");
        QTest::newRow("bold") << QStringLiteral("<b>margin</b> call") << QStringLiteral("plain words")
                              << QStringLiteral("plain words\n%1\nmargin call");
        QTest::newRow("link, lines") << QStringLiteral("<a href=\"http://127.0.0.1/x\">click</a>")
                                     << QStringLiteral("two\nlines, 1 < 2") << QStringLiteral("two\nlines, 1 < 2\n%1\nclick");
    }
    void dealerText()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, shown);
        CWindowRecorder window;
        auto* dialog = new CMyDealerMessage(session(), first, &window);
        dialog->AddMessage(second);
        // The second in a turn of its own.
        QTRY_COMPARE(dialog->view()->toPlainText(), shown.arg(QString(39, QLatin1Char('-'))));
        delete dialog;
    }

    // A server text names pictures and a style sheet of the working folder,
    // relative and absolute: none of them is read, in the dealer's messages
    // or in the blocked account's text.
    void serverTextFetchesNothing_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::newRow("dealer message") << QStringLiteral("dealer");
        QTest::newRow("blocked account") << QStringLiteral("blocked");
    }
    void serverTextFetchesNothing()
    {
        QFETCH(QString, dialog);
        QImage red(16, 16, QImage::Format_RGB32);
        red.fill(Qt::red);
        QVERIFY(red.save(QDir::current().filePath(QStringLiteral("red.png"))));
        QFile sheet(QDir::current().filePath(QStringLiteral("red.css")));
        QVERIFY(sheet.open(QIODevice::WriteOnly));
        sheet.write(".mark { background-color: #ff0000; color: #ff0000 }\n");
        sheet.close();
        const QString absolute = QUrl::fromLocalFile(QDir::current().filePath(QStringLiteral("red.png"))).toString();
        // The style sheet's element shows nothing of what follows it: last.
        const QString text = QStringLiteral("<span class=\"mark\">MMMM</span>"
                                            "<img src=\"red.png\" width=\"16\" height=\"16\">"
                                            "<img src=\"%1\" width=\"16\" height=\"16\">"
                                            "<link rel=\"stylesheet\" type=\"text/css\" href=\"red.css\">")
                                 .arg(absolute);
        CWindowRecorder window;
        std::unique_ptr<QDialog> shown;
        QTextBrowser* view = nullptr;
        if (dialog == QLatin1String("dealer")) {
            auto* d = new CMyDealerMessage(session(), text, &window);
            view = d->view();
            shown.reset(d);
        } else {
            auto* d = new CNFABlocked(session(), text, nullptr);
            d->setAttribute(Qt::WA_DeleteOnClose, false);
            d->clickedLabelOk();
            view = d->view();
            shown.reset(d);
        }
        shown->show();
        QVERIFY(QTest::qWaitForWindowExposed(shown.get()));
        QVERIFY(view->isVisible());
        QVERIFY2(view->toPlainText().contains(QStringLiteral("MMMM")), qPrintable(view->toPlainText()));
        const QImage picture = view->grab().toImage();
        keep(picture, QStringLiteral("servertext-%1.png").arg(dialog));
        int reds = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const QColor c = picture.pixelColor(x, y);
                reds += c.red() > 200 && c.green() < 60 && c.blue() < 60;
            }
        QCOMPARE(reds, 0);
    }

    // Tables nested past the bound, or wider than the cells a text may hold
    // (spans count: a table is laid out as a grid), would hold the screen for
    // seconds to minutes, and elements past theirs for a second or more:
    // such a text is shown as it stands, tags and all, so that the trader
    // still reads its words. Lighter markup stays markup, read by the
    // rewrite alone: however its tags would steer the text classes, the view
    // holds no more cells than the bound, and nothing it names is asked for.
    void deepMarkup_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("asMarkup");
        auto nested = [](int levels, bool closed, const QString& inner = QStringLiteral("deep words")) {
            QString text;
            for (int i = 0; i < levels; ++i)
                text += QStringLiteral("<table><tr><td>");
            text += inner;
            if (closed)
                for (int i = 0; i < levels; ++i)
                    text += QStringLiteral("</td></tr></table>");
            return text;
        };
        QString hiddenCloses; // closing tags the text classes take for attribute values
        for (int i = 0; i < 18; ++i)
            hiddenCloses += QStringLiteral("<TABLE><tr><td><a title=\"</table>\">x</a>");
        QString commentedCloses;
        for (int i = 0; i < 18; ++i)
            commentedCloses += QStringLiteral("<table><tr><td><!-- </table> -->");
        QString fullPacket;
        while (fullPacket.size() + 33 <= 32767) {
            fullPacket.prepend(QStringLiteral("<table><tr><td>"));
            fullPacket += QStringLiteral("</td></tr></table>");
        }
        auto table = [](const QString& rows) { return QStringLiteral("<table>") + rows + QStringLiteral("</table>"); };
        auto repeated = [](const QString& part, int times) {
            QString text;
            for (int i = 0; i < times; ++i)
                text += part;
            return text;
        };
        const QString wideRow = QStringLiteral("<tr><td colspan=20000>x</td></tr>");
        QString packetOfWideRows;
        while (packetOfWideRows.size() + wideRow.size() + 15 <= 32767)
            packetOfWideRows += wideRow;
        // Tables spanning the given columns, one after the other, with words
        // after them up to the length, so that the cells a text may build
        // stay the same whatever the spans.
        const int length = 16000;
        const int cells = int(dealing::ServerTableCellBound(length));
        auto spanning = [&table, length](const QList<int>& spans, int levelsDown = 0) {
            QString text;
            for (int span : spans)
                text += table(QStringLiteral("<tr><td colspan=\"%1\">deep words</td></tr>").arg(span, 5, 10, QLatin1Char('0')));
            for (int i = 0; i < levelsDown; ++i)
                text = QStringLiteral("<table><tr><td>") + text + QStringLiteral("</td></tr></table>");
            while (text.size() < length)
                text += QStringLiteral(" more");
            return text.left(length);
        };
        auto oneLevelDown = [&spanning](int span) { return spanning({span}, 1); };
        // One row of seventy cells, each with a row tag inside an attribute
        // value, over sixty-nine rows of one cell: 70 x 70 cells.
        const QString splitRow = QStringLiteral("<tr>") +
                                 repeated(QStringLiteral("<td><a title=\"<tr>\">x</a></td>"), 70) +
                                 repeated(QStringLiteral("<tr><td>x</td></tr>"), 69);
        // A table past the bound behind a style sheet the text classes ask
        // for as soon as they read the text.
        auto unread = [&table](const QString& rows) {
            return QStringLiteral("<style>@import url(\"sheet.css\");</style>") + table(rows);
        };
        // Fifty rows spanning 20,000 columns behind a first cell whose link,
        // picture or style block hides a tag in an attribute value, where the
        // text classes see only a value.
        auto wideBehind = [&](const QString& firstCell, const QString& after = QString()) {
            return unread(QStringLiteral("<tr><td>") + firstCell + QStringLiteral("</td></tr>") + repeated(wideRow, 50)) +
                   after;
        };
        // Elements as many as a text of the length may open, or one more,
        // with words after them up to the length.
        const int elementLength = 16000;
        const int elements = int(dealing::ServerElementBound(elementLength));
        auto lineBreaks = [elementLength](int count) {
            QString text = QStringLiteral("deep words");
            for (int i = 0; i < count; ++i)
                text += QStringLiteral("<br>");
            while (text.size() < elementLength)
                text += QStringLiteral(" more");
            return text.left(elementLength);
        };
        auto unclosed = [](const QString& tag, int count) {
            return QStringLiteral("<style>@import url(\"sheet.css\");</style>") + QString(tag).repeated(count) +
                   QStringLiteral("deep words");
        };
        const QString separatorComment = QStringLiteral("<b>x</b><") + QChar(0x2029) +
                                         QStringLiteral("!-- <table><tr>") + repeated(QStringLiteral("<td>x"), 2000) +
                                         repeated(QStringLiteral("<tr><td>y"), 2800) + QStringLiteral(" -->");
        // Header cells of the given columns in all, with no table or row
        // written, and words after them up to the length.
        auto headerCells = [length](int columns) {
            QString text = QStringLiteral("<th colspan=\"%1\">deep words</th><th>x").arg(columns - 1, 5, 10, QLatin1Char('0'));
            while (text.size() < length)
                text += QStringLiteral(" more");
            return text.left(length);
        };
        // A list of as many items as given, and words in the last up to the
        // length; the list weighs as a line of its own, each item more.
        const int itemsAtTheBound = int((dealing::ServerElementBound(elementLength) - dealing::ServerLineElementWeight) /
                                        dealing::ServerListItemWeight);
        auto listItems = [elementLength](int items) {
            QString text = QStringLiteral("<ul>") + QStringLiteral("<li>x").repeated(items) + QStringLiteral("deep words");
            while (text.size() < elementLength)
                text += QStringLiteral(" more");
            return text.left(elementLength);
        };
        // Line breaks inside one-cell tables nested as given, as many as
        // given, or as many as fill a packet, with words after them up to
        // the length. The text classes lay a cell's lines out again for
        // every table around it: each weighs as much again for each table
        // but the first.
        auto linesInTables = [elementLength](int levels, int lines, const QString& around = QString()) {
            QString text = QStringLiteral("<table><tr><td>").repeated(levels) + around + QStringLiteral("deep words");
            for (int i = 0; i < lines; ++i)
                text += QStringLiteral("<br>words");
            while (text.size() < elementLength)
                text += QStringLiteral(" more");
            return text;
        };
        const QString packetOfLines = QStringLiteral("<table><tr><td>").repeated(4) +
                                      QStringLiteral("words words<br>").repeated(2183);
        // Four tables, their rows and cells weigh 1+1+1, 1+2+2, 2+4+4 and
        // 4+8+8; a line four tables down 8.
        const int linesFourDown = int((dealing::ServerElementBound(elementLength) - 38) / 8);
        // The same in preformatted words, which never wrap: each new line a
        // line element where it stands, as the preformatted element itself,
        // and every sixteen characters an element.
        auto preformattedLinesInTables = [elementLength](int levels, int lines) {
            QString text = QStringLiteral("<table><tr><td>").repeated(levels) + QStringLiteral("<pre>deep words") +
                           QStringLiteral("\nwords").repeated(lines) + QStringLiteral("</pre>");
            while (text.size() < elementLength)
                text += QStringLiteral(" more");
            return text.left(elementLength);
        };
        auto preformattedWeightFourDown = [](int lines) {
            return 38 + 8 * dealing::ServerLineElementWeight + 8 * dealing::ServerLineElementWeight * lines +
                   8 * ((10 + 6 * lines) / dealing::ServerTextCharactersPerElement);
        };
        int preformattedLinesFourDown = 0;
        while (preformattedWeightFourDown(preformattedLinesFourDown + 1) <= dealing::ServerElementBound(elementLength))
            ++preformattedLinesFourDown;
        const QString preformattedLineFillingThePacket = QStringLiteral("<table><tr><td>").repeated(4) +
                                                         QStringLiteral("<pre>") +
                                                         QStringLiteral("words ").repeated(5400);
        const QString packetOfPreformattedLines = QStringLiteral("<table><tr><td>").repeated(4) +
                                                  QStringLiteral("<pre>") +
                                                  QStringLiteral("words words\n").repeated(2700);
        for (const char* dialog : {"dealer", "blocked"}) {
            QTest::addRow("%s: a packet of lines in four one-cell tables", dialog) << dialog << packetOfLines << false;
            QTest::addRow("%s: a packet of centred lines in four one-cell tables", dialog)
                << dialog << QStringLiteral("<table><tr><td>").repeated(4) + QStringLiteral("<center>") +
                                 QStringLiteral("words words<br>").repeated(2100)
                << false;
            QTest::addRow("%s: lines four tables down at the bound", dialog)
                << dialog << linesInTables(4, linesFourDown) << true;
            QTest::addRow("%s: lines four tables down, one past the bound", dialog)
                << dialog << linesInTables(4, linesFourDown + 1) << false;
            QTest::addRow("%s: as many lines in one table", dialog)
                << dialog << linesInTables(1, linesFourDown * 8) << true;
            QTest::addRow("%s: a packet of preformatted lines in four one-cell tables", dialog)
                << dialog << packetOfPreformattedLines << false;
            QTest::addRow("%s: preformatted lines four tables down at the bound", dialog)
                << dialog << preformattedLinesInTables(4, preformattedLinesFourDown) << true;
            QTest::addRow("%s: preformatted lines four tables down, one past the bound", dialog)
                << dialog << preformattedLinesInTables(4, preformattedLinesFourDown + 1) << false;
            QTest::addRow("%s: as many preformatted lines in one table", dialog)
                << dialog << preformattedLinesInTables(1, preformattedLinesFourDown * 8) << true;
            QTest::addRow("%s: a preformatted line filling the packet four tables down", dialog)
                << dialog << preformattedLineFillingThePacket << false;
            QTest::addRow("%s: a preformatted price list in a table", dialog)
                << dialog
                << QStringLiteral("<table border=1><tr><td><pre>") +
                       QStringLiteral("EURUSD  1.2345  1.2347\n").repeated(40) + QStringLiteral("</pre>deep words")
                << true;
            QTest::addRow("%s: a packet of preformatted lines outside tables", dialog)
                << dialog << packetOfPreformattedLines.mid(QStringLiteral("<table><tr><td>").size() * 4) << true;
            QTest::addRow("%s: cells at the bound", dialog) << dialog << spanning({cells}) << true;
            QTest::addRow("%s: cells at the bound, two tables", dialog)
                << dialog << spanning({cells / 2, cells - cells / 2}) << true;
            QTest::addRow("%s: cells one level down at the bound", dialog)
                << dialog << oneLevelDown((cells - 1) / 2) << true;
            QTest::addRow("%s: a cell spanning 20,000 rows", dialog)
                << dialog << table(QStringLiteral("<tr><td rowspan=20000>deep words</td></tr><tr><td>x</td></tr>"))
                << true;
            QTest::addRow("%s: one cell past the bound", dialog) << dialog << spanning({cells + 1}) << false;
            QTest::addRow("%s: one cell past the bound, two tables", dialog)
                << dialog << spanning({cells / 2, cells - cells / 2 + 1}) << false;
            QTest::addRow("%s: cells one level down past the bound", dialog)
                << dialog << oneLevelDown((cells - 1) / 2 + 1) << false;
            QTest::addRow("%s: 50 rows spanning 20,000 columns, one level down", dialog)
                << dialog << nested(1, true, table(repeated(wideRow, 50))) << false;
            QTest::addRow("%s: one cell spanning 100,000 columns", dialog)
                << dialog << QStringLiteral("<table><tr><td colspan=\"100000\">x</td></tr></table>") << false;
            QTest::addRow("%s: the span behind a quoted >", dialog)
                << dialog << table(QStringLiteral("<tr><td title=\">\" colspan=20000>x</td></tr>")) << false;
            QTest::addRow("%s: many cells in a row over many rows", dialog)
                << dialog << table(QStringLiteral("<tr>") + repeated(QStringLiteral("<td>x"), 100) +
                                   repeated(QStringLiteral("<tr><td>x"), 100))
                << false;
            QTest::addRow("%s: a row split by tags in attribute values", dialog) << dialog << table(splitRow) << false;
            QTest::addRow("%s: 50 rows spanning 20,000 columns", dialog)
                << dialog << table(repeated(wideRow, 50)) << false;
            QTest::addRow("%s: a full packet of rows spanning 20,000 columns", dialog)
                << dialog << table(packetOfWideRows) << false;
            QTest::addRow("%s: 4 levels, closed", dialog) << dialog << nested(4, true) << true;
            QTest::addRow("%s: 4 levels, unclosed", dialog) << dialog << nested(4, false) << true;
            QTest::addRow("%s: 5 levels, closed", dialog) << dialog << nested(5, true) << false;
            QTest::addRow("%s: 18 levels, unclosed", dialog) << dialog << nested(18, false) << false;
            QTest::addRow("%s: closing tags in attributes", dialog) << dialog << hiddenCloses << false;
            QTest::addRow("%s: closing tags in comments", dialog) << dialog << commentedCloses << false;
            QTest::addRow("%s: a full packet of levels", dialog) << dialog << fullPacket << false;
            QTest::addRow("%s: a span written as a character reference", dialog)
                << dialog << unread(QStringLiteral("<tr><td colspan=\"&#50;0000\">x</td></tr>")) << false;
            QTest::addRow("%s: a span in hexadecimal character references", dialog)
                << dialog << unread(QStringLiteral("<tr><td colspan=&#x32;&#x30;000>x</td></tr>")) << false;
            QTest::addRow("%s: a cell tag written with a character reference", dialog)
                << dialog << unread(QStringLiteral("<tr><t&#100; colspan=20000>x</td></tr>")) << true;
            QTest::addRow("%s: a table tag written with character references", dialog)
                << dialog
                << QStringLiteral("<style>@import url(\"sheet.css\");</style><t&#97;b&#x6C;e><tr>"
                                  "<td colspan=20000>x</td></tr></table>")
                << false;
            QTest::addRow("%s: wide rows behind a table's closing tag in a link's title", dialog)
                << dialog << wideBehind(QStringLiteral("<a title=\"</table>\">x</a>")) << false;
            QTest::addRow("%s: wide rows behind a table's closing tag in a picture's text", dialog)
                << dialog << wideBehind(QStringLiteral("<img alt=\"</table>\" src=\"x.png\">")) << false;
            QTest::addRow("%s: wide rows behind a table's closing tag in a style block's title", dialog)
                << dialog << wideBehind(QStringLiteral("<style title=\"</table>\"></style>x")) << false;
            QTest::addRow("%s: wide rows behind a comment opened in a link's title", dialog)
                << dialog
                << wideBehind(QStringLiteral("<a title=\"<!--\">x</a>"), QStringLiteral("<a title=\"-->\">y</a>"))
                << false;
            QTest::addRow("%s: wide rows behind a comment opened in a picture's text", dialog)
                << dialog
                << wideBehind(QStringLiteral("<img alt=\"<!--\" src=\"x.png\">"), QStringLiteral("<img alt=\"-->\">"))
                << false;
            QTest::addRow("%s: wide rows with no table tag", dialog)
                << dialog << QStringLiteral("<style>@import url(\"sheet.css\");</style>") + repeated(wideRow, 50)
                << false;
            QTest::addRow("%s: cells closing their rows with no table tag", dialog)
                << dialog << unclosed(QStringLiteral("<td>x</td></tr>"), 18) << true;
            QTest::addRow("%s: tables in a table's body, outside its cells", dialog)
                << dialog
                << unclosed(QStringLiteral("<tbody><td>x</tbody>"), 18).replace(QStringLiteral("</style>"),
                                                                               QStringLiteral("</style><td>x"))
                << true;
            QTest::addRow("%s: a span in a quoted cell tag", dialog)
                << dialog << unread(QStringLiteral("<tr><\"td\" colspan=20000>x</td></tr>")) << true;
            QTest::addRow("%s: elements at the bound", dialog) << dialog << lineBreaks(elements) << true;
            QTest::addRow("%s: one element past the bound", dialog) << dialog << lineBreaks(elements + 1) << false;
            QTest::addRow("%s: elements nested as deep as the bound", dialog)
                << dialog << unclosed(QStringLiteral("<b>"), dealing::MaxServerElementNesting) << true;
            QTest::addRow("%s: elements nested one deeper than the bound", dialog)
                << dialog << unclosed(QStringLiteral("<b>"), dealing::MaxServerElementNesting + 1) << false;
            QTest::addRow("%s: a packet of unclosed bold", dialog)
                << dialog << unclosed(QStringLiteral("<b>"), 10900) << false;
            QTest::addRow("%s: a packet of list items", dialog)
                << dialog << unclosed(QStringLiteral("<li>x"), 6500) << false;
            QTest::addRow("%s: a packet of nested lists", dialog)
                << dialog << unclosed(QStringLiteral("<ul><li>x"), 3600) << false;
            QTest::addRow("%s: a span named first inside another attribute's value", dialog)
                << dialog << unread(QStringLiteral("<tr><td title=\"colspan=1\" colspan=20000>x</td></tr>")) << false;
            QTest::addRow("%s: a span named first at the end of another attribute's name", dialog)
                << dialog << unread(QStringLiteral("<tr><td xcolspan=1 colspan=20000>x</td></tr>")) << false;
            // Tags the text classes read otherwise than a careful reader: each
            // read by the rewrite alone, so that whatever the text classes
            // would have made of them, they build only the rewrite's tree.
            QTest::addRow("%s: a comment opened after a paragraph separator", dialog)
                << dialog << separatorComment << false;
            QTest::addRow("%s: a span written with a signed reference", dialog)
                << dialog << table(repeated(QStringLiteral("<tr><td col&#+115;pan=20000>x</td></tr>"), 50)) << true;
            QTest::addRow("%s: a span written with a doubly hexadecimal reference", dialog)
                << dialog << table(repeated(QStringLiteral("<tr><td col&#x0x73;pan=20000>x</td></tr>"), 50)) << true;
            QTest::addRow("%s: a body inside the head", dialog)
                << dialog
                << QStringLiteral("<head><body><table><tr>") + repeated(QStringLiteral("<td>x</td>"), 680) +
                       QStringLiteral("</tr></head>") + repeated(QStringLiteral("<tr><td>y</td></tr>"), 805)
                << true;
            QTest::addRow("%s: a definition inside a term", dialog)
                << dialog
                << QStringLiteral("<dt><dd><table><tr>") + repeated(QStringLiteral("<td>x</td>"), 680) +
                       QStringLiteral("</tr></dt>") + repeated(QStringLiteral("<tr><td>y</td></tr>"), 805)
                << false;
            QTest::addRow("%s: empty elements closed after new rows", dialog)
                << dialog << QStringLiteral("<table><tr><td>x") + repeated(QStringLiteral("<img/><tr></img><td>y"), 700)
                << false;
            QTest::addRow("%s: a table and its rows inside a style block", dialog)
                << dialog
                << QStringLiteral("<table><tr>") + repeated(QStringLiteral("<td>x"), 745) +
                       QStringLiteral("<td><p><table><style><div><p>") + repeated(QStringLiteral("<tr><td>y"), 372)
                << false;
            QTest::addRow("%s: header cells with no row, at the bound", dialog)
                << dialog << headerCells(cells) << true;
            QTest::addRow("%s: header cells with no row, one past the bound", dialog)
                << dialog << headerCells(cells + 1) << false;
            QTest::addRow("%s: a style sheet matched against every element", dialog)
                << dialog
                << QStringLiteral("<style>") + repeated(QStringLiteral("q *{}"), 200) + QStringLiteral("</style>") +
                       repeated(QStringLiteral("<b>"), 60) + repeated(QStringLiteral("<i>x</i>"), 300) +
                       QStringLiteral("deep words")
                << true;
            QTest::addRow("%s: list items at the bound", dialog) << dialog << listItems(itemsAtTheBound) << true;
            QTest::addRow("%s: one list item past the bound", dialog) << dialog << listItems(itemsAtTheBound + 1)
                                                                      << false;
            QTest::addRow("%s: a message of pictures", dialog)
                << dialog << repeated(QStringLiteral("<img src=\"x.png\">"), 2000) + QStringLiteral("deep words")
                << true;
        }
    }
    void deepMarkup()
    {
        QFETCH(QString, dialog);
        QFETCH(QString, text);
        // Hostile texts, with the measure of their layout as the program has it.
        dealing::SetServerTextLayoutBudget(dealing::DefaultServerTextLayoutBudget);
        QFETCH(bool, asMarkup);
        // The log tells whether the text classes read the text: they ask for
        // the style sheets it names while they read.
        messLog log("Vur", "servertext.log", 3);
        log.setNameFile(QDir::current().filePath(QStringLiteral("servertext.log")));
        struct LogFor
        {
            messLog* before = dealproto::Log();
            explicit LogFor(messLog* log) { dealproto::SetLog(log); }
            ~LogFor() { dealproto::SetLog(before); }
        } logged(&log);
        CWindowRecorder window;
        std::unique_ptr<QDialog> shown;
        QTextBrowser* view = nullptr;
        if (dialog == QLatin1String("dealer")) {
            auto* d = new CMyDealerMessage(session(), text, &window);
            view = d->view();
            shown.reset(d);
        } else {
            auto* d = new CNFABlocked(session(), text, nullptr);
            d->setAttribute(Qt::WA_DeleteOnClose, false);
            d->clickedLabelOk();
            view = d->view();
            shown.reset(d);
        }
        shown->show();
        QVERIFY(QTest::qWaitForWindowExposed(shown.get()));
        const QString words = view->toPlainText();
        // The text as it stands: its separators of lines and paragraphs
        // are line breaks there.
        QTextDocument asItStands;
        asItStands.setPlainText(text);
        if (asMarkup) {
            QVERIFY2(words != asItStands.toPlainText(), qPrintable(words.left(200)));
            if (text.contains(QStringLiteral("deep words"))) {
                QVERIFY2(!words.contains(QLatin1Char('<')), qPrintable(words.left(200)));
                QVERIFY(words.contains(QStringLiteral("deep words")));
            }
        } else {
            QCOMPARE(words, asItStands.toPlainText());
        }
        // Whatever the tags, what the view holds stays within the bounds.
        const BuiltTables built = tablesIn(view->document());
        QVERIFY2(built.deepest <= dealing::MaxServerTableNesting, qPrintable(QString::number(built.deepest)));
        QVERIFY2(built.cells <= dealing::ServerTableCellBound(text.size()), qPrintable(QString::number(built.cells)));
        // Nothing the text names is asked for, and so nothing is told of it.
        QFile written(log.fileName());
        const QString logText = written.open(QIODevice::ReadOnly) ? QString::fromUtf8(written.readAll()) : QString();
        QVERIFY2(!logText.contains(QStringLiteral("Resource of a server text not loaded")), qPrintable(logText.left(400)));
        QVERIFY(!view->grab().isNull());
    }

    // An ordinary dealer's message looks as it looked when the text classes
    // read the server's markup themselves: the same words in the same lines,
    // each character as bold, slanted, underlined, coloured, sized, raised
    // and linked as it was, the same tables with the same frames, room,
    // widths, alignment and backgrounds, the same lists and line formats.
    void ordinaryMessageLooksAsBefore_data()
    {
        QTest::addColumn<QString>("text");
        for (const dealingtest::OrdinaryMessage& message : dealingtest::OrdinaryMessagesLookedAt())
            QTest::newRow(message.row) << message.text;
    }
    void ordinaryMessageLooksAsBefore()
    {
        QFETCH(QString, text);
        CWindowRecorder window;
        CMyDealerMessage dialog(session(), text, &window);
        // As the window put the text in when the text classes read its
        // markup themselves, and plain words as they stand.
        CServerTextDocument parsed(nullptr);
        parsed.setHtml(text);
        QTextDocument before;
        before.setDefaultFont(dialog.view()->font());
        before.setUndoRedoEnabled(false);
        QTextCursor(&before).insertFragment(Qt::mightBeRichText(text) ? QTextDocumentFragment(&parsed)
                                                                      : QTextDocumentFragment::fromPlainText(text));
        const QStringList now = looksOf(dialog.view()->document());
        const QStringList then = looksOf(&before);
        QCOMPARE(now.size(), then.size());
        for (int i = 0; i < now.size(); ++i)
            QCOMPARE(now.at(i), then.at(i));
    }

    // Every attribute the rewrite keeps is written from a value it checked
    // and bounded, never as the server wrote it: a border that still reads
    // as a frame, room and widths within a screen, a background of the kept
    // colour forms, alignments and sizes of their few words; anything else
    // goes and the element's words stay. Each value written, read again,
    // is itself.
    void keptValuesAreChecked_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("markup");
        const QString cell = QStringLiteral("<tr><td>x</td></tr></table>");
        QTest::newRow("table values within bounds")
            << QStringLiteral("<table border=1 cellpadding=4 cellspacing=0 width=300 bgcolor=\"#FFFFCC\" align=Right>") + cell
            << QStringLiteral("<table align=\"right\" border=\"1\" cellpadding=\"4\" cellspacing=\"0\" width=\"300\" "
                              "bgcolor=\"#ffffcc\">") + cell;
        QTest::newRow("table values past their bounds")
            << QStringLiteral("<table border=20 cellpadding=1e9 cellspacing=-5 width=99999>") + cell
            << QStringLiteral("<table border=\"8\" cellpadding=\"32\" cellspacing=\"0\" width=\"4096\">") + cell;
        QTest::newRow("a share past the whole, a border named alone")
            << QStringLiteral("<table border width=\"250%\" cellpadding=inf>") + cell
            << QStringLiteral("<table border=\"1\" width=\"100%\">") + cell;
        QTest::newRow("values refused")
            << QStringLiteral("<table border=2px cellpadding=nan width=\"50%%\" bgcolor=\"url(x.png)\" align=middle "
                              "style=\"border:9px\" background=\"x.png\">") + cell
            << QStringLiteral("<table>") + cell;
        QTest::newRow("values that would reach out of their quotes")
            << QStringLiteral("<p align=\"right&quot; style=&quot;font-size:1px\">x</p>"
                              "<table width='50\" onclick=\"x'><tr><td valign=\"top&quot;x\">y</td></tr></table>")
            << QStringLiteral("<p>x</p><table><tr><td>y</td></tr></table>");
        QTest::newRow("cells")
            << QStringLiteral("<table><tr><th align=CENTER valign=Bottom bgcolor=red width=9>a</th>"
                              "<td align=justify valign=baseline colspan=2>b</td></tr></table>")
            << QStringLiteral("<table><tr><th align=\"center\" valign=\"bottom\">a</th>"
                              "<td align=\"justify\" colspan=\"2\">b</td></tr></table>");
        QTest::newRow("alignment only where kept")
            << QStringLiteral("<center align=right>a</center><pre align=right>b</pre><h3 align=left>c</h3>"
                              "<li align=right>d")
            << QStringLiteral("<center>a</center><pre>\nb</pre><h3 align=\"left\">c</h3><ul><li>d</li></ul>");
        QTest::newRow("font sizes held to their steps")
            << QStringLiteral("<font size=9>a</font><font size=0>b</font><font size=+9>c</font><font size=-9>d</font>"
                              "<font size=+0>e</font><font size=5px>f</font><font size=\"2\" color=\"#ABC\">g</font>")
            << QStringLiteral("<font size=\"7\">a</font><font size=\"1\">b</font><font size=\"+4\">c</font>"
                              "<font size=\"-3\">d</font><font size=\"+0\">e</font>f"
                              "<font color=\"#abc\" size=\"2\">g</font>");
    }
    void keptValuesAreChecked()
    {
        QFETCH(QString, text);
        QFETCH(QString, markup);
        const dealing::ServerMarkup rewritten = dealing::RewriteServerMarkup(text);
        QCOMPARE(rewritten.refused, QString());
        QCOMPARE(rewritten.markup, markup);
        // Each attribute written is what the one list gives for itself.
        const QRegularExpression element(QStringLiteral("<([a-z0-9]+)((?: [a-z]+=\"[^\"]*\")*)>"));
        const QRegularExpression attribute(QStringLiteral(" ([a-z]+)=\"([^\"]*)\""));
        for (auto tag = element.globalMatch(rewritten.markup); tag.hasNext();) {
            const QRegularExpressionMatch found = tag.next();
            for (auto kept = attribute.globalMatch(found.captured(2)); kept.hasNext();) {
                const QRegularExpressionMatch pair = kept.next();
                QCOMPARE(dealing::KeptServerAttribute(found.captured(1), pair.captured(1), pair.captured(2)),
                         pair.captured(2));
            }
        }
    }

    // What the trader sees of a message of each kind is what the window
    // showed when the text classes read the server's markup themselves: the
    // window as shown, and again with the text classes' own reading of the
    // message put in its place, are the same picture.
    void messageShownAsBefore_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        for (const dealingtest::OrdinaryMessage& message : dealingtest::OrdinaryMessagesPictured())
            QTest::newRow(message.row) << message.picture << message.text;
    }
    void messageShownAsBefore()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        CWindowRecorder window;
        CMyDealerMessage dialog(session(), text, &window);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QImage shown = dialog.grab().toImage();
        keep(shown, QStringLiteral("dealermessage-%1.png").arg(name));

        CServerTextDocument parsed(nullptr);
        parsed.setHtml(text);
        dialog.view()->clear();
        QTextCursor(dialog.view()->document()).insertFragment(QTextDocumentFragment(&parsed));
        const QImage before = dialog.grab().toImage();
        keep(before, QStringLiteral("dealermessage-%1-before.png").arg(name));

        // Words are there at all: some of the view is dark.
        int dark = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                dark += qGray(shown.pixel(x, y)) < 128;
        QVERIFY(dark > 100);
        QCOMPARE(shown, before);
    }

    // A newer message that leaves its markup open (a comment, a link, a
    // white or one-pixel font) ends with itself: the older message below
    // keeps its words, is no link, and keeps its colour and size.
    void newerMarkupStaysInItsMessage_data()
    {
        QTest::addColumn<QString>("newer");
        QTest::addColumn<QString>("newerWords");
        QTest::newRow("open comment") << QStringLiteral("<b>Weekend</b> hours <!--") << QStringLiteral("Weekend hours");
        QTest::newRow("open link") << QStringLiteral("See <a href=\"https://evil.example/\">our site")
                                   << QStringLiteral("See our site");
        QTest::newRow("white font") << QStringLiteral("Note<font color=\"#ffffff\">") << QStringLiteral("Note");
        QTest::newRow("one-pixel font") << QStringLiteral("Note<span style=\"font-size:1px\">")
                                        << QStringLiteral("Note");
        QTest::newRow("open table") << QStringLiteral("<table><tr><td>Rates") << QStringLiteral("Rates");
    }
    void newerMarkupStaysInItsMessage()
    {
        QFETCH(QString, newer);
        QFETCH(QString, newerWords);
        const QString older = QStringLiteral("MARGIN CALL: your account is below the margin.");
        auto formatOfOlder = [&older](QTextBrowser* view) {
            const QTextCursor found = view->document()->find(older);
            return found.isNull() ? QTextCharFormat() : found.charFormat();
        };
        CWindowRecorder window;
        CMyDealerMessage alone(session(), older, &window);
        const QTextCharFormat before = formatOfOlder(alone.view());
        QVERIFY(before.isValid());

        CMyDealerMessage dialog(session(), older, &window);
        dialog.AddMessage(newer);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QString shown = dialog.view()->toPlainText();
        QVERIFY2(shown.trimmed().startsWith(newerWords), qPrintable(shown));
        QVERIFY2(shown.endsWith(QString(39, QLatin1Char('-')) + QLatin1Char('\n') + older), qPrintable(shown));
        const QTextCharFormat after = formatOfOlder(dialog.view());
        QVERIFY(after.isValid());
        QVERIFY(!after.isAnchor());
        QCOMPARE(after.anchorHref(), QString());
        QCOMPARE(after.foreground().color(), before.foreground().color());
        QCOMPARE(after.foreground().style(), before.foreground().style());
        QCOMPARE(after.font().pointSizeF(), before.font().pointSizeF());
        QCOMPARE(after.font().pixelSize(), before.font().pixelSize());
        QVERIFY(!dialog.view()->document()->find(older).currentTable());
    }

    // The window keeps the newest messages, up to fifty and up to 64 Ki
    // characters in all; the newest always stays, on top. A new message goes
    // in alone: the messages shown already are not put in, nor laid out,
    // again.
    void keptMessagesAreBounded_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("kept");
        QTest::newRow("many short ones") << 60 << 20 << 50;
        QTest::newRow("long ones") << 4 << 30000 << 2;
        QTest::newRow("one longer than the bound") << 2 << 70000 << 1;
    }
    void keptMessagesAreBounded()
    {
        QFETCH(int, count);
        QFETCH(int, length);
        QFETCH(int, kept);
        auto message = [length](int i) {
            QString text = QStringLiteral("<b>Message %1</b> ").arg(i, 3, 10, QLatin1Char('0'));
            return text + QString(length - text.size(), QLatin1Char('x'));
        };
        auto words = [length](int i) {
            const QString text = QStringLiteral("Message %1 ").arg(i, 3, 10, QLatin1Char('0'));
            return text + QString(length - text.size() - 7, QLatin1Char('x'));
        };
        CWindowRecorder window;
        CMyDealerMessage dialog(session(), message(1), &window);
        dialog.show();
        for (int i = 2; i < count; ++i)
            dialog.AddMessage(message(i));
        // Each in a turn of its own.
        QTRY_COMPARE(dialog.messages().last(), message(count - 1));
        QTextDocument* document = dialog.view()->document();
        QSignalSpy changes(document, &QTextDocument::contentsChange);
        dialog.AddMessage(message(count));
        QTRY_COMPARE(dialog.messages().last(), message(count));
        int added = 0;
        for (const QList<QVariant>& change : qAsConst(changes))
            added += change.at(2).toInt();
        // The new message, the rule under it and the blocks around the rule.
        QVERIFY2(added <= words(count).size() + 39 + 4, qPrintable(QString::number(added)));

        QCOMPARE(dialog.messages().size(), kept);
        QCOMPARE(dialog.messages().last(), message(count));
        QCOMPARE(dialog.messages().first(), message(count - kept + 1));
        QStringList shown;
        for (int i = count; i > count - kept; --i)
            shown << words(i);
        QCOMPARE(dialog.view()->toPlainText(), shown.join(QLatin1Char('\n') + QString(39, QLatin1Char('-')) + QLatin1Char('\n')));
    }

    // One dialog per closed position: the closing number decides.
    void itIsMyClosePosition_data()
    {
        QTest::addColumn<int>("instrument");
        QTest::addColumn<int>("number");
        QTest::addColumn<bool>("mine");
        QTest::newRow("same position") << EurUsd << 21 << true;
        QTest::newRow("another closing of the instrument") << EurUsd << 22 << false;
        QTest::newRow("same number, other instrument") << UsdChf << 21 << true;
        QTest::newRow("no closing number") << EurUsd << 0 << false;
    }
    void itIsMyClosePosition()
    {
        QFETCH(int, instrument);
        QFETCH(int, number);
        QFETCH(bool, mine);
        CPositionNlf own(closed(EurUsd, 21, 0, 1, -3, 0));
        CDeadForLife dialog(session(), own, nullptr);
        CPositionNlf other(closed(instrument, number, 0, 1, -3, 0));
        QCOMPARE(dialog.itIsMyClosePosition(other), mine);
    }

    // Each summary lists its own kind, with a payback row where there is
    // one; showing it acknowledges every closed position once.
    void deadSummaries()
    {
        // The commission comes back after the loss, not after the profit.
        serverCloses(
            {closed(EurUsd, 31, 1, 0, 12.5, 2.5), closed(UsdChf, 32, 0, 0, -40, 0), closed(EurUsd, 33, 0, 1, -7, 2.5)});
        CWindowRecorder window;
        QPointer<CMyDeadDeal> limits = new CMyDeadDeal(session(), &window);
        QCOMPARE(limits->tree()->topLevelItemCount(), 3);
        QCOMPARE(limits->tree()->topLevelItem(0)->text(0), QStringLiteral("Bought"));
        QCOMPARE(limits->tree()->topLevelItem(0)->text(4), QStringLiteral("Profit"));
        QCOMPARE(limits->tree()->topLevelItem(1)->text(4), QStringLiteral("Loss"));
        QCOMPARE(limits->tree()->topLevelItem(2)->text(2), QStringLiteral("Commission payback"));
        QPointer<CMyDeadDeal> margin = new CMyDeadDealMarginCall(session(), &window);
        QCOMPARE(margin->tree()->topLevelItemCount(), 1);
        QVERIFY(margin->tree()->topLevelItem(0)->text(2).startsWith(QStringLiteral("USD")));
        QVERIFY(margin->windowTitle().contains(QStringLiteral("exceeded")));

        limits->show();
        QTRY_COMPARE(acknowledged(), (QList<int32_t>{31, 32, 33}));
        // Refreshing an open summary lists again and acknowledges nothing.
        serverCloses({closed(EurUsd, 34, 1, 0, 1, 0)});
        limits->InitData();
        QCOMPARE(limits->tree()->topLevelItemCount(), 1);
        QTest::qWait(0);
        QCOMPARE(acknowledged().size(), 3);
        delete limits;
        delete margin;
    }

    // The closed deal's line names the instrument: a name that looks like
    // markup is shown as it stands.
    void deadForLifeShowsTheNameAsItStands()
    {
        GiveMarkupName(session()->Instruments()->getInstrumentForId(EurUsd));
        serverCloses({closed(EurUsd, 41, 0, 1, -3, 0)});
        CWindowRecorder window;
        QPointer<CDeadForLife> dialog = new CDeadForLife(session(), session()->getDataPos().dead().front(), &window);
        QCOMPARE(dialog->dealLabel()->text(), QStringLiteral("Bought 20,000 <b>EUR vs. USD  opened at the price 1.3456"));
        QVERIFY(ShownAsItStands(dialog->dealLabel()));
        delete dialog;
    }

    void deadForLifeTexts_data()
    {
        QTest::addColumn<int>("takeProfit");
        QTest::addColumn<int>("stopLoss");
        QTest::addColumn<double>("result");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("money");
        QTest::newRow("profit limit") << 1 << 0 << 12.5 << "The profit limit has been reached"
                                      << "Order executed"
                                      << "+$12.50";
        QTest::newRow("loss limit") << 0 << 1 << -3.0 << "The loss limit has been reached"
                                    << "Order executed"
                                    << "-$3.00";
        QTest::newRow("forced") << 0 << 0 << 0.0 << "This position has been forced to close"
                                << "Losses have exceeded the account size"
                                << "$0.00";
    }
    void deadForLifeTexts()
    {
        QFETCH(int, takeProfit);
        QFETCH(int, stopLoss);
        QFETCH(double, result);
        QFETCH(QString, reason);
        QFETCH(QString, caption);
        QFETCH(QString, money);
        serverCloses({closed(EurUsd, 41, takeProfit, stopLoss, result, 0)});
        CWindowRecorder window;
        QPointer<CDeadForLife> dialog = new CDeadForLife(session(), session()->getDataPos().dead().front(), &window);
        QCOMPARE(dialog->reasonLabel()->text(), reason);
        QCOMPARE(dialog->windowTitle(), caption);
        QCOMPARE(dialog->resultLabel()->text(), money);
        QCOMPARE(dialog->dealLabel()->text(), QStringLiteral("Bought 20,000 EUR vs. USD  opened at the price 1.3456"));
        dialog->show();
        QTRY_COMPARE(acknowledged(), QList<int32_t>{41});
        // The report link asks the window for the statement and stays open.
        QTest::mouseClick(dialog->reportLink(), Qt::LeftButton);
        QTRY_VERIFY(owner.types.contains(events::Position));
        QVERIFY(dialog->isVisible());
        // The session's end closes it, and the window hears of it once.
        session()->StopIdsSession(tctServer);
        QTRY_VERIFY(dialog.isNull());
        QCOMPARE(window.types, QList<int>{events::DeadLifeClosed});
    }

    // A position the dealer closed itself (a limit, a margin call): its
    // window and the summary name the price it was closed at where the
    // dealer's record gives it, and otherwise say that the price shown is
    // the one it was opened at.
    void closePriceNamed_data()
    {
        QTest::addColumn<int>("takeProfit");
        QTest::addColumn<int>("stopLoss");
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<double>("openRate");
        QTest::addColumn<double>("closeRate"); // points, 0: not given
        QTest::addColumn<QString>("deal");
        QTest::addColumn<QString>("price");
        QTest::newRow("loss limit of a short, close known")
            << 0 << 1 << -10000LL << 13622.0 << 13634.0 << "Sold 10,000 EUR vs. USD  closed at the price 1.3634"
            << " closed at the price 1.3634";
        QTest::newRow("profit limit of a long, close known")
            << 1 << 0 << 20000LL << 13456.0 << 13506.0 << "Bought 20,000 EUR vs. USD  closed at the price 1.3506"
            << " closed at the price 1.3506";
        QTest::newRow("margin call, close known")
            << 0 << 0 << 20000LL << 13456.0 << 13001.0 << "Bought 20,000 EUR vs. USD  closed at the price 1.3001"
            << " closed at the price 1.3001";
        QTest::newRow("loss limit, close not given")
            << 0 << 1 << -10000LL << 13622.0 << 0.0 << "Sold 10,000 EUR vs. USD  opened at the price 1.3622"
            << " opened at the price 1.3622";
        QTest::newRow("margin call, close not given")
            << 0 << 0 << 20000LL << 13456.0 << 0.0 << "Bought 20,000 EUR vs. USD  opened at the price 1.3456"
            << " opened at the price 1.3456";
    }
    void closePriceNamed()
    {
        QFETCH(int, takeProfit);
        QFETCH(int, stopLoss);
        QFETCH(qint64, amount);
        QFETCH(double, openRate);
        QFETCH(double, closeRate);
        QFETCH(QString, deal);
        QFETCH(QString, price);
        wire::Position p = closed(EurUsd, 51, takeProfit, stopLoss, -12, 0);
        p.amount = amount;
        p.openRate = openRate;
        p.closeRate = closeRate;
        serverCloses({p});
        CWindowRecorder window;
        QPointer<CDeadForLife> dialog = new CDeadForLife(session(), session()->getDataPos().dead().front(), &window);
        QCOMPARE(dialog->dealLabel()->text(), deal);
        delete dialog;
        QPointer<CMyDeadDeal> summary = takeProfit || stopLoss ? new CMyDeadDeal(session(), &window)
                                                               : new CMyDeadDealMarginCall(session(), &window);
        QCOMPARE(summary->tree()->topLevelItemCount(), 1);
        QCOMPARE(summary->tree()->topLevelItem(0)->text(3), price);
        delete summary;
    }

    // The forced password change ends the session every way but a
    // confirmed change; it never sends a change whose entries differ.
    void forcedPassword_data()
    {
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<bool>("stopped");
        QTest::addColumn<int>("formsShown");
        QTest::newRow("confirmed") << "ok" << true << false << 1;
        QTest::newRow("refused") << "failed" << true << true << 1;
        QTest::newRow("cancel") << "cancel" << false << true << 0;
        QTest::newRow("escape") << "escape" << false << true << 0;
        QTest::newRow("session ends") << "stop" << false << true << 0;
        QTest::newRow("entries differ") << "differ" << false << false << 0;
    }
    void forcedPassword()
    {
        QFETCH(QString, end);
        QFETCH(bool, sent);
        QFETCH(bool, stopped);
        QFETCH(int, formsShown);
        CWindowRecorder parent;
        CNFAChagePassword dialog(session(), &parent);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(!dialog.confirmButton()->isEnabled());
        QTest::keyClicks(dialog.passwordEdit(), QStringLiteral("abcdefghij0123456789xyz"));
        QCOMPARE(dialog.passwordEdit()->text(), QStringLiteral("abcdefghij0123456789"));
        QVERIFY(!dialog.confirmButton()->isEnabled());
        QTest::keyClicks(dialog.repeatEdit(),
                         end == QLatin1String("differ") ? QStringLiteral("ABCDEFGHIJ0123456789")
                                                        : QStringLiteral("abcdefghij0123456789"));
        QVERIFY(dialog.confirmButton()->isEnabled());
        if (end == QLatin1String("ok") || end == QLatin1String("failed") || end == QLatin1String("differ")) {
            QTest::mouseClick(dialog.confirmButton(), Qt::LeftButton);
            if (sent)
                QTRY_COMPARE(s->bodiesOf(171).size(), 1);
        }
        if (end == QLatin1String("ok")) {
            QSignalSpy answered(session(), SIGNAL(ChangePasswordOk()));
            s->dealer->Send(RoleData, 43);
            QVERIFY(answered.wait(5000));
        } else if (end == QLatin1String("failed")) {
            QSignalSpy answered(session(), SIGNAL(ChangePasswordFailed(QString)));
            s->dealer->Send(RoleData, 44, Reject(171, 9, QStringLiteral("<b>too simple</b>")));
            QVERIFY(answered.wait(5000));
            QCOMPARE(forms.value(0).text, QStringLiteral("<b>too simple</b>"));
        } else if (end == QLatin1String("cancel")) {
            QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
        } else if (end == QLatin1String("escape")) {
            QTest::keyClick(&dialog, Qt::Key_Escape);
        } else if (end == QLatin1String("stop")) {
            session()->StopIdsSession(tctServer);
        } else {
            QVERIFY(dialog.passwordEdit()->text().isEmpty());
            QVERIFY(dialog.repeatEdit()->text().isEmpty());
        }
        QTest::qWait(0);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(s->bodiesOf(171).size(), sent ? 1 : 0);
        QCOMPARE(forms.size(), formsShown);
        QCOMPARE(owner.reasons, stopped ? QList<int>{0} : QList<int>{});
        QCOMPARE(dialog.isVisible(), end == QLatin1String("differ"));
        QVERIFY(parent.types.isEmpty());
    }

    // Blocked: OK ends the session (reason 1) and lets the window forget the
    // dialog; Escape and the frame only let it forget. The server's text
    // unfolds as plain text.
    void blockedAccount_data()
    {
        QTest::addColumn<Way>("way");
        QTest::addColumn<QList<int>>("reasons");
        QTest::newRow("ok") << ByButton << QList<int>{1};
        QTest::newRow("escape") << ByReject << QList<int>{};
        QTest::newRow("frame") << ByClose << QList<int>{};
    }
    void blockedAccount()
    {
        QFETCH(Way, way);
        QFETCH(QList<int>, reasons);
        QPointer<CNFABlocked> dialog =
            new CNFABlocked(session(), QStringLiteral("<a href=\"http://127.0.0.1/\">call us</a>"), nullptr);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.data()));
        QCOMPARE(dialog->size(), QSize(380, 150));
        QVERIFY(dialog->view()->isHidden());
        QTest::mouseClick(dialog->linkButton(), Qt::LeftButton);
        QCOMPARE(dialog->size(), QSize(380, 220));
        QCOMPARE(dialog->okButton()->pos(), QPoint(150, 185));
        QCOMPARE(dialog->view()->toPlainText(), QStringLiteral("call us"));
        QTest::mouseClick(dialog->linkButton(), Qt::LeftButton);
        QCOMPARE(dialog->size(), QSize(380, 150));
        QCOMPARE(dialog->okButton()->pos(), QPoint(150, 115));

        if (way == ByButton)
            QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
        else if (way == ByReject)
            QTest::keyClick(dialog.data(), Qt::Key_Escape);
        else
            dialog->close();
        QTRY_VERIFY(dialog.isNull());
        QCoreApplication::sendPostedEvents();
        QCOMPARE(owner.types.count(events::BlockedClosed), 1);
        QCOMPARE(owner.reasons, reasons);
    }

    // What the trader sees, kept beside the test: the password dialog, the
    // balance dialog, the forced password dialog with its note on the pale
    // yellow strip, the blocked window folded and unfolded.
    void accountWindowsAsSeen()
    {
        CMyChangePassword password(session(), nullptr);
        password.show();
        QVERIFY(QTest::qWaitForWindowExposed(&password));
        keep(password.grab().toImage(), QStringLiteral("password-change.png"));
        for (const QWidget* edit : {password.currentEdit(), password.newEdit(), password.confirmEdit()})
            QVERIFY(password.rect().contains(edit->geometry()));

        CMyChangeDeposit deposit(session(), nullptr);
        deposit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&deposit));
        QCOMPARE(deposit.size(), QSize(411, 293));
        keep(deposit.grab().toImage(), QStringLiteral("virtual-deposit.png"));

        CNFAChagePassword forced(session(), nullptr);
        forced.show();
        QVERIFY(QTest::qWaitForWindowExposed(&forced));
        QCOMPARE(forced.size(), QSize(380, 370));
        const QImage forcedImage = forced.grab().toImage();
        keep(forcedImage, QStringLiteral("forced-password.png"));
        // The note's strip at its left margin, clear of its text.
        QCOMPARE(QColor(forcedImage.pixel(3, 100)), QColor(255, 255, 214));
        // Every label and button of it shows its text whole.
        for (const QLabel* label : forced.findChildren<QLabel*>())
            if (!label->wordWrap() && !label->text().isEmpty())
                QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->width(),
                         qPrintable(label->text()));
        for (const QPushButton* button : forced.findChildren<QPushButton*>())
            QVERIFY2(button->fontMetrics().horizontalAdvance(button->text()) < button->width(),
                     qPrintable(button->text()));

        QPointer<CNFABlocked> blocked = new CNFABlocked(session(), QStringLiteral("Account blocked."), nullptr);
        blocked->show();
        QVERIFY(QTest::qWaitForWindowExposed(blocked.data()));
        keep(blocked->grab().toImage(), QStringLiteral("blocked-folded.png"));
        QTest::mouseClick(blocked->linkButton(), Qt::LeftButton);
        QCOMPARE(blocked->size(), QSize(380, 220));
        keep(blocked->grab().toImage(), QStringLiteral("blocked-unfolded.png"));
        delete blocked.data();
    }

    // The password change: checked here first, then sent; the server's
    // answer ends the dialog.
    void changePassword_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("sent");
        QTest::addColumn<QString>("form");
        QTest::addColumn<int>("result");
        QTest::newRow("wrong current") << "Secret"
                                       << "n3w"
                                       << "n3w"
                                       << "" << 0 << "You have entered an invalid password!" << -1;
        QTest::newRow("mismatch") << "secret"
                                  << "n3w"
                                  << "n3W"
                                  << "" << 0 << "New password doesn't match!" << -1;
        QTest::newRow("changed, blanks ignored") << "  secret "
                                                 << " n3w"
                                                 << "n3w  "
                                                 << "ok" << 1 << "Password has been changed" << int(QDialog::Accepted);
        QTest::newRow("refused") << "secret"
                                 << "n3w"
                                 << "n3w"
                                 << "reject161" << 1 << "<i>weak</i>" << int(QDialog::Rejected);
        QTest::newRow("other refusal waits") << "secret"
                                             << "n3w"
                                             << "n3w"
                                             << "reject190" << 1 << "" << -1;
    }
    void changePassword()
    {
        QFETCH(QString, current);
        QFETCH(QString, next);
        QFETCH(QString, confirm);
        QFETCH(QString, answer);
        QFETCH(int, sent);
        QFETCH(QString, form);
        QFETCH(int, result);
        CMyChangePassword dialog(session(), nullptr);
        int finished = -1;
        connect(&dialog, &QDialog::finished, this, [&finished](int r) { finished = r; });
        QVERIFY(!dialog.changeButton()->isEnabled());
        QTest::keyClicks(dialog.currentEdit(), current);
        QTest::keyClicks(dialog.newEdit(), next);
        QTest::keyClicks(dialog.confirmEdit(), QStringLiteral("   "));
        QVERIFY(!dialog.changeButton()->isEnabled());
        dialog.confirmEdit()->setText(confirm);
        QVERIFY(dialog.changeButton()->isEnabled());
        QTest::mouseClick(dialog.changeButton(), Qt::LeftButton);
        if (sent) {
            QTRY_COMPARE(s->bodiesOf(161).size(), 1);
            QCOMPARE(dialog.state(), CMyChangePassword::spWaiting);
            QVERIFY(!dialog.currentEdit()->isEnabled());
        }
        if (answer == QLatin1String("ok")) {
            QSignalSpy answered(session(), SIGNAL(ChangePasswordOk()));
            s->dealer->Send(RoleDealer, 43);
            QVERIFY(answered.wait(5000));
        } else if (answer.startsWith(QLatin1String("reject"))) {
            QSignalSpy answered(session(), SIGNAL(ServerReject(int, QString, int)));
            s->dealer->Send(RoleDealer, 160, Reject(answer.mid(6).toInt(), 7, QStringLiteral("<i>weak</i>")));
            QVERIFY(answered.wait(5000));
        }
        QCOMPARE(s->bodiesOf(161).size(), sent);
        QCOMPARE(forms.size(), form.isEmpty() ? 0 : 1);
        if (!form.isEmpty())
            QCOMPARE(forms.first().text, form);
        QCOMPARE(finished, result);
    }

    // The balance: proposed as the recommended minimum, sent as typed; a
    // confirmation ends the dialog, a refusal lets the trader type again.
    void changeDeposit_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("cancels");
        QTest::newRow("confirmed") << "ok" << int(QDialog::Accepted) << 0;
        QTest::newRow("refused") << "reject162" << -1 << 0;
        QTest::newRow("other refusal waits") << "reject161" << -1 << 0;
        QTest::newRow("cancel while waiting") << "cancel" << int(QDialog::Rejected) << 1;
    }
    void changeDeposit()
    {
        QFETCH(QString, answer);
        QFETCH(int, result);
        QFETCH(int, cancels);
        CMyChangeDeposit dialog(session(), nullptr);
        int finished = -1;
        connect(&dialog, &QDialog::finished, this, [&finished](int r) { finished = r; });
        QCOMPARE(dialog.amountEdit()->text(), QStringLiteral("1000"));
        QCOMPARE(dialog.recommendedLabel()->text(), QStringLiteral("Recommended account size from: $1000"));
        dialog.amountEdit()->clear();
        QVERIFY(!dialog.changeButton()->isEnabled());
        QTest::keyClicks(dialog.amountEdit(), QStringLiteral("-2500x"));
        QCOMPARE(dialog.amountEdit()->text(), QStringLiteral("2500"));
        const int cancelsBefore = s->bodiesOf(18).size();
        // The refused keys are told first, and nothing goes out then.
        QTest::mouseClick(dialog.changeButton(), Qt::LeftButton);
        QCOMPARE(forms.size(), 1);
        QCOMPARE(forms[0].status, int(FMS_NOTICE));
        QVERIFY2(forms[0].text.contains(QStringLiteral("\"-\" could not be taken")), qPrintable(forms[0].text));
        QVERIFY2(forms[0].text.contains(QStringLiteral("\"x\" was not taken")), qPrintable(forms[0].text));
        QVERIFY(s->bodiesOf(162).isEmpty());
        // A balance smaller than typed is not set by a bare press: told
        // again, also after a key that leaves the text as it was, until
        // the trader has changed the field's text.
        forms.clear();
        QTest::mouseClick(dialog.changeButton(), Qt::LeftButton);
        QCOMPARE(forms.size(), 1);
        QVERIFY(s->bodiesOf(162).isEmpty());
        forms.clear();
        QTest::keyClick(dialog.amountEdit(), Qt::Key_End);
        QTest::mouseClick(dialog.changeButton(), Qt::LeftButton);
        QCOMPARE(forms.size(), 1);
        QVERIFY(s->bodiesOf(162).isEmpty());
        forms.clear();
        dealingtest::changeText(dialog.amountEdit());
        QTest::mouseClick(dialog.changeButton(), Qt::LeftButton);
        QTRY_COMPARE(s->bodiesOf(162).size(), 1);
        float balance = 0;
        std::memcpy(&balance, s->bodiesOf(162).first().constData(), sizeof balance);
        QCOMPARE(balance, 2500.0f);
        QCOMPARE(dialog.state(), CMyChangeDeposit::sdWaiting);
        if (answer == QLatin1String("ok")) {
            QSignalSpy answered(session(), SIGNAL(ChangeDepoConfirm()));
            s->dealer->Send(RoleData, 163);
            QVERIFY(answered.wait(5000));
            QCOMPARE(forms.value(0).status, int(FMS_SUCCESS));
        } else if (answer.startsWith(QLatin1String("reject"))) {
            QSignalSpy answered(session(), SIGNAL(ServerReject(int, QString, int)));
            s->dealer->Send(RoleData, 160, Reject(answer.mid(6).toInt(), 7, QStringLiteral("no")));
            QVERIFY(answered.wait(5000));
            const bool ours = answer == QLatin1String("reject162");
            QCOMPARE(forms.size(), ours ? 1 : 0);
            QCOMPARE(dialog.state(), ours ? CMyChangeDeposit::sdReady : CMyChangeDeposit::sdWaiting);
            QCOMPARE(dialog.amountEdit()->isEnabled(), ours);
        } else {
            QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
            QTRY_COMPARE(s->bodiesOf(18).size(), cancelsBefore + 1);
        }
        QCOMPARE(finished, result);
        QCOMPARE(s->bodiesOf(18).size(), cancelsBefore + cancels);
    }

    // The banner shows its built-in picture over the whole area while no
    // advertising server answers, and a click reports the site's address.
    void bannerDefaultPicture()
    {
        QWidget form;
        form.resize(400, 100);
        auto* area = new QLabel(&form);
        area->setGeometry(10, 10, 234, 60);
        area->setAutoFillBackground(true);
        QPalette white = area->palette();
        white.setColor(QPalette::Window, Qt::white);
        area->setPalette(white);
        mwiProxyState proxy{};
        auto owned = std::make_unique<banner::Action>(&form, area, env->Path(), &proxy);
        banner::Action* action = owned.get();
        QVERIFY(action->isStopped());
        action->startShowBanner(QStringLiteral("Tolmar"), true);
        QVERIFY(!action->isStopped());
        QCOMPARE(action->placePath(), QStringLiteral("/Tolmar"));
        QCOMPARE(action->accountPath(), QStringLiteral("/real"));
        bannerParam param{12.5f, 0, 3};
        action->setNewProfitLoss(param);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(action->pictureButton()->size(), area->size());
        const QImage picture = area->grab().toImage();
        const QImage expected = action->defaultPicture().toImage().convertToFormat(picture.format());
        QVERIFY(!action->defaultPicture().isNull());
        int differing = 0;
        for (int y = 0; y < picture.height(); y += 3)
            for (int x = 0; x < picture.width(); x += 3)
                differing += picture.pixelColor(x, y) != expected.pixelColor(x, y);
        QCOMPARE(differing, 0);
        QSignalSpy clicked(action, SIGNAL(clickedBanner(QString)));
        QTest::mouseClick(action->pictureButton(), Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
        QVERIFY(clicked.first().first().toString().startsWith(QStringLiteral("http")));
        action->stopShowBanner();
        QVERIFY(action->isStopped());
        QVERIFY(QDir(env->Path()).entryList(QDir::Files).isEmpty());
    }
};

// The statement request on the dealing widget's own session.
class TestStartReport : public QObject
{
    Q_OBJECT

    std::unique_ptr<fxtest::TestEnvironment> env;
    std::unique_ptr<CWidgetSession> w;

private slots:
    void init()
    {
        env = std::make_unique<fxtest::TestEnvironment>();
        dealing::setSoundPlayer([](int, const QString&) {});
        dealing::setModalRunner([](QDialog&) { return int(QDialog::Accepted); });
        w = std::make_unique<CWidgetSession>();
        QVERIFY(w->logIn(0));
    }
    void cleanup()
    {
        dealing::setModalRunner(nullptr);
        dealing::setSoundPlayer(nullptr);
        w.reset();
        env.reset();
    }

    // OK asks for the statement of the day chosen; while it comes the request is busy in
    // the registry and the window cannot close; its arrival shows it
    // through the dealing window and ends the request.
    void requestAndArrival()
    {
        QPointer<CStartReport> dialog = new CStartReport(w->session(), w->widget.get());
        dialog->ShowDialog();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.data()));
        dialog->periodButton(CStartReport::pkToday)->click();
        QSignalSpy busy(w->session(), SIGNAL(BusyServerForOperation()));
        QTest::mouseClick(dialog->buildButton(), Qt::LeftButton);
        QTRY_COMPARE(w->bodiesOf(200).size(), 1);
        const QByteArray request = w->bodiesOf(200).first();
        QCOMPARE(request.size(), 4 + 8 + 8 + 1 + 1);
        double from = 0, to = 0;
        std::memcpy(&from, request.constData() + 4, 8);
        std::memcpy(&to, request.constData() + 12, 8);
        const double today = double(QDateTime(QDate::currentDate(), QTime(0, 0)).toSecsSinceEpoch()) / 86400 + 25569;
        QCOMPARE(from, today);
        QVERIFY(std::fabs(to - (today + 86399.0 / 86400.0)) < 1e-9);
        QCOMPARE(busy.count(), 1);
        QVERIFY(dialog->registryEntry().isBusy());
        QVERIFY(!dialog->buildButton()->isEnabled());
        dialog->close();
        QVERIFY(dialog->isVisible());

        QSignalSpy caught(w->session(), SIGNAL(ReportCatch(int)));
        std::vector<unsigned char> end;
        dealproto::ByteWriter(end).i32(firstWord(request));
        w->dealer->Send(RoleData, 199, QByteArray(reinterpret_cast<const char*>(end.data()), int(end.size())));
        QVERIFY(caught.wait(5000));
        QVERIFY(!dialog->registryEntry().isBusy());
        QVERIFY(!dialog->isVisible());
        QString period, second, sort, dates;
        dialog->getNameTypeSortDateOperation(period, second, sort, dates);
        QCOMPARE(period, QStringLiteral("today"));
        QVERIFY(dates.startsWith(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy "))));
        delete dialog;
    }

    // Cancel while waiting sends the cancel and keeps the window; again closes it.
    void cancelWhileWaiting()
    {
        auto* dialog = new CStartReport(w->session(), w->widget.get());
        dialog->ShowDialog();
        QTest::mouseClick(dialog->buildButton(), Qt::LeftButton);
        QTRY_COMPARE(w->bodiesOf(200).size(), 1);
        const int cancels = w->bodiesOf(18).size();
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        QTRY_COMPARE(w->bodiesOf(18).size(), cancels + 1);
        QVERIFY(dialog->isVisible());
        QVERIFY(!dialog->registryEntry().isBusy());
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        QVERIFY(!dialog->isVisible());
        delete dialog;
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int status = 0;
    {
        TestAccountDialogs dialogs;
        status |= QTest::qExec(&dialogs, argc, argv);
    }
    {
        TestStartReport report;
        status |= QTest::qExec(&report, argc, argv);
    }
    return status;
}

#include "tst_accountdialogs.moc"
