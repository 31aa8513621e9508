/*
 * Keeps the texts in a two-level hash, context first and key second, which InsertTranslate fills
 * and translate reads. Both turn 8-bit input into Latin-1 text, so equal bytes find the same
 * entry.
 */
#include "core/i18n/translator.h"

CTranslator::CTranslator(QObject* parent, const char* name) : QTranslator(parent)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
}

QString CTranslator::translate(const char* context, const char* sourceText, const char*, int) const
{
    const auto contextIt = m_table.constFind(QString::fromLatin1(context));
    if (contextIt == m_table.constEnd())
        return QString();
    const auto it = contextIt->constFind(QString::fromLatin1(sourceText));
    if (it == contextIt->constEnd())
        return QString();
    // A stored empty text must not read as "not stored".
    return it->isEmpty() ? QString(" ") : *it;
}

void CTranslator::InsertTranslate(const char* context, const char* key, const QString& text)
{
    InsertTranslate(QString::fromLatin1(context), QString::fromLatin1(key), text);
}

void CTranslator::InsertTranslate(const QString& context, const QString& key, const QString& text)
{
    // The first text of a context also creates its inner table.
    m_table[context][key] = text;
}
