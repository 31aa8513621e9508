// The end-of-day importer: number and date forms of the data files, the
// index, the dialog and its menu item, and a whole import into the store.
#include "modkit/testing/pipewatch.h"
#include "modkit/testing/processes.h"
#include "modkit/testing/testenvironment.h"
#include "modules/drawingtools/lineedit.h"
#include "modules/historystore/convertor.h"
#include "modules/historystore/eodfolder.h"
#include "modules/historystore/historystoremodule.h"
#include "modules/historystore/tests/storetesting.h"

#include <QtTest>

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QComboBox>
#include <QPushButton>
#include <QTableWidget>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Checks the importer at two levels: the functions in eod are called directly with values and byte
// blocks built here, while the menu, dialog and import tests run a real module against a scripted
// core. For the second kind start() has to come first, since it builds the environment, the core
// and the module; makeFolder() then writes a small index with data files, and stored() reads back
// what reached the store. cleanup() takes everything down between tests. g_module is what
// GetModule() hands out, and the integers next to it matter by their addresses, which stand in for
// interface handles.
CHistoryStoreModule* g_module = nullptr;
int g_storeHandle = 0;
int g_mainWindow = 0;
int g_mainMenu = 0;

// IEEE single to MBF written here from the format: exponent + 2, the sign
// moved to bit 23, the mantissa kept.
quint32 mbf(float value)
{
    quint32 ieee = 0;
    std::memcpy(&ieee, &value, 4);
    // The mask drops the sign bit, so 0.0 and -0.0 both become the all-zero word. Without this
    // return zero would get an exponent byte of 2, that is 0x02000000.
    if ((ieee & 0x7fffffffu) == 0)
        return 0;
    // 1.3f is 0x3fa66666: exponent 0x7f + 2 = 0x81, sign 0, mantissa 0x266666, together
    // 0x81266666. For -2.5f the sign lands in bit 23 and gives 0x82a00000. The IEEE exponent must
    // be below 254, because 254 + 2 no longer fits in the top byte.
    return ((((ieee >> 23) & 0xffu) + 2) << 24) | ((ieee >> 31) << 23) | (ieee & 0x7fffffu);
}

// One index entry as a test states it. masterBytes() packs file, recordLength and fields into one
// byte each and timeBase into 16 bits, so larger values would be cut.
struct Entry
{
    int file;
    int recordLength;
    int fields;
    char period;
    int timeBase;
    QByteArray symbol;
};

// The count in the header is a parameter of its own, apart from entries.size(), so that a test can
// write an index whose header disagrees with its records.
QByteArray masterBytes(const QList<Entry>& entries, int statedCount)
{
    // The header takes one record of 53 bytes as well, so four entries make 265 bytes. The zero
    // fill is also what ends a symbol shorter than its field.
    QByteArray bytes(53 * (entries.size() + 1), '\0');
    qToLittleEndian<qint16>(qint16(statedCount), bytes.data());
    for (int i = 0; i < entries.size(); ++i) {
        // The + 1 steps over the header: entry 0 starts at byte 53, entry 3 at byte 212.
        char* record = bytes.data() + 53 * (i + 1);
        record[0] = char(entries[i].file);
        record[3] = char(entries[i].recordLength);
        record[4] = char(entries[i].fields);
        record[33] = entries[i].period;
        qToLittleEndian<qint16>(qint16(entries[i].timeBase), record + 34);
        // The symbol field runs from byte 36 to the record's end, 36 + 17 = 53. The cap keeps a
        // longer symbol out of the next record, and off the end of the buffer for the last one. A
        // symbol of 17 bytes fills the field and leaves no terminator.
        std::memcpy(record + 36, entries[i].symbol.constData(), size_t(qMin(entries[i].symbol.size(), 17)));
    }
    return bytes;
}

// A data file: a header record, then one record per row of MBF fields.
QByteArray dataBytes(int recordLength, const QList<QList<quint32>>& rows)
{
    // The header is one zeroed record, so row 0 starts at byte recordLength; three rows of 24
    // bytes make a file of 96.
    QByteArray bytes(recordLength, '\0');
    for (const QList<quint32>& row : rows) {
        // recordLength must be at least 4 * row.size(), which the loop does not check: 6 fields
        // need 24 bytes, 7 need 28.
        QByteArray record(recordLength, '\0');
        for (int i = 0; i < row.size(); ++i)
            qToLittleEndian<quint32>(row[i], record.data() + 4 * i);
        bytes += record;
    }
    return bytes;
}

