// The quote clients' receive path: bytes from the server arrive in pieces,
// are cut into lines (capped in length), optionally scanned for the start of
// a compressed answer, and each line is read field by field as the clients
// read quote, list and history lines.
#include "fuzz/fuzzsupport.h"
#include "modkit/module/module.h"
#include "modules/quotes/transport/linereaders.h"
#include "modules/quotes/transport/transportclient.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

// The client base reports through the module object; there is none here.
CModule* GetModule()
{
    return nullptr;
}

namespace {
struct FieldReadingClient : quotes::AbstractTransportClient
{
    using AbstractTransportClient::AbstractTransportClient;
    bool pushClients() override { return false; }
    void onKeepAlive() override {}
    int lines = 0;

    bool handleLine(const char* line, int length) override
    {
        ++lines;
        FUZZ_REQUIRE(length > 0 && length <= MaxLineLength && line[length - 1] == '\n');
        quotes::testOkRecive(line, length);
        quotes::testBADRecive(line, length);
        quotes::testEndCommand(line, length);
        // The clients copy a line into a terminated buffer before reading fields.
        std::string text(line, size_t(length));
        quotes::getCountFieldInCommand(text.c_str(), length);
        int position = 0;
        char field[64];
        bool found = false;
        for (int i = 0; i < 16; ++i) {
            const int before = position;
            if (quotes::getCharForStr(text.c_str(), position, field, sizeof(field), ' ', found) != 0)
                break;
            FUZZ_REQUIRE(std::char_traits<char>::length(field) < sizeof(field));
            quotes::ConvertStringToDouble(field);
            quotes::version value(field);
            static_cast<void>(value >= "0.6");
            if (!found || position == before)
                break;
        }
        return true;
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    quotes::RemoteSession session;
    FieldReadingClient client(nullptr, session, 0);
    client.onConnected();
    if (input.ConsumeBool())
        client.setCompressionMarker(quotes::AbstractTransportClient::ScanForStream);
    while (input.remaining_bytes() > 0) {
        const std::string piece = input.ConsumeRandomLengthString(8192);
        client.pushData(piece.data(), int(piece.size()));
        // A pending line never grows past the cap: an over-long one is dropped as it arrives.
        FUZZ_REQUIRE(client.packet().size() <= quotes::AbstractTransportClient::MaxLineLength + 8192);
    }
    return 0;
}
