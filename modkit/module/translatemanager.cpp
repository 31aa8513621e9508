/*
 * Looks up texts through Qt's translators under one stored context and registers default texts
 * with the core by sending it a fixed-size record through the module's callback. The two-argument
 * InsertTranslate fills in the stored context and drops the result of the other one.
 */
#include "modkit/module/translatemanager.h"

#include "modkit/records/coremessages.h"
#include "modkit/records/corerecords.h"
#include "modkit/module/module.h"

#include <QCoreApplication>

#include <cstring>

namespace {
// Texts longer than their 1024-byte field are cut, always terminated.
void copyField(char* field, const char* text)
{
    if (!text)
        return;
    std::strncpy(field, text, 1023);
    field[1023] = 0;
}
} // namespace

CTranslateManager::CTranslateManager(const QString& context) : m_context(context)
{
}

QString CTranslateManager::Translate(const char* key, const char* comment) const
{
    const QByteArray context = m_context.toLatin1();
    return QCoreApplication::translate(context.constData(), key, comment);
}

int CTranslateManager::InsertTranslate(const char* context, const char* key, const char* text) const
{
    CModule* module = GetModule();
    if (!module || !module->SendCallback())
        return 0;
    coreInsertTranslate record;
    // Needed because copyField leaves a field untouched when its text is null; after zeroing, such
    // a field reads as an empty string.
    std::memset(&record, 0, sizeof(record));
    copyField(record.context, context);
    copyField(record.key, key);
    copyField(record.text, text);
    return module->SendCallback()(module->CoreHandle(), CORE_INSERT_TRANSLATE, reinterpret_cast<FX_WPARAM>(&record), 0);
}

void CTranslateManager::InsertTranslate(const char* key, const char* text) const
{
    const QByteArray context = m_context.toLatin1();
    InsertTranslate(context.constData(), key, text);
}
