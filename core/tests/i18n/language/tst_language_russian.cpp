/*
 * Checks that a core with no saved language choice starts in the language of the system locale.
 * main sets the locale variables before Qt reads them; the test then builds a temporary home and a
 * root folder with one Russian language file. The core is driven in the order SetPaths,
 * InsertCoreTranslations, InitLanguage, after which both the current language and the saved
 * localize.cfg are checked.
 */
#include "core/app/core.h"

#include <QtTest>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

class TestRussianDefault : public QObject
{
    Q_OBJECT

private slots:
    void defaultFollowsSystemLanguage()
    {
        if (QLocale::system().language() != QLocale::Russian)
            QSKIP("the system locale could not be set to Russian");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString root = dir.path() + "/root";
        const QString home = dir.path() + "/home";
        // Only the folder is made, without a localize.cfg, so Russian cannot come from a saved
        // choice.
        QDir().mkpath(home + "/.quarneforex/etc");
        qputenv("HOME", home.toLocal8Bit());
        QDir::setCurrent(dir.path());
        const QString languages = root + "/share/apps/quarneforex/l10n";
        QDir().mkpath(languages);
        QFile file(languages + "/ru.lng");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Set]\r\nLanguage=Russian\r\nZONE=CTranslateMainGui\r\n");
        // Closing flushes the text to disk before the core looks for it.
        file.close();

        std::unique_ptr<CCore> core(new CCore());
        core->SetPaths(root, home);
        core->InsertCoreTranslations();
        core->InitLanguage(false);
        QCOMPARE(core->CurrentLanguage(), QString("Russian"));
        QVERIFY(QFile::exists(home + "/.quarneforex/etc/localize.cfg"));
    }
};

int main(int argc, char** argv)
{
    // The system locale is read from the environment when first asked for.
    setenv("LC_ALL", "ru_RU.UTF-8", 1);
    setenv("LANG", "ru_RU.UTF-8", 1);
    QCoreApplication application(argc, argv);
    TestRussianDefault test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_language_russian.moc"
