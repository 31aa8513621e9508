// The XML parser library's set-up for tests that read documents through the
// core: initialised for the life of the object, as the program does in main.
#pragma once

#include <xercesc/util/PlatformUtils.hpp>

namespace fxtest {
class XercesScope
{
public:
    XercesScope() { xercesc::XMLPlatformUtils::Initialize(); }
    ~XercesScope() { xercesc::XMLPlatformUtils::Terminate(); }
    XercesScope(const XercesScope&) = delete;
    XercesScope& operator=(const XercesScope&) = delete;
};
} // namespace fxtest
