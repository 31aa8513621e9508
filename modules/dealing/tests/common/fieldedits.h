// What traders do to a number field besides typing into it: step a spin
// box's value (its keys, its wheel, its arrows), undo and redo (by key or
// from the field's menu), and edit the figure of an amount box that shows a
// currency after it (Home, End, a click past the text, Shift+End).
#pragma once

#include "modkit/testing/fieldnote.h"
#include "modules/dealing/tests/common/typedmoney.h"

#include <QAbstractSpinBox>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QAction>
#include <QCoreApplication>
#include <QLineEdit>
#include <QList>
#include <QLocale>
#include <QMenu>
#include <QPoint>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QValidator>
#include <QWheelEvent>
#include <QtTest>

#include <functional>

namespace dealingtest {

// ---- steps ------------------------------------------------------------------

// How the trader steps a spin box's value.
enum StepHow { StepUpKey, StepDownKey, StepPageUp, StepPageDown, StepWheel, StepUpArrow, StepDownArrow };

// Columns: how (a StepHow) and steps (how many single steps it makes).
inline void addStepColumns()
{
    QTest::addColumn<int>("how");
    QTest::addColumn<int>("steps");
}

inline void addStepRows(const QString& prefix)
{
    const struct
    {
        const char* name;
        StepHow how;
        int steps;
    } rows[] = {{"Up", StepUpKey, 1},
                {"Down", StepDownKey, -1},
                {"Page Up", StepPageUp, 10},
                {"Page Down", StepPageDown, -10},
                {"the wheel", StepWheel, 1},
                {"the up arrow", StepUpArrow, 1},
                {"the down arrow", StepDownArrow, -1}};
    for (const auto& r : rows)
        QTest::newRow(qPrintable(prefix + QLatin1String(r.name))) << int(r.how) << r.steps;
}

// The place of one of box's arrows, as its style draws it.
inline QPoint arrowOf(QAbstractSpinBox* box, bool up)
{
    QStyleOptionSpinBox option;
    option.initFrom(box);
    option.frame = box->hasFrame();
    option.buttonSymbols = box->buttonSymbols();
    option.subControls =
        QStyle::SC_SpinBoxFrame | QStyle::SC_SpinBoxEditField | QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
    option.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
    return box->style()
        ->subControlRect(QStyle::CC_SpinBox, &option, up ? QStyle::SC_SpinBoxUp : QStyle::SC_SpinBoxDown, box)
        .center();
}

// Steps box's value as the trader does.
inline void stepAsTrader(QAbstractSpinBox* box, int how)
{
    switch (how) {
    case StepUpKey:
        QTest::keyClick(box, Qt::Key_Up);
        break;
    case StepDownKey:
        QTest::keyClick(box, Qt::Key_Down);
        break;
    case StepPageUp:
        QTest::keyClick(box, Qt::Key_PageUp);
        break;
    case StepPageDown:
        QTest::keyClick(box, Qt::Key_PageDown);
        break;
    case StepWheel: {
        // One notch of the wheel, over the box.
        const QPoint at = box->rect().center();
        QWheelEvent wheel(at, box->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(box, &wheel);
        break;
    }
    case StepUpArrow:
    case StepDownArrow:
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, arrowOf(box, how == StepUpArrow));
        break;
    default:
        QFAIL("no such step");
    }
}

// ---- undo and redo ---------------------------------------------------------

// How the trader leaves the text that holds what was not taken: he clears
// the field (all selected, Backspace), types a digit over all of it, empties
// it key by key (Backspace from the end, Delete from the start, Ctrl+
// Backspace word by word), selects back to the start and deletes, or cuts it
// (by key or from the field's menu). Or he types over all of it the amount he
// meant, which passes through the figure the field read ("15000" over the 15
// of "15e3"), or that figure itself, or he empties the field key by key and
// types the figure again: the same text, typed afresh, is his change, and the
// undo that goes back past it brings back what the field read before. Then
// how he brings it back: undo by key or from the field's menu, or undo once
// more past it and redo by key or from the menu. The edit makes one undo step
// of a run of deletions, and one of a typing over a selection.
enum LeftBy {
    LeftByClearing,
    LeftByRetype,
    LeftByBackspaces,
    LeftByDeletes,
    LeftByWordDeletes,
    LeftByShiftHome,
    LeftByCutKey,
    LeftByCutMenu,
    LeftByRetypeLonger,
    LeftByRetypeSame,
    LeftByEmptiedRetyped
};
enum BackBy { BackByUndoKey, BackByUndoMenu, BackByRedoKey, BackByRedoMenu };

// Columns: leftBy (a LeftBy), backBy (a BackBy) and toldFirst (whether a
// press told what was not taken before the trader left the text).
inline void addUndoColumns()
{
    QTest::addColumn<int>("leftBy");
    QTest::addColumn<int>("backBy");
    QTest::addColumn<bool>("toldFirst");
}

inline void addUndoRows(const QString& prefix)
{
    const struct
    {
        const char* name;
        LeftBy by;
    } left[] = {{"cleared", LeftByClearing},
                {"typed over", LeftByRetype},
                {"Backspace until empty", LeftByBackspaces},
                {"Delete until empty", LeftByDeletes},
                {"Ctrl+Backspace until empty", LeftByWordDeletes},
                {"Shift+Home, Backspace", LeftByShiftHome},
                {"cut by key", LeftByCutKey},
                {"cut from the menu", LeftByCutMenu},
                {"typed over with more digits", LeftByRetypeLonger},
                {"typed over with the same figure", LeftByRetypeSame},
                {"Backspace until empty, the same figure typed again", LeftByEmptiedRetyped}};
    const struct
    {
        const char* name;
        BackBy by;
    } back[] = {{"Ctrl+Z", BackByUndoKey},
                {"the menu's Undo", BackByUndoMenu},
                {"undone past, Ctrl+Shift+Z", BackByRedoKey},
                {"undone past, the menu's Redo", BackByRedoMenu}};
    for (const bool told : {false, true})
        for (const auto& l : left)
            for (const auto& b : back)
                QTest::newRow(qPrintable(QStringLiteral("%1%2, %3, %4")
                                             .arg(prefix, QLatin1String(told ? "told" : "untold"),
                                                  QLatin1String(l.name), QLatin1String(b.name))))
                    << int(l.by) << int(b.by) << told;
}

// Chooses the action of the field's menu whose text begins with name
// ("&Undo", "&Redo").
inline void chooseFromTheFieldsMenu(QObject* context, QLineEdit* edit, const QString& name)
{
    bool answered = false;
    bool chosen = false;
    fxtest::answerTheFieldsMenu(context, &answered, [name, &chosen](QMenu* menu) {
        for (QAction* action : menu->actions())
            if (action->text().startsWith(name) && action->isEnabled()) {
                menu->close();
                action->trigger();
                chosen = true;
                return;
            }
        menu->close();
    });
    fxtest::openTheFieldsMenu(edit);
    QTRY_VERIFY(answered);
    QVERIFY2(chosen, qPrintable(name));
}

// Undoes once (by key, or from the menu).
inline void undoOnce(QObject* context, QWidget* field, bool byMenu)
{
    if (byMenu)
        chooseFromTheFieldsMenu(context, lineEditOf(field), QStringLiteral("&Undo"));
    else
        QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
}

// True when text holds a digit.
inline bool holdsADigit(const QString& text)
{
    for (const QChar c : text)
        if (c.isDigit())
            return true;
    return false;
}

// Presses key (with modifiers) in field until its text holds no digit.
inline void emptyKeyByKey(QWidget* field, QLineEdit* edit, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    // A bound, should a key stop deleting.
    for (int i = 0; i < 40 && holdsADigit(edit->text()); ++i)
        QTest::keyClick(field, key, modifiers);
}

// The figure field reads, as the trader would type it again: without a
// spin box's prefix or suffix.
inline QString figureOf(QWidget* field)
{
    if (auto* box = qobject_cast<QSpinBox*>(field))
        return box->cleanText();
    if (auto* box = qobject_cast<QDoubleSpinBox*>(field))
        return box->cleanText();
    return lineEditOf(field)->text().trimmed();
}

// True when field takes figure typed in place of all it holds.
inline bool takes(QWidget* field, const QString& figure)
{
    QString text = figure;
    int pos = text.size();
    if (auto* box = qobject_cast<QAbstractSpinBox*>(field)) {
        if (auto* spin = qobject_cast<QSpinBox*>(field))
            text = spin->prefix() + figure + spin->suffix();
        return box->validate(text, pos) == QValidator::Acceptable;
    }
    const QValidator* validator = lineEditOf(field)->validator();
    return !validator || validator->validate(text, pos) != QValidator::Invalid;
}

// True when leftBy leaves the field reading what it read.
inline bool leavesTheSameText(int leftBy)
{
    return leftBy == LeftByRetypeSame || leftBy == LeftByEmptiedRetyped;
}

// The trader leaves field's text as leftBy says.
inline void leaveTheText(QObject* context, QWidget* field, int leftBy)
{
    QLineEdit* edit = lineEditOf(field);
    QVERIFY(edit);
    field->setFocus();
    const QString figure = figureOf(field);
    switch (leftBy) {
    case LeftByClearing:
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Backspace);
        break;
    case LeftByRetype:
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, QStringLiteral("7"));
        break;
    case LeftByBackspaces:
        QTest::keyClick(field, Qt::Key_End);
        emptyKeyByKey(field, edit, Qt::Key_Backspace, Qt::NoModifier);
        break;
    case LeftByDeletes:
        QTest::keyClick(field, Qt::Key_Home);
        emptyKeyByKey(field, edit, Qt::Key_Delete, Qt::NoModifier);
        break;
    case LeftByWordDeletes:
        QTest::keyClick(field, Qt::Key_End);
        emptyKeyByKey(field, edit, Qt::Key_Backspace, Qt::ControlModifier);
        break;
    case LeftByShiftHome:
        QTest::keyClick(field, Qt::Key_End);
        QTest::keyClick(field, Qt::Key_Home, Qt::ShiftModifier);
        QTest::keyClick(field, Qt::Key_Backspace);
        break;
    case LeftByCutKey:
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_X, Qt::ControlModifier);
        break;
    case LeftByCutMenu:
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        chooseFromTheFieldsMenu(context, edit, QStringLiteral("Cu&t"));
        break;
    case LeftByRetypeLonger: {
        // As many more digits as the field takes (up to three): a range
        // of two digits at most takes none, and is typed over with the same
        // figure.
        QString longer = figure;
        for (int i = 0; i < 3 && takes(field, longer + QLatin1Char('0')); ++i)
            longer += QLatin1Char('0');
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, longer);
        break;
    }
    case LeftByRetypeSame:
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, figure);
        break;
    case LeftByEmptiedRetyped:
        QTest::keyClick(field, Qt::Key_End);
        emptyKeyByKey(field, edit, Qt::Key_Backspace, Qt::NoModifier);
        QVERIFY2(!holdsADigit(edit->text()), qPrintable(edit->text()));
        QTest::keyClicks(field, figure);
        break;
    default:
        QFAIL("no such way of leaving the text");
    }
    if (leavesTheSameText(leftBy) || (leftBy == LeftByRetypeLonger && !takes(field, figure + QLatin1Char('0'))))
        QCOMPARE(figureOf(field), figure);
    else if (leftBy != LeftByRetype && leftBy != LeftByRetypeLonger)
        QVERIFY2(!holdsADigit(edit->text()), qPrintable(edit->text()));
}

