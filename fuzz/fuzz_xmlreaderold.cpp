// The old reader of the core's documents (files written before the current
// form), fed the bytes of a settings file.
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
    CCoreXmlDocument document(fuzz::scratchFile("old.xml"), true);
    document.ReadOldFormat(QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size)));
    fuzz::walkDocument(document.Root());
    document.DetachRoot();
    return 0;
}