// A failed open is recorded by QVERIFY, which then leaves just this helper; the calling test runs
// on. The local QFile is closed on return, so the bytes are in the file before the importer looks
// at it.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// What an extracted archive may leave at a name of the folder in place of
// its file; a link leads into "elsewhere/" beside the folder.
enum class Standing { Pipe, LinkToPipe, LinkToPlain, LinkToDevice };

// For LinkToPlain a file must already stand at path, because it is moved and not made anew. The
// other forms replace whatever is there.
void putAt(const QString& path, Standing form)
{
    // For .../eod/F1.dat this is .../eod/../elsewhere, a sibling of the picked folder, so the link
    // targets do not appear in that folder's own listing.
    const QString elsewhere = QFileInfo(path).absolutePath() + "/../elsewhere";
    QDir().mkpath(elsewhere);
    const QString name = QFileInfo(path).fileName();
    const QByteArray at = QFile::encodeName(path);
    QFile moved(path);
    // Moving the file keeps its bytes readable through the link, so the expected dates stay the
    // same. In the other cases the name has to be freed first, as mkfifo() and QFile::link() both
    // fail on a name that exists.
    if (form == Standing::LinkToPlain)
        QVERIFY(moved.rename(elsewhere + "/" + name));
    else
        QFile::remove(path);
    switch (form) {
    case Standing::Pipe:
        // An ordinary open for reading on a FIFO waits until something opens it for writing. That
        // wait is the hang these cases provoke.
        QCOMPARE(::mkfifo(at.constData(), 0600), 0);
        break;
    case Standing::LinkToPipe:
        QCOMPARE(::mkfifo(QFile::encodeName(elsewhere + "/pipe").constData(), 0600), 0);
        QVERIFY(QFile::link(elsewhere + "/pipe", path));
        break;
    case Standing::LinkToPlain:
        QVERIFY(QFile::link(elsewhere + "/" + name, path));
        break;
    case Standing::LinkToDevice:
        // /dev/zero opens at once but has no end of file, so reading it whole would not finish.
        QVERIFY(QFile::link("/dev/zero", path));
        break;
    }
}

// Dates pass through float without loss: 1051231 lies below 2^24 = 16777216, up to which a single
// holds each integer exactly.
QList<quint32> row(std::initializer_list<float> values)
{
    QList<quint32> out;
    for (float value : values)
        out << mbf(value);
    return out;
}
} // namespace

// QTest::addColumn and QFETCH need the enum as a metatype, and the macro has to stand outside the
// unnamed namespace.
Q_DECLARE_METATYPE(Standing)

CModule* GetModule()
{
    // Null until start() has published a module, and null again after cleanup().
    return g_module;
}

// The owning members are declared in the order start() fills them, so destruction runs module,
// core, environment, the same order cleanup() uses. QtTest pairs each slot ending in _data with
// the test of that name and runs the test once per row.
class TestImporter : public QObject
{
    Q_OBJECT

    std::unique_ptr<fxtest::TestEnvironment> env;
    std::unique_ptr<fxtest::CFakeCore> core;
    std::unique_ptr<CHistoryStoreModule> module;
    // How often the replaced folder chooser was asked since the last start().
    int chooserCalls = 0;
    // Key and text of each translation the module registered, filled by the CORE_INSERT_TRANSLATE
    // answer.
    QMap<QString, QString> texts;

