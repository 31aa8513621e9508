// Request bodies of login (141 data, 164 dealer), password change (161
// dealer, 171 data) and new-account request (67), and the language code the
// login carries.
#pragma once

#include "modkit/records/corerecords.h"

#include <QByteArray>

// 1 Russian, 2 any other language, 3 Chinese (Simplified), 4 Portugues,
// 5 Spanish; 2 whenever the core's list cannot be read.
int GetTypeLanguage(FX_MESSAGE_CALLBACK send, void* core);
int LanguageCodeForName(const char* name);

// The joined text of a login or password change holds at most this many bytes.
inline constexpr int MaxScrambledText = 199;

// "login password", scrambled. Too long a text is refused (IdsException),
// never cut: a cut password would fail as a wrong one.
class CBodyLogin
{
public:
    enum { LoginMarker = 156, RecordSize = 202 };
    CBodyLogin(const char* login, const char* password, int language);
    ~CBodyLogin();
    CBodyLogin(const CBodyLogin&) = delete;
    CBodyLogin& operator=(const CBodyLogin&) = delete;

    const unsigned char* data() const { return m_record; }
    // 2 + the text length: the scrambled text may hold a 0 byte.
    int wireLength() const { return 2 + m_textLength; }

private:
    unsigned char m_record[RecordSize];
    int m_textLength = 0;
};

// "current\rnew", scrambled; wire length = the text length.
class CBodyChangePassword
{
public:
    enum { RecordSize = 200 };
    CBodyChangePassword(const char* current, const char* next);
    ~CBodyChangePassword();
    CBodyChangePassword(const CBodyChangePassword&) = delete;
    CBodyChangePassword& operator=(const CBodyChangePassword&) = delete;

    const unsigned char* data() const { return m_record; }
    int wireLength() const { return m_textLength; }

private:
    unsigned char m_record[RecordSize];
    int m_textLength = 0;
};

// The request text as it is, without its terminating zero.
class CBodyNewAccount
{
public:
    explicit CBodyNewAccount(const char* text);
    const unsigned char* data() const { return reinterpret_cast<const unsigned char*>(m_text.constData()); }
    int wireLength() const { return m_text.size(); }

private:
    QByteArray m_text;
};
