// Base64 texts from the wire and from settings: decoded into a buffer of the
// room the caller gives; whatever decodes must encode and decode back to
// the same bytes.
#include "fuzz/fuzzsupport.h"
#include "modkit/text/base64.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    // Callers give either the full three bytes per four characters or less.
    const bool shortRoom = input.ConsumeBool();
    const std::string text = input.ConsumeRemainingBytesAsString();
    const unsigned full = unsigned(text.size() / 4 * 3 + 3);
    const unsigned capacity = shortRoom ? full / 2 : full;
    std::vector<unsigned char> out(capacity ? capacity : 1);
    const int decoded = base64_decode(text.c_str(), out.data(), capacity);
    FUZZ_REQUIRE(decoded >= -1 && decoded <= int(capacity));
    if (decoded <= 0)
        return 0;

    char* encoded = nullptr;
    const int length = base64_encode(out.data(), unsigned(decoded), &encoded);
    FUZZ_REQUIRE(length > 0 && encoded && std::strlen(encoded) == size_t(length));
    std::vector<unsigned char> again(size_t(length) / 4 * 3 + 3);
    const int back = base64_decode(encoded, again.data(), unsigned(again.size()));
    FUZZ_REQUIRE(back == decoded && std::memcmp(again.data(), out.data(), size_t(decoded)) == 0);
    std::free(encoded);
    return 0;
}
