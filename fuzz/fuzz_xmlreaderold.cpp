// The old reader of the core's documents (files written before the current
// form), fed a settings file.
#include "core/xml/xmldocument.h"
#include "fuzz/fuzzsupport.h"
#include "fuzz/xmlwalk.h"

#include <xercesc/util/PlatformUtils.hpp>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    xercesc::XMLPlatformUtils::Initialize();
    fuzz::scratchFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = fuzz::scratchFile("old.xml");
    fuzz::writeFile(path, QByteArray(reinterpret_cast<const char*>(data), int(size)));
    CCoreXmlDocument document(path, true);
    document.ReadOldFormat();
    fuzz::walkDocument(document.Root());
    document.DetachRoot();
    return 0;
}
