// The current reader of the core's documents (and its repair of broken
// files), fed the bytes of a settings file.
#include "core/xml/xmldocument.h"
#include "core/xml/xmlreader.h"
#include "fuzz/fuzzsupport.h"
#include "fuzz/xmlwalk.h"

#include <xercesc/util/PlatformUtils.hpp>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    xercesc::XMLPlatformUtils::Initialize();
    // One parser for every input, as for a run of documents in the program;
    // the library is never terminated in a fuzz process.
    new xml::ParserReuse();
    fuzz::scratchFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    // The current form is chosen by its instruction within the first lines;
    // it goes after the first line, so the declaration stays first.
    if (!bytes.contains("<?tolmar")) {
        const int lineEnd = bytes.indexOf('\n');
        if (lineEnd < 0)
            bytes += "\n<?tolmar subst=\"1.0\"?>\n";
        else
            bytes.insert(lineEnd + 1, "<?tolmar subst=\"1.0\"?>\n");
    }
    // The file's bytes as the reader takes them, without the file: a
    // repaired text is parsed again but not written back.
    CCoreXmlDocument document(fuzz::scratchFile("current.xml"), true);
    document.ReadText(bytes, false);
    fuzz::walkDocument(document.Root());
    // Only the reader is under test: nothing is written back.
    document.DetachRoot();
    return 0;
}