    void start()
    {
        env = std::make_unique<fxtest::TestEnvironment>();
        QVERIFY(env->IsValid());
        core = std::make_unique<fxtest::CFakeCore>();
        storetest::scriptFolders(*core, env->Path(), &g_storeHandle);
        // The main window is matched by type alone, the main menu by type and object name. The
        // answer goes out through key->pointer, not through the return value.
        core->Answer(CORE_GET_INTERFACE, [](void*, FX_WPARAM wparam, FX_LPARAM) {
            auto* key = reinterpret_cast<coreNameInterface*>(wparam);
            void* found = nullptr;
            if (std::strcmp(key->type, iface::MainWindow) == 0)
                found = &g_mainWindow;
            else if (std::strcmp(key->type, iface::MainMenu) == 0 && std::strcmp(key->name, iface::MainMenuObject) == 0)
                found = &g_mainMenu;
            // For an unknown interface the caller's cell keeps its old value, and the answer is
            // still 0.
            if (found && key->pointer)
                *static_cast<void**>(key->pointer) = found;
            return 0;
        });
        texts.clear();
        core->Answer(CORE_INSERT_TRANSLATE, [this](void*, FX_WPARAM wparam, FX_LPARAM) {
            const auto* record = reinterpret_cast<const coreInsertTranslate*>(wparam);
            texts.insert(QString::fromLatin1(record->key), QString::fromLatin1(record->text));
            return 0;
        });
        core->Answer(MM_CREATE_MENU, [](void*, FX_WPARAM wparam, FX_LPARAM) {
            // The number is arbitrary; menuItemThroughTheMainMenu() expects it back as the item's
            // parentId.
            reinterpret_cast<mm_menu*>(wparam)->id = 77;
            return 0;
        });
        module = std::make_unique<CHistoryStoreModule>();
        // Published before Attach() and the first message, so that GetModule() already answers
        // with this module while it starts up.
        g_module = module.get();
        core->Attach(*module);
        module->ReceiveMessageWrap(nullptr, CORE_CREATE_INTERFACE, 0, 0);
        module->ReceiveMessageWrap(nullptr, CORE_START_MODULE, 0, 0);
        module->ReceiveMessageWrap(nullptr, CORE_MAINWINDOW_ISLOADING, 0, 0);
        QVERIFY(module->Convertor());
        chooserCalls = 0;
        // Replacing the chooser keeps a test from waiting for a person at a folder dialog; the
        // count lets a test prove that it was not asked.
        CConvertor::FolderChooser() = [this](QWidget*, const QString&) {
            ++chooserCalls;
            return QString();
        };
    }

    // Needs start() first, since the folder lies in the environment. Index entry n belongs to the
    // file Fn.dat; entry 4 has none on purpose, which gives the hidden fourth row. The symbol with
    // the leading dot is there for the different quote type it gets in the dialog.
    QString makeFolder()
    {
        const QString folder = env->FilePath("eod");
        QDir().mkpath(folder);
        writeFile(folder + "/MASTER",
                  masterBytes({{1, 24, 6, 'D', 0, "EURUSD DAILY"},
                               {2, 28, 7, 'I', 5, "GBPUSD"},
                               {3, 24, 6, 'D', 0, ".DJI"},
                               {4, 24, 6, 'D', 0, "MISSING"}},
                              4));
        // date, open, high, low, close, volume; the middle record's date has no IEEE value.
        QList<quint32> broken = row({1051231, 1.1f, 1.2f, 1.0f, 1.15f, 100});
        // An exponent byte of 1 less the bias difference of 2 is -1, which no IEEE exponent can
        // hold, so the date cannot be converted. This is the single record importIntoTheStore()
        // expects to be skipped.
        broken[0] = 0x01000001;
        writeFile(folder + "/F1.dat",
                  dataBytes(24,
                            {row({1051230, 1.1f, 1.3f, 1.0f, 1.25f, 100}), broken,
                             row({1060102, 1.25f, 1.5f, 1.2f, 1.4f, 250})}));
        // date, time, open, high, low, close, volume
        writeFile(folder + "/F2.dat",
                  dataBytes(28,
                            {row({991231, 93000, 1.6f, 1.7f, 1.5f, 1.65f, 10}),
                             row({991231, 93500, 1.65f, 1.75f, 1.6f, 1.7f, 12})}));
        writeFile(folder + "/F3.dat", dataBytes(24, {row({1051230, 10000, 10100, 9900, 10050, 5})}));
        return folder;
    }

    // Opens the series and reads at most 16 candles from the oldest on. A failed open or read
    // gives an empty vector too, so a size of 0 does not tell a failure from a series without
    // data.
    std::vector<fxtrCandle> stored(const char* name, char letter, int count)
    {
        void* handle = nullptr;
        const SYMBOL_NAME_PERIOD request = storetest::openRequest(name, letter, count, "Bid");
        if (module->OpenSymbol(&request, &handle) != 0)
            return {};
        std::vector<fxtrCandle> buffer(16);
        GET_SYMBOL_DATA_REQUEST read{handle, DS_READ_OLDEST, 0, 0, 16, buffer.data(), nullptr, 0};
        if (module->GetSymbolDataSend(&read) != 0)
            return {};
        // The module writes the number of candles it delivered back into count, and the buffer is
        // cut to that.
        buffer.resize(size_t(read.count));
        return buffer;
    }

private slots:
    // Runs after each test row, failed ones included. The check is needed because the tests of the
    // plain eod functions create no module. The stop message goes out while the core still exists,
    // and the environment with its folders goes last.
    void cleanup()
    {
        if (module)
            module->ReceiveMessageWrap(nullptr, CORE_STOP_MODULE, 0, 0);
        module.reset();
        g_module = nullptr;
        core.reset();
        env.reset();
    }

