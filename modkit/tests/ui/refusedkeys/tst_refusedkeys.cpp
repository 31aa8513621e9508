// Whole-number fields under the rule of refused keys, as the settings use
// them (a spin box, a line edit with an integer validator), in four locales,
// typed key by key and pasted: a refused key (a decimal mark, a group mark,
// a blank) never makes the number larger, and the field says what was not
// taken; deleting, moving the cursor, clicking or leaving ends the run.
#include "modkit/ui/refusedkeys.h"

#include "modkit/ui/typingrun.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QIntValidator>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QTimer>
#include <QSpinBox>
#include <QtTest>

#include <memory>

namespace {
// The two spin boxes differ in range because group marks matter only in the larger one; the line
// edit shows the same rule resting on a validator alone.
enum Field { SmallSpin, LargeSpin, IntEdit };

// A field of the kind, with what keys go to and what reads its text.
struct Under
{
    // Owns the whole field. For the line edit, edit is this same object; for a spin box it is the
    // inner line edit, so neither pointer may outlive the widget.
    std::unique_ptr<QWidget> widget;
    QLineEdit* edit = nullptr;
    CRefusedKeys* keys = nullptr;

    explicit Under(Field kind)
    {
        if (kind == IntEdit) {
            auto* line = new QLineEdit();
            // The validator is a child of the line edit and goes with it, since setValidator takes
            // no ownership.
            line->setValidator(new QIntValidator(0, 65000, line));
            widget.reset(line);
            edit = line;
            keys = refusedkeys::guard(line);
        } else {
            auto* box = new QSpinBox();
            // Qt reads group marks in a spin box only from a thousand up.
            box->setRange(0, kind == SmallSpin ? 99 : 100000);
            widget.reset(box);
            // A spin box keeps its line edit protected, so it is looked up among the children.
            // Tests send keys to the box, as a user's focus would, and read the text here.
            edit = box->findChild<QLineEdit*>();
            keys = refusedkeys::guardSpinBox(box);
            // A new spin box shows "0". Clearing the text makes it start blank like the line edit,
            // so that typing 15 doesn't begin behind a zero; the value stays 0.
            box->clear();
        }
    }
    // What the owner stores: the spin box's value, the line edit's number.
    int stored() const
    {
        if (auto* box = qobject_cast<QSpinBox*>(widget.get()))
            return box->value();
        // An empty or unreadable text gives -1, which lies outside the validator's range and so
        // can't be mistaken for a stored 0.
        bool ok = false;
        const int read = edit->text().toInt(&ok);
        return ok ? read : -1;
    }
};
} // namespace

// Needed for Field to be used as a test data column. The macro has to stand outside any namespace,
// and before the first addColumn<Field>.
Q_DECLARE_METATYPE(Field)

