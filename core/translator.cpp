/*
 * Looks texts up in memory by context, then by source text, both read as Latin-1; a miss gives a
 * null QString, which tells Qt to go on to its next translator.
 */
#include "translator.h"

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

void CTranslator::InsertTranslate(const QString& context, const QString& key, const QString& text)
{
    m_table[context][key] = text;
}
