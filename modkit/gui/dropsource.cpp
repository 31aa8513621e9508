#include "modkit/gui/dropsource.h"

#include <QDropEvent>

namespace fx {
std::function<bool(const QDropEvent*)>& inProcessDrop()
{
    // Qt names a source widget only for a drag of this application.
    static std::function<bool(const QDropEvent*)> check = [](const QDropEvent* event) {
        return event && event->source() != nullptr;
    };
    return check;
}
} // namespace fx
