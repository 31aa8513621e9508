#pragma once
// The rows of a level typed key by key or pasted, in four locales, for the
// editors that keep levels: a refused key never makes the level larger, and
// a text that does not read whole is never kept as another number. Columns:
// locale, typed, paste, shown (the cell's text after), stored (the levels
// kept), notTaken (what the cell's note names).

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QtTest/QTest>

namespace fxtest {

// decimals: the places the editor keeps (at most four).
inline void AddTypedLevelRows(int decimals)
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("paste");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QList<float>>("stored");
    QTest::addColumn<QStringList>("notTaken");
    const QString digits = QStringLiteral("23456");
    const QString full = QStringLiteral("1.") + digits.left(decimals);
    const QString extra = digits.mid(decimals, 1);
    for (const char* locale : {"C", "en_US", "de_DE", "fr_FR"}) {
        const QString name(locale);
        const QString point(QLocale(name).decimalPoint());
        QTest::addRow("%s: %s typed", locale, qPrintable(full))
            << name << full << false << full << QList<float>{full.toFloat()} << QStringList();
        QTest::addRow("%s: %s pasted", locale, qPrintable(full))
            << name << full << true << full << QList<float>{full.toFloat()} << QStringList();
        QTest::addRow("%s: 1%s5 typed", locale, qPrintable(point))
            << name << "1" + point + "5" << false << "1" + point + "5" << QList<float>{1.5f} << QStringList();
        QTest::addRow("%s: a letter typed", locale)
            << name << "12a5" << false << "12" << QList<float>{12} << QStringList{"a5"};
        QTest::addRow("%s: a blank typed", locale)
            << name << "12 500" << false << "12" << QList<float>{12} << QStringList{" 500"};
        QTest::addRow("%s: a decimal past the places kept", locale)
            << name << full + extra << false << full << QList<float>{full.toFloat()} << QStringList{extra};
        QTest::addRow("%s: an exponent left open", locale)
            << name << "3e" << false << "3e" << QList<float>{3} << QStringList{"e"};
    }
    for (const char* locale : {"C", "en_US"}) {
        QTest::addRow("%s: 12,5 typed", locale)
            << QString(locale) << "12,5" << false << "12" << QList<float>{12} << QStringList{",5"};
        QTest::addRow("%s: 12,5 pasted", locale)
            << QString(locale) << "12,5" << true << "" << QList<float>{} << QStringList{"12,5"};
    }
    for (const char* locale : {"de_DE", "fr_FR"}) {
        QTest::addRow("%s: a second decimal mark", locale)
            << QString(locale) << "1,5.5" << false << "1,5" << QList<float>{1.5f} << QStringList{".5"};
        QTest::addRow("%s: 12,5 pasted", locale)
            << QString(locale) << "12,5" << true << "12,5" << QList<float>{12.5f} << QStringList();
    }
}

} // namespace fxtest
