// The core's translation table: context -> (key -> text).
#pragma once

#include <QHash>
#include <QTranslator>

class CTranslator : public QTranslator
{
public:
    CTranslator() = default;
    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override;
    // The base class counts as empty while no translation file is loaded into it, and Qt may then
    // skip the language-change event when the translator is installed.
    bool isEmpty() const override { return false; }
    void InsertTranslate(const QString& context, const QString& key, const QString& text);

private:
    QHash<QString, QHash<QString, QString>> m_table;
};
