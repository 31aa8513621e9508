// A number field under the rule of refused keys in the window that holds
// it: where the note that names a refused key is shown (never over a button,
// another field or a line kept clear, so the first click on a button
// presses it), which clipboard a paste key is judged against, and the
// field's own menu (its paste goes into the text as the trader left it;
// it goes when its dialog is hidden).
#include "modkit/testing/fieldnote.h"
#include "modkit/ui/refusedkeys.h"
#include "modkit/ui/typingrun.h"

#include <QClipboard>
#include <QDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QIntValidator>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegion>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>
#include <QWindow>
#include <QtTest>

#include <memory>

namespace {
using fxtest::clickAsOnScreen;
using fxtest::onScreen;
using fxtest::shownNote;

// A dialog with a whole-number field, its buttons and lines laid out as a
// terminal's dialogs lay them.
struct Box
{
    enum Layout {
        // The demo top-up: a caption, the field, OK and Cancel right under it.
        SmallBox,
        // A limit: its two choices above and left of the field, its arrows
        // right of it, and the line that says what it takes under it.
        LimitChoice,
        // The field in the top-left corner, the buttons right under it.
        Corner,
    };

    std::unique_ptr<QDialog> dialog{new QDialog};
    QLineEdit* field = nullptr;
    QPushButton* ok = nullptr;
    QLabel* hint = nullptr;
    CRefusedKeys* keys = nullptr;

    explicit Box(Layout layout)
    {
        field = new QLineEdit(dialog.get());
        field->setValidator(new QIntValidator(0, 1000000, field));
        keys = refusedkeys::guard(field);
        keys->setForm(QStringLiteral("An amount is whole dollars, with \",\" or a blank only between groups of "
                                     "three digits."));
        ok = new QPushButton(QStringLiteral("OK"), dialog.get());
        QObject::connect(ok, &QPushButton::clicked, dialog.get(), &QDialog::accept);
        auto* cancel = new QPushButton(QStringLiteral("Cancel"), dialog.get());
        QObject::connect(cancel, &QPushButton::clicked, dialog.get(), &QDialog::reject);
        switch (layout) {
        case SmallBox:
            dialog->setFixedSize(300, 105);
            (new QLabel(QStringLiteral("Replenish Demo Account, $"), dialog.get()))->setGeometry(10, 10, 280, 20);
            field->setGeometry(50, 40, 200, 20);
            ok->setGeometry(40, 70, 100, 25);
            cancel->setGeometry(160, 70, 100, 25);
            break;
        case LimitChoice: {
            dialog->setFixedSize(425, 356);
            (new QRadioButton(QStringLiteral("by full account balance"), dialog.get()))->setGeometry(25, 221, 187, 19);
            (new QRadioButton(QStringLiteral("by the amount of"), dialog.get()))->setGeometry(25, 243, 155, 19);
            field->setGeometry(178, 239, 92, 18);
            (new QPushButton(dialog.get()))->setGeometry(270, 238, 15, 10);
            (new QPushButton(dialog.get()))->setGeometry(270, 248, 15, 10);
            hint = new QLabel(QStringLiteral("Loss can be set from $10.00"), dialog.get());
            hint->setGeometry(48, 260, 357, 17);
            CTypingRun::keepClearOfNotes(hint);
            ok->setGeometry(15, 290, 195, 50);
            cancel->setGeometry(230, 300, 112, 30);
            break;
        }
        case Corner:
            dialog->setFixedSize(300, 70);
            field->setGeometry(0, 0, 200, 20);
            ok->setGeometry(0, 24, 100, 25);
            cancel->setGeometry(110, 24, 100, 25);
            break;
        }
    }
    // Shows the dialog with the field holding "1", then types a key the
    // field refuses; the note is up on return.
    bool refuseAKey()
    {
        field->setText(QStringLiteral("1"));
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("."));
        return QTest::qWaitFor([] { return shownNote() != nullptr; }, 5000);
    }
    // What the trader is to see and press besides the note.
    QList<QWidget*> keptClear() const
    {
        QList<QWidget*> kept{field};
        for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
            kept << button;
        if (hint)
            kept << hint;
        return kept;
    }
};

// The terminal's main window behind a dialog: the whole screen of buttons
// (its toolbar, its panels), each counting its presses.
struct Behind
{
    std::unique_ptr<QWidget> window{new QWidget};
    int pressed = 0;

