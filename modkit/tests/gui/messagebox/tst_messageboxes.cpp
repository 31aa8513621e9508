// Message boxes read whole: each box runs for real, shown in its own nested
// loop, and what it shows is checked, not only its text: every line the
// label lays out lies inside the box, the box on the screen, and the
// picture has the ink of each line out to its end.
#include "modkit/gui/dialogprovider.h"
#include "modkit/gui/fxmessagebox.h"
#include "modkit/testing/shownboxes.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QtTest>

using fxtest::CShownBoxes;

class tst_messageboxes : public QObject
{
    Q_OBJECT

private slots:
    void everyLineOnScreen_data();
    void everyLineOnScreen();
    void shortLinesKeepTheirBreaks();
    void longTextCutWithANotice_data();
    void longTextCutWithANotice();
};

void tst_messageboxes::everyLineOnScreen_data()
{
    QTest::addColumn<bool>("kitBox");
    QTest::addColumn<QString>("text");
    const QString folder = QStringLiteral("/home/trader.with.a.rather.long.account.name/Documents/Statements/2026/"
                                          "Practice account statements kept for the tax office/December");
    const QList<QPair<QString, QString>> texts = {
        {"the keyring notice",
         "The proxy password could not be stored in the desktop keyring (no keyring answered, or it refused the "
         "password). It is used until the program ends; after the next start, type it again on the Proxy page."},
        {"a file name with a long path",
         "The report was saved to the file " + folder + "/statement-of-account-DB123456-2026-12-17.html"},
        {"one unbroken word wider than the screen",
         "The server sent the token " + QString("A1b2C3d4E5f6G7h8").repeated(12) + " and closed the line."},
        {"several long lines of a server's text",
         "The dealer answered: the trade cannot be opened because the account's free margin does not cover the "
         "required margin of the trade at the current price.\n"
         "Reduce the trade size or close one of the open positions, then try again.\n"
         "Reference: " +
             QString("0123456789").repeated(30)},
        {"a long line with a tab and double spaces",
         "Column one\tcolumn two  and  a  sentence  that  runs  on  long  enough  to  need  a  second  line  on  "
         "any  screen  of  ordinary  width  when  nothing  breaks  it  before."},
    };
    for (const QPair<QString, QString>& text : texts) {
        QTest::addRow("kit box, %s", qPrintable(text.first)) << true << text.second;
        QTest::addRow("plain box, %s", qPrintable(text.first)) << false << text.second;
    }
}

// Whatever its source, a line longer than the screen is wrapped within the
// box, and the box stays on the screen: nothing the trader must read is cut.
// The kit's boxes and those built plainly alike.
void tst_messageboxes::everyLineOnScreen()
{
    QFETCH(bool, kitBox);
    QFETCH(QString, text);
    CShownBoxes boxes;
    if (kitBox) {
        CFxMessageBox::warning(nullptr, "Warning", text, QMessageBox::Ok, QMessageBox::Ok);
    } else {
        QMessageBox plain(QMessageBox::Warning, "Warning", text, QMessageBox::Ok);
        fx::Dialogs().execMessageBox(plain);
    }
    QCOMPARE(boxes.shown().size(), 1);
    const CShownBoxes::Shown& box = boxes.shown().first();
    box.picture.save(QDir(QCoreApplication::applicationDirPath())
                         .filePath(QString("messagebox-%1.png").arg(QTest::currentDataTag()).replace(' ', '-')));
    QVERIFY(box.laidOut);
    QVERIFY2(box.cut.isEmpty(), qPrintable("cut: " + box.cut.join(" | ")));
    QVERIFY2(box.screen.contains(box.frame), qPrintable(QString("box %1,%2 %3x%4 on a screen %5 wide")
                                                            .arg(box.frame.x())
                                                            .arg(box.frame.y())
                                                            .arg(box.frame.width())
                                                            .arg(box.frame.height())
                                                            .arg(box.screen.width())));
    QVERIFY(box.lines.size() >= 2);
    // The words are the program's own, no letter changed or lost (a long run
    // may only gain invisible break opportunities).
    QCOMPARE(QString(box.text).remove(QChar(0x200B)), text);
}

