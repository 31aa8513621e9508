// Limits as traders type them, key by key or pasted, in the C, English,
// German, French and Swiss forms: what a limit field must send without a
// word, or tell first.
#pragma once

#include "modules/dealing/deal/formmessage.h"
#include "modules/dealing/tests/common/nestedmodal.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QList>
#include <QLocale>
#include <QPushButton>
#include <QString>
#include <QTextBrowser>
#include <QTextDocument>
#include <QStringList>
#include <QtTest>

#include <initializer_list>
#include <memory>

namespace dealingtest {
// Columns: the locale, the text typed, whether it is pasted whole rather
// than typed key by key, meant (the amount the first press sends without
// a word; below 0: the trader is told at that press and nothing is sent),
// then (after he was told: what the second and the third bare press send,
// or below 0 when each is told again and still nothing is sent), changed
// (what a press sends once he has changed the field's text: deleted its
// last character and typed it again; below 0: told) and notTaken (what the
// first notice must name as not taken; empty when nothing was refused).
// prefix names the field in the row names.
inline void addTypedLimitColumns()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("pasted");
    QTest::addColumn<double>("meant");
    QTest::addColumn<double>("then");
    QTest::addColumn<double>("changed");
    QTest::addColumn<QString>("notTaken");
}

// A row typed over a selection or at the cursor, as typeKeys types it: the
// refused key and what follows it are not taken, never ten or a hundred
// times the amount, nor digits joined across the place it was typed at.
// The first press tells, and so does every bare press after it; changed is
// what the field reads, sent once the trader has changed its text.
struct OverSelection
{
    const char* name;
    QLocale locale;
    const char* typed;
    double changed;
    const char* notTaken;
};
inline void addOverSelectionRows(const QString& prefix, std::initializer_list<OverSelection> rows)
{
    for (const OverSelection& r : rows) {
        const QString typed = QString::fromLatin1(r.typed);
        const char* where = typed.contains(QLatin1Char('|')) ? "at the cursor" : "over a selection";
        QTest::newRow(qPrintable(
            QStringLiteral("%1%2 \"%3\" typed %4").arg(prefix, QLatin1String(r.name), typed, QLatin1String(where))))
            << r.locale << typed << false << -1.0 << -1.0 << r.changed << QString::fromLatin1(r.notTaken);
    }
}

// The presses after the first notice: two bare ones, each told while the
// field reads what the notice named, then one after the trader changed the
// field's text. sends: what the press sends (below 0: told).
struct LaterPress
{
    const char* name;
    double sends;
    bool changeFirst;
};
inline QList<LaterPress> laterPresses(double then, double changed)
{
    return {{"second press", then, false}, {"third press", then, false}, {"press after a change", changed, true}};
}

// The field's line edit (the field itself, or a spin box's).
inline QLineEdit* lineEditOf(QWidget* field)
{
    if (auto* edit = qobject_cast<QLineEdit*>(field))
        return edit;
    return field->findChild<QLineEdit*>();
}

// The trader changes the field's text and brings it back: he deletes its
// last digit and types it again, as he does to confirm an amount.
inline void changeText(QWidget* field)
{
    QLineEdit* edit = lineEditOf(field);
    QVERIFY(edit);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_End);
    // Past a unit after the amount ("1000 EUR").
    while (edit->cursorPosition() > 0 && !edit->text().at(edit->cursorPosition() - 1).isDigit())
        QTest::keyClick(field, Qt::Key_Left);
    const int at = edit->cursorPosition();
    if (at == 0)
        return;
    const QChar last = edit->text().at(at - 1);
    QTest::keyClick(field, Qt::Key_Backspace);
    QVERIFY(edit->text().size() < at || edit->cursorPosition() < at);
    QTest::keyClicks(field, QString(last));
}