// Undoes (by key, or from the menu) until field reads text, as the trader
// does: a deletion word by word is a step per word.
inline void undoUntil(QObject* context, QWidget* field, bool byMenu, const QString& text)
{
    QLineEdit* edit = lineEditOf(field);
    for (int i = 0; i < 8 && edit->text() != text; ++i) {
        undoOnce(context, field, byMenu);
        if (QTest::currentTestFailed())
            return;
    }
    QCOMPARE(edit->text(), text);
}

// The trader leaves the field's text as leftBy says, then brings it back as
// backBy says. The field is to read what it read before.
inline void leaveAndBringBack(QObject* context, QWidget* field, int leftBy, int backBy)
{
    QLineEdit* edit = lineEditOf(field);
    QVERIFY(edit);
    const QString before = edit->text();
    leaveTheText(context, field, leftBy);
    if (QTest::currentTestFailed())
        return;
    const bool byMenu = backBy == BackByUndoMenu || backBy == BackByRedoMenu;
    if (edit->text() == before) {
        // Back past his own typing of the figure, to the one the field read.
        undoOnce(context, field, byMenu && backBy == BackByUndoMenu);
        if (QTest::currentTestFailed())
            return;
    }
    if (backBy == BackByUndoKey || backBy == BackByUndoMenu) {
        undoUntil(context, field, byMenu, before);
    } else {
        // Back past the text, then forward to it.
        undoUntil(context, field, false, before);
        if (QTest::currentTestFailed())
            return;
        QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY2(edit->text() != before, qPrintable(edit->text()));
        if (byMenu)
            chooseFromTheFieldsMenu(context, edit, QStringLiteral("&Redo"));
        else
            QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    }
    QCOMPARE(edit->text(), before);
}

