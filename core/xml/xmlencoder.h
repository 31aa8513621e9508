// How both XML readers turn the texts of a document whose declaration names
// another encoding than UTF-8 into proper text.
#pragma once

#include <QString>
#include <QTextCodec>

#include <memory>

namespace xml {

// Repairs texts whose declared encoding is not UTF-8.
class Encoder
{
public:
    virtual ~Encoder() = default;
    virtual QString Convert(const QString& text) const = 0;
};

class EmptyEncoder : public Encoder
{
public:
    QString Convert(const QString& text) const override { return text; }
};

class LocaleEncoder : public Encoder
{
public:
    explicit LocaleEncoder(QTextCodec* codec) : m_codec(codec) {}
    QString Convert(const QString& text) const override;

private:
    QTextCodec* m_codec;
};

// An EmptyEncoder when the declaration names UTF-8, else a LocaleEncoder.
std::shared_ptr<Encoder> ChooseEncoder(const QString& declaration);

} // namespace xml
