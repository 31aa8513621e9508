// A sound file the trader chose, as the sound player checks it before it
// hands a copy of it to the multimedia kit: the answer is the same for the
// same bytes, and whatever passes is a file the kit plays: its samples lie
// within the file, within what a notification may hold, and in a format it
// decodes, found by walking the chunks as the kit does.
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

quint16 read16(const QByteArray& bytes, qint64 at, bool big)
{
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData() + at);
    return big ? qFromBigEndian<quint16>(p) : qFromLittleEndian<quint16>(p);
}

quint32 read32(const QByteArray& bytes, qint64 at, bool big)
{
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData() + at);
    return big ? qFromBigEndian<quint32>(p) : qFromLittleEndian<quint32>(p);
}

// A file the check let through, as the kit reads it: chunk after chunk
// without padding, the first format, then the first samples.
void requirePlayable(const QByteArray& bytes)
{
    const qint64 size = bytes.size();
    FUZZ_REQUIRE(size >= 12 && (bytes.startsWith("RIFF") || bytes.startsWith("RIFX")) && bytes.mid(8, 4) == "WAVE");
    const bool big = bytes.startsWith("RIFX");
    qint64 format = -1;
    qint64 at = 12;
    while (at + 8 <= size) {
        const QByteArray name = bytes.mid(int(at), 4);
        const quint32 length = read32(bytes, at + 4, big);
        if (name == "data") {
            FUZZ_REQUIRE(format >= 0);
            const quint16 channels = read16(bytes, format + 2, big);
            const quint32 rate = read32(bytes, format + 4, big);
            const quint16 bits = read16(bytes, format + 14, big);
            const quint64 frameBytes = quint64(channels) * (bits / 8);
            // Samples, whole frames of them, all within the file, of a
            // notification's length: at most 30 seconds, in a file of at
            // most 4 MB.
            FUZZ_REQUIRE(length > 0 && at + 8 + qint64(length) <= size);
            FUZZ_REQUIRE(size <= 4 * 1024 * 1024 && quint64(length) <= 30 * quint64(rate) * frameBytes);
            FUZZ_REQUIRE(length % frameBytes == 0);
            return;
        }
        if (name == "fmt " && format < 0) {
            FUZZ_REQUIRE(length >= 16 && at + 8 + 16 <= size);
            format = at + 8;
            const quint16 channels = read16(bytes, format + 2, big);
            const quint32 rate = read32(bytes, format + 4, big);
            const quint16 bits = read16(bytes, format + 14, big);
            // PCM, of the sizes the kit and its sound server take.
            FUZZ_REQUIRE(read16(bytes, format, big) == 1);
            FUZZ_REQUIRE(channels >= 1 && channels <= 6 && rate >= 1 && rate <= 384000);
            FUZZ_REQUIRE(bits == 8 || bits == 16 || bits == 24 || bits == 32);
        }
        at += 8 + qint64(length);
    }
    FUZZ_REQUIRE(!"no samples");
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
    // 16-bit stereo PCM at 44.1 kHz, cut short: its data chunk says more
    // than the file holds.
    const QByteArray stereo = "fmt " + le32(16) + QByteArray::fromHex("0100020044ac000010b1020004001000");
    fuzz::writeSeed("cut.wav",
                    "RIFF" + le32(4 + 24 + 8 + 17640) + "WAVE" + stereo + "data" + le32(17640) + QByteArray(100, '\0'));
    // Float samples, and the extensible header that says PCM.
    const QByteArray floats = "fmt " + le32(16) + QByteArray::fromHex("03000100401f0000007d000004002000");
    fuzz::writeSeed("float.wav", "RIFF" + le32(4 + 24 + 16) + "WAVE" + floats + "data" + le32(8) + QByteArray(8, '\0'));
    const QByteArray extensible = "fmt " + le32(40) + QByteArray::fromHex("feff0100401f0000803e000002001000") +
        QByteArray::fromHex("16001000000000000100000000001000800000aa00389b71");
    fuzz::writeSeed("extensible.wav",
                    "RIFF" + le32(4 + 48 + 16) + "WAVE" + extensible + "data" + le32(8) + QByteArray(8, '\0'));
    // Whole, but a frame past a notification's 30 seconds: 8-bit mono at 8 Hz.
    const QByteArray slow = "fmt " + le32(16) + QByteArray::fromHex("01000100080000000800000001000800");
    fuzz::writeSeed("thirty-seconds-and-a-frame.wav",
                    "RIFF" + le32(4 + 24 + 8 + 241) + "WAVE" + slow + "data" + le32(241) + QByteArray(241, char(0x80)));
    // Big-endian: 16-bit mono PCM at 8 kHz.
    fuzz::writeSeed("rifx.wav",
                    "RIFX" + QByteArray::fromHex("0000002c") + "WAVEfmt " +
                        QByteArray::fromHex("000000100001000100001f4000003e8000020010") + "data" +
                        QByteArray::fromHex("00000008") + QByteArray(8, '\0'));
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
    if (problem.isEmpty())
        requirePlayable(QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size)));
    return 0;
}
