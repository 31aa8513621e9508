// The process's one translator: texts are not compiled in but inserted at
// run time per (context, key); every translation request of the application
// ends here.
#pragma once

#include <QHash>
#include <QTranslator>

class CTranslator : public QTranslator
{
public:
    explicit CTranslator(QObject* parent = nullptr, const char* name = nullptr);
    ~CTranslator() override = default;

    // A null text for "not stored"; a stored empty text reads as " " so that
    // callers, which fall back to the key on an empty answer, keep it.
    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override;
    // Never empty: an empty translator would not be asked at all.
    bool isEmpty() const override { return false; }
    // Contexts and keys are 8-bit texts taken as Latin-1; later texts replace
    // earlier ones of the same context and key.
    void InsertTranslate(const char* context, const char* key, const QString& text);
    void InsertTranslate(const QString& context, const QString& key, const QString& text);

private:
    QHash<QString, QHash<QString, QString>> m_table;
};
