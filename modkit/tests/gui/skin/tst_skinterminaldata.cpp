// The dealing windows' skin: the built-in state, the main window's common
// colours, and a skin document's pictures, colours, board and sounds read
// through the real core.
#include "core/app/core.h"
#include "core/testing/xercesscope.h"
#include "modkit/gui/skinterminaldata.h"
#include "modkit/module/module.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/xmlrecords.h"
#include "modkit/settings/xmlworkdata.h"
#include "modkit/testing/pipewatch.h"
#include "modkit/testing/processes.h"
#include "modkit/testing/testenvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QtTest>

#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>

// The skin asks the running module for its core when none was given.
CModule* GetModule()
{
    return nullptr;
}

namespace {
// Indexed by the SkinElement code, so the order must follow the codes. Entry 0 has no picture, and
// the loops over this table start at 1 or later.
const char* const kBuiltIn[21] = {
    nullptr,
    ":/experienced_icon.png",
    ":/qf_limit.png",
    ":/close_deal.png",
    ":/qf_report.png",
    ":/settings.png",
    ":/op_button.png",
    ":/connect.png",
    ":/no_connect.png",
    ":/ml_connect.png",
    ":/w1.png",
    ":/w2.png",
    ":/w3.png",
    ":/w4.png",
    ":/w5.png",
    ":/btn_back.png",
    ":/ids_wizard_icon.png",
    ":/qf_limit1.png",
    ":/qf_deal1.png",
    ":/qf_report1.png",
    ":/qf_settings1.png",
};

// A null first picture never matches, so two pictures that both failed to load do not pass as
// equal. Both are converted to one format, so a difference in storage alone does not count.
bool samePicture(const QPixmap& a, const QPixmap& b)
{
    return !a.isNull() &&
        a.toImage().convertToFormat(QImage::Format_ARGB32) == b.toImage().convertToFormat(QImage::Format_ARGB32);
}

// Fetches the expected picture through the class's own lookup. The table above is checked against
// real resource paths separately, in withoutDocumentTheSkinIsBuiltIn.
QPixmap builtIn(int code)
{
    QPixmap picture;
    CSkinTerminalData::findPixmapInResource(picture, SkinElement(code));
    return picture;
}

// PNG keeps colours exactly, so a test can recognise a file by one pixel. The tests read points
// such as (2, 2), well inside the 6 by 6 image.
bool writePicture(const QString& path, const QColor& colour)
{
    QImage image(6, 6, QImage::Format_ARGB32);
    image.fill(colour);
    return image.save(path, "PNG");
}

// Makes a file that merely exists: four bytes are enough, as the sound tests only ask whether a
// file is there. Its folder must have been created before, since QFile does not create folders.
void touch(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("RIFF");
}

typedef QMap<QString, QString> Values;
} // namespace

// Each test writes a real skin document through a real core, loads it into a skin and reads the
// result back. The environment lasts for the whole run, while the folder and the core are replaced
// for each test and data row.
class TestSkinTerminalData : public QObject
{
    Q_OBJECT

    fxtest::XercesScope m_xerces;
    std::unique_ptr<fxtest::TestEnvironment> m_env;
    std::unique_ptr<QTemporaryDir> m_dir;
    // Declared last, so that if it is still set when the object goes, it is destroyed before the
    // folder, the environment and the XML scope.
    std::unique_ptr<CCore> m_core;

    QString skinFolder() const { return m_dir->filePath("skins/blue"); }

