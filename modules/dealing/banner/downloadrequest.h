// What a header callback adds to one download request: the address and the
// headers in the order they are added.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QPair>
#include <QString>

#include <deque>

namespace Download {
class CDownloadRequestBuilder
{
public:
    using Header = QPair<QString, QString>;
    using const_iterator = std::deque<Header>::const_iterator;

    explicit CDownloadRequestBuilder(const QString& address) : m_address(address) {}

    const QString& GetUrl() const { return m_address; }
    void AddHeader(const QString& name, const QString& value) { m_headers.emplace_back(name, value); }
    const_iterator HeaderBegin() const { return m_headers.cbegin(); }
    const_iterator HeaderEnd() const { return m_headers.cend(); }

private:
    QString m_address;
    std::deque<Header> m_headers;
};

using HeaderCallback = void (*)(CDownloadRequestBuilder&);
// Cookie name to value, ordered by name.
using CookieList = QMap<QByteArray, QByteArray>;
} // namespace Download