    void mbfNumbers_data()
    {
        QTest::addColumn<float>("value");
        QTest::newRow("1.3") << 1.3f;
        QTest::newRow("zero") << 0.0f;
        QTest::newRow("negative") << -2.5f;
        QTest::newRow("large") << 1051231.0f;
        QTest::newRow("small") << 0.0001f;
    }
    // Checks both directions against mbf(). QCOMPARE on floats allows a small tolerance; the
    // comparison of the two words at the end is the exact one.
    void mbfNumbers()
    {
        QFETCH(float, value);
        // 99 is none of the tested values, so a conversion that reports success without writing
        // its result is caught.
        float out = 99.0f;
        QVERIFY(eod::MbfToIeee(mbf(value), &out));
        QCOMPARE(out, value);
        quint32 back = 0;
        QVERIFY(eod::IeeeToMbf(value, &back));
        QCOMPARE(back, mbf(value));
    }
    void mbfWithoutValue()
    {
        // Pins the helper itself to a known value, 127 + 2 = 0x81, so that helper and importer
        // cannot share the same mistake unnoticed.
        QCOMPARE(mbf(1.3f) >> 24, 0x81u);
        float out = 99.0f;
        QVERIFY(!eod::MbfToIeee(0x01000001u, &out));
        // A refused conversion must leave the output as it was.
        QCOMPARE(out, 99.0f);
        quint32 word = 0;
        // 3e38 has the IEEE exponent 254, and 254 + 2 = 256 does not fit in the single exponent
        // byte.
        QVERIFY(!eod::IeeeToMbf(3e38f, &word));
    }

    // The digits are years since 1900, month and day: 1051231 is 105, 12, 31, hence 2005-12-31.
    // Month 13 is expected to be read as January of the same year, whereas a day the month lacks
    // gives an invalid date.
    void dates_data()
    {
        QTest::addColumn<float>("value");
        QTest::addColumn<QDate>("date");
        QTest::newRow("seven digits") << 1051231.0f << QDate(2005, 12, 31);
        QTest::newRow("six digits") << 991231.0f << QDate(1999, 12, 31);
        QTest::newRow("month outside") << 991331.0f << QDate(1999, 1, 31);
        QTest::newRow("day the month lacks") << 990230.0f << QDate();
        QTest::newRow("no year") << 1231.0f << QDate();
        QTest::newRow("zero") << 0.0f << QDate();
    }
    void dates()
    {
        QFETCH(float, value);
        QFETCH(QDate, date);
        QCOMPARE(eod::ToDate(value), date);
    }

    // A record without a usable date is skipped, never stamped with today:
    // an old price at today's date would be a false price in the history.
    void undatedRecordsAreSkipped_data()
    {
        QTest::addColumn<float>("date");
        QTest::addColumn<bool>("stored");
        QTest::newRow("dated") << 1051230.0f << true;
        QTest::newRow("date 0") << 0.0f << false;
        // 51230 would split into year 5, month 12, day 30; it is refused all the same, so a small
        // year part does not count as a date.
        QTest::newRow("five digits") << 51230.0f << false;
        QTest::newRow("four digits") << 1230.0f << false;
        QTest::newRow("negative") << -1051230.0f << false;
    }
    void undatedRecordsAreSkipped()
    {
        QFETCH(float, date);
        QFETCH(bool, stored);
        eod::MasterEntry entry;
        entry.recordLength = 24;
        entry.fields = 6;
        entry.period = 'D';
        // ConvertRecord() takes a single record, so the 24 header bytes that dataBytes() puts in
        // front are cut off.
        const QByteArray bytes = dataBytes(24, {row({date, 1.1f, 1.3f, 1.0f, 1.25f, 100})}).mid(24);
        CCandleDataPoint candle;
        // A marker no conversion here yields: if it is still there afterwards, a refused record
        // has left the candle's time alone.
        candle.time = -7;
        QCOMPARE(eod::ConvertRecord(bytes.constData(), entry, &candle), stored);
        if (stored)
            QCOMPARE(candle.time, int(QDateTime(QDate(2005, 12, 30), QTime(0, 0), Qt::UTC).toSecsSinceEpoch()));
        else
            QCOMPARE(candle.time, -7);
    }

