// A document made from pasted text, as the node service makes it for a
// module (the clipboard and drops carry such texts).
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
    CCoreXmlDocument document(reinterpret_cast<const char*>(data), qint64(size));
    fuzz::walkDocument(document.Root());
    document.DetachRoot();
    return 0;
}
