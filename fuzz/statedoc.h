// Saved state as the modules read it: the input's bytes become a document of
// the real core's node service, in memory, and the module's reader walks it
// through the same messages it sends in the program. A module that opens its
// settings file by name gets the input's document instead of a file.
#pragma once

#include "core/app/core.h"
#include "core/xml/xmlreader.h"
#include "fuzz/fuzzsupport.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/xmlrecords.h"
#include "modkit/settings/xmlworkdata.h"

#include <xercesc/util/PlatformUtils.hpp>

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace fuzz {

inline CCore& stateCore()
{
    static CCore* core = [] {
        xercesc::XMLPlatformUtils::Initialize();
        // One parser for every input, as for a run of documents in the
        // program; the library is never terminated in a fuzz process.
        new xml::ParserReuse();
        auto* made = new CCore();
        made->SetPaths(scratchFolder() + "/root", scratchFolder());
        return made;
    }();
    return *core;
}

// The document of the current input, handed out once to a module that opens
// a settings file.
inline void*& pendingDocument()
{
    static void* document = nullptr;
    return document;
}

inline void* documentFromBytes(const uint8_t* data, size_t size)
{
    coreXmlText text{int32_t(size), const_cast<unsigned char*>(data), nullptr};
    SendMessageCallback(&stateCore(), CORE_XML_FROM_BYTES, reinterpret_cast<FX_WPARAM>(&text), 0);
    return text.document;
}

// The core's own send, except that opening a file answers the input's
// document.
inline int stateSend(void* target, int message, FX_WPARAM wparam, FX_LPARAM lparam)
{
    if (message == CORE_OPEN_XML) {
        auto* record = reinterpret_cast<coreXmlFile*>(wparam);
        if (record) {
            record->document = pendingDocument();
            pendingDocument() = nullptr;
        }
        return 0;
    }
    return SendMessageCallback(target, message, wparam, lparam);
}

// One input's document, closed (never written: it has no file) at the end.
class StateDocument
{
public:
    StateDocument(const uint8_t* data, size_t size) : m_document(documentFromBytes(data, size)) {}
    ~StateDocument()
    {
        if (m_document)
            SendMessageCallback(&stateCore(), CORE_CLOSE_XML, reinterpret_cast<FX_WPARAM>(m_document), 0);
    }
    StateDocument(const StateDocument&) = delete;
    StateDocument& operator=(const StateDocument&) = delete;

    void* document() const { return m_document; }
    // The document's whole text, as a file of it would hold; the document
    // is closed.
    QByteArray takeText()
    {
        if (!m_document)
            return QByteArray();
        coreXmlText text{0, nullptr, m_document};
        SendMessageCallback(&stateCore(), CORE_GET_TEXT_SIZE, reinterpret_cast<FX_WPARAM>(&text), 0);
        QByteArray bytes(text.length, '\0');
        text.bytes = reinterpret_cast<unsigned char*>(bytes.data());
        SendMessageCallback(&stateCore(), CORE_TAKE_XML_TEXT, reinterpret_cast<FX_WPARAM>(&text), 0);
        m_document = nullptr;
        return bytes;
    }
    // The root element under that name (made when the text has another).
    std::unique_ptr<CXMLWorkData> root(const char* name) const
    {
        if (!m_document)
            return nullptr;
        return std::make_unique<CXMLWorkData>(&stateCore(), m_document, name, &stateSend);
    }

private:
    void* m_document;
};

} // namespace fuzz
