/*
 * Copies a drop's data and position into an event that can be handled after the drop itself has
 * returned. The constructor passes the mime data to InitMimeData, which copies the formats one by
 * one and treats the indicator list specially, because its bytes hold a pointer. Later readers ask
 * provides and encodedData, which see just what was copied. A null source event leaves no data and
 * the position 0, 0.
 */
#include "modules/chart/window/dropcustomevent.h"

#include "modkit/gui/dropsource.h"
#include "modkit/records/dragformats.h"

#include <QDropEvent>
#include <QStringList>

#include <cstring>

DropCustomEvent::DropCustomEvent(const QDropEvent* event) : CustomEvent(CustomEvent::Drop, -1, nullptr)
{
    if (!event)
        return;
    if (const QMimeData* mime = event->mimeData())
        InitMimeData(*mime, fx::inProcessDrop()(event));
    m_x = event->pos().x();
    m_y = event->pos().y();
}

DropCustomEvent::~DropCustomEvent() = default;

void DropCustomEvent::InitMimeData(const QMimeData& source, bool fromThisProcess)
{
    const QString descriptions = QLatin1String(DragFormatSymbolIndicator);
    for (const QString& format : source.formats()) {
        QByteArray bytes = source.data(format);
        if (format != descriptions) {
            m_data.setData(format, bytes);
            continue;
        }
        // {count, address of the records}: read only when this process made
        // it and the count is sane; anything else is left out.
        if (!fromThisProcess || bytes.size() != int(sizeof(INDICATOR_DESCRIPTION_LIST)))
            continue;
        INDICATOR_DESCRIPTION_LIST list;
        std::memcpy(&list, bytes.constData(), sizeof(list));
        if (list.count < 0 || list.count > kMaxDescriptions || (list.count > 0 && !list.items))
            continue;
        m_descriptions.assign(list.items, list.items + list.count);
        // The stored bytes must point at this event's own records, not the drag source's, so the
        // address read from encodedData is valid only while this event lives.
        list.items = m_descriptions.data();
        std::memcpy(bytes.data(), &list, sizeof(list));
        m_data.setData(format, bytes);
    }
}

bool DropCustomEvent::provides(const QString& format) const
{
    return m_data.formats().contains(format, Qt::CaseSensitive);
}

QByteArray DropCustomEvent::encodedData(const QString& format) const
{
    return m_data.data(format);
}