// ---- a spin box left empty --------------------------------------------------

// How the trader leaves a spin box he emptied: undo (by key), Tab (the focus
// goes on) or Enter (the key goes on to the dialog, whose default button
// presses). Leaving it, the box puts the text of its value back with the
// edit's signals blocked; at Enter it says so as a new value. Or he steps
// it (Up, the wheel, an arrow): from a text it cannot read the box does not
// step, it puts the text of its value back as silently, and he goes on
// editing it (a digit deleted, unless he was told already: then an edit is
// his answer to the notice).
enum EmptiedBackBy {
    EmptiedBackByUndo,
    EmptiedBackByTab,
    EmptiedBackByEnter,
    EmptiedBackByUpKey,
    EmptiedBackByWheel,
    EmptiedBackByUpArrow,
    EmptiedBackByDownArrow
};

// True when backBy steps the emptied box.
inline bool stepsTheEmptied(int backBy)
{
    return backBy >= EmptiedBackByUpKey;
}

// Columns: leftBy (a LeftBy that empties the box), backBy (an
// EmptiedBackBy) and toldFirst.
inline void addEmptiedBoxRows()
{
    QTest::addColumn<int>("leftBy");
    QTest::addColumn<int>("backBy");
    QTest::addColumn<bool>("toldFirst");
    const struct
    {
        const char* name;
        LeftBy by;
    } left[] = {{"Backspace until empty", LeftByBackspaces},
                {"Delete until empty", LeftByDeletes},
                {"all selected, Backspace", LeftByClearing},
                {"cut", LeftByCutKey}};
    const struct
    {
        const char* name;
        EmptiedBackBy by;
    } back[] = {{"Ctrl+Z", EmptiedBackByUndo},
                {"Tab", EmptiedBackByTab},
                {"Enter", EmptiedBackByEnter},
                {"stepped by Up", EmptiedBackByUpKey},
                {"stepped by the wheel", EmptiedBackByWheel},
                {"stepped by the up arrow", EmptiedBackByUpArrow},
                {"stepped by the down arrow", EmptiedBackByDownArrow}};
    for (const bool told : {false, true})
        for (const auto& l : left)
            for (const auto& b : back)
                QTest::newRow(qPrintable(QStringLiteral("%1%2, %3")
                                             .arg(QLatin1String(told ? "told, " : ""), QLatin1String(l.name),
                                                  QLatin1String(b.name))))
                    << int(l.by) << int(b.by) << told;
}

