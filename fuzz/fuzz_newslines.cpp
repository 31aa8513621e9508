// The headline line reader: the first byte picks one of the news languages
// (so every charset decodes), each further line becomes a headline of a chart
// store, takes itself as its body, and the store's view is rebuilt.
#include "fuzz/fuzzsupport.h"
#include "modules/news/model/languages.h"
#include "modules/news/model/newscontainer.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Every headline's date goes through a local-time conversion.
    fuzz::steadyTimeZone();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const auto& entries = fx_news::Languages::all.entries();
    auto entry = entries.begin();
    for (size_t skip = data[0] % entries.size(); skip > 0; --skip)
        ++entry;
    fx_news::NewsContainer store(entry->code, fx_news::NewsContainer::CHART);
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        // The reader gets 8-bit zero-terminated lines, as the client hands them.
        const std::string line = text.substr(start, end - start).c_str();
        if (fx_news::NewsPtr news = store.createNews(line)) {
            news->asDpa();
            news->setBody(line);
            (void)news->getFullTitle();
        }
        start = end + 1;
    }
    store.refreshDpa();
    (void)store.getAddition(fx_news::DateRange(store.getLastDate(), store.getFirstDate()));
    return 0;
}
