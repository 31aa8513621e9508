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

class EventPosition : public QEvent
{
public:
    EventPosition(int kind, const CPositionNlf* position, const CInstrument* instrument)
        : QEvent(QEvent::Type(Position)), kind(kind),
          position(position ? std::make_unique<CPositionNlf>(*position) : nullptr), instrument(instrument)
    {
    }
    int kind; // 0 open, 1 limits, 2 close, 3 wizard
    std::unique_ptr<CPositionNlf> position;
    const CInstrument* instrument;
    bool flag = false;
};
} // namespace events