inline void addTypedLimitRows(const QString& prefix)
{
    const double told = -1;
    struct Outcome
    {
        double meant;
        double then;
        const char* notTaken;
    };
    // The locales' conventions: "," groups and "." is the decimal mark in
    // C and English, the other way round in German; French groups with a
    // blank of its own before "," and Swiss German with an apostrophe
    // before ".". Traders type a plain blank and a plain apostrophe.
    const struct
    {
        const char* name;
        QLocale locale;
    } locales[] = {{"C", QLocale::c()},
                   {"en_US", QLocale(QLocale::English, QLocale::UnitedStates)},
                   {"de_DE", QLocale(QLocale::German, QLocale::Germany)},
                   {"fr_FR", QLocale(QLocale::French, QLocale::France)},
                   {"de_CH", QLocale(QLocale::German, QLocale::Switzerland)}};
    enum { English, German, French, Swiss };
    const struct
    {
        const char* typed;
        Outcome in[4];
    } rows[] = {
        // Beyond the locale's own form a key is refused, and once the field
        // holds digits what is typed on goes with it: the trader is told
        // what was not taken and what the field reads, and the next press
        // sends that, never a larger amount.
        {"10,000", {{10000, 0, ""}, {told, 10, "0"}, {told, 10, "0"}, {told, 10, ",000"}}},
        {"10000", {{10000, 0, ""}, {10000, 0, ""}, {10000, 0, ""}, {10000, 0, ""}}},
        {"5,000.00", {{5000, 0, ""}, {told, 5, "0.00"}, {told, 5, "0.00"}, {told, 5, ",000.00"}}},
        {"5.000,00", {{told, 5, "0,00"}, {5000, 0, ""}, {told, 5, ".000,00"}, {told, 5, "0,00"}}},
        // An exponent's digits are no more digits of the amount. In German
        // "1.5" is a short group: the field cannot be read.
        {"1.5e3", {{told, 1.5, "e3"}, {told, told, "e3"}, {told, 1, ".5e3"}, {told, 1.5, "e3"}}},
        {"15e3", {{told, 15, "e3"}, {told, 15, "e3"}, {told, 15, "e3"}, {told, 15, "e3"}}},
        // A sign before any digit is refused alone.
        {"-5000", {{told, 5000, "-"}, {told, 5000, "-"}, {told, 5000, "-"}, {told, 5000, "-"}}},
        // The other convention's decimals: never whole digits.
        {"10,00", {{told, told, ""}, {10, 0, ""}, {10, 0, ""}, {told, 10, ",00"}}},
        {"12.5", {{12.5, 0, ""}, {told, told, ""}, {told, 12, ".5"}, {12.5, 0, ""}}},
        {"10.50", {{10.5, 0, ""}, {told, told, ""}, {told, 10, ".50"}, {10.5, 0, ""}}},
        // A blank groups digits everywhere; a plain apostrophe where the
        // locale groups with one.
        {"5 000", {{5000, 0, ""}, {5000, 0, ""}, {5000, 0, ""}, {5000, 0, ""}}},
        {"1 000,50", {{told, told, ""}, {1000.5, 0, ""}, {1000.5, 0, ""}, {told, 1000, ",50"}}},
        {"1'000.50", {{told, 1, "'000.50"}, {told, 1, "'000.50"}, {told, 1, "'000.50"}, {1000.5, 0, ""}}},
        {"", {{told, told, ""}, {told, told, ""}, {told, told, ""}, {told, told, ""}}},
        // 0 on the wire is no limit: a limit is removed by its own choice.
        {"0", {{told, told, ""}, {told, told, ""}, {told, told, ""}, {told, told, ""}}},
    };
    // Outcome: meant at the first press; changed once the trader changed
    // the field after a notice. Every bare press after a notice is told.
    for (const auto& l : locales) {
        const QString name = QLatin1String(l.name);
        const int convention = name == QLatin1String("de_DE") ? German
            : name == QLatin1String("fr_FR")                  ? French
            : name == QLatin1String("de_CH")                  ? Swiss
                                                              : English;
        for (const auto& r : rows) {
            const QString typed = QString::fromLatin1(r.typed);
            const Outcome& o = r.in[convention];
            QTest::newRow(qPrintable(QStringLiteral("%1 %2 \"%3\" typed").arg(prefix, name, typed)))
                << l.locale << typed << false << o.meant << told << o.then << QString::fromLatin1(o.notTaken);
            // Pasted, an amount that cannot be read is refused whole: the
            // field keeps what it held and the notice names the paste.
            const bool refusedWhole = o.notTaken[0] != '\0';
            QTest::newRow(qPrintable(QStringLiteral("%1 %2 \"%3\" pasted").arg(prefix, name, typed)))
                << l.locale << typed << true << o.meant << told << (o.meant < 0 ? told : o.then)
                << (refusedWhole ? typed : QString());
        }
    }
    // Typed over a selection: the decimals, the last digits, all but the
    // first digit.
    const QLocale c = QLocale::c();
    const QLocale french(QLocale::French, QLocale::France);
    const QLocale swiss(QLocale::German, QLocale::Switzerland);
    addOverSelectionRows(prefix + QLatin1Char(' '),
                         {{"C", c, "250[.00]e2", 250, "e2"},
                          {"C", c, "15[00]e3", 15, "e3"},
                          {"C", c, "1[234]e2", 1, "e2"},
                          {"fr_FR", french, "250[,00].50", 250, ".50"},
                          {"fr_FR", french, "12[34].5", 12, ".5"},
                          {"fr_FR", french, "1[234].5", 1, ".5"},
                          {"de_CH", swiss, "250[.00],50", 250, ",50"},
                          {"de_CH", swiss, "12[34],5", 12, ",5"},
                          {"de_CH", swiss, "1[234],5", 1, ",5"},
                          // With digits after the selection or the cursor
                          // the field keeps its text: the refused key never
                          // joins the digits on either side of it.
                          {"C", c, "250[.]00>e", 250, "e"},
                          {"C", c, "1000[.]50>,5", 1000.5, ",5"},
                          {"C", c, "123[4.]56>e", 1234.56, "e"},
                          {"C", c, "1[23]4>e2", 1234, "e2"},
                          {"C", c, "12|34>e2", 1234, "e2"},
                          {"fr_FR", french, "250[,]00>.", 250, "."},
                          {"fr_FR", french, "250[,]00>.50", 250, ".50"},
                          {"fr_FR", french, "123[4,]56>.", 1234.56, "."},
                          {"fr_FR", french, "1[23]4>.5", 1234, ".5"},
                          {"fr_FR", french, "12|34>.5", 1234, ".5"},
                          {"de_CH", swiss, "250[.]00>,", 250, ","},
                          {"de_CH", swiss, "250[.]00>,50", 250, ",50"},
                          {"de_CH", swiss, "123[4.]56>,", 1234.56, ","},
                          {"de_CH", swiss, "1[23]4>,5", 1234, ",5"},
                          {"de_CH", swiss, "12|34>,5", 1234, ",5"}});

    // The keypad's decimal key ("#" here) types the locale's decimal mark,
    // whatever the layout puts on it: a French one types ".", an English
    // one under a German locale too.
    const QLocale german(QLocale::German, QLocale::Germany);
    QTest::newRow(qPrintable(QStringLiteral("%1 fr_FR \"40#5\" with the keypad's decimal key").arg(prefix)))
        << french << QStringLiteral("40#5") << false << 40.5 << 0.0 << 0.0 << QString();
    QTest::newRow(qPrintable(QStringLiteral("%1 de_DE \"2#50\" with the keypad's decimal key").arg(prefix)))
        << german << QStringLiteral("2#50") << false << 2.5 << 0.0 << 0.0 << QString();
    // Never a group mark: "2,500" has a decimal too many.
    QTest::newRow(qPrintable(QStringLiteral("%1 de_DE \"2#500\" with the keypad's decimal key").arg(prefix)))
        << german << QStringLiteral("2#500") << false << told << told << 2.5 << QStringLiteral("0");
    QTest::newRow(qPrintable(QStringLiteral("%1 C \"12#5\" with the keypad's decimal key").arg(prefix)))
        << QLocale::c() << QStringLiteral("12#5") << false << 12.5 << 0.0 << 0.0 << QString();

    // The locales' own separators, pasted from elsewhere (no key types
    // them), read as the plain ones.
    QTest::newRow(qPrintable(QStringLiteral("%1 fr_FR own blank pasted").arg(prefix)))
        << french << QString(QStringLiteral("1") + french.groupSeparator() + QStringLiteral("000,50")) << true << 1000.5
        << 0.0 << 0.0 << QString();
    QTest::newRow(qPrintable(QStringLiteral("%1 de_CH own apostrophe pasted").arg(prefix)))
        << swiss << QString(QStringLiteral("1") + swiss.groupSeparator() + QStringLiteral("000.50")) << true << 1000.5
        << 0.0 << 0.0 << QString();
}

