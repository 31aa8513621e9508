// INI settings files ("transport.cfg", "localize.cfg", ...): a file as found
// on disk, read, searched section by section and changed in place.
#include "fuzz/fuzzsupport.h"
#include "modkit/settings/inifiles.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Splits one input into a section, a key, a value and the text of a settings file, then runs typed
// reads, a walk over the section and two writes on one reader object. Results are not compared, so
// only a crash or sanitizer report counts as a failure.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::scratchFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    // The names pass on through c_str(), so a zero byte drawn here ends the name early.
    const std::string section = input.ConsumeRandomLengthString(48);
    const std::string key = input.ConsumeRandomLengthString(48);
    const std::string value = input.ConsumeRandomLengthString(48);
    // Taken last, because it uses up all the bytes that remain.
    const std::vector<char> content = input.ConsumeRemainingBytes<char>();

    const QString path = fuzz::scratchFile("settings.cfg");
    fuzz::writeFile(path, QByteArray(content.data(), int(content.size())));
    inifiles file(path.toLocal8Bit().constData(), false);

    char out[256];
    file.ReadString(section.c_str(), key.c_str(), "default", out, int(sizeof(out)));
    file.ReadInteger(section.c_str(), key.c_str(), 7);
    file.ReadFloat(section.c_str(), key.c_str(), 0.5);
    file.paramIsExist(section.c_str(), key.c_str());

    char foundKey[64];
    char foundValue[64];
    int entries = 0;
    // 1 for each entry of the section, 0 at its end.
    if (file.findFirstSection(section.c_str(), foundKey, int(sizeof(foundKey)), foundValue, int(sizeof(foundValue))) ==
        1) {
        // Three entries give 3: the count rises before each further search, and the third search
        // fails. The cap ends a walk that keeps finding entries.
        while (++entries < 100000 &&
               file.findNextSection(foundKey, int(sizeof(foundKey)), foundValue, int(sizeof(foundValue))) == 1) {
        }
    }

    file.WriteString(section.c_str(), key.c_str(), value.c_str());
    file.ReadString(section.c_str(), key.c_str(), "", out, int(sizeof(out)));
    // The count predates the write above, and is 0 if the section had no entry.
    file.WriteInteger(section.c_str(), "count", entries);
    return 0;
}
