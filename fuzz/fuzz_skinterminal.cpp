// A terminal skin document as the dealing and main windows load it: the
// pictures, board parts, colours and sounds named in its "TERMINALQUARNE"
// section, looked up in the skin's own folder. The folder holds one good
// picture, one damaged picture and one sound file, so names the input gives
// can find a file of each kind.
#include "fuzz/statedoc.h"
#include "modkit/gui/skinterminaldata.h"
#include "modkit/module/module.h"

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

CModule* GetModule()
{
    return nullptr;
}

namespace {
const QString& skinFolder()
{
    static const QString folder = fuzz::scratchFolder() + "/skin";
    return folder;
}

void makeSkinFolder()
{
    QDir().mkpath(skinFolder());
    QImage picture(4, 4, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    if (!picture.save(skinFolder() + "/good.png", "PNG"))
        std::abort();
    fuzz::writeFile(skinFolder() + "/bad.png", QByteArray("\x89PNG\r\n\x1a\n broken", 16));
    fuzz::writeFile(skinFolder() + "/beep.wav", QByteArray("RIFF"));
}

void writeSeeds()
{
    QByteArray board;
    for (int i = 0; i < 15; ++i)
        board += QByteArray("IB") + QByteArray::number(i) + "=\"good.png\" ";
    fuzz::writeSeed("whole.xml",
                    "<MainWindow><TERMINALQUARNE><PICT LEFT_PICT=\"good.png\" RIGHT_PICT=\"bad.png\" "
                    "DEAL_BUTTON_PICT=\"good.png\" CB_TOP_COLOR=\"1,2,3\" REF_TEXT_COLOR=\"255, 170, 0\" "
                    "WZ1PICT=\"good.png\" SSE_LOGIN=\"beep.wav\" SSE_ERROR=\"/beep.wav\" " +
                        board + "/></TERMINALQUARNE></MainWindow>");
    fuzz::writeSeed("broken.xml", "<MainWindow><TERMINALQUARNE><PICT IB0=\"good.png\" IB1=\"bad.png\" "
                                  "CB_TOP_COLOR=\"300,-1\" LEFT_PICT=\"../skin/good.png\"/></TERMINALQUARNE>"
                                  "</MainWindow>");
    std::exit(0);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::scratchFolder();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(*argc, *argv);
    makeSkinFolder();
    // The main window's part of the skin is not asked for here.
    CSkinTerminalData::setCommonDataSource([](SkinCommonData&) { return false; });
    if (!fuzz::seedFolder().isEmpty())
        writeSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::pendingDocument() = fuzz::documentFromBytes(data, size);
    if (!fuzz::pendingDocument())
        return 0;
    CSkinTerminalData skin;
    skin.setCore(&fuzz::stateCore(), &fuzz::stateSend);
    const QString path = skinFolder() + "/skin.xml";
    FUZZ_REQUIRE(skin.LoadSkin(path, "skin") == 0);
    FUZZ_REQUIRE(fuzz::pendingDocument() == nullptr);
    FUZZ_REQUIRE(skin.skinPath() == path);
    // A board is whole only when every part of it loaded.
    if (skin.m_boardComplete) {
        for (const QPixmap& part : skin.m_board)
            FUZZ_REQUIRE(!part.isNull());
    }
    // A sound is kept only where a file is.
    for (int code = SSE_LOGIN; code <= 9; ++code) {
        QString sound;
        skin.getPathSoundForType(sound, SkinSoundElement(code));
        FUZZ_REQUIRE(sound.isEmpty() || QFileInfo(sound).isFile());
    }
    return 0;
}
