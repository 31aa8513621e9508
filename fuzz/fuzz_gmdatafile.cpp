// The game-mode data file reader: any bytes as a ".vgm" file. A file that
// does not fit its own counts must be refused with the reader's exception,
// never read past its end or allocated beyond its size.
#include "fuzz/fuzzsupport.h"
#include "modules/replayserver/gamemodefile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::scratchFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = fuzz::scratchFile("GMData.vgm");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write(reinterpret_cast<const char*>(data), qint64(size));
    file.close();
    FileProcess::MainHeader header;
    FileProcess::HeaderList heads;
    std::vector<FileProcess::TimeObject> steps;
    try {
        FileProcess::GameMode(path).Read(header, heads, steps);
    } catch (const FxQuarneException&) {
        // Refused: the module reports "Cannot open GameMode data file".
    }
    return 0;
}
