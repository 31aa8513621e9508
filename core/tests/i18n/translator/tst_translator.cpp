// The core's translator as a table: (context, key) -> text, asked through the
// application like every module does.
#include "core/i18n/translator.h"

#include <QCoreApplication>
#include <QtTest>

namespace {
// Holds bare pointers, so the strings must outlive the rows; the literals used below live as long
// as the program.
struct Insert
{
    const char* context;
    const char* key;
    const char* text; // UTF-8
};
} // namespace

// addColumn and QFETCH need the list type known to Qt's metatype system, and the macro has to
// stand outside any namespace.
Q_DECLARE_METATYPE(QList<Insert>)

class TestTranslator : public QObject
{
    Q_OBJECT

private slots:
    // Each row lists the insertions, the pair to look up and two expected answers. The two differ
    // only where nothing is stored: the translator itself gives a null string, while the
    // application falls back to the key.
    void table_data()
    {
        QTest::addColumn<QList<Insert>>("inserts");
        QTest::addColumn<QByteArray>("context");
        QTest::addColumn<QByteArray>("key");
        // The marker is needed because QString compares a null and an empty string as equal, so a
        // null expectation could not be told from an empty one.
        QTest::addColumn<QString>("direct"); // CTranslator::translate; "<null>" for a null text
        QTest::addColumn<QString>("shown"); // QCoreApplication::translate

        const QList<Insert> one = {{"Ctx", "K1", "Text one"}};
        QTest::newRow("stored text") << one << QByteArray("Ctx") << QByteArray("K1") << "Text one"
                                     << "Text one";
        QTest::newRow("stored empty text reads as a space")
            << QList<Insert>{{"Ctx", "K1", ""}} << QByteArray("Ctx") << QByteArray("K1") << " "
            << " ";
        QTest::newRow("missing key gives the key") << one << QByteArray("Ctx") << QByteArray("K2") << "<null>"
                                                   << "K2";
        QTest::newRow("missing context gives the key") << one << QByteArray("Other") << QByteArray("K1") << "<null>"
                                                       << "K1";
        QTest::newRow("keys are case-sensitive") << one << QByteArray("Ctx") << QByteArray("k1") << "<null>"
                                                 << "k1";
        QTest::newRow("contexts are case-sensitive") << one << QByteArray("ctx") << QByteArray("K1") << "<null>"
                                                     << "K1";
        // Both insertions use the same context and key, so the second text must win.
        QTest::newRow("later insertion replaces") << QList<Insert>{{"Ctx", "K1", "first"}, {"Ctx", "K1", "second"}}
                                                  << QByteArray("Ctx") << QByteArray("K1") << "second"
                                                  << "second";
        QTest::newRow("same key, other context keeps its text")
            << QList<Insert>{{"Ctx", "K1", "mine"}, {"Other", "K1", "theirs"}} << QByteArray("Ctx") << QByteArray("K1")
            << "mine"
            << "mine";
        QTest::newRow("unicode text") << QList<Insert>{{"Ctx", "K1", "\xd0\x9f\xd1\x83\xd1\x81\xd0\xba"}}
                                      << QByteArray("Ctx") << QByteArray("K1")
                                      << QString::fromUtf8("\xd0\x9f\xd1\x83\xd1\x81\xd0\xba")
                                      << QString::fromUtf8("\xd0\x9f\xd1\x83\xd1\x81\xd0\xba");
        // A lone 0xE9 byte is not valid UTF-8, so this row shows that such a key can still be
        // stored and found again.
        QTest::newRow("Latin-1 key") << QList<Insert>{{"Ctx", "K\xe9", "accent"}} << QByteArray("Ctx")
                                     << QByteArray("K\xe9") << "accent"
                                     << "accent";
    }
    // Every row gets a new translator, so nothing stored by one row can answer another.
    void table()
    {
        QFETCH(QList<Insert>, inserts);
        QFETCH(QByteArray, context);
        QFETCH(QByteArray, key);
        QFETCH(QString, direct);
        QFETCH(QString, shown);

        CTranslator translator(nullptr, "core");
        QCOMPARE(translator.objectName(), QString("core"));
        // Must hold even before the first insertion: Qt's installTranslator returns false for a
        // translator that calls itself empty, and the check further down would fail.
        QVERIFY(!translator.isEmpty());
        for (const Insert& insert : inserts)
            translator.InsertTranslate(insert.context, insert.key, QString::fromUtf8(insert.text));

        const QString answer = translator.translate(context.constData(), key.constData());
        // Nullness is checked on its own, because it is what makes the application fall back to
        // the key.
        if (direct == "<null>")
            QVERIFY(answer.isNull());
        else
            QCOMPARE(answer, direct);
        // The disambiguation does not matter.
        QCOMPARE(translator.translate(context.constData(), key.constData(), "comment", 3), answer);

        QVERIFY(QCoreApplication::installTranslator(&translator));
        QCOMPARE(QCoreApplication::translate(context.constData(), key.constData()), shown);
        // The translator is local to this row, so it is taken out before the next row installs its
        // own.
        QCoreApplication::removeTranslator(&translator);
    }
};

// The runner creates the QCoreApplication that installing a translator needs.
QTEST_GUILESS_MAIN(TestTranslator)
#include "tst_translator.moc"