class TestRefusedKeys : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each data row. The default locale is global to the program, so without this a
    // German row would still be in force in the tests that set none.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void wholeNumbers_data()
    {
        QTest::addColumn<Field>("field");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("paste");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("stored");
        QTest::addColumn<QStringList>("notTaken");
        // Every field is crossed with four locales and six inputs, 72 rows in all. The locales
        // disagree on which mark is the decimal one and which groups digits, yet the expected
        // results are the same throughout.
        const QList<QPair<Field, const char*>> fields{
            {SmallSpin, "spin box to 99"}, {LargeSpin, "spin box to 100000"}, {IntEdit, "integer field"}};
        for (const auto& field : fields) {
            for (const char* locale : {"C", "en_US", "de_DE", "fr_FR"}) {
                const QString name(locale);
                QTest::addRow("%s, %s: 15 typed", field.second, locale)
                    << field.first << name << "15" << false << "15" << 15 << QStringList();
                // Dropping just the mark would leave 15, ten times the amount meant. Instead the 5
                // is held back with the mark, and both are kept as one entry, ".5", not two.
                QTest::addRow("%s, %s: 1.5 typed", field.second, locale)
                    << field.first << name << "1.5" << false << "1" << 1 << QStringList{".5"};
                QTest::addRow("%s, %s: 1,5 typed", field.second, locale)
                    << field.first << name << "1,5" << false << "1" << 1 << QStringList{",5"};
                QTest::addRow("%s, %s: 2 5 typed", field.second, locale)
                    << field.first << name << "2 5" << false << "2" << 2 << QStringList{" 5"};
                // A paste is judged as a whole, so not even the leading 1 gets in. The field stays
                // blank: the spin box still holds 0, and the line edit has no number, hence -1.
                QTest::addRow("%s, %s: 1.5 pasted", field.second, locale)
                    << field.first << name << "1.5" << true << "" << (field.first == IntEdit ? -1 : 0)
                    << QStringList{"1.5"};
                QTest::addRow("%s, %s: 1,5 pasted", field.second, locale)
                    << field.first << name << "1,5" << true << "" << (field.first == IntEdit ? -1 : 0)
                    << QStringList{"1,5"};
            }
        }
    }
    void wholeNumbers()
    {
        QFETCH(Field, field);
        QFETCH(QString, locale);
        QFETCH(QString, typed);
        QFETCH(bool, paste);
        QFETCH(QString, shown);
        QFETCH(QStringList, notTaken);
        // Has to come before the field is built, because widgets and validators take the default
        // locale when they are constructed.
        QLocale::setDefault(QLocale(locale));
        Under under(field);
        QVERIFY(under.edit && under.keys);
        if (paste) {
            QGuiApplication::clipboard()->setText(typed);
            QTest::keyClick(under.widget.get(), Qt::Key_V, Qt::ControlModifier);
        } else {
            QTest::keyClicks(under.widget.get(), typed);
        }
        QCOMPARE(under.edit->text(), shown);
        // QTEST fetches the expected value from the "stored" column itself, which is why that
        // column has no QFETCH above.
        QTEST(under.stored(), "stored");
        QCOMPARE(under.keys->notTaken(), notTaken);
        // The note has to quote the last entry not taken, marks included, so that the user sees
        // exactly what is missing from the field.
        if (!notTaken.isEmpty())
            QVERIFY2(under.keys->lastNote().contains('"' + notTaken.last() + '"'), qPrintable(under.keys->lastNote()));
    }

    // What ends the run of keys not taken: after it, typing is meant where
    // it goes.
    void runEnds_data()
    {
        QTest::addColumn<Field>("field");
        QTest::addColumn<QString>("ending");
        QTest::addColumn<QString>("shown");
        // Every row types "1.5", does the ending, then types 2. "12" means the run was over and
        // the 2 was taken; "1" means it was still going and the 2 was held back.
        for (const Field field : {SmallSpin, IntEdit}) {
            const char* name = field == IntEdit ? "integer field" : "spin box";
            QTest::addRow("%s: end key", name) << field << "end"
                                               << "12";
            // Backspace both ends the run and deletes the 1, so the 2 typed next stands alone.
            QTest::addRow("%s: backspace", name) << field << "backspace"
                                                 << "2";
            QTest::addRow("%s: click", name) << field << "click"
                                             << "12";
            QTest::addRow("%s: leaving", name) << field << "leave"
                                               << "12";
            // The control row: with nothing between, the 2 is still part of the run.
            QTest::addRow("%s: none", name) << field << ""
                                            << "1";
            // Keys that neither type, delete nor move: typing goes on where
            // the run is, and the digit is not taken.
            QTest::addRow("%s: super", name) << field << "super"
                                             << "1";
            QTest::addRow("%s: F1", name) << field << "f1"
                                          << "1";
            QTest::addRow("%s: insert", name) << field << "insert"
                                              << "1";
            QTest::addRow("%s: copy", name) << field << "copy"
                                            << "1";
            // Alt+digit types the digit: a key of the run.
            QTest::addRow("%s: alt and the digit", name) << field << "alt"
                                                         << "1";
        }
    }
    void runEnds()
    {
        QFETCH(Field, field);
        QFETCH(QString, ending);
        QFETCH(QString, shown);
        Under under(field);
        // Starts the run: the mark is refused and the 5 after it is held back, leaving 1 with the
        // cursor behind it.
        QTest::keyClicks(under.widget.get(), "1.5");
        QCOMPARE(under.edit->text(), QString("1"));
        if (ending == "end") {
            QTest::keyClick(under.widget.get(), Qt::Key_End);
        } else if (ending == "backspace") {
            QTest::keyClick(under.widget.get(), Qt::Key_Backspace);
        } else if (ending == "click") {
            // The click ends the run, but where it puts the cursor depends on the layout. Moving
            // to the end afterwards makes the 2 land behind the 1 in any case.
            QTest::mouseClick(under.edit, Qt::LeftButton, Qt::NoModifier, QPoint(under.edit->width() - 2, 2));
            under.edit->end(false);
        } else if (ending == "leave") {
            // The field is never shown in this test and so has no real focus to lose; the event is
            // sent by hand.
            QFocusEvent out(QEvent::FocusOut);
            QCoreApplication::sendEvent(under.widget.get(), &out);
        } else if (ending == "super") {
            QTest::keyClick(under.widget.get(), Qt::Key_Super_L);
        } else if (ending == "f1") {
            QTest::keyClick(under.widget.get(), Qt::Key_F1);
        } else if (ending == "insert") {
            QTest::keyClick(under.widget.get(), Qt::Key_Insert);
        } else if (ending == "copy") {
            QTest::keyClick(under.widget.get(), Qt::Key_C, Qt::ControlModifier);
        }
        // Here the modified key is itself the digit under test, so it replaces the plain 2 instead
        // of coming before it.
        if (ending == "alt")
            QTest::keyClick(under.widget.get(), '2', Qt::AltModifier);
        else
            QTest::keyClicks(under.widget.get(), "2");
        QCOMPARE(under.edit->text(), shown);
    }

    // A refused key with digits after it (over a selection, or at the
    // cursor) leaves the text as it was: the digits on either side of it
    // are never joined into a number the user did not type, and what is
    // typed on after it is not taken either.
    void refusedBetweenDigits_data()
    {
        QTest::addColumn<Field>("field");
        QTest::addColumn<int>("from"); // of "1234"
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("notTaken");
        // The small spin box is left out, since it could not hold 1234.
        for (const Field field : {LargeSpin, IntEdit}) {
            const char* name = field == IntEdit ? "integer field" : "spin box";
            // With 23 selected, dropping just the mark would let the 5 replace both digits and
            // give 154.
            QTest::addRow("%s: the middle digits", name) << field << 1 << 3 << ".5" << QStringList{".5"};
            // The letter is refused like a mark. Were it dropped alone, the 3 would replace the
            // selected 1 and the field would read 3234.
            QTest::addRow("%s: the first digit", name) << field << 0 << 1 << "e3" << QStringList{"e3"};
            // Nothing is selected here, but the 5 would still slip in between the digits and make
            // 12534.
            QTest::addRow("%s: the cursor between digits", name) << field << 2 << 2 << ".5" << QStringList{".5"};
            // The 5 would go in front and make 51234, which both fields allow, so the range check
            // could not catch it.
            QTest::addRow("%s: the cursor before the digits", name) << field << 0 << 0 << ",5" << QStringList{",5"};
        }
    }
    void refusedBetweenDigits()
    {
        QFETCH(Field, field);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, typed);
        QFETCH(QStringList, notTaken);
        Under under(field);
        QTest::keyClicks(under.widget.get(), "1234");
        QTest::keyClick(under.widget.get(), Qt::Key_End);
        // From the end at 4 the cursor walks left to the selection's right edge, then on to its
        // left edge with Shift held. For 1 and 3 that is one plain step and two with Shift,
        // selecting 23; equal ends select nothing.
        for (int i = 4; i > to; --i)
            QTest::keyClick(under.widget.get(), Qt::Key_Left);
        for (int i = to; i > from; --i)
            QTest::keyClick(under.widget.get(), Qt::Key_Left, Qt::ShiftModifier);
        QTest::keyClicks(under.widget.get(), typed);
        QCOMPARE(under.edit->text(), QStringLiteral("1234"));
        // The stored number is checked as well as the text, since a spin box could show the old
        // digits and still have taken a new value.
        QCOMPARE(under.stored(), 1234);
        QCOMPARE(under.keys->notTaken(), notTaken);
    }

    // The keypad's decimal key types the field's decimal point, whatever
    // the layout puts on it: a French one's ".", a German one's "," under
    // an English locale. A whole-number field refuses it, and what follows.
    void keypadDecimalKey_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("keypad"); // what the key types on the layout
        QTest::addColumn<bool>("decimals");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QStringList>("notTaken");
        // The key sends "." but the field must read "40,5": the mark is chosen by the field's
        // locale, not by the character the layout gives.
        QTest::newRow("fr_FR, a French layout") << "fr_FR"
                                                << "." << true << "40,5" << QStringList();
        QTest::newRow("de_DE, an English layout") << "de_DE"
                                                  << "." << true << "40,5" << QStringList();
        QTest::newRow("en_US, a German layout") << "en_US"
                                                << "," << true << "40.5" << QStringList();
        QTest::newRow("C") << "C"
                           << "." << true << "40.5" << QStringList();
        // The entry says ",5" although the key sent ".", so the key is turned into the locale's
        // decimal mark first and refused afterwards.
        QTest::newRow("de_DE, whole numbers") << "de_DE"
                                              << "." << false << "40" << QStringList{",5"};
        QTest::newRow("fr_FR, whole numbers") << "fr_FR"
                                              << "." << false << "40" << QStringList{",5"};
        QTest::newRow("en_US, whole numbers, a German layout") << "en_US"
                                                               << "," << false << "40" << QStringList{".5"};
    }
    void keypadDecimalKey()
    {
        QFETCH(QString, locale);
        QFETCH(QString, keypad);
        QFETCH(bool, decimals);
        QFETCH(QString, shown);
        QFETCH(QStringList, notTaken);
        // Set before the edit and its validator exist, so that both agree on the decimal mark.
        QLocale::setDefault(QLocale(locale));
        QLineEdit edit;
        if (decimals)
            edit.setValidator(new CNumberValidator(0, 1000, 2, &edit));
        else
            edit.setValidator(new QIntValidator(0, 65000, &edit));
        CRefusedKeys* keys = refusedkeys::guard(&edit);
        QTest::keyClicks(&edit, "40");
        // The keypad modifier is what sets this key apart from the same character typed on the
        // main keys.
        QTest::keyClick(&edit, keypad.at(0).toLatin1(), Qt::KeypadModifier);
        QTest::keyClicks(&edit, "5");
        QCOMPARE(edit.text(), shown);
        QCOMPARE(keys->notTaken(), notTaken);
    }

    // Once what was not taken has been told, the field awaits a change of
    // its text before what it reads may be used: keys, clicks and moves
    // that leave the text as it was are none.
    void toldAwaitsAChangeOfTheText_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("awaits");
        // The control row: being told is not enough by itself, and the field goes on waiting until
        // something is changed.
        QTest::newRow("nothing") << "" << true;
        QTest::newRow("End") << "end" << true;
        QTest::newRow("Home") << "home" << true;
        QTest::newRow("a click") << "click" << true;
        QTest::newRow("Ctrl+C") << "copy" << true;
        QTest::newRow("Ctrl+A") << "all" << true;
        QTest::newRow("F1") << "f1" << true;
        QTest::newRow("Insert") << "insert" << true;
        QTest::newRow("Super") << "super" << true;
        QTest::newRow("the refused key again") << "refused" << true;
        // The selected 2 is replaced by another 2. Keys were taken, yet the text reads 12 before
        // and after, so this is no change.
        QTest::newRow("a digit typed over itself") << "same" << true;
        QTest::newRow("Backspace") << "backspace" << false;
        QTest::newRow("a digit typed") << "digit" << false;
        QTest::newRow("a digit pasted") << "paste" << false;
        // This also ends at 12, but passes through 1 on the way. The change in between counts, so
        // comparing just the first and last text would get this row wrong.
        QTest::newRow("deleted and typed again") << "retype" << false;
        // Text set by code ends the wait just as typing does.
        QTest::newRow("the program's own text") << "set" << false;
    }
    void toldAwaitsAChangeOfTheText()
    {
        QFETCH(QString, action);
        QFETCH(bool, awaits);
        QLineEdit edit;
        edit.setValidator(new QIntValidator(0, 65000, &edit));
        // Works with the typing run directly, without the guard the other tests use, because the
        // states checked here are read from it.
        auto* typing = new CTypingRun(&edit);
        QTest::keyClicks(&edit, "12.5");
        QCOMPARE(edit.text(), QStringLiteral("12"));
        QVERIFY(typing->hasRefusals());
        // Refusals alone don't make the field wait. The order is refuse, tell, then wait for a
        // change.
        QVERIFY(!typing->awaitsChange());
        // Telling hands the state over: the refusals are cleared, the wait begins, and the notice
        // is kept so that it can be read again.
        typing->told(QStringLiteral("told"));
        QVERIFY(!typing->hasRefusals());
        QVERIFY(typing->awaitsChange());
        QCOMPARE(typing->toldNotice(), QStringLiteral("told"));
        if (action == "end") {
            QTest::keyClick(&edit, Qt::Key_End);
        } else if (action == "home") {
            QTest::keyClick(&edit, Qt::Key_Home);
        } else if (action == "click") {
            QTest::mouseClick(&edit, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
        } else if (action == "copy") {
            QTest::keyClick(&edit, Qt::Key_C, Qt::ControlModifier);
        } else if (action == "all") {
            QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
        } else if (action == "f1") {
            QTest::keyClick(&edit, Qt::Key_F1);
        } else if (action == "insert") {
            QTest::keyClick(&edit, Qt::Key_Insert);
        } else if (action == "super") {
            QTest::keyClick(&edit, Qt::Key_Super_L);
        } else if (action == "refused") {
            QTest::keyClicks(&edit, ".");
        } else if (action == "same") {
            // The cursor goes to the end first, so that Shift+Left selects exactly the 2 which is
            // then typed over.
            QTest::keyClick(&edit, Qt::Key_End);
            QTest::keyClick(&edit, Qt::Key_Left, Qt::ShiftModifier);
            QTest::keyClicks(&edit, "2");
        } else if (action == "backspace") {
            QTest::keyClick(&edit, Qt::Key_End);
            QTest::keyClick(&edit, Qt::Key_Backspace);
        } else if (action == "digit") {
            // Moving to the end keeps the text as it is and so can't end the wait; the digit after
            // it does.
            QTest::keyClick(&edit, Qt::Key_End);
            QTest::keyClicks(&edit, "3");
        } else if (action == "paste") {
            QGuiApplication::clipboard()->setText(QStringLiteral("3"));
            QTest::keyClick(&edit, Qt::Key_End);
            QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
        } else if (action == "retype") {
            QTest::keyClick(&edit, Qt::Key_End);
            QTest::keyClick(&edit, Qt::Key_Backspace);
            QTest::keyClicks(&edit, "2");
        } else if (action == "set") {
            edit.setText(QStringLiteral("40"));
        }
        QCOMPARE(typing->awaitsChange(), awaits);
        // Checks that the rows which keep waiting really left 12 in place, and that "same" and
        // "retype" came back to it. Otherwise a row could pass for the wrong reason.
        if (action == "set" || action == "retype" || action == "same" || awaits)
            QCOMPARE(edit.text(), action == "set" ? QStringLiteral("40") : QStringLiteral("12"));
    }

    // A refused key typed over a selection: the selection goes with it, and
    // the digits typed on are not taken ("12", "2" selected, ".5" typed
    // never reads 15). Over all the digits, a refused key is dropped alone
    // and the number is typed anew.
    void typedOverASelection_data()
    {
        QTest::addColumn<Field>("field");
        QTest::addColumn<QString>("selected"); // the tail of "1234" selected
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QStringList>("notTaken");
        for (const Field field : {LargeSpin, IntEdit}) {
            const char* name = field == IntEdit ? "integer field" : "spin box";
            // The 4 is removed and the 5 is held back: the field reads 123, not 1235.
            QTest::addRow("%s: the last digit", name) << field << "4"
                                                      << ".5"
                                                      << "123" << QStringList{".5"};
            QTest::addRow("%s: all but the first digit", name) << field << "234"
                                                               << ",5"
                                                               << "1" << QStringList{",5"};
            // With everything selected no old digit is left for the 5 to join, so only the sign is
            // held back and the 5 begins a new number.
            QTest::addRow("%s: all the digits", name) << field << "1234"
                                                      << "-5"
                                                      << "5" << QStringList{"-"};
            // The control row: an accepted digit replaces the selection as usual, so 34 gives way
            // to 5 and the field reads 125.
            QTest::addRow("%s: a digit taken", name) << field << "34"
                                                     << "5"
                                                     << "125" << QStringList();
        }
    }
    void typedOverASelection()
    {
        QFETCH(Field, field);
        QFETCH(QString, selected);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QStringList, notTaken);
        Under under(field);
        QTest::keyClicks(under.widget.get(), "1234");
        QTest::keyClick(under.widget.get(), Qt::Key_End);
        // Selects backwards from the end, one digit for each character of the expected tail; the
        // check below makes sure the selection is the one meant.
        for (int i = 0; i < selected.size(); ++i)
            QTest::keyClick(under.widget.get(), Qt::Key_Left, Qt::ShiftModifier);
        QCOMPARE(under.edit->selectedText(), selected);
        QTest::keyClicks(under.widget.get(), typed);
        QCOMPARE(under.edit->text(), shown);
        QCOMPARE(under.keys->notTaken(), notTaken);
    }

    // Text an input method commits (a composed key) comes without a key
    // event: after a refused key it is not taken either, and before one it
    // is refused as the key would be.
    void inputMethodText_data()
    {
        QTest::addColumn<Field>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QStringList>("notTaken");
        for (const Field field : {SmallSpin, IntEdit}) {
            const char* name = field == IntEdit ? "integer field" : "spin box";
            // The typed mark has opened a run, so the committed 5 joins it: one entry, ".5",
            // though the two came in by different ways.
            QTest::addRow("%s: after a refused key", name) << field << "1."
                                                           << "1" << QStringList{".5"};
            QTest::addRow("%s: after digits", name) << field << "1"
                                                    << "15" << QStringList();
        }
    }
    void inputMethodText()
    {
        QFETCH(Field, field);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QStringList, notTaken);
        Under under(field);
        under.widget->show();
        QVERIFY(QTest::qWaitForWindowExposed(under.widget.get()));
        under.widget->activateWindow();
        under.widget->setFocus();
        // Activating a window takes effect only once the window system answers, so the focus is
        // waited for, not assumed.
        QTRY_VERIFY(under.edit->hasFocus());
        QTest::keyClicks(under.widget.get(), typed);
        QInputMethodEvent composed;
        // Carries the 5 as committed text with no key press, so code that watches key events alone
        // would let it through and the field would read 15.
        composed.setCommitString(QStringLiteral("5"));
        QCoreApplication::sendEvent(under.widget.get(), &composed);
        QCOMPARE(under.edit->text(), shown);
        QCOMPARE(under.keys->notTaken(), notTaken);
    }

    // Pasted from the field's own menu, in the menu's own loop: the text is
    // taken or refused whole and told, as a paste by key is; a refused one
    // never leaves the field reading another amount without a word.
    void pastedFromTheMenu_data()
    {
        QTest::addColumn<Field>("field");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QStringList>("notTaken");
        for (const Field field : {SmallSpin, IntEdit}) {
            const char* name = field == IntEdit ? "integer field" : "spin box";
            // The field already holds 1, so a paste that lost its mark would read 15. The refused
            // text has to leave the 1 as it was.
            QTest::addRow("%s: a decimal fraction", name) << field << ".5"
                                                          << "1" << QStringList{".5"};
            // Losing the letter would give 13, which both fields would accept.
            QTest::addRow("%s: a power of ten", name) << field << "e3"
                                                      << "1" << QStringList{"e3"};
            QTest::addRow("%s: a digit", name) << field << "5"
                                               << "15" << QStringList();
        }
    }
    void pastedFromTheMenu()
    {
        QFETCH(Field, field);
        QFETCH(QString, clipboard);
        QFETCH(QString, shown);
        QFETCH(QStringList, notTaken);
        Under under(field);
        under.widget->show();
        QVERIFY(QTest::qWaitForWindowExposed(under.widget.get()));
        QTest::keyClicks(under.widget.get(), QStringLiteral("1"));
        QCOMPARE(under.edit->text(), QStringLiteral("1"));
        QGuiApplication::clipboard()->setText(clipboard);
        bool chosen = false;
        // The menu may run its own event loop, in which case sending the request doesn't return
        // until the menu closes. The timer has to be running by then, as it alone can answer from
        // inside that loop.
        QTimer answer;
        answer.setInterval(10);
        QObject::connect(&answer, &QTimer::timeout, [&chosen, &answer] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            // The menu isn't open yet; the next tick looks again.
            if (!menu)
                return;
            // Stopped before anything is triggered, so that a later tick can't answer twice.
            answer.stop();
            // The entry is found by the shortcut shown after the tab, because its words depend on
            // the translation.
            const QString paste = QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
            for (QAction* action : menu->actions())
                if (action->text().endsWith('\t' + paste) && action->isEnabled()) {
                    chosen = true;
                    // The menu is closed first and the action triggered after. Leaving at once
                    // matters too, as the list of actions shouldn't be walked further once the
                    // menu is closing.
                    menu->close();
                    action->trigger();
                    return;
                }
            // With no usable paste entry the menu is still closed, or its loop would never end.
            // The test then fails on "chosen" and doesn't hang.
            menu->close();
        });
        answer.start();
        const QPoint at(4, 4);
        QContextMenuEvent request(QContextMenuEvent::Mouse, at, under.edit->mapToGlobal(at));
        // Goes to the inner line edit even for a spin box, since the text's own menu is the one
        // wanted.
        QCoreApplication::sendEvent(under.edit, &request);
        // Waits, so the test also holds if the menu is opened without blocking.
        QTRY_VERIFY(chosen);
        QCOMPARE(under.edit->text(), shown);
        QCOMPARE(under.keys->notTaken(), notTaken);
        if (!notTaken.isEmpty())
            QVERIFY2(under.keys->lastNote().contains('"' + notTaken.last() + '"'), qPrintable(under.keys->lastNote()));
    }

    // A drag is not let into the field: what it would bring could neither
    // be read key by key nor told.
    void dragIsNotTaken()
    {
        for (const Field field : {SmallSpin, IntEdit}) {
            Under under(field);
            under.widget->show();
            QVERIFY(QTest::qWaitForWindowExposed(under.widget.get()));
            QTest::keyClicks(under.widget.get(), QStringLiteral("1"));
            QMimeData data;
            data.setText(QStringLiteral(".5"));
            const QPoint at(4, 4);
            // Offers both copy and move, so the refusal can't be put down to an action the field
            // doesn't support.
            QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(under.edit, &enter);
            QVERIFY(!enter.isAccepted());
            // Qt delivers no drop after a refused enter, so one is sent by hand: even then the
            // text must stay 1 and not become 15.
            QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(under.edit, &drop);
            QCOMPARE(under.edit->text(), QStringLiteral("1"));
        }
    }
};

QTEST_MAIN(TestRefusedKeys)
#include "tst_refusedkeys.moc"
