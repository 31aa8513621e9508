// Limits as traders type them, key by key, in the C, English and German
// forms: what a limit field must send without a word, or tell first.
#pragma once

#include "modules/dealing/deal/formmessage.h"
#include "modules/dealing/tests/common/nestedmodal.h"

#include <QApplication>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QtTest>

namespace dealingtest {
// Columns: the locale, the text typed, meant (the amount the first press
// sends without a word; below 0: the trader is told at that press and
// nothing is sent) and then (after he was told: what the next press sends,
// or below 0 when it is told again and still nothing is sent).
// prefix names the field in the row names.
inline void addTypedLimitColumns()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("meant");
    QTest::addColumn<double>("then");
}

inline void addTypedLimitRows(const QString& prefix)
{
    const double told = -1;
    const struct
    {
        const char* name;
        QLocale locale;
    } locales[] = {{"C", QLocale::c()},
                   {"en_US", QLocale(QLocale::English, QLocale::UnitedStates)},
                   {"de_DE", QLocale(QLocale::German, QLocale::Germany)}};
    for (const auto& l : locales) {
        const bool german = l.locale.decimalPoint() == QLatin1Char(',');
        const struct
        {
            const char* typed;
            double meant;
            double then;
        } rows[] = {
            // The locale's groups: in German "," is the decimal point, and
            // the third decimal is refused.
            {"10,000", german ? told : 10000.0, german ? 10.0 : 0.0},
            {"10000", 10000.0, 0.0},
            {"5,000.00", german ? told : 5000.0, german ? 5.0 : 0.0},
            {"5.000,00", german ? 5000.0 : told, german ? 0.0 : 5.0},
            // "e" refused: the digit after it joins what was taken, and the
            // trader is told what the field reads before it goes out.
            {"1.5e3", told, german ? told : 1.53},
            {"-5000", told, 5000.0},
            // A group of two is no amount in English; two decimals in German.
            {"10,00", german ? 10.0 : told, german ? 0.0 : told},
            {"12.5", german ? told : 12.5, german ? told : 0.0},
            {"", told, told},
            // 0 on the wire is no limit: a limit is removed by its own choice.
            {"0", told, told},
        };
        for (const auto& r : rows)
            QTest::newRow(qPrintable(QStringLiteral("%1 %2 \"%3\"")
                                         .arg(prefix, QLatin1String(l.name), QLatin1String(r.typed))))
                << l.locale << QString::fromLatin1(r.typed) << r.meant << r.then;
    }
}

// Types text into the field key by key after emptying it with keys.
inline void typeLimit(QWidget* edit, const QString& text)
{
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}
// Has the runner answer each notice in its nested loop, keeping its
// caption and text in told.
inline void watchFieldNotices(CNestedModalRunner& runner, QStringList& told)
{
    CNestedModalRunner::Script script;
    script.pageClass = QStringLiteral("CMyFormMessage");
    script.trigger = [&told] {
        if (auto* form = qobject_cast<CMyFormMessage*>(QApplication::activeModalWidget()))
            told << form->caption() << form->text();
    };
    runner.setScript(script);
}

} // namespace dealingtest
