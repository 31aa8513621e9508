// A drop handed to the chart window through its own event queue, with a
// copy of the dropped data that outlives the drag source.
#pragma once

#include "modkit/records/mainwindowrecords.h"
#include "modules/chart/render/customevent.h"

#include <QByteArray>
#include <QMimeData>
#include <QString>

#include <vector>

class QDropEvent;

class DropCustomEvent : public CustomEvent
{
public:
    // The most indicator descriptions one drop may carry.
    static constexpr int kMaxDescriptions = 1000;

    explicit DropCustomEvent(const QDropEvent* event);
    ~DropCustomEvent() override;

    // Copies every format; the descriptions list only from a drag of this
    // process (fromThisProcess), since its bytes hold an address.
    void InitMimeData(const QMimeData& source, bool fromThisProcess);
    bool provides(const QString& format) const;
    QByteArray encodedData(const QString& format) const;
    int x() const { return m_x; }
    int y() const { return m_y; }

private:
    QMimeData m_data;
    std::vector<INDICATOR_DESCRIPTION> m_descriptions;
    int m_x = 0;
    int m_y = 0;
};
