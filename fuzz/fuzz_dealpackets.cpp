// Every packet body a dealing server sends, as the terminal's session reads
// it: frames of input-chosen types and bodies on either connection, one
// session per input, so that what one packet leaves behind (instruments,
// positions, a report half read) meets the packets after it.
#include "fuzz/fuzzsupport.h"
#include "modkit/module/module.h"
#include "modules/dealing/modalseam.h"
#include "modules/dealing/protocol/idsexception.h"
#include "modules/dealing/protocol/idspacket.h"
#include "modules/dealing/session/idsobject.h"

#include <QApplication>
#include <QDialog>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

CModule* GetModule()
{
    return nullptr;
}

namespace {

// The types the session handles; any other byte now and then.
const uint8_t kTypes[] = {1,   5,   35,  43,  44,  47,  59,  68,  90,  96,  106, 148, 149, 150, 151, 158, 159,
                          160, 163, 165, 166, 167, 170, 172, 173, 178, 179, 180, 181, 182, 183, 185, 191, 192,
                          194, 195, 196, 198, 199, 201, 202, 203, 205, 206, 207, 208, 209, 212, 213, 214, 215};

QByteArray frameOf(int type, const std::string& body)
{
    CIdsPacket packet(type, body.data(), int(body.size()));
    QByteArray out(packet.OutSize(), '\0');
    int size = out.size();
    if (packet.CreateOutPacket(reinterpret_cast<unsigned char*>(out.data()), size) != 0)
        return QByteArray();
    out.truncate(size);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::scratchFolder();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(*argc, *argv);
    // The session's warnings are modal forms: answered at once.
    dealing::setModalRunner([](QDialog&) { return 0; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    QObject owner;
    CIdsObject session(nullptr, &owner, nullptr);
    CFrameReader reader;
    reader.stream().setQuiet(true);
    int packets = 0;
    while (input.remaining_bytes() > 0 && ++packets < 128) {
        const TypeConnect connection = input.ConsumeBool() ? tcDealer : tcData;
        const int type = input.ConsumeIntegralInRange<int>(0, 15) == 0
            ? input.ConsumeIntegral<uint8_t>()
            : kTypes[input.ConsumeIntegralInRange<size_t>(0, sizeof(kTypes) - 1)];
        const std::string body = input.ConsumeRandomLengthString(2048);
        const QByteArray frame = frameOf(type, body);
        if (frame.isEmpty())
            continue;
        try {
            reader.feed(frame.constData(), frame.size(),
                        [&](CIdsStreamPacket& packet) { session.ReciveIDSMessage(packet, connection); });
        } catch (const ProtocolException&) {
            // A broken frame: the connection would be reopened.
            reader.reset();
        } catch (const IdsQuarneException&) {
            // A body the session refuses; its own catch logs it. Any other
            // exception ends the run as a finding.
        }
    }
    // What the session posted to its window.
    QCoreApplication::removePostedEvents(&owner);
    QCoreApplication::removePostedEvents(&session);
    return 0;
}
