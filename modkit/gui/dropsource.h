// Whether a drop comes from a drag started in this process. Some drag
// payloads carry addresses that are only meaningful inside the process that
// made them; every reader of such a payload asks here first, and tests
// replace the check to act as a drag from elsewhere.
#pragma once

#include <functional>

class QDropEvent;

namespace fx {
std::function<bool(const QDropEvent* event)>& inProcessDrop();
} // namespace fx