// The trader brings the emptied box's figure back as backBy says. At Enter
// the dialog's default button may press at once: press is what the trader
// presses next, and is pressed here unless the Enter made a notice come.
// After a step he deletes the figure's last digit, when it has more than
// one and he was not told first (editedAfter says whether he did).
template <typename Shown>
inline void bringBackTheEmptied(QAbstractSpinBox* box, int backBy, Shown noticesShown,
                                const std::function<void()>& press, bool toldFirst = false,
                                bool* editedAfter = nullptr)
{
    if (editedAfter)
        *editedAfter = false;
    if (stepsTheEmptied(backBy)) {
        static const StepHow how[] = {StepUpKey, StepWheel, StepUpArrow, StepDownArrow};
        QVERIFY(box->hasFocus());
        stepAsTrader(box, how[backBy - EmptiedBackByUpKey]);
        if (QTest::currentTestFailed())
            return;
        // The box shows a figure again: its value's text.
        QVERIFY2(holdsADigit(lineEditOf(box)->text()), qPrintable(lineEditOf(box)->text()));
        QString digits;
        for (const QChar c : figureOf(box))
            if (c.isDigit())
                digits += c;
        if (!toldFirst && digits.size() > 1) {
            QTest::keyClick(box, Qt::Key_End);
            QTest::keyClick(box, Qt::Key_Backspace);
            if (editedAfter)
                *editedAfter = true;
        }
        press();
        return;
    }
    switch (backBy) {
    case EmptiedBackByUndo:
        QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
        break;
    case EmptiedBackByTab:
        QTest::keyClick(box, Qt::Key_Tab);
        QVERIFY(!box->hasFocus());
        break;
    case EmptiedBackByEnter: {
        const int before = noticesShown();
        QTest::keyClick(box, Qt::Key_Return);
        if (noticesShown() != before)
            return;
        break;
    }
    default:
        QFAIL("no such way of bringing the figure back");
    }
    // The box shows a figure again.
    QVERIFY(holdsADigit(lineEditOf(box)->text()));
    press();
}

