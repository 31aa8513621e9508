// The exception family of the dealing code. Each carries one text, which the
// catching code writes to the dealing log before it recovers.
#pragma once

#include <exception>
#include <string>

class IdsQuarneException : public std::exception
{
public:
    explicit IdsQuarneException(std::string text) : m_text(std::move(text)) {}
    const char* what() const noexcept override { return m_text.c_str(); }

private:
    std::string m_text;
};

// Framing and packet memory.
class ProtocolException : public IdsQuarneException
{
public:
    using IdsQuarneException::IdsQuarneException;
};

// Connections.
class SessionException : public IdsQuarneException
{
public:
    using IdsQuarneException::IdsQuarneException;
};

// Session logic.
class IdsException : public IdsQuarneException
{
public:
    using IdsQuarneException::IdsQuarneException;
};

// Building the forms of the account dialogs.
class QFormException : public IdsQuarneException
{
public:
    using IdsQuarneException::IdsQuarneException;
};

// Statements.
class IdsReportException : public IdsQuarneException
{
public:
    using IdsQuarneException::IdsQuarneException;
};