// Lines that fit keep the breaks the text asks for and no others.
void tst_messageboxes::shortLinesKeepTheirBreaks()
{
    CShownBoxes boxes;
    const QString text = "Attention! Realtime quotes will not refresh in offline mode.\nGo offline?";
    CFxMessageBox::question(nullptr, "Warning", text, "Yes", "No", QString(), 0, 1);
    QCOMPARE(boxes.shown().size(), 1);
    const CShownBoxes::Shown& box = boxes.shown().first();
    QVERIFY(box.laidOut);
    QVERIFY2(box.cut.isEmpty(), qPrintable("cut: " + box.cut.join(" | ")));
    QCOMPARE(box.lines, QStringList({"Attention! Realtime quotes will not refresh in offline mode.", "Go offline?"}));
    QCOMPARE(box.text, text);
}

void tst_messageboxes::longTextCutWithANotice_data()
{
    QTest::addColumn<bool>("kitBox");
    QTest::addColumn<QString>("text");
    QString words;
    for (int i = 0; words.size() < 100 * 1024; ++i)
        words += QStringLiteral("word%1 ").arg(i);
    QString lines;
    for (int i = 0; lines.size() < 100 * 1024; ++i)
        lines += QStringLiteral("line %1\n").arg(i);
    const QString run = "The server sent " + QString("A1b2C3d4E5f6G7h8").repeated(100 * 1024 / 16);
    const QList<QPair<QString, QString>> texts = {
        {"100 KB of words", words}, {"100 KB of short lines", lines}, {"100 KB without a break", run}};
    for (const QPair<QString, QString>& text : texts) {
        QTest::addRow("kit box, %s", qPrintable(text.first)) << true << text.second;
        QTest::addRow("plain box, %s", qPrintable(text.first)) << false << text.second;
    }
}

// A box handed a server's or a file's whole text shows its beginning and
// says that the rest is not shown; the box stays on the screen, every line
// of what it shows whole.
void tst_messageboxes::longTextCutWithANotice()
{
    QFETCH(bool, kitBox);
    QFETCH(QString, text);
    CShownBoxes boxes;
    if (kitBox) {
        CFxMessageBox::warning(nullptr, "Warning", text, QMessageBox::Ok, QMessageBox::Ok);
    } else {
        QMessageBox plain(QMessageBox::Warning, "Warning", text, QMessageBox::Ok);
        fx::Dialogs().execMessageBox(plain);
    }
    QCOMPARE(boxes.shown().size(), 1);
    const CShownBoxes::Shown& box = boxes.shown().first();
    box.picture.save(QDir(QCoreApplication::applicationDirPath())
                         .filePath(QString("messagebox-%1.png").arg(QTest::currentDataTag()).replace(' ', '-')));
    QVERIFY(box.laidOut);
    QVERIFY2(box.cut.isEmpty(), qPrintable("cut: " + box.cut.join(" | ")));
    QVERIFY(box.screen.contains(box.frame));
    const QString notice = "[The message is too long: only its beginning is shown.]";
    QStringList shown = box.lines;
    while (!shown.isEmpty() && shown.last().trimmed().isEmpty())
        shown.removeLast();
    // The notice stands last, after a blank line; it may wrap.
    QString last;
    while (!shown.isEmpty() && !shown.last().trimmed().isEmpty())
        last.prepend(shown.takeLast());
    QCOMPARE(last.simplified(), notice);
    QVERIFY(!shown.isEmpty());
    // Above the notice, the text's beginning, no letter changed.
    QString beginning;
    for (const QString& line : shown)
        beginning += line;
    QString bare = QString(text).remove(QLatin1Char('\n')).remove(QLatin1Char(' '));
    beginning.remove(QLatin1Char(' ')).remove(QLatin1Char('\n')).remove(QChar::LineSeparator);
    QVERIFY(beginning.size() > 50);
    QVERIFY(bare.startsWith(beginning));
}

QTEST_MAIN(tst_messageboxes)
#include "tst_messageboxes.moc"
