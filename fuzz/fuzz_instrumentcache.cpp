// The instrument cache file as a later start reads it: any bytes, with
// counts and texts that need not agree with the file's length.
#include "fuzz/fuzzsupport.h"
#include "modkit/module/module.h"
#include "modules/quotes/instrumentcache.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

CModule* GetModule()
{
    return nullptr;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = fuzz::scratchFile("trNode.dat");
    fuzz::writeFile(path, QByteArray(reinterpret_cast<const char*>(data), int(size)));
    quotes::listNodes list(nullptr, path);
    list.forEach([](quotes::nodeList& node) {
        FUZZ_REQUIRE(std::strlen(node.name()) < 255);
        FUZZ_REQUIRE(std::strcmp(node.quoteType(), "Middle") == 0);
        FUZZ_REQUIRE(node.periods().size() <= 100);
    });
    // Nothing read from the file is listed by a server: nothing is written back.
    FUZZ_REQUIRE(list.getCountForType(quotes::nodeList::Listed) == 0);
    return 0;
}