// Types text key by key, "#" with the keypad's decimal key (which types "."
// on the layouts that put that on it).
inline void typeWithKeypad(QWidget* field, const QString& text)
{
    for (const QChar c : text) {
        if (c == QLatin1Char('#'))
            QTest::keyClick(field, '.', Qt::KeypadModifier);
        else
            QTest::keyClicks(field, QString(c));
    }
}

// Types text key by key (as typeWithKeypad). A part in brackets ends what
// is typed first: it is typed, then selected with the keys (Shift+Left from
// the end), and what follows the brackets is typed over it: "250[,00].50".
// With ">", what stands before it is typed first ("[" "]" marking the part
// then selected, "|" where the cursor is then put, with the keys), and what
// follows it is typed there: "250[,]00>." selects the "," of "250,00",
// "12|34>.5" types ".5" after "12".
inline void typeKeys(QWidget* field, const QString& text)
{
    const int over = text.indexOf(QLatin1Char('>'));
    if (over >= 0) {
        const QString before = text.left(over);
        QString plain = before;
        plain.remove(QLatin1Char('[')).remove(QLatin1Char(']')).remove(QLatin1Char('|'));
        const int cursor = before.indexOf(QLatin1Char('|'));
        const int from = cursor >= 0 ? cursor : before.indexOf(QLatin1Char('['));
        const int to = cursor >= 0 ? cursor : before.indexOf(QLatin1Char(']')) - 1;
        typeWithKeypad(field, plain);
        QTest::keyClick(field, Qt::Key_End);
        for (int i = plain.size(); i > to; --i)
            QTest::keyClick(field, Qt::Key_Left);
        for (int i = to; i > from; --i)
            QTest::keyClick(field, Qt::Key_Left, Qt::ShiftModifier);
        typeWithKeypad(field, text.mid(over + 1));
        return;
    }
    const int open = text.indexOf(QLatin1Char('['));
    const int close = text.indexOf(QLatin1Char(']'));
    if (open < 0 || close < open) {
        typeWithKeypad(field, text);
        return;
    }
    const QString selected = text.mid(open + 1, close - open - 1);
    typeWithKeypad(field, text.left(open) + selected);
    QTest::keyClick(field, Qt::Key_End);
    for (int i = 0; i < selected.size(); ++i)
        QTest::keyClick(field, Qt::Key_Left, Qt::ShiftModifier);
    typeWithKeypad(field, text.mid(close + 1));
}

