// Whole dollars as traders type them into a balance field, key by key or
// pasted, in the C, English, German and French forms (and the Swiss one
// over a selection): what the first press sends without a word, or tells
// first, and what a press sends once the trader has changed the field
// after that. A refused key never makes the amount sent larger, and a
// bare press after the notice never sends the smaller one the field reads.
#pragma once

#include "modules/dealing/tests/common/typedlimits.h"

#include <QApplication>
#include <QClipboard>
#include <QLocale>
#include <QString>
#include <QtTest>

namespace dealingtest {
// Columns as for limits (addTypedLimitColumns): the locale, the text typed,
// whether it is pasted whole rather than typed key by key, meant (what the
// first press sends without a word; below 0: told, nothing sent), then
// (what the second and the third bare press send: a balance is never sent
// by a bare press after a notice), changed (what a press sends once the
// trader has changed the field's text; below 0: told again) and notTaken
// (what the first notice must name as not taken; empty when nothing was
// refused).
inline void addTypedMoneyColumns()
{
    addTypedLimitColumns();
}

// start: the amount the field holds before the trader types over it (kept
// when a paste is refused whole); top: the largest amount it takes.
inline void addTypedMoneyRows(double start, qint64 top)
{
    const double told = -1;
    struct Outcome
    {
        double meant;
        double then;
        QString notTaken;
    };
    // "," groups and "." is the decimal mark in C and English, the other
    // way round in German; French groups with a blank of its own (traders
    // type a plain one) before ",". A balance has no cents.
    const struct
    {
        const char* name;
        QLocale locale;
    } locales[] = {{"C", QLocale::c()},
                   {"en_US", QLocale(QLocale::English, QLocale::UnitedStates)},
                   {"de_DE", QLocale(QLocale::German, QLocale::Germany)},
                   {"fr_FR", QLocale(QLocale::French, QLocale::France)}};
    enum { English, German, French };
    const QString twiceTop = QString::number(top * 2);
    const double tenthOfTwiceTop = double(top * 2 / 10);
    const struct
    {
        QString typed;
        Outcome in[3];
    } rows[] = {
        // Cents are refused with their decimal mark: the trader is told,
        // and the next press sends the whole dollars, never ten times them.
        // In German "12.5" is a short group: it cannot be read.
        {QStringLiteral("12.5"), {{told, 12, ".5"}, {told, told, ""}, {told, 12, ".5"}}},
        {QStringLiteral("100.00"), {{told, 100, ".00"}, {told, told, ""}, {told, 100, ".00"}}},
        {QStringLiteral("12,5"), {{told, told, ""}, {told, 12, ",5"}, {told, 12, ",5"}}},
        {QStringLiteral("1,000"), {{1000, 0, ""}, {told, 1, ",000"}, {told, 1, ",000"}}},
        {QStringLiteral("1.000"), {{told, 1, ".000"}, {1000, 0, ""}, {told, 1, ".000"}}},
        // A blank groups digits everywhere.
        {QStringLiteral("1 000"), {{1000, 0, ""}, {1000, 0, ""}, {1000, 0, ""}}},
        {QStringLiteral("250"), {{250, 0, ""}, {250, 0, ""}, {250, 0, ""}}},
        // An exponent's digits are no more dollars.
        {QStringLiteral("1e6"), {{told, 1, "e6"}, {told, 1, "e6"}, {told, 1, "e6"}}},
        // A sign before any digit is refused alone.
        {QStringLiteral("-500"), {{told, 500, "-"}, {told, 500, "-"}, {told, 500, "-"}}},
        // A digit past the largest amount, and all typed after it, is not
        // taken.
        {twiceTop, {{told, tenthOfTwiceTop, "0"}, {told, tenthOfTwiceTop, "0"}, {told, tenthOfTwiceTop, "0"}}},
    };
    for (const auto& l : locales) {
        const QString name = QLatin1String(l.name);
        const int convention = name == QLatin1String("de_DE") ? German
            : name == QLatin1String("fr_FR")                  ? French
                                                              : English;
        for (const auto& r : rows) {
            const Outcome& o = r.in[convention];
            QTest::newRow(qPrintable(QStringLiteral("%1 \"%2\" typed").arg(name, r.typed)))
                << l.locale << r.typed << false << o.meant << told << o.then << o.notTaken;
            // Pasted, an amount that cannot be read is refused whole: the
            // field keeps what it held, and the notice names the paste.
            const bool refusedWhole = !o.notTaken.isEmpty();
            QTest::newRow(qPrintable(QStringLiteral("%1 \"%2\" pasted").arg(name, r.typed)))
                << l.locale << r.typed << true << o.meant << told << (refusedWhole ? start : o.then)
                << (refusedWhole ? r.typed : QString());
        }
    }
    // Typed over a selection: the last digits, all but the first digit.
    const QLocale french(QLocale::French, QLocale::France);
    const QLocale swiss(QLocale::German, QLocale::Switzerland);
    addOverSelectionRows(QString(),
                         {{"C", QLocale::c(), "12[34].5", 12, ".5"},
                          {"C", QLocale::c(), "15[00]e3", 15, "e3"},
                          {"C", QLocale::c(), "1[234].5", 1, ".5"},
                          {"fr_FR", french, "12[34].5", 12, ".5"},
                          {"fr_FR", french, "12[34],5", 12, ",5"},
                          {"fr_FR", french, "1[234].5", 1, ".5"},
                          {"de_CH", swiss, "12[34].5", 12, ".5"},
                          {"de_CH", swiss, "1[234]e3", 1, "e3"},
                          // With digits after the selection or the cursor
                          // the field keeps its text: the refused key never
                          // joins the digits on either side of it.
                          {"C", QLocale::c(), "1[23]4>.5", 1234, ".5"},
                          {"C", QLocale::c(), "12|34>.5", 1234, ".5"},
                          {"C", QLocale::c(), "[1]234>e3", 1234, "e3"},
                          {"fr_FR", french, "1[23]4>,5", 1234, ",5"},
                          {"fr_FR", french, "12|34>,5", 1234, ",5"},
                          {"de_CH", swiss, "1[23]4>.5", 1234, ".5"},
                          {"de_CH", swiss, "12|34>.5", 1234, ".5"}});

    // The keypad's decimal key ("#") types the locale's decimal mark, never
    // a group mark: cents are refused, and what follows them too.
    const QLocale german(QLocale::German, QLocale::Germany);
    QTest::newRow("fr_FR \"40#5\" with the keypad's decimal key")
        << french << QStringLiteral("40#5") << false << told << told << 40.0 << QStringLiteral(",5");
    QTest::newRow("de_DE \"2#500\" with the keypad's decimal key")
        << german << QStringLiteral("2#500") << false << told << told << 2.0 << QStringLiteral(",500");

    // The locale's own blank, pasted from elsewhere (no key types it),
    // groups as the plain one.
    QTest::newRow("fr_FR own blank pasted")
        << french << QString(QStringLiteral("1") + french.groupSeparator() + QStringLiteral("000")) << true << 1000.0
        << 0.0 << 0.0 << QString();
}

// Types text over the whole of what the field holds, key by key (as
// typeKeys does), or pastes it there.
inline void enterMoney(QWidget* field, const QString& text, bool pasted)
{
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    if (!pasted) {
        typeKeys(field, text);
        return;
    }
    QApplication::clipboard()->setText(text);
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
}
// The trader types first (key by key, after selecting all), then selects
// all the field holds again and types or pastes retyped over it, as he does
// to start an amount anew without clearing the field first.
inline void retypeOver(QWidget* field, const QString& first, const QString& retyped, bool pasted)
{
    enterMoney(field, first, false);
    enterMoney(field, retyped, pasted);
}

// Columns of an amount typed anew over one with refused keys: first (the
// typing with refused keys), retyped (typed or, with pasted, pasted over
// the whole of it), sent (what the first press sends without a word; below
// 0: the trader is told and nothing is sent) and notTaken (what the notice
// names, of the new typing only).
inline void addRetypedColumns()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("retyped");
    QTest::addColumn<bool>("pasted");
    QTest::addColumn<double>("sent");
    QTest::addColumn<QString>("notTaken");
}

