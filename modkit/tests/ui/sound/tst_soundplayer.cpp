#include "modkit/ui/sound/soundplayer.h"

#include <QtTest>

#include <dlfcn.h>

namespace {
bool multimediaLoaded()
{
    void* kit = ::dlopen(FX_MULTIMEDIA_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
    if (!kit)
        return false;
    ::dlclose(kit);
    return true;
}
} // namespace

class TestSoundPlayer : public QObject
{
    Q_OBJECT
private slots:
    // The multimedia kit costs the start a score of libraries: nothing
    // loads it until a sound really plays, and a recorder never does.
    void kitLoadedAtFirstSound()
    {
        QVERIFY(!multimediaLoaded());

        QList<QPair<int, QString>> recorded;
        fxsound::setSoundPlayer([&recorded](int element, const QString& path) { recorded.append({element, path}); });
        fxsound::playSoundFile(3, "alert.wav");
        fxsound::beep();
        QCOMPARE(recorded, (QList<QPair<int, QString>>{{3, "alert.wav"}, {fxsound::BeepElement, QString()}}));
        QVERIFY(!multimediaLoaded());

        // No file: the kit is loaded all the same, and no sample is left
        // loading when the application ends (the kit's sample cache then
        // waits for its loader, which never ends without a sound server).
        fxsound::setSoundPlayer(nullptr);
        fxsound::playSoundFile(0, QString());
        QVERIFY(multimediaLoaded());
        // Played again from the kit already loaded.
        fxsound::playSoundFile(0, QString());
        QVERIFY(multimediaLoaded());
    }
};

QTEST_MAIN(TestSoundPlayer)
#include "tst_soundplayer.moc"