    // Writes a skin document with the given parameters below the dealing
    // section and answers its path.
    QString makeSkin(const Values& values)
    {
        // Succeeds as well when the folder is already there, so tests may put pictures in it
        // first.
        QDir().mkpath(skinFolder());
        const QString path = skinFolder() + "/blue.vsd";
        coreXmlFile record;
        // The copy below takes only the characters, two bytes for each UTF-16 unit. The zeros set
        // here end the string and make a missing document show as null.
        std::memset(&record, 0, sizeof(record));
        std::memcpy(record.path, path.utf16(), size_t(path.size()) * 2);
        SendMessageCallback(m_core.get(), CORE_OPEN_XML, reinterpret_cast<FX_WPARAM>(&record), 1);
        // The empty path makes LoadSkin answer 1, so a document that could not be made shows up as
        // a failed load in tests that check the answer.
        if (!record.document)
            return QString();
        {
            // The inner scope destroys the three nodes, innermost first, before the close request
            // below ends the document they work on.
            CXMLWorkData mainWindow(m_core.get(), record.document, "MainWindow", &SendMessageCallback);
            // The parameters lie in PICT inside TERMINALQUARNE inside MainWindow. The names and
            // the nesting have to match what LoadSkin looks for.
            std::unique_ptr<CXMLWorkData> terminal(mainWindow.createNode("TERMINALQUARNE", 0));
            std::unique_ptr<CXMLWorkData> pict(terminal->createNode("PICT", 0));
            for (auto it = values.begin(); it != values.end(); ++it)
                pict->writeString(it.key().toLatin1().constData(), it.value());
            pict->writeParameters();
        }
        SendMessageCallback(m_core.get(), CORE_CLOSE_XML, reinterpret_cast<FX_WPARAM>(record.document), 0);
        // A second call in one test writes to the same path, and the earlier keys must not
        // survive. The board row with IB7 missing over an earlier board depends on that.
        return path;
    }

    // Writes a document and loads it into a new skin. LoadSkin's answer, 0 for success, is passed
    // on only to a caller that gives a result pointer.
    std::unique_ptr<CSkinTerminalData> loaded(const Values& values, int* result = nullptr)
    {
        const QString path = makeSkin(values);
        auto skin = std::make_unique<CSkinTerminalData>();
        // Must come before LoadSkin, which opens the document through this core. GetModule answers
        // null here, so there is no other core to fall back on.
        skin->setCore(m_core.get(), &SendMessageCallback);
        const int answer = skin->LoadSkin(path, "blue");
        if (result)
            *result = answer;
        return skin;
    }

private slots:
    void initTestCase() { m_env.reset(new fxtest::TestEnvironment()); }
    // The source of common data is static and shared by all skins, so it is reset here as well as
    // in cleanup. Otherwise one test's colours would show up in the next.
    void init()
    {
        m_dir.reset(new QTemporaryDir());
        QVERIFY(m_dir->isValid());
        m_core.reset(new CCore());
        CSkinTerminalData::setCommonDataSource(nullptr);
    }
    void cleanup()
    {
        CSkinTerminalData::setCommonDataSource(nullptr);
        // The core goes before the temporary folder, whose removal deletes the documents the core
        // worked on. Skins held by a test's local variables are gone by now.
        m_core.reset();
        m_dir.reset();
    }

    void withoutDocumentTheSkinIsBuiltIn()
    {
        QPixmap common(4, 4);
        common.fill(Qt::magenta);
        // The picture is captured by value, so the source does not depend on this function's local
        // variable while it stays registered.
        CSkinTerminalData::setCommonDataSource([common](SkinCommonData& data) {
            data.colours[0] = QColor(1, 2, 3);
            data.colours[1] = QColor(4, 5, 6);
            data.colours[2] = QColor(7, 8, 9);
            data.colours[3] = QColor(10, 11, 12);
            data.picture = common;
            return true;
        });
        CSkinTerminalData skin;
        QPixmap background;
        // The common picture is there straight after construction, with no LoadSkin call yet.
        skin.getIconForType(background, SE_BACKGROUND);
        QVERIFY(samePicture(background, common));

        // An empty path answers 1 and puts the built-in pictures in place. The name passed along
        // is not kept, as the empty skinName below shows.
        QCOMPARE(skin.LoadSkin(QString(), "blue"), 1);
        for (int code = 1; code <= 20; ++code) {
            QPixmap picture;
            skin.getIconForType(picture, SkinElement(code));
            QVERIFY2(samePicture(picture, QPixmap(kBuiltIn[code])), kBuiltIn[code]);
        }
        QVERIFY(skin.skinPath().isEmpty());
        QVERIFY(skin.skinName().isEmpty());
        // The background, text and fourth colours come from the source's entries 0, 1 and 3.
        QCOMPARE(skin.m_backgroundColour, QColor(1, 2, 3));
        QCOMPARE(skin.m_textColour, QColor(4, 5, 6));
        QCOMPARE(skin.m_fourthColour, QColor(10, 11, 12));
        // The source has no entry for the button and reference text colours, so these keep the
        // skin's own defaults.
        QCOMPARE(skin.m_buttonTopColour, QColor(40, 52, 157));
        QCOMPARE(skin.m_refTextColour, QColor(255, 170, 0));
        // Starts out filled, so that an empty string afterwards proves the call cleared it.
        QString sound = "x";
        skin.getPathSoundForType(sound, SSE_LOGIN);
        QVERIFY(sound.isEmpty());
    }