    // The digits are read from the right as seconds, minutes and hours, so 93000 is 09:30:00.
    // Seconds beyond 59 are capped, as in 2460, while hour 25 makes the time invalid. Of 1234512
    // the leading 1 is dropped and 23:45 kept, but the seconds expected are 59, not 12.
    void times_data()
    {
        QTest::addColumn<float>("value");
        QTest::addColumn<QTime>("time");
        QTest::newRow("HMMSS") << 93000.0f << QTime(9, 30, 0);
        QTest::newRow("S") << 7.0f << QTime(0, 0, 7);
        QTest::newRow("MMSS, seconds capped") << 2460.0f << QTime(0, 24, 59);
        QTest::newRow("hour outside") << 250000.0f << QTime();
        QTest::newRow("seven digits") << 1234512.0f << QTime(23, 45, 59);
    }
    void times()
    {
        QFETCH(float, value);
        QFETCH(QTime, time);
        QCOMPARE(eod::ToTime(value), time);
    }

    // The first number is how many entries ReadMaster() returns, the second how many of them
    // Importable() accepts. A bad count or a short file limits what is read; a bad record is still
    // read but not importable.
    void hostileIndex_data()
    {
        QTest::addColumn<QByteArray>("master");
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("importable");
        const Entry daily{1, 24, 6, 'D', 0, "EURUSD"};
        QTest::newRow("negative count") << masterBytes({daily}, -5) << 0 << 0;
        // 30000 records are claimed and one is there, so reading has to stop at the end of the
        // bytes.
        QTest::newRow("count beyond the file") << masterBytes({daily}, 30000) << 1 << 1;
        // Six fields of 4 bytes need 24 bytes, and the record has 16.
        QTest::newRow("fields past the record") << masterBytes({{1, 16, 6, 'D', 0, "X"}}, 1) << 1 << 0;
        // Here 12 * 4 = 48 bytes do fit in the 60, so it is the number of fields itself that is
        // refused.
        QTest::newRow("too many fields") << masterBytes({{1, 60, 12, 'D', 0, "X"}}, 1) << 1 << 0;
        QTest::newRow("ticks") << masterBytes({{1, 28, 7, 'I', 0, "X"}}, 1) << 1 << 0;
        QTest::newRow("unknown period") << masterBytes({{1, 24, 6, 'Q', 0, "X"}}, 1) << 1 << 0;
        // The 17 letters fill the field and more bytes follow directly. The symbol must end at its
        // field's border and not run on into TAIL.
        QTest::newRow("symbol without end")
            << masterBytes({{1, 24, 6, 'D', 0, QByteArray(17, 'S')}}, 1) + "TAIL" << 1 << 1;
        // The first two bytes state a count of 257, yet 20 bytes do not even make up the header
        // record of 53.
        QTest::newRow("short file") << QByteArray(20, '\1') << 0 << 0;
    }
    void hostileIndex()
    {
        QFETCH(QByteArray, master);
        QFETCH(int, entries);
        QFETCH(int, importable);
        QTemporaryDir dir;
        writeFile(dir.path() + "/MASTER", master);
        const QVector<eod::MasterEntry> read = eod::ReadMaster(dir.path());
        QCOMPARE(read.size(), entries);
        int count = 0;
        for (const eod::MasterEntry& entry : read) {
            count += entry.Importable();
            QVERIFY(entry.symbol.size() <= 17);
        }
        QCOMPARE(count, importable);
    }

