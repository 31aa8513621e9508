// Events a dealing session posts to its dealing widget; handled after the
// packet that caused them.
#pragma once

#include "modules/dealing/model/positions.h"

#include <QEvent>
#include <QString>

#include <memory>

class CInstrument;

namespace events {
enum Type {
    Position = 64010,
    ShowSettings = 64013,
    Skins = 64016,
    ServerError = 64018,
    Stop = 64025,
    NotWorkTime = 64028
};

class ErrorEvent : public QEvent
{
public:
    ErrorEvent(int type, const QString& text, int code, int packetType)
        : QEvent(QEvent::Type(type)), text(text), code(code), packetType(packetType)
    {
    }
    QString text;
    int code;
    int packetType;
};

// A request to the dealing widget to open a dialog: 0 new deal, 1 limits of
// a position, 2 close a position, 3 order wizard, 4 report. The flag asks
// the dialog to check first that a new deal may be made.
class EventPosition : public QEvent
{
public:
    EventPosition(int kind, const CPositionNlf* position, const CInstrument* instrument)
        : EventPosition(Position, kind, position, instrument, false)
    {
    }
    EventPosition(int type, int kind, const CPositionNlf* position, const CInstrument* instrument, bool flag)
        : QEvent(QEvent::Type(type)), kind(kind),
          position(position ? std::make_unique<CPositionNlf>(*position) : nullptr), instrument(instrument), flag(flag)
    {
    }
    // The record the event carries; all fields zero when it carries none.
    const CPositionNlf& record() const
    {
        static const CPositionNlf none;
        return position ? *position : none;
    }
    int kind; // 0 open, 1 limits, 2 close, 3 wizard, 4 report
    std::unique_ptr<CPositionNlf> position;
    const CInstrument* instrument;
    bool flag = false;
};
} // namespace events