    void withoutMainWindowTheColoursAreTheDefaults()
    {
        // With no source registered, the same three colours fall back to light grey and black.
        CSkinTerminalData skin;
        QCOMPARE(skin.LoadSkin(QString(), QString()), 1);
        QCOMPARE(skin.m_backgroundColour, QColor(246, 246, 246));
        QCOMPARE(skin.m_textColour, QColor(Qt::black));
        QCOMPARE(skin.m_fourthColour, QColor(Qt::black));
    }

    // A path cut to fit the core's request would open another file.
    void overlongPathIsRefused()
    {
        CSkinTerminalData skin;
        skin.setCore(m_core.get(), &SendMessageCallback);
        // The file name alone has 304 characters, so the path is too long wherever the temporary
        // folder lies.
        const QString path = m_dir->path() + "/" + QString(300, QLatin1Char('s')) + ".vsd";
        QCOMPARE(skin.LoadSkin(path, "long"), 1);
        QVERIFY(skin.skinPath().isEmpty());
        // The folder was new and empty, so a file here would mean that a shortened path had been
        // opened and created.
        QVERIFY(QDir(m_dir->path()).entryList(QDir::Files).isEmpty());
    }

    void documentGivesPathAndName()
    {
        // Starts at -1, which is neither the 0 of success nor the 1 of refusal, so an answer that
        // was not passed on is noticed.
        int result = -1;
        auto skin = loaded(Values(), &result);
        QCOMPARE(result, 0);
        QCOMPARE(skin->skinPath(), skinFolder() + "/blue.vsd");
        QCOMPARE(skin->skinName(), QString("blue"));
        QCOMPARE(skin->m_buttonTopColour, QColor(40, 52, 157));
        QCOMPARE(skin->m_refTextColour, QColor(255, 170, 0));
        // The document has no keys at all, so the board already fails at its first part, though
        // the load as a whole succeeds.
        QVERIFY(!skin->m_boardComplete);
    }

    void colours_data()
    {
        QTest::addColumn<QString>("text"); // empty: the key is absent
        QTest::addColumn<QColor>("expected");

        QTest::newRow("three numbers") << "0,128,255" << QColor(0, 128, 255);
        QTest::newRow("blanks around numbers") << " 7 , 8 ,9 " << QColor(7, 8, 9);
        QTest::newRow("absent key") << "" << QColor(40, 52, 157);
        QTest::newRow("missing part counts 0") << "12,34" << QColor(12, 34, 0);
        QTest::newRow("not a number counts 0") << "12,abc,56" << QColor(12, 0, 56);
        // 300 is above 255, which makes the whole colour invalid. The default is not used here,
        // unlike for an absent key.
        QTest::newRow("out of range") << "300,0,0" << QColor();
        QTest::newRow("extra parts ignored") << "1,2,3,4" << QColor(1, 2, 3);
    }
    void colours()
    {
        QFETCH(QString, text);
        QFETCH(QColor, expected);
        Values values;
        // Leaves the key out of the document altogether, which is not the same case as a key with
        // an empty value.
        if (!text.isEmpty())
            values["CB_TOP_COLOR"] = text;
        auto skin = loaded(values);
        QCOMPARE(skin->m_buttonTopColour, expected);
        // A bad or missing value for one colour has no effect on its neighbour.
        QCOMPARE(skin->m_refTextColour, QColor(255, 170, 0));
    }

