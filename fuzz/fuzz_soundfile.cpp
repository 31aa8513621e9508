// A sound file the trader chose, as the sound player checks it before it
// hands it to the multimedia kit: only its chunk headers are read, and the
// answer is the same for the same bytes.
#include "fuzz/fuzzsupport.h"
#include "modkit/ui/sound/soundplayer.h"

#include <QtEndian>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
QByteArray le32(quint32 value)
{
    const quint32 little = qToLittleEndian(value);
    return QByteArray(reinterpret_cast<const char*>(&little), 4);
}

void writeSeeds()
{
    // PCM, mono, 8000 Hz, 8 bits; notes before the format; a tenth of a second.
    const QByteArray format = "fmt " + le32(16) + QByteArray::fromHex("01000100401f0000401f000001000800");
    const QByteArray notes = "LIST" + le32(4) + "INFO";
    const QByteArray data = "data" + le32(8) + QByteArray(8, char(0x80));
    const QByteArray body = "WAVE" + notes + format + data;
    fuzz::writeSeed("good.wav", "RIFF" + le32(quint32(body.size())) + body);
    fuzz::writeSeed("samples-first.wav", "RIFF" + le32(28) + "WAVE" + data + format);
    std::exit(0);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::scratchFolder();
    if (!fuzz::seedFolder().isEmpty())
        writeSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = fuzz::scratchFile("sound.wav");
    fuzz::writeFile(path, QByteArray(reinterpret_cast<const char*>(data), int(size)));
    const QString problem = fxsound::soundFileProblem(path);
    FUZZ_REQUIRE(problem == fxsound::soundFileProblem(path));
    // Nothing shorter than the RIFF header and one chunk header passes.
    FUZZ_REQUIRE(!problem.isEmpty() || size >= 20);
    return 0;
}