    // The item must go to the main menu's handle, hang below the id the scripted MM_CREATE_MENU
    // gave out, and name the store's own interface as its owner.
    void menuItemThroughTheMainMenu()
    {
        start();
        QCOMPARE(core->Count(MM_GET_MENU_ID), 1);
        QCOMPARE(core->Count(MM_CREATE_MENU), 1);
        const fxtest::SentMessage* add = core->Last(MM_ADD_MENU_ITEM);
        QVERIFY(add);
        QCOMPARE(add->target, static_cast<void*>(&g_mainMenu));
        const auto* item = reinterpret_cast<const mm_menu_item*>(add->wparam);
        QCOMPARE(item->parentId, 77);
        QCOMPARE(item->ownerHandle, static_cast<void*>(&g_storeHandle));
        QCOMPARE(QString::fromUtf16(item->text), module->tr("M0150") + QStringLiteral("..."));
        QCOMPARE(texts.value("M0150"), QStringLiteral("Data Import"));
        QCOMPARE(texts.value("C0108"), QStringLiteral("Paste"));
    }

    void dialogListsTheIndex()
    {
        start();
        const QString folder = makeFolder();
        QCOMPARE(module->ReceiveMessageWrap(module.get(), MM_PRESS_MENU_ITEM, 0, 0), 0);
        CConvertor* convertor = module->Convertor();
        QVERIFY(convertor->Dialog());
        // The user folder had no index: the chooser was not asked, the table is empty.
        QCOMPARE(convertor->Table()->rowCount(), 0);
        convertor->FolderField()->setText(folder);
        // setText() does not emit returnPressed, so the signal is raised by name to act as the
        // Enter key.
        QMetaObject::invokeMethod(convertor->FolderField(), "returnPressed");
        QCOMPARE(chooserCalls, 0);
        QCOMPARE(convertor->FolderField()->text(), folder);
        QTableWidget* table = convertor->Table();
        QCOMPARE(table->rowCount(), 4);
        QCOMPARE(table->item(0, 1)->text(), QStringLiteral("EURUSD DAILY"));
        // Columns 3 and 4 hold the first and last date of the data file. The unreadable date in
        // the middle of F1.dat affects neither.
        QCOMPARE(table->item(0, 3)->text(), QStringLiteral("30.12.05"));
        QCOMPARE(table->item(0, 4)->text(), QStringLiteral("02.01.06"));
        QCOMPARE(table->item(1, 2)->text(), QStringLiteral("I  5"));
        QCOMPARE(table->item(1, 3)->text(), QStringLiteral("31.12.99 09:30:00"));
        QCOMPARE(qobject_cast<QComboBox*>(table->cellWidget(0, 5))->currentText(), QStringLiteral("Bid"));
        QCOMPARE(qobject_cast<QComboBox*>(table->cellWidget(2, 5))->currentText(), QStringLiteral("Last"));
        // F4.dat does not exist: the row is hidden but stays in the table, so row numbers still
        // match the index.
        QVERIFY(table->isRowHidden(3));

        const QImage picture = convertor->Dialog()->grab().toImage();
        // grab() gives device pixels, so this size holds for a pixel ratio of 1.
        QCOMPARE(picture.size(), QSize(420, 440));
        // The table's cells carry text: its area is not one plain colour.
        const QRect cells = QRect(table->geometry().topLeft() + QPoint(30, 30), QSize(150, 40));
        const QRgb first = picture.pixel(cells.topLeft());
        bool varied = false;
        for (int y = cells.top(); y < cells.bottom() && !varied; ++y)
            for (int x = cells.left(); x < cells.right() && !varied; ++x)
                varied = picture.pixel(x, y) != first;
        QVERIFY(varied);

        // Unmarking every row switches OK off; marking one switches it on again.
        convertor->unSelectAll();
        auto buttons = convertor->Dialog()->findChildren<QPushButton*>();
        QPushButton* ok = nullptr;
        for (QPushButton* button : buttons)
            if (button->text() == module->tr("C0049Ok"))
                ok = button;
        QVERIFY(ok);
        QVERIFY(!ok->isEnabled());
        table->item(1, 0)->setCheckState(Qt::Checked);
        QVERIFY(ok->isEnabled());
    }

    // Stands among the slots, but QtTest runs just those that return void, so it is not taken for
    // a test. The dialog must be open; without a button of that label the result is null.
    QPushButton* okButton()
    {
        for (QPushButton* button : module->Convertor()->Dialog()->findChildren<QPushButton*>())
            if (button->text() == module->tr("C0049Ok"))
                return button;
        return nullptr;
    }