// Whether a notice about a retyped amount names only the new typing: what
// it did not take, never the first typing as typed.
inline bool namesOnlyTheRetyping(const QString& notice, const QString& first, const QString& notTaken)
{
    return namesNotTaken(notice, notTaken) && !notice.contains(QLatin1Char('"') + first + QLatin1Char('"'));
}

// Columns as for money above, with whole points: the locale, the text
// typed, whether it is pasted, meant, then (the second and third bare
// press), changed (what the box reads after a notice, sent once the trader
// has changed its text) and notTaken. kept: the range the box holds before
// the trader types over it; below least the box keeps the range it read
// last.
inline void addTypedRangeRows(int kept, int least = 0)
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("pasted");
    QTest::addColumn<int>("meant");
    QTest::addColumn<int>("then");
    QTest::addColumn<int>("changed");
    QTest::addColumn<QString>("notTaken");
    const int told = -1;
    const struct
    {
        const char* name;
        QLocale locale;
    } locales[] = {{"C", QLocale::c()},
                   {"en_US", QLocale(QLocale::English, QLocale::UnitedStates)},
                   {"de_DE", QLocale(QLocale::German, QLocale::Germany)},
                   {"fr_FR", QLocale(QLocale::French, QLocale::France)}};
    // A range is whole points (0 to 99 here), in every locale: a decimal
    // mark and what follows it, an exponent, or a digit past the largest
    // is not taken, and never makes the range larger.
    const struct
    {
        const char* typed;
        int meant;
        int then;
        const char* notTaken;
    } rows[] = {{"12", 12, 0, ""},
                {"1.5", told, 1, ".5"},
                {"1,5", told, 1, ",5"},
                {"2.25", told, 2, ".25"},
                {"1e2", told, 1, "e2"},
                {"150", told, 15, "0"},
                // Typed over a selection (in brackets): the selection goes
                // with the refused key, but for digits after it: those are
                // never joined to the ones before.
                {"1[2].5", told, 1, ".5"},
                {"4[2],5", told, 4, ",5"},
                {"[1]2>.5", told, 12, ".5"},
                {"1|2>,5", told, 12, ",5"}};
    for (const auto& l : locales)
        for (const auto& r : rows) {
            const QString typed = QString::fromLatin1(r.typed);
            const QString notTaken = QString::fromLatin1(r.notTaken);
            // Below least the box keeps the range it read last: the one it
            // held, or the one typed before the selection typed over.
            const int close = typed.indexOf(QLatin1Char(']'));
            const int read = close < 0 ? kept : typed.left(close).remove(QLatin1Char('[')).toInt();
            const int then = r.then < least ? read : r.then;
            QTest::newRow(qPrintable(QStringLiteral("%1 \"%2\" typed").arg(QLatin1String(l.name), typed)))
                << l.locale << typed << false << r.meant << told << then << notTaken;
            // Pasted, a range that cannot be taken is refused whole: the
            // box keeps the amount it held.
            if (typed.contains(QLatin1Char('[')) || typed.contains(QLatin1Char('>')))
                continue;
            QTest::newRow(qPrintable(QStringLiteral("%1 \"%2\" pasted").arg(QLatin1String(l.name), typed)))
                << l.locale << typed << true << r.meant << (r.meant < 0 ? told : 0)
                << (notTaken.isEmpty() ? then : kept) << (notTaken.isEmpty() ? QString() : typed);
        }
    // The keypad's decimal key ("#") types the locale's decimal mark, never
    // a group mark: what follows it is never more whole points.
    QTest::newRow("fr_FR \"4#5\" with the keypad's decimal key")
        << QLocale(QLocale::French, QLocale::France) << QStringLiteral("4#5") << false << told << told << 4
        << QStringLiteral(",5");
    QTest::newRow("de_DE \"2#5\" with the keypad's decimal key")
        << QLocale(QLocale::German, QLocale::Germany) << QStringLiteral("2#5") << false << told << told << 2
        << QStringLiteral(",5");
}
} // namespace dealingtest
