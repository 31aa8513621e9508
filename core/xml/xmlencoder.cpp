/*
 * Chooses by a document's declaration whether its texts pass unchanged or are decoded again.
 */
#include "core/xml/xmlencoder.h"

namespace xml {

QString LocaleEncoder::Convert(const QString& text) const
{
    if (!m_codec)
        return text;
    // Latin-1 yields one byte per character for the codec to decode.
    return m_codec->toUnicode(text.toLatin1());
}

std::shared_ptr<Encoder> ChooseEncoder(const QString& declaration)
{
    const int at = declaration.indexOf("encoding", 0, Qt::CaseInsensitive);
    if (at >= 0 && declaration.indexOf("UTF-8", at + 8, Qt::CaseInsensitive) >= 0)
        return std::make_shared<EmptyEncoder>();
    // Also reached when no encoding is declared.
    return std::make_shared<LocaleEncoder>(QTextCodec::codecForLocale());
}

} // namespace xml
