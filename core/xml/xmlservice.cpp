// The XML node service: the messages through which modules reach the
// documents that the core holds for them.
#include "core/app/core.h"

#include "core/app/corecontext.h"
#include "modkit/text/unicodestring.h"
#include "core/xml/xmldocument.h"
#include "modkit/records/xmlrecords.h"

#include <cstring>
#include <memory>
#include <new>

namespace {
CCoreXmlDocument* documentOf(const coreSzNode* node)
{
    return node ? static_cast<CCoreXmlDocument*>(node->document) : nullptr;
}

CCoreXmlNode* nodeOf(const coreSzNode* node)
{
    return node ? static_cast<CCoreXmlNode*>(node->node) : nullptr;
}
} // namespace

int CCore::OpenXmlDocument(coreXmlFile* record, bool noRead)
{
    if (!record)
        return 0;
    const QString path = fromUnicodeField(record->path, 255);
    try {
        std::unique_ptr<CCoreXmlDocument> document(new CCoreXmlDocument(path, noRead));
        // A file the trader picked that cannot be read is answered as no
        // document: the caller says so, and nothing else is made of it.
        record->document = document->PickedButUnread() ? nullptr : document.release();
    } catch (...) {
        record->document = nullptr;
    }
    return 0;
}

int CCore::CloseXmlDocument(void* handle)
{
    CCoreXmlDocument* document = static_cast<CCoreXmlDocument*>(handle);
    if (!document)
        return 0;
    // A failed write keeps the previous version under the backup name and
    // is answered as a failure.
    bool saved = false;
    try {
        saved = document->Save(QString());
    } catch (const std::bad_alloc&) {
        saved = false;
    }
    document->DetachRoot();
    delete document;
    return saved ? 0 : 1;
}

int CCore::XmlClearNode(const coreSzNode* record)
{
    CCoreXmlDocument* document = documentOf(record);
    CCoreXmlNode* node = nodeOf(record);
    if (document && node) {
        // A list emptied and left empty writes no parameters; unless the
        // clearing itself counts as a change, the save keeps the removed
        // entries on disk and they come back at the next start.
        if (node->AttributeCount() || !node->Children().isEmpty())
            document->SetUnchanged(false);
        node->Clear();
    }
    return 0;
}

int CCore::XmlCreateNode(coreSzCreateNode* record)
{
    if (!record)
        return 0;
    CCoreXmlDocument* document = documentOf(&record->node);
    if (!document)
        return 0;
    const QString name = QString::fromLocal8Bit(record->name, int(strnlen(record->name, sizeof(record->name))));
    try {
        record->created = document->CreateElement(nodeOf(&record->node), name, record->force);
    } catch (const std::bad_alloc&) {
        record->created = nullptr;
    }
    return 0;
}

int CCore::XmlReadParameters(const coreSzNode* record, coreSzItemList* list)
{
    if (!documentOf(record) || !nodeOf(record) || !list)
        return 0;
    return CCoreXmlDocument::ReadParameters(nodeOf(record), list->items, list->count);
}

int CCore::XmlWriteParameters(const coreSzNode* record, const coreSzItemList* list)
{
    CCoreXmlDocument* document = documentOf(record);
    if (!document || !nodeOf(record))
        return 0;
    try {
        if (list)
            document->WriteParameters(nodeOf(record), list->items, list->count);
        else
            document->WriteParameters(nodeOf(record), nullptr, 0);
    } catch (const std::bad_alloc&) {
        CoreTextLog().addMessage("Error in <CCore::XmlWriteParameters> out of memory, parameters not written", 0);
    }
    return 0;
}

int CCore::XmlGetValueSizes(const coreSzNode* record, coreSzValueSizes* sizes)
{
    if (!documentOf(record) || !sizes)
        return 1;
    if (!nodeOf(record))
        return 0;
    return CCoreXmlDocument::GetValueSizes(nodeOf(record), sizes->sizes, sizes->count);
}

int CCore::XmlGetParameterCount(const coreSzNode* record, int32_t* count)
{
    if (documentOf(record) && nodeOf(record) && count)
        *count = CCoreXmlDocument::ParameterCount(nodeOf(record));
    return 0;
}

int CCore::XmlDocumentFromText(coreXmlText* record)
{
    if (!record)
        return 0;
    try {
        record->document = new CCoreXmlDocument(reinterpret_cast<const char*>(record->bytes), record->length);
    } catch (...) {
        record->document = nullptr;
    }
    return 0;
}

int CCore::XmlDocumentTextSize(coreXmlText* record)
{
    if (!record || !record->document)
        return 0;
    try {
        record->length = static_cast<CCoreXmlDocument*>(record->document)->SerializeToBuffer();
    } catch (const std::bad_alloc&) {
        record->length = 0;
    }
    return 0;
}

int CCore::XmlDocumentTakeText(coreXmlText* record)
{
    if (!record || !record->document)
        return 0;
    CCoreXmlDocument* document = static_cast<CCoreXmlDocument*>(record->document);
    // The caller sized its buffer from the length that CORE_GET_TEXT_SIZE wrote into this
    // record; never copy more than that.
    const QByteArray& text = document->TextBuffer();
    if (record->bytes && record->length > 0)
        std::memcpy(record->bytes, text.constData(), size_t(std::min(int(record->length), int(text.size()))));
    delete document;
    record->document = nullptr;
    return 0;
}