    void pictures()
    {
        QDir().mkpath(skinFolder());
        QVERIFY(writePicture(skinFolder() + "/deal.png", Qt::red));
        QVERIFY(writePicture(skinFolder() + "/left.png", Qt::green));
        QVERIFY(writePicture(skinFolder() + "/wizard2.png", Qt::blue));
        Values values;
        values["DEAL_ICN"] = "deal.png";
        // This file is never created, so the key is present but its picture cannot be loaded.
        values["LIMIT_ICN"] = "missing.png";
        values["LEFT_PICT"] = "left.png";
        values["RIGHT_PICT"] = "missing.png";
        values["WZ2PICT"] = "wizard2.png";
        values["PROP_ICN"] = "../elsewhere.png";
        // A skin's folder is only read: names there that look like cut saves
        // of this program's stay.
        const QStringList besides = {"deal.png.tmp.abc123",
                                     QString("left.png.tmp.%1.k3x9q0").arg(fxtest::DeadProcessId())};
        for (const QString& name : besides) {
            touch(skinFolder() + "/" + name);
            // Sets the access and modification times far back, so the files would also look old to
            // a clean-up that goes by age.
            const struct timespec times[2] = {{978307200, 0}, {978307200, 0}};
            QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(skinFolder() + "/" + name).constData(), times, 0), 0);
        }
        auto skin = loaded(values);

        QPixmap picture;
        skin->getIconForType(picture, SE_DEAL_ICN);
        QCOMPARE(picture.toImage().pixelColor(2, 2), QColor(Qt::red));
        skin->getIconForType(picture, SE_LIMIT_ICN);
        QVERIFY(samePicture(picture, builtIn(SE_LIMIT_ICN)));
        // This is the second wizard picture, the one named by WZ2PICT. The first has no key, so it
        // stays built in.
        skin->getIconForType(picture, SkinElement(SE_WIZARD_1 + 1));
        QCOMPARE(picture.toImage().pixelColor(2, 2), QColor(Qt::blue));
        skin->getIconForType(picture, SE_WIZARD_1);
        QVERIFY(samePicture(picture, builtIn(SE_WIZARD_1)));
        skin->getIconForType(picture, SE_MENU_PROP);
        QVERIFY(samePicture(picture, builtIn(SE_MENU_PROP)));
        QCOMPARE(skin->m_leftPicture.toImage().pixelColor(2, 2), QColor(Qt::green));
        // The side pictures have no built-in replacement: a file that cannot be loaded leaves a
        // null picture in a new skin.
        QVERIFY(skin->m_rightPicture.isNull());
        for (const QString& name : besides)
            QVERIFY2(QFileInfo::exists(skinFolder() + "/" + name), qPrintable(name));

        // Codes outside the table leave the caller's picture alone.
        QPixmap mine(3, 3);
        mine.fill(Qt::yellow);
        // The table ends at 20, so 21 is the first code past it. The picture passed in has to keep
        // its yellow.
        skin->getIconForType(mine, SkinElement(21));
        QCOMPARE(mine.toImage().pixelColor(1, 1), QColor(Qt::yellow));
        skin->getIconForType(mine, SE_NONE);
        QCOMPARE(mine.toImage().pixelColor(1, 1), QColor(Qt::yellow));
    }

    void picturesThatAreNoPlainFile_data()
    {
        QTest::addColumn<QString>("standing"); // what stands at the skin's "deal.png"
        QTest::addColumn<bool>("read");
        QTest::newRow("pipe") << "pipe" << false;
        QTest::newRow("link to a pipe") << "link to a pipe" << false;
        QTest::newRow("link to a device") << "link to a device" << false;
        QTest::newRow("link to a picture") << "link to a picture" << true;
    }
    // A skin (one fetched, one unpacked from an archive) may name a pipe or
    // a device where a picture should be: the skin's load never waits on it
    // nor reads it without end, and the built-in picture stands in. A link
    // to a picture of the user's is read through.
    void picturesThatAreNoPlainFile()
    {
        QFETCH(QString, standing);
        QFETCH(bool, read);
        QDir().mkpath(skinFolder());
        const QString deal = skinFolder() + "/deal.png";
        const QString elsewhere = m_dir->filePath("elsewhere");
        QDir().mkpath(elsewhere);
        // Opening a pipe for reading normally blocks until somebody opens it for writing, and
        // nothing here does. A load that opened it would hang.
        if (standing == "pipe") {
            QCOMPARE(::mkfifo(QFile::encodeName(deal).constData(), 0600), 0);
        } else if (standing == "link to a pipe") {
            QCOMPARE(::mkfifo(QFile::encodeName(elsewhere + "/pipe").constData(), 0600), 0);
            QVERIFY(QFile::link(elsewhere + "/pipe", deal));
        } else if (standing == "link to a device") {
            // This device supplies zero bytes without end, so reading it to the end would never
            // finish.
            QVERIFY(QFile::link("/dev/zero", deal));
        } else {
            QVERIFY(writePicture(elsewhere + "/mine.png", Qt::red));
            QVERIFY(QFile::link(elsewhere + "/mine.png", deal));
        }
        // Declared outside the block, so the loaded skin is still there once the watch has ended.
        std::unique_ptr<CSkinTerminalData> skin;
        {
            // Watches the path during the load only. A true answer from stop() fails the test with
            // the message below.
            PipeWatch watch(deal);
            skin = loaded(Values{{"DEAL_ICN", "deal.png"}});
            QVERIFY2(!watch.stop(), "the skin waited on a pipe");
        }
        QPixmap picture;
        skin->getIconForType(picture, SE_DEAL_ICN);
        // Just the link to a regular picture is read. The other three rows give the built-in deal
        // picture in its place.
        if (read)
            QCOMPARE(picture.toImage().pixelColor(2, 2), QColor(Qt::red));
        else
            QVERIFY(samePicture(picture, builtIn(SE_DEAL_ICN)));
    }

    // The wizard's built-in pictures are read when first asked for: a later
    // skin without its own picture gives the built-in one again, whether the
    // skin's was read before or not, and so does a copy of the skin.
    void wizardPicturesFollowTheLatestSkin()
    {
        QDir().mkpath(skinFolder());
        QVERIFY(writePicture(skinFolder() + "/wizard2.png", Qt::blue));
        auto skin = loaded(Values{{"WZ2PICT", "wizard2.png"}});
        // Copied before any wizard picture was asked for, so the copy must carry what it needs to
        // find the first skin's picture by itself.
        const CSkinTerminalData unread(*skin);
        QPixmap picture;
        skin->getIconForType(picture, SkinElement(SE_WIZARD_1 + 1));
        QCOMPARE(picture.toImage().pixelColor(2, 2), QColor(Qt::blue));

        // Loads into the same object. The document now names a file that does not exist, so the
        // blue picture read before must give way to the built-in one.
        QCOMPARE(skin->LoadSkin(makeSkin(Values{{"WZ2PICT", "gone.png"}}), "second"), 0);
        const CSkinTerminalData copy(*skin);
        // The cast gives both list entries the same pointer type, without which the loop's list
        // would not compile.
        for (const CSkinTerminalData* one : {static_cast<const CSkinTerminalData*>(skin.get()), &copy}) {
            for (int code = SE_WIZARD_1; code <= SE_WIZARD_5; ++code) {
                one->getIconForType(picture, SkinElement(code));
                QVERIFY2(samePicture(picture, builtIn(SkinElement(code))), kBuiltIn[code]);
            }
        }
        // The later load into the original does not reach this copy. It still gives the first
        // skin's blue picture, whose file is still in the folder.
        unread.getIconForType(picture, SkinElement(SE_WIZARD_1 + 1));
        QCOMPARE(picture.toImage().pixelColor(2, 2), QColor(Qt::blue));
        unread.getIconForType(picture, SE_WIZARD_1);
        QVERIFY(samePicture(picture, builtIn(SE_WIZARD_1)));
    }

    // The left picture has no SkinElement code and behaves differently from the wizard's: when the
    // later file cannot be loaded, the green picture of the earlier skin remains.
    void pictureWithoutCodeKeepsEarlierSkin()
    {
        QDir().mkpath(skinFolder());
        QVERIFY(writePicture(skinFolder() + "/left.png", Qt::green));
        auto skin = loaded(Values{{"LEFT_PICT", "left.png"}});
        QCOMPARE(skin->m_leftPicture.toImage().pixelColor(2, 2), QColor(Qt::green));
        skin->LoadSkin(makeSkin(Values{{"LEFT_PICT", "gone.png"}}), "second");
        QCOMPARE(skin->m_leftPicture.toImage().pixelColor(2, 2), QColor(Qt::green));
    }

    // Reading stops at the first board part that is missing or does not
    // load: the flag says whether this skin's board is whole, and the parts
    // from there on keep what an earlier skin left.
    void board_data()
    {
        QTest::addColumn<int>("missingKey"); // index without a key, -1 none
        QTest::addColumn<int>("brokenFile"); // index whose file is missing, -1 none
        QTest::addColumn<bool>("earlierSkin"); // a whole board was read before
        QTest::addColumn<bool>("complete");

        // In both columns -1 means that no part is affected, since it matches no index from 0 to
        // 14.
        QTest::newRow("all fifteen") << -1 << -1 << false << true;
        QTest::newRow("all fifteen over an earlier board") << -1 << -1 << true << true;
        QTest::newRow("IB7 missing") << 7 << -1 << false << false;
        QTest::newRow("IB7 missing over an earlier board") << 7 << -1 << true << false;
        QTest::newRow("IB14 missing") << 14 << -1 << false << false;
        QTest::newRow("IB7 file missing") << -1 << 7 << false << false;
        QTest::newRow("IB7 file missing over an earlier board") << -1 << 7 << true << false;
    }
    void board()
    {
        QFETCH(int, missingKey);
        QFETCH(int, brokenFile);
        QFETCH(bool, earlierSkin);
        QFETCH(bool, complete);
        QDir().mkpath(skinFolder());

        auto skin = std::make_unique<CSkinTerminalData>();
        skin->setCore(m_core.get(), &SendMessageCallback);
        if (earlierSkin) {
            Values old;
            for (int i = 0; i < 15; ++i) {
                // The earlier board uses its own file names and one colour, so its parts can be
                // told from the new ones and its files are not overwritten.
                QVERIFY(writePicture(skinFolder() + QString("/old%1.png").arg(i), Qt::green));
                old[QString("IB%1").arg(i)] = QString("old%1.png").arg(i);
            }
            QCOMPARE(skin->LoadSkin(makeSkin(old), "old"), 0);
            QVERIFY(skin->m_boardComplete);
        }

        Values values;
        for (int i = 0; i < 15; ++i) {
            const QString file = QString("ib%1.png").arg(i);
            // Leaves out the file but keeps its key, while the next condition does the reverse.
            // Reading has to stop for either reason.
            if (i != brokenFile)
                QVERIFY(writePicture(skinFolder() + "/" + file, QColor(i * 10, 0, 0)));
            if (i != missingKey)
                values[QString("IB%1").arg(i)] = file;
        }
        // The load still answers 0 when the board is incomplete; only m_boardComplete tells the
        // difference.
        QCOMPARE(skin->LoadSkin(makeSkin(values), "blue"), 0);
        QCOMPARE(skin->m_boardComplete, complete);

        // The first part that could not be read, or 15 for a whole board. With IB7 missing, parts
        // 0 to 6 are new and 7 to 14 are green from the earlier skin, or null without one.
        const int stop = missingKey >= 0 ? missingKey : (brokenFile >= 0 ? brokenFile : 15);
        for (int i = 0; i < 15; ++i) {
            if (i < stop)
                QCOMPARE(skin->m_board[i].toImage().pixelColor(1, 1), QColor(i * 10, 0, 0));
            else if (earlierSkin)
                QCOMPARE(skin->m_board[i].toImage().pixelColor(1, 1), QColor(Qt::green));
            else
                QVERIFY(skin->m_board[i].isNull());
        }
    }

    // Only a file is a sound; without clearing the path is left as given.
    void checkPathSoundFile_data()
    {
        QTest::addColumn<QString>("name"); // in the temporary folder
        QTest::addColumn<bool>("clear");
        QTest::addColumn<bool>("exists");

        QTest::newRow("file") << "ring.wav" << true << true;
        QTest::newRow("file, no clearing") << "ring.wav" << false << true;
        QTest::newRow("missing, cleared") << "gone.wav" << true << false;
        QTest::newRow("missing, no clearing") << "gone.wav" << false << false;
        // The folder does exist on disk, so this row fails if the check asks only whether the path
        // exists.
        QTest::newRow("folder, cleared") << "sounds" << true << false;
        QTest::newRow("empty path") << "" << true << false;
    }
    void checkPathSoundFile()
    {
        QFETCH(QString, name);
        QFETCH(bool, clear);
        QFETCH(bool, exists);
        touch(m_dir->filePath("ring.wav"));
        QDir(m_dir->path()).mkdir("sounds");
        // Joining an empty name to the folder would give the folder's own path, so the empty case
        // is passed as an empty string.
        const QString given = name.isEmpty() ? QString() : m_dir->filePath(name);
        QString path = given;
        QCOMPARE(CSkinTerminalData::CheckPathSoundFile(path, clear), exists);
        // The path is emptied only when the file is missing and clearing was asked for. In the
        // other cases it comes back as given.
        QCOMPARE(path, exists || !clear ? given : QString());
    }

    // A sound file name is a file in the skin's folder, with or without a
    // leading slash; a file whose name merely starts with the folder's name
    // is not it.
    void sounds_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("fileInFolder"); // created in the skin folder
        QTest::addColumn<QString>("fileBeside"); // created as <folder><name>
        QTest::addColumn<QString>("expected"); // relative to the skin folder; "-" for empty

        QTest::newRow("plain name") << "login.wav"
                                    << "login.wav"
                                    << ""
                                    << "/login.wav";
        QTest::newRow("leading slash") << "/login.wav"
                                       << "login.wav"
                                       << ""
                                       << "/login.wav";
        // If folder and name were joined without a slash, the result would be "bluelogin.wav" next
        // to the skin folder. That file exists in this row and must not be taken.
        QTest::newRow("glued name is not the sound") << "login.wav"
                                                     << ""
                                                     << "login.wav"
                                                     << "-";
        QTest::newRow("missing file") << "login.wav"
                                      << ""
                                      << ""
                                      << "-";
        // The folder holds a sound, but an empty value must not pick it up, nor answer the folder
        // itself.
        QTest::newRow("empty value") << ""
                                     << "login.wav"
                                     << ""
                                     << "-";
        QTest::newRow("sub-folder") << "sounds/login.wav"
                                    << "sounds/login.wav"
                                    << ""
                                    << "/sounds/login.wav";
    }
    void sounds()
    {
        QFETCH(QString, value);
        QFETCH(QString, fileInFolder);
        QFETCH(QString, fileBeside);
        QFETCH(QString, expected);
        // Also creates the skin folder, which has to exist before touch can put files in it.
        QDir().mkpath(skinFolder() + "/sounds");
        if (!fileInFolder.isEmpty())
            touch(skinFolder() + "/" + fileInFolder);
        if (!fileBeside.isEmpty())
            touch(skinFolder() + fileBeside);
        auto skin = loaded(Values{{"SSE_LOGIN", value}});
        // Starts out filled, so the rows that expect nothing show that the old text was cleared.
        QString sound = "x";
        skin->getPathSoundForType(sound, SSE_LOGIN);
        QCOMPARE(sound, expected == "-" ? QString() : skinFolder() + expected);
    }

    // Ties each document key to its number, so a change in the order of the codes is noticed.
    void soundCodes_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("code");
        QTest::newRow("login") << "SSE_LOGIN" << 1;
        QTest::newRow("logout") << "SSE_LOGOUT" << 2;
        QTest::newRow("doing") << "SSE_DOING" << 3;
        QTest::newRow("take price") << "SSE_TAKE_PRICE" << 4;
        QTest::newRow("confirm plus") << "SSE_CONF_PLUS" << 5;
        QTest::newRow("confirm minus") << "SSE_CONF_MINUS" << 6;
        QTest::newRow("success") << "SSE_SUCCESS" << 7;
        QTest::newRow("error") << "SSE_ERROR" << 8;
        QTest::newRow("dealer message") << "SSE_DEALER_MESSAGE" << 9;
    }
    void soundCodes()
    {
        QFETCH(QString, key);
        QFETCH(int, code);
        // makeSkin would create the folder too, but only after the sound file has been written.
        QDir().mkpath(skinFolder());
        touch(skinFolder() + "/only.wav");
        auto skin = loaded(Values{{key, "only.wav"}});
        // Asks for the codes 1 to 9 and one on either side. The document has a single key, so
        // exactly one code may answer and the other ten must give an empty string.
        for (int asked = 0; asked <= 10; ++asked) {
            QString sound = "x";
            QString& answer = skin->getPathSoundForType(sound, SkinSoundElement(asked));
            // The returned reference is the caller's own string, so the result can be used
            // directly or through the variable.
            QCOMPARE(&answer, &sound);
            QCOMPARE(sound, asked == code ? skinFolder() + "/only.wav" : QString());
        }
    }
};

// The macro also creates the application object, which QPixmap needs before any picture can be
// made.
QTEST_MAIN(TestSkinTerminalData)
#include "tst_skinterminaldata.moc"
