// A module's translation context: texts are keys resolved through the
// translators installed in the application, with English defaults that the
// module registers with the core.
#pragma once

#include <QString>

class CTranslateManager
{
public:
    explicit CTranslateManager(const QString& context);

    const QString& GetContextName() const { return m_context; }
    QString Translate(const char* key, const char* comment) const;
    int InsertTranslate(const char* context, const char* key, const char* text) const;
    void InsertTranslate(const char* key, const char* text) const;

private:
    QString m_context;
};
