// UTF-16 record texts: filling fixed fields, the inline and counted copies,
// and the bounded copy helpers.
#include "modkit/text/unicodestring.h"

#include <QtTest>

#include <cstring>
#include <vector>

// Checks CUnicodeString and the copy helpers by writing into buffers prefilled with a marker
// value, so a missing write and a write past the end both show. The rows of each _data slot feed
// the slot of the same name, which assigns a text, copies it out and compares the returned length,
// the stored units and the units left over. A CUnicodeString is either inline or counted, and the
// form it is in when a text is assigned decides which copy gets refreshed. No state is shared
// between the slots.
class TestUnicodeString : public QObject
{
    Q_OBJECT

private slots:
    // The result is the full text length even when the text is cut, while kept is at most width -
    // 1 because the last unit is held for the NUL. So 255 units in a field of 255 return 255 but
    // store 254, and a caller can tell a cut text by a result that is not below the width.
    void toField_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("kept");
        QTest::newRow("short") << "EURUS" << 255 << 5 << 5;
        QTest::newRow("one unit short of the field") << QString(254, 'a') << 255 << 254 << 254;
        QTest::newRow("exactly the field") << QString(255, 'a') << 255 << 255 << 254;
        QTest::newRow("longer than the field") << QString(1500, 'b') << 1024 << 1500 << 1023;
        QTest::newRow("non-Latin text") << QString::fromUtf8("Привет") << 255 << 6 << 6;
    }

    void toField()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(int, result);
        QFETCH(int, kept);
        // Four marker units follow the field, and the nonzero fill proves that the zeros found
        // later were written by the call.
        std::vector<unsigned short> field(size_t(width) + 4, 0xAAAA);
        CUnicodeString s;
        s = text;
        QCOMPARE(s.toUnicodeC(field.data(), width), result);
        QCOMPARE(int(uslen(field.data())), kept);
        QCOMPARE(fromUnicodeField(field.data(), width), text.left(kept));
        // The whole rest of the field must be cleared, not just one NUL written: "EURUS" in 255
        // units leaves indexes 5 to 254 zero.
        for (int i = kept; i < width; ++i)
            QCOMPARE(field[size_t(i)], static_cast<unsigned short>(0));
        QCOMPARE(field[size_t(width)], static_cast<unsigned short>(0xAAAA)); // nothing written past the field
    }

    // An empty text returns 0 without touching the field, not even to write a NUL, so a caller
    // that reuses a buffer still finds the old content there.
    void emptyTextLeavesFieldAlone()
    {
        unsigned short field[8];
        std::fill(std::begin(field), std::end(field), 0x4141);
        CUnicodeString s;
        s = QString();
        QCOMPARE(s.toUnicodeC(field, 8), 0);
        QCOMPARE(field[0], static_cast<unsigned short>(0x4141));
        QVERIFY(s.toUnicodeC() == nullptr);
        QCOMPARE(s.toUnicodeC(nullptr, 8), 0);
    }

    void fromLocal8Bit()
    {
        CUnicodeString s("abcde");
        unsigned short field[255];
        QCOMPARE(s.toUnicodeC(field, 255), 5);
        QCOMPARE(QString::fromUtf16(field), QString("abcde"));
    }

    // The inline array cuts the text to 999 units and a NUL, while the string member keeps all
    // 1200.
    void longInlineTextKeepsFullString()
    {
        std::vector<unsigned short> text(1201, 'z');
        text[1200] = 0;
        CUnicodeString s;
        s = text.data();
        QCOMPARE(s.string.size(), 1200);
        QCOMPARE(int(uslen(s.data.inlineText)), 999);
        QCOMPARE(s.data.inlineText[999], static_cast<unsigned short>(0));
    }

    void countedString_data()
    {
        QTest::addColumn<QList<int>>("units");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << QList<int>{'a', 'b', 'c'} << "abc";
        // The string ends at the NUL, but the counted copy keeps the full count of 5.
        QTest::newRow("stops at a NUL unit") << QList<int>{'a', 'b', 0, 'd', 'e'} << "ab";
        QTest::newRow("empty") << QList<int>() << "";
    }

    void countedString()
    {
        QFETCH(QList<int>, units);
        QFETCH(QString, expected);
        std::vector<unsigned short> data;
        for (int u : units)
            data.push_back(static_cast<unsigned short>(u));
        coreUncStringType counted;
        counted.count = uint32_t(data.size());
        counted.unitSize = 2;
        counted.data = data.empty() ? nullptr : data.data();
        CUnicodeString s;
        s = counted;
        QCOMPARE(s.string, expected);
        QCOMPARE(s.data.inlineForm, static_cast<unsigned char>(0));
        QCOMPARE(s.data.counted.count, data.empty() ? 0u : uint32_t(data.size()));
        // the counted form owns its own copy
        if (!data.empty()) {
            QVERIFY(s.data.counted.data != data.data());
            CUnicodeString copy(s);
            QCOMPARE(copy.string, expected);
            // Copying the object duplicates the buffer too, so neither object depends on the
            // other's memory.
            QVERIFY(copy.data.counted.data != s.data.counted.data);
        }
    }

    void toUnicodeCountedForm()
    {
        CUnicodeString s;
        s = QString("hello");
        coreUncStringType* counted = s.toUnicode();
        QVERIFY(counted);
        // default objects are in the inline form: the counted string stays empty
        QCOMPARE(counted->count, 0u);
        coreUncStringType source{3, 2, nullptr};
        const unsigned short units[3] = {'x', 'y', 'z'};
        source.data = const_cast<unsigned short*>(units);
        s = source;
        // The object is in the counted form by now, so assigning a text refills the counted copy:
        // 5 units in place of the earlier 3.
        s = QString("hello");
        counted = s.toUnicode();
        QCOMPARE(counted->count, 5u);
        QCOMPARE(counted->unitSize, static_cast<unsigned char>(2));
        QCOMPARE(QString::fromUtf16(static_cast<const unsigned short*>(counted->data), 5), QString("hello"));
    }

    // Here n is the whole room including the NUL, so 4 leaves three characters and 1 leaves just
    // the NUL.
    void boundedCopies_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("expected");
        QTest::newRow("cut to n-1 and a NUL") << "abcdef" << 4 << "abc";
        QTest::newRow("empty source") << "" << 4 << "";
        QTest::newRow("fits") << "ab" << 4 << "ab";
        QTest::newRow("n is 1") << "abc" << 1 << "";
    }

    void boundedCopies()
    {
        QFETCH(QString, source);
        QFETCH(int, n);
        QFETCH(QString, expected);
        unsigned short wide[8];
        std::fill(std::begin(wide), std::end(wide), 0x5555);
        eStrCpyUni(wide, n, source.utf16());
        QCOMPARE(QString::fromUtf16(wide), expected);
        // The unit at index n is the first one outside the allowed room and must keep its marker.
        QCOMPARE(wide[n], static_cast<unsigned short>(0x5555));

        char narrow[8];
        std::memset(narrow, 0x55, sizeof(narrow));
        eStrCpyP(narrow, n, source.toLatin1().constData());
        QCOMPARE(QString::fromLatin1(narrow), expected);
        QCOMPARE(narrow[n], char(0x55));
    }

    // A size of 0 or a null source gives the destination back, and a null destination gives null.
    void boundedCopiesRefuseBadArguments()
    {
        unsigned short wide[2] = {7, 7};
        const unsigned short src[2] = {'a', 0};
        QCOMPARE(eStrCpyUni(wide, 0, src), wide);
        QCOMPARE(wide[0], static_cast<unsigned short>(7));
        QVERIFY(eStrCpyUni(nullptr, 2, src) == nullptr);
        QCOMPARE(eStrCpyUni(wide, 2, nullptr), wide);
        QVERIFY(StruprP(nullptr) == nullptr);
        char text[] = "eur/usd";
        QCOMPARE(QByteArray(StruprP(text)), QByteArray("EUR/USD"));
    }

    // Both calls return 0, so the result alone does not tell whether anything was copied.
    void copyCountedString()
    {
        coreUncStringType empty{0, 2, nullptr};
        coreUncStringType target{9, 9, nullptr};
        QCOMPARE(copyInicodeStr(&empty, &target), 0);
        QCOMPARE(target.count, 9u); // unchanged
        const unsigned short units[2] = {'o', 'k'};
        coreUncStringType source{2, 2, const_cast<unsigned short*>(units)};
        QCOMPARE(copyInicodeStr(&source, &target), 0);
        QCOMPARE(target.count, 2u);
        QVERIFY(target.data != source.data);
        QCOMPARE(std::memcmp(target.data, units, 4), 0);
        // The copy belongs to the caller and is released with free.
        std::free(target.data);
    }
};

// Runs without an application object, so no slot here may depend on one or on an event loop.
QTEST_APPLESS_MAIN(TestUnicodeString)
#include "tst_unicodestring.moc"