// ---- the figure of an amount with a currency after it ----------------------

// Edits of the figure's end and start: keys, a click past the text, Shift
// with Home and End. Columns: locale, edit (the name of the keys, as
// editFigure takes them), start (the amount the box holds first) and reads
// (what the box reads after the edit, with no notice).
inline void addFigureEditColumns()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("reads");
}

inline void addFigureEditRows()
{
    const struct
    {
        const char* name;
        QLocale locale;
    } locales[] = {{"C", QLocale::c()},
                   {"en_US", QLocale(QLocale::English, QLocale::UnitedStates)},
                   {"de_DE", QLocale(QLocale::German, QLocale::Germany)},
                   {"fr_FR", QLocale(QLocale::French, QLocale::France)},
                   {"de_CH", QLocale(QLocale::German, QLocale::Switzerland)}};
    const struct
    {
        const char* edit;
        int start;
        int reads;
    } rows[] = {{"End, Backspace", 100000, 10000},
                {"End, 0", 10000, 100000},
                {"a click past the text, 0", 10000, 100000},
                {"a click past the text, Backspace", 100000, 10000},
                {"Home, 2", 10000, 210000},
                {"Home, Shift+End, 25000", 10000, 25000},
                {"End, Shift+Home, 25000", 10000, 25000},
                {"Home, Delete, 5", 10000, 50000}};
    for (const auto& l : locales)
        for (const auto& r : rows)
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(l.name), QLatin1String(r.edit))))
                << l.locale << QString::fromLatin1(r.edit) << r.start << r.reads;
}

// Does edit (a row's name) to box's figure with keys and clicks.
inline void editFigure(QAbstractSpinBox* box, const QString& keys)
{
    QLineEdit* edit = lineEditOf(box);
    QVERIFY(edit);
    box->setFocus();
    for (const QString& key : keys.split(QStringLiteral(", "))) {
        if (key == QLatin1String("End"))
            QTest::keyClick(box, Qt::Key_End);
        else if (key == QLatin1String("Home"))
            QTest::keyClick(box, Qt::Key_Home);
        else if (key == QLatin1String("Left"))
            QTest::keyClick(box, Qt::Key_Left);
        else if (key == QLatin1String("Backspace"))
            QTest::keyClick(box, Qt::Key_Backspace);
        else if (key == QLatin1String("Delete"))
            QTest::keyClick(box, Qt::Key_Delete);
        else if (key == QLatin1String("Shift+End"))
            QTest::keyClick(box, Qt::Key_End, Qt::ShiftModifier);
        else if (key == QLatin1String("Shift+Home"))
            QTest::keyClick(box, Qt::Key_Home, Qt::ShiftModifier);
        else if (key == QLatin1String("a click past the text"))
            QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, QPoint(edit->width() - 2, edit->height() / 2));
        else
            QTest::keyClicks(box, key);
    }
}

} // namespace dealingtest
