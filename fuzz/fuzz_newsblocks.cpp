// The news client's block readers: a LOPT option list checked against the
// language and charset asked for, and a GET answer read for its identifier
// and body. The input's lines are one block.
#include "modules/news/client/newsclient.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::list<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    (void)fx_news::NewsClient::optionsMatch(lines, "eng", "win-1251");
    long long id = 0;
    std::string body;
    if (fx_news::NewsClient::readBodyBlock(lines, id, body) && id < 0)
        __builtin_trap();
    return 0;
}
