/*
 * Builds the bodies that carry credentials and finds the language code for the login. Both
 * credential bodies join two texts, let Encrypt write the result into a zeroed record and keep the
 * length it returns, from which the wire length comes.
 */
#include "modules/dealing/protocol/bodies.h"

#include "modkit/records/coremessages.h"
#include "modules/dealing/protocol/idsexception.h"
#include "modules/dealing/protocol/scrambler.h"

#include <cstring>
#include <vector>

int LanguageCodeForName(const char* name)
{
    if (std::strcmp(name, "Russian") == 0)
        return 1;
    if (std::strcmp(name, "Chinese (Simplified)") == 0)
        return 3;
    if (std::strcmp(name, "Portugues") == 0)
        return 4;
    if (std::strcmp(name, "Spanish") == 0)
        return 5;
    return 2;
}

int GetTypeLanguage(FX_MESSAGE_CALLBACK send, void* core)
{
    if (!send)
        return 2;
    coreLanguageList list{};
    send(core, CORE_GET_COUNT_LANGUAGE, reinterpret_cast<FX_WPARAM>(&list), 0);
    // The first call only asks for the count. One outside 1 to 4096 is not believed, so the buffer
    // for the second call is never sized from a wild number.
    if (list.count <= 0 || list.count > 4096)
        return 2;
    std::vector<coreLanguageItem> items(static_cast<size_t>(list.count));
    std::memset(items.data(), 0, items.size() * sizeof(coreLanguageItem));
    list.list = items.data();
    send(core, CORE_GET_LIST_LANGUAGE, reinterpret_cast<FX_WPARAM>(&list), 0);
    for (coreLanguageItem& item : items) {
        if (item.current == 1) {
            // Makes strcmp stop inside the field even if the core wrote no zero.
            item.name[sizeof(item.name) - 1] = 0;
            return LanguageCodeForName(item.name);
        }
    }
    return 2;
}

namespace {
// Joins the two texts; refuses what the record cannot hold.
QByteArray joined(const char* first, char separator, const char* second, const char* where)
{
    QByteArray text(first ? first : "");
    text.append(separator);
    text.append(second ? second : "");
    // The separator counts too: two texts of 99 bytes make 199 and pass, one byte more throws.
    if (text.size() > MaxScrambledText)
        throw IdsException(std::string("Text too long in <") + where + ">");
    return text;
}
} // namespace

CBodyLogin::CBodyLogin(const char* login, const char* password, int language)
{
    std::memset(m_record, 0, sizeof(m_record));
    QByteArray text = joined(login, ' ', password, "CBodyLogin");
    m_record[0] = LoginMarker;
    m_record[1] = static_cast<unsigned char>(language);
    m_textLength = Encrypt(text.constData(), text.size(), reinterpret_cast<char*>(m_record + 2));
    // Overwrites the joined plain text before its memory is released.
    text.fill(0);
}

CBodyLogin::~CBodyLogin()
{
    // The record held the password, if only scrambled.
    std::memset(m_record, 0, sizeof(m_record));
}

// No marker or language goes in front, so the text starts at byte 0.
CBodyChangePassword::CBodyChangePassword(const char* current, const char* next)
{
    std::memset(m_record, 0, sizeof(m_record));
    QByteArray text = joined(current, '\r', next, "CBodyChangePassword");
    m_textLength = Encrypt(text.constData(), text.size(), reinterpret_cast<char*>(m_record));
    text.fill(0);
}

CBodyChangePassword::~CBodyChangePassword()
{
    std::memset(m_record, 0, sizeof(m_record));
}

CBodyNewAccount::CBodyNewAccount(const char* text) : m_text(text ? text : "")
{
}