    // A refused index leaves no rows at all, while a refused data file keeps all four and hides
    // its own, so rows and firstShown fail separately.
    void namesThatAreNoPlainFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Standing>("form");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("firstShown");
        QTest::newRow("index is a pipe") << "MASTER" << Standing::Pipe << 0 << false;
        QTest::newRow("index is a link to a pipe") << "MASTER" << Standing::LinkToPipe << 0 << false;
        QTest::newRow("index is a link to a device") << "MASTER" << Standing::LinkToDevice << 0 << false;
        QTest::newRow("index is a link to a plain file") << "MASTER" << Standing::LinkToPlain << 4 << true;
        QTest::newRow("data file is a pipe") << "F1.dat" << Standing::Pipe << 4 << false;
        QTest::newRow("data file is a link to a pipe") << "F1.dat" << Standing::LinkToPipe << 4 << false;
        QTest::newRow("data file is a link to a plain file") << "F1.dat" << Standing::LinkToPlain << 4 << true;
    }
    // A folder the user picks (an extracted archive keeps its pipes and
    // links) never holds the window: a name that is no plain file, or a link
    // to one, is refused as a missing file is, the index as a folder without
    // one (an empty table, nothing to import), a data file as a hidden row.
    void namesThatAreNoPlainFile()
    {
        QFETCH(QString, name);
        QFETCH(Standing, form);
        QFETCH(int, rows);
        QFETCH(bool, firstShown);
        start();
        const QString folder = makeFolder();
        putAt(folder + "/" + name, form);
        module->ReceiveMessageWrap(module.get(), MM_PRESS_MENU_ITEM, 0, 0);
        CConvertor* convertor = module->Convertor();
        {
            // The watch must stand before the reading starts: a read that blocks in this thread
            // would never reach a later line.
            PipeWatch watch(folder + "/" + name);
            convertor->readMakeFile(folder);
            QVERIFY2(!watch.stop(), "the import waited on a pipe");
        }
        QTableWidget* table = convertor->Table();
        QCOMPARE(table->rowCount(), rows);
        QCOMPARE(okButton()->isEnabled(), rows > 0);
        // Without rows there are no items, and item(0, 3) below would be null.
        if (rows == 0)
            return;
        QCOMPARE(table->isRowHidden(0), !firstShown);
        QCOMPARE(table->item(0, 3)->text(), firstShown ? QStringLiteral("30.12.05") : QString());
        QCOMPARE(table->item(1, 3)->text(), QStringLiteral("31.12.99 09:30:00"));
    }

    // A data file replaced by a pipe between the listing and the import: its
    // row is not imported, and the others are.
    void dataFileTurnedPipeBeforeTheImport()
    {
        start();
        const QString folder = makeFolder();
        module->ReceiveMessageWrap(module.get(), MM_PRESS_MENU_ITEM, 0, 0);
        CConvertor* convertor = module->Convertor();
        convertor->readMakeFile(folder);
        QVERIFY(!convertor->Table()->isRowHidden(0));
        putAt(folder + "/F1.dat", Standing::Pipe);
        {
            PipeWatch watch(folder + "/F1.dat");
            convertor->readFile();
            QVERIFY2(!watch.stop(), "the import waited on a pipe");
        }
        // Polled, since candles may reach the store after readFile() has returned. GBPUSD comes
        // after EURUSD in the index, so waiting for it first gives the zero below its meaning.
        QTRY_COMPARE(stored("GBPUSD", 'I', 5).size(), size_t(2));
        QCOMPARE(stored("EURUSD", 'D', 0).size(), size_t(0));
        // A file that cannot be read at all does not count as skipped records; otherwise F1.dat
        // would add the one with the broken date.
        QCOMPARE(convertor->SkippedRecords(), 0);
    }

    // The folder the user picks is his: the import reads it and changes
    // nothing there, whatever names it holds that look like the program's
    // own cut saves (an extracted archive, another tool's files).
    void importLeavesThePickedFolderAsItWas()
    {
        start();
        const QString folder = makeFolder();
        const QString dead = QString::number(fxtest::DeadProcessId());
        for (const QString& name : {QString("MASTER.tmp.abc123"), "MASTER.tmp." + dead + ".k3x9q0",
                                    QString("F1.dat.tmp.abc123"), "F2.dat.tmp." + dead + ".a0b1c2"}) {
            writeFile(folder + "/" + name, name.toLatin1());
            // Sets access and modification time far back, so that the files also look old enough
            // to be leftovers.
            const struct timespec times[2] = {{978307200, 0}, {978307200, 0}};
            QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(folder + "/" + name).constData(), times, 0), 0);
        }
        // A sorted list of names with their contents in hex. Hidden and system entries are
        // included so that stray files of any kind show up, and a name that cannot be opened is
        // listed with a dash.
        const auto contents = [&folder] {
            QStringList found;
            for (const QString& name :
                 QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
                QFile file(folder + "/" + name);
                found << name + "=" + (file.open(QIODevice::ReadOnly) ? file.readAll().toHex() : QByteArray("-"));
            }
            return found;
        };
        const QStringList before = contents();
        // Four files from makeFolder() and the four planted here; this also rules out comparing
        // two empty lists at the end.
        QCOMPARE(before.size(), 8);
        module->ReceiveMessageWrap(module.get(), MM_PRESS_MENU_ITEM, 0, 0);
        CConvertor* convertor = module->Convertor();
        convertor->readMakeFile(folder);
        convertor->readFile();
        // Waits until the import has produced data, so that the second snapshot is not taken
        // before the work is done.
        QTRY_COMPARE(stored("GBPUSD", 'I', 5).size(), size_t(2));
        QCOMPARE(contents(), before);
    }

    void importIntoTheStore()
    {
        start();
        const QString folder = makeFolder();
        module->ReceiveMessageWrap(module.get(), MM_PRESS_MENU_ITEM, 0, 0);
        CConvertor* convertor = module->Convertor();
        convertor->readMakeFile(folder);
        convertor->readFile();
        // Three records in F1.dat, one without a usable date: one skipped, two stored.
        QCOMPARE(convertor->SkippedRecords(), 1);
        QTRY_COMPARE(stored("GBPUSD", 'I', 5).size(), size_t(2));
        QTRY_COMPARE(stored("EURUSD", 'D', 0).size(), size_t(2));
        // The file name joins symbol, period letter with its number, and quote type; a daily
        // series carries no number. EURUSD DAILY from the index is stored as plain EURUSD.
        QVERIFY(QFileInfo::exists(env->Path() + "/data/TOLMAR/EURUSD_D_Bid.cjd"));
        QVERIFY(QFileInfo::exists(env->Path() + "/data/TOLMAR/GBPUSD_I5_Bid.cjd"));

        const std::vector<fxtrCandle> daily = stored("EURUSD", 'D', 0);
        QCOMPARE(daily[0].time, int(QDateTime(QDate(2005, 12, 30), QTime(0, 0), Qt::UTC).toSecsSinceEpoch()));
        QCOMPARE(daily[0].open, 1.1f);
        QCOMPARE(daily[0].high, 1.3f);
        QCOMPARE(daily[0].low, 1.0f);
        QCOMPARE(daily[0].close, 1.25f);
        QCOMPARE(daily[0].volume, 100.0f);
        // The skipped record leaves no gap: the third record of the file is the second candle of
        // the series.
        QCOMPARE(daily[1].time, int(QDateTime(QDate(2006, 1, 2), QTime(0, 0), Qt::UTC).toSecsSinceEpoch()));
        const std::vector<fxtrCandle> intraday = stored("GBPUSD", 'I', 5);
        QCOMPARE(intraday[0].time, int(QDateTime(QDate(1999, 12, 31), QTime(9, 30), Qt::UTC).toSecsSinceEpoch()));
        QCOMPARE(intraday[0].open, 1.6f);
        QCOMPARE(intraday[0].close, 1.65f);
        QCOMPARE(intraday[1].time, int(QDateTime(QDate(1999, 12, 31), QTime(9, 35), Qt::UTC).toSecsSinceEpoch()));
        QCOMPARE(intraday[1].volume, 12.0f);
        // The entry beginning with "." was stored under its first quote type.
        void* handle = nullptr;
        const SYMBOL_NAME_PERIOD last = storetest::openRequest(".DJI", 'D', 0, "Last");
        QCOMPARE(module->OpenSymbol(&last, &handle), 0);
        // QTRY_VERIFY runs the event loop while it waits, so a dialog that goes away only there is
        // accepted too.
        QTRY_VERIFY(!convertor->Dialog());
    }
};

// Supplies main(). The Q_OBJECT class lives in this .cpp, so its moc output is included after it.
QTEST_MAIN(TestImporter)
#include "tst_importer.moc"