    Behind()
    {
        window->setGeometry(QGuiApplication::primaryScreen()->geometry());
        for (int y = 0; y < window->height(); y += 30)
            for (int x = 0; x < window->width(); x += 100) {
                auto* button = new QPushButton(QStringLiteral("Settings"), window.get());
                button->setGeometry(x, y, 100, 30);
                QObject::connect(button, &QPushButton::clicked, [this] { ++pressed; });
            }
        window->show();
    }
};

// The point of the note a click is to land on: where it reaches out of
// window, if it does, else its middle.
QPoint pointOfTheNote(const QWidget* window)
{
    const QRect note = shownNote()->frameGeometry();
    const QRegion outside = QRegion(note) - QRegion(window->frameGeometry());
    for (const QRect& part : outside)
        if (part.width() > 2 && part.height() > 2)
            return part.center();
    return note.center();
}
} // namespace

Q_DECLARE_METATYPE(Box::Layout)

class TestTypingField : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        fxtest::closeNote();
        QToolTip::hideText();
        QTRY_VERIFY(!shownNote());
    }

    void noteHidesNothing_data()
    {
        QTest::addColumn<Box::Layout>("layout");
        QTest::newRow("a box of 300 by 105, its buttons under the field") << Box::SmallBox;
        QTest::newRow("a limit: choices above, arrows beside, a hint under") << Box::LimitChoice;
        QTest::newRow("the field in the window's top-left corner") << Box::Corner;
    }
    // The note is where the trader sees it, and it hides neither the field,
    // nor a button, nor the line kept clear: on the screen as the trader
    // sees it, every one of them is drawn as the dialog draws it.
    void noteHidesNothing()
    {
        QFETCH(Box::Layout, layout);
        Box box(layout);
        box.dialog->move(40, 60);
        box.dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.dialog.get()));
        QVERIFY(box.refuseAKey());
        CFieldNote* tip = shownNote();
        QCOMPARE(fxtest::noteText(), box.keys->lastNote());
        const QRect note = tip->frameGeometry();
        const QString hidden = fxtest::hiddenByTheNote(box.keptClear());
        QVERIFY2(hidden.isEmpty(), qPrintable(hidden));
        // Within the dialog where it has room; where it has none (no other
        // window here), beside it, over none of it.
        const QString outside = fxtest::noteOutside(box.dialog.get());
        if (layout == Box::LimitChoice)
            QVERIFY2(outside.isEmpty(), qPrintable(outside));
        else
            QVERIFY2(outside.isEmpty() || !note.intersects(box.dialog->frameGeometry()), qPrintable(outside));
        QVERIFY(!tip->letsClicksThrough());
        const QRect field = onScreen(box.field);
        QVERIFY2(note.top() <= field.bottom() + 60 && note.bottom() >= field.top() - 60 &&
                     note.left() <= field.right() + 60 && note.right() >= field.left() - 60,
                 "the note is next to the field");
        // On the screen, the note over the dialog: the OK button and the
        // field seen as the dialog draws them, and the note seen whole.
        QVERIFY(fxtest::seenAsDrawn(box.dialog.get(), box.ok));
        QVERIFY(fxtest::seenAsDrawn(box.dialog.get(), box.field));
        QPoint origin;
        const QImage screen = fxtest::screenWithTheNote(box.dialog.get(), &origin);
        const QImage noteDrawn = tip->grab().toImage().convertToFormat(screen.format());
        QCOMPARE(screen.copy(QRect(tip->geometry().topLeft() - origin, noteDrawn.size())), noteDrawn);
    }

    // In the dialog's own loop: the note shown, the first click on OK
    // (where it stands on the screen) presses it.
    void firstClickPressesTheButton_data() { noteHidesNothing_data(); }
    void firstClickPressesTheButton()
    {
        QFETCH(Box::Layout, layout);
        Box box(layout);
        box.dialog->move(40, 60);
        bool noted = false;
        QTimer::singleShot(0, box.dialog.get(), [&] {
            if (!QTest::qWaitForWindowExposed(box.dialog.get()) || !box.refuseAKey()) {
                box.dialog->done(2);
                return;
            }
            noted = true;
            clickAsOnScreen(box.ok);
            // A click that only closed the note leaves the dialog up.
            QTimer::singleShot(1000, box.dialog.get(), [&box] { box.dialog->done(3); });
        });
        const int result = box.dialog->exec();
        QVERIFY(noted);
        QCOMPARE(result, int(QDialog::Accepted));
    }

    // A window packed with buttons on a whole screen leaves the note no
    // clear place: a click on a button it stands over still presses that
    // button, at the first click.
    void clickGoesThroughTheNote()
    {
        QDialog dialog;
        dialog.setGeometry(QGuiApplication::primaryScreen()->geometry());
        QList<QPushButton*> buttons;
        for (int y = 0; y < dialog.height(); y += 20)
            for (int x = 0; x < dialog.width(); x += 80) {
                auto* button = new QPushButton(QStringLiteral("B"), &dialog);
                button->setGeometry(x, y, 80, 20);
                buttons << button;
            }
        auto* field = new QLineEdit(&dialog);
        field->setValidator(new QIntValidator(0, 1000000, field));
        refusedkeys::guard(field);
        field->setGeometry(dialog.width() / 2 - 40, dialog.height() / 2, 80, 20);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        field->setText(QStringLiteral("1"));
        QTest::keyClicks(field, QStringLiteral("."));
        QTRY_VERIFY(shownNote());
        const QRect note = shownNote()->frameGeometry();
        QPushButton* under = nullptr;
        for (QPushButton* button : qAsConst(buttons))
            if (button->isVisible() && note.contains(onScreen(button).center()))
                under = button;
        QVERIFY(under);
        QSignalSpy pressed(under, &QPushButton::clicked);
        clickAsOnScreen(under);
        QCOMPARE(pressed.count(), 1);
    }

    // A note longer than its dialog is wide: its lines are wrapped to the
    // dialog's width, and it lies within it, hiding nothing kept clear.
    void noteIsWrappedWithinItsWindow()
    {
        Box box(Box::LimitChoice);
        box.keys->setForm(QStringLiteral("An amount is whole dollars, with \",\" or a blank only between groups of "
                                         "three digits, and at most the money free for a deal on this account "
                                         "after its open positions' margin is set aside."));
        box.dialog->move(40, 60);
        box.dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.dialog.get()));
        QVERIFY(box.refuseAKey());
        CFieldNote* note = shownNote();
        QCOMPARE(note->text(), box.keys->lastNote());
        const QFontMetrics metrics(note->font());
        QVERIFY2(metrics.horizontalAdvance(note->text()) > box.dialog->width(), "a note longer than the dialog");
        const QString outside = fxtest::noteOutside(box.dialog.get());
        QVERIFY2(outside.isEmpty(), qPrintable(outside));
        QVERIFY2(note->height() >= 2 * metrics.lineSpacing(), "its lines wrapped");
        const QString hidden = fxtest::hiddenByTheNote(box.keptClear());
        QVERIFY2(hidden.isEmpty(), qPrintable(hidden));
        // Every word of it is drawn: the wrapped lines fit the note.
        const QRect needed = metrics.boundingRect(QRect(0, 0, note->width() - 4, 1 << 20),
                                                  Qt::AlignLeft | Qt::TextWordWrap, note->text());
        QVERIFY(needed.height() <= note->height());
        QVERIFY(!note->letsClicksThrough());
    }

    // The dialog stands over the main window's buttons. In the dialog's own
    // loop, a click on the note closes it, and goes nowhere else: no button
    // of the main window is pressed, and the dialog goes on.
    void clickOnTheNoteReachesNoOtherWindow_data() { noteHidesNothing_data(); }
    void clickOnTheNoteReachesNoOtherWindow()
    {
        QFETCH(Box::Layout, layout);
        Behind behind;
        QVERIFY(QTest::qWaitForWindowExposed(behind.window.get()));
        Box box(layout);
        box.dialog->move(40, 60);
        QString failed = QStringLiteral("no note shown");
        QTimer::singleShot(0, box.dialog.get(), [&] {
            if (!QTest::qWaitForWindowExposed(box.dialog.get()) || !box.refuseAKey())
                return box.dialog->done(2);
            CFieldNote* note = shownNote();
            const QPoint at = pointOfTheNote(box.dialog.get());
            // Where the dialog and the screen leave the note no clear place,
            // it lies within the dialog and a click reaches what it hides
            // there, as the dialog's own.
            const bool through = note->letsClicksThrough();
            const bool within = fxtest::noteOutside(box.dialog.get()).isEmpty();
            QWidget* took = fxtest::clickOnScreen(at, {box.dialog.get(), behind.window.get()});
            if (!took || (took != note && !(through && within && box.dialog->isAncestorOf(took))))
                failed = QStringLiteral("the click went to a %1")
                             .arg(QString::fromLatin1(took ? took->metaObject()->className() : "nothing"));
            else if (!QTest::qWaitFor([] { return shownNote() == nullptr; }, 5000))
                failed = QStringLiteral("the note stayed");
            else
                failed.clear();
            // Whatever the click did, the dialog is still up to be closed.
            box.dialog->done(3);
        });
        box.dialog->exec();
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        QCOMPARE(behind.pressed, 0);
    }

    // The smallest boxes over a maximised main window, at the ordinary
    // tool-tip font and at 12 pt: the box has no place clear for the note,
    // which stands beside it over the main window, as a tool tip may,
    // hiding no button nor the field; a click on it only closes it.
    void noteBesideTheBoxOverAMaximisedWindow_data()
    {
        QTest::addColumn<Box::Layout>("layout");
        QTest::addColumn<int>("points");
        for (const int points : {0, 12}) {
            const QString font = points ? QStringLiteral("a 12 pt tool-tip font") : QStringLiteral("the ordinary font");
            QTest::newRow(qPrintable(QStringLiteral("a box of 300 by 105, ") + font)) << Box::SmallBox << points;
            QTest::newRow(qPrintable(QStringLiteral("the field in the corner, ") + font)) << Box::Corner << points;
        }
    }
    void noteBesideTheBoxOverAMaximisedWindow()
    {
        QFETCH(Box::Layout, layout);
        QFETCH(int, points);
        const QFont font = QToolTip::font();
        const auto restore = qScopeGuard([font] { QToolTip::setFont(font); });
        if (points > 0) {
            QFont larger = font;
            larger.setPointSize(points);
            QToolTip::setFont(larger);
        }
        Behind behind;
        behind.window->showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(behind.window.get()));
        Box box(layout);
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        box.dialog->move(screen.center() - QPoint(box.dialog->width() / 2, box.dialog->height() / 2));
        QString failed = QStringLiteral("no note shown");
        QTimer::singleShot(0, box.dialog.get(), [&] {
            if (!QTest::qWaitForWindowExposed(box.dialog.get()) || !box.refuseAKey())
                return box.dialog->done(2);
            CFieldNote* note = shownNote();
            failed = fxtest::hiddenByTheNote(box.keptClear());
            if (failed.isEmpty() && note->letsClicksThrough())
                failed = QStringLiteral("clicks go through the note");
            if (failed.isEmpty()) {
                QWidget* took = fxtest::clickOnScreen(note->frameGeometry().center(),
                                                      {box.dialog.get(), behind.window.get()});
                if (took != note)
                    failed = QStringLiteral("the click went to a %1")
                                 .arg(QString::fromLatin1(took ? took->metaObject()->className() : "nothing"));
                else if (!QTest::qWaitFor([] { return shownNote() == nullptr; }, 5000))
                    failed = QStringLiteral("the note stayed");
            }
            box.dialog->done(3);
        });
        QCOMPARE(box.dialog->exec(), 3);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        QCOMPARE(behind.pressed, 0);
    }

    // A tool tip shown after a note, in the window behind its dialog, takes
    // the clicks on it as every tool tip does: nothing of the note's ways
    // stays with Qt's tool-tip window.
    void toolTipAfterANoteTakesClicks_data()
    {
        QTest::addColumn<bool>("packed");
        QTest::newRow("a note with room in its dialog") << false;
        QTest::newRow("a note with no place clear") << true;
    }
    void toolTipAfterANoteTakesClicks()
    {
        QFETCH(bool, packed);
        Behind behind;
        QVERIFY(QTest::qWaitForWindowExposed(behind.window.get()));
        Box box(Box::LimitChoice);
        if (packed) {
            box.dialog->setFixedSize(QGuiApplication::primaryScreen()->geometry().size());
            for (int y = 0; y < box.dialog->height(); y += 20)
                for (int x = 0; x < box.dialog->width(); x += 80)
                    (new QPushButton(QStringLiteral("B"), box.dialog.get()))->setGeometry(x, y, 80, 20);
            box.field->raise();
        }
        box.dialog->move(packed ? 0 : 40, packed ? 0 : 60);
        box.dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.dialog.get()));
        QVERIFY(box.refuseAKey());
        QCOMPARE(shownNote()->letsClicksThrough(), packed);
        QWidget* under = behind.window->childAt(10, 10);
        QVERIFY(under);
        QToolTip::showText(under->mapToGlobal(QPoint(5, 5)), QStringLiteral("Settings of the terminal"), under);
        QWidget* tip = nullptr;
        QVERIFY(QTest::qWaitFor(
            [&tip] {
                for (QWidget* window : QApplication::topLevelWidgets())
                    if (window->isVisible() && window->objectName() == QLatin1String("qtooltip_label"))
                        tip = window;
                return tip != nullptr;
            },
            5000));
        QVERIFY(tip->windowHandle());
        QVERIFY(!tip->windowHandle()->flags().testFlag(Qt::WindowTransparentForInput));
        QVERIFY(!tip->windowFlags().testFlag(Qt::WindowTransparentForInput));
        QToolTip::hideText();
    }

    // The line edit pastes X11's selection for Ctrl+Shift+Insert: what it
    // pastes is what the field judges.
    void pasteKeySource_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("selection");
        const int ctrlShift = int(Qt::ControlModifier | Qt::ShiftModifier);
        QTest::newRow("X11, Ctrl+Shift+Insert") << "xcb" << int(Qt::Key_Insert) << ctrlShift << true;
        QTest::newRow("X11, Shift+Insert") << "xcb" << int(Qt::Key_Insert) << int(Qt::ShiftModifier) << false;
        QTest::newRow("X11, Ctrl+V") << "xcb" << int(Qt::Key_V) << int(Qt::ControlModifier) << false;
        QTest::newRow("X11, Ctrl+Shift+Insert on the keypad")
            << "xcb" << int(Qt::Key_Insert) << int(ctrlShift | Qt::KeypadModifier) << false;
        QTest::newRow("Wayland, Ctrl+Shift+Insert") << "wayland" << int(Qt::Key_Insert) << ctrlShift << false;
        QTest::newRow("offscreen, Ctrl+Shift+Insert") << "offscreen" << int(Qt::Key_Insert) << ctrlShift << false;
    }
    void pasteKeySource()
    {
        QFETCH(QString, platform);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, selection);
        const QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(CTypingRun::pastesSelection(press, platform), selection);
    }

    // Emptied, then the menu's paste: the box holds what was pasted, not
    // its last value settled as the menu took the focus.
    // Past the bound of texts kept with their refusals, the oldest go, and
    // a text that comes back unmarked then is told rather than sent: six
    // hundred figures, each with a key not taken, undone back to the first.
    void everyTextUndoneToPastTheBoundIsTold()
    {
        QDialog dialog;
        auto* edit = new QLineEdit(&dialog);
        edit->setValidator(new QIntValidator(0, 1000000, edit));
        auto* run = new CTypingRun(edit);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        edit->setFocus();
        const int count = 600;
        for (int i = 1; i <= count; ++i) {
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(edit, QString::number(i) + QStringLiteral("e"));
            QCOMPARE(edit->text(), QString::number(i));
            QVERIFY(run->hasRefusals());
        }
        for (int i = 0; i < 4 * count && edit->text() != QStringLiteral("1"); ++i) {
            QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
            if (CTypingRun::holdsDigits(edit->text()))
                QVERIFY2(run->hasRefusals(), qPrintable(edit->text()));
        }
        QCOMPARE(edit->text(), QStringLiteral("1"));
        QVERIFY(run->hasRefusals());
    }

    // A spin box emptied, then stepped: from a text it cannot read it does
    // not step, it puts its figure back without a word. The figure comes
    // back with what it had not taken, and a digit deleted after it keeps
    // them, as the same deletion does without the emptying. A box of its
    // own that does not say when it steps.
    void steppedFromEmptyKeepsWhatWasNotTaken_data()
    {
        QTest::addColumn<int>("key"); // 0: the wheel
        QTest::newRow("Up") << int(Qt::Key_Up);
        QTest::newRow("Page Down") << int(Qt::Key_PageDown);
        QTest::newRow("the wheel") << 0;
    }
    void steppedFromEmptyKeepsWhatWasNotTaken()
    {
        QFETCH(int, key);
        QDialog dialog;
        auto* box = new QSpinBox(&dialog);
        box->setRange(0, 100000);
        box->setGeometry(10, 10, 120, 22);
        QLineEdit* edit = box->findChild<QLineEdit*>();
        auto* run = new CTypingRun(edit, box);
        dialog.resize(200, 60);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        box->setFocus();
        QTRY_VERIFY(box->hasFocus());
        edit->selectAll();
        QTest::keyClicks(box, QStringLiteral("125e3"));
        QCOMPARE(edit->text(), QStringLiteral("125"));
        QVERIFY(run->hasRefusals());
        edit->selectAll();
        QTest::keyClick(box, Qt::Key_Backspace);
        QCOMPARE(edit->text(), QString());
        QVERIFY(!run->hasRefusals());
        if (key) {
            QTest::keyClick(box, Qt::Key(key));
        } else {
            const QPoint at = box->rect().center();
            QWheelEvent wheel(at, box->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(box, &wheel);
        }
        QCOMPARE(edit->text(), QStringLiteral("125"));
        QTest::keyClick(box, Qt::Key_End);
        QTest::keyClick(box, Qt::Key_Backspace);
        QCOMPARE(edit->text(), QStringLiteral("12"));
        QVERIFY(run->hasRefusals());
        QCOMPARE(run->refusals().last().run, QStringLiteral("e3"));
    }

    void menuPasteIntoAnEmptiedBox_data()
    {
        QTest::addColumn<bool>("spinBox");
        QTest::newRow("spin box") << true;
        QTest::newRow("line edit") << false;
    }
    void menuPasteIntoAnEmptiedBox()
    {
        QFETCH(bool, spinBox);
        QDialog dialog;
        QLineEdit* edit = nullptr;
        QSpinBox* box = nullptr;
        int finished = 0;
        if (spinBox) {
            box = new QSpinBox(&dialog);
            box->setRange(0, 100000);
            box->setValue(1234);
            edit = box->findChild<QLineEdit*>();
            refusedkeys::guardSpinBox(box);
            connect(box, &QAbstractSpinBox::editingFinished, [&finished] { ++finished; });
        } else {
            edit = new QLineEdit(QStringLiteral("1234"), &dialog);
            edit->setValidator(new QIntValidator(0, 100000, edit));
            refusedkeys::guard(edit);
            connect(edit, &QLineEdit::editingFinished, [&finished] { ++finished; });
        }
        QWidget* field = box ? static_cast<QWidget*>(box) : edit;
        field->setGeometry(10, 10, 120, 22);
        dialog.resize(200, 60);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        field->setFocus();
        QTRY_VERIFY(edit->hasFocus() || field->hasFocus());
        edit->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QCOMPARE(edit->text(), QString());
        QGuiApplication::clipboard()->setText(QStringLiteral("2500"));
        bool chosen = false;
        fxtest::answerTheFieldsMenu(this, &chosen);
        fxtest::openTheFieldsMenu(edit);
        QTRY_VERIFY(chosen);
        QCOMPARE(edit->text(), QStringLiteral("2500"));
        QCOMPARE(finished, 0);
        if (box)
            QCOMPARE(box->value(), 2500);
    }

    // The dialog hidden under the field's open menu (a packet closed it):
    // the menu goes with it, and its paste reaches nothing hidden.
    void menuGoesWithItsDialog_data() { menuPasteIntoAnEmptiedBox_data(); }
    void menuGoesWithItsDialog()
    {
        QFETCH(bool, spinBox);
        QDialog dialog;
        QLineEdit* edit = nullptr;
        if (spinBox) {
            auto* box = new QSpinBox(&dialog);
            box->setRange(0, 100000);
            edit = box->findChild<QLineEdit*>();
            refusedkeys::guardSpinBox(box);
        } else {
            edit = new QLineEdit(&dialog);
            refusedkeys::guard(edit);
        }
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        bool up = false;
        QPointer<QMenu> menu;
        fxtest::answerTheFieldsMenu(this, &up, [&](QMenu* shown) {
            menu = shown;
            dialog.hide();
        });
        fxtest::openTheFieldsMenu(edit);
        QTRY_VERIFY(up);
        QTRY_VERIFY(!menu || !menu->isVisible());
        QTRY_VERIFY(!QApplication::activePopupWidget());
    }
};

QTEST_MAIN(TestTypingField)
#include "tst_typingfield.moc"
