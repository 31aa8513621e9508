// The game-mode data file reader: any bytes as a ".vgm" file. A file that
// does not fit its own counts must be refused with the reader's exception,
// never read past its end or allocated beyond its size.
#include "fuzz/fuzzsupport.h"
#include "modules/replayserver/gamemodefile.h"

#include <QBuffer>
#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::scratchFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The reader's own code from memory: the bytes a file would hand it,
    // without a file system round trip per input.
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size));
    QBuffer device(&bytes);
    if (!device.open(QIODevice::ReadOnly))
        std::abort();
    FileProcess::MainHeader header;
    FileProcess::HeaderList heads;
    std::vector<FileProcess::TimeObject> steps;
    try {
        FileProcess::GameMode::Read(device, header, heads, steps);
    } catch (const FxQuarneException&) {
        // Refused: the module reports "Cannot open GameMode data file".
    }
    return 0;
}