// What a field shows of text as typeKeys types it, when all is taken: the
// keypad's decimal key typed the locale's decimal mark.
inline QString asShown(const QString& typed, const QLocale& locale)
{
    QString shown = typed;
    return shown.replace(QLatin1Char('#'), locale.decimalPoint());
}

// Empties the field with keys, then types text key by key (as typeKeys
// does) or pastes it.
inline void enterLimit(QWidget* edit, const QString& text, bool pasted)
{
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Backspace);
    if (!pasted) {
        typeKeys(edit, text);
        return;
    }
    QApplication::clipboard()->setText(text);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
}

// Types text into the field key by key after emptying it with keys.
inline void typeLimit(QWidget* edit, const QString& text)
{
    enterLimit(edit, text, false);
}

// Whether a notice names what was not taken (nothing to name: true).
inline bool namesNotTaken(const QString& notice, const QString& notTaken)
{
    return notTaken.isEmpty() || notice.contains(QLatin1Char('"') + notTaken + QLatin1Char('"'));
}

// What a notice given again at a bare press ends with: how little the
// trader has to change to send what an amount field, or the market range,
// reads.
inline QString changeTheAmount()
{
    return QStringLiteral("Change the amount to send it: one digit deleted and typed again is enough.");
}
inline QString changeTheRange()
{
    return QStringLiteral("Change the range to send it: one digit deleted and typed again is enough.");
}

// Whether the form shows its whole text without scrolling.
inline bool wholeNoticeShown(CMyFormMessage& form)
{
    QTextBrowser* browser = form.browser();
    std::unique_ptr<QTextDocument> laid(browser->document()->clone());
    laid->setTextWidth(browser->width() - 2 * browser->frameWidth());
    return laid->size().height() <= browser->height() - 2 * browser->frameWidth() &&
        form.closeButton()->geometry().top() > browser->geometry().bottom() &&
        form.rect().contains(form.closeButton()->geometry());
}

// Has the runner answer each notice in its nested loop, keeping its
// caption and text in told.
inline void watchFieldNotices(CNestedModalRunner& runner, QStringList& told)
{
    CNestedModalRunner::Script script;
    script.pageClass = QStringLiteral("CMyFormMessage");
    script.trigger = [&told] {
        if (auto* form = qobject_cast<CMyFormMessage*>(QApplication::activeModalWidget())) {
            told << form->caption() << form->text();
            // A notice is read to its end: what to change to send comes
            // last, and a trader does not scroll a notice.
            QVERIFY2(wholeNoticeShown(*form), qPrintable(form->text()));
        }
    };
    runner.setScript(script);
}

} // namespace dealingtest
