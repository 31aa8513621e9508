// The places where the layout hands control to the user or to another part of
// the process, each replaceable so that tests never block: popping up a menu,
// running a drag, and deciding whether a drop came from this process.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>

class QAction;
class QDrag;
class QDropEvent;
class QMenu;
class QPoint;
struct fxwcNameCompUnicode;

namespace legacy {
std::function<QAction*(QMenu* menu, const QPoint& globalPosition)>& menuRunner();
std::function<int(QDrag* drag, int supportedActions)>& dragRunner();
// A "vormi/symbol-indicator" payload holds an address: only a drag started in
// this process may be taken.
std::function<bool(const QDropEvent* event)>& inProcessCheck();

// Sends through the main-window module's callback; 0 when there is none.
int send(void* target, int message, intptr_t wparam, intptr_t lparam);
// The core's handle, for core messages.
void* core();
QString text(const char* key);

// The caption of the component behind an interface handle: its UTF-16 name
// (5022) or else the translation of its text key (5001). The record's picture
// words come back as the component left them.
void GetNameComponent(QString& caption, void* handle, fxwcNameCompUnicode& record);
// A UTF-16 text of at most capacity units, ending at the first zero if any.
// The caption of the component behind an interface handle; empty for a null
// handle, with nothing sent.
QString GetNameComponent(void* handle);
QString boundedUtf16(const unsigned short* units, int capacity);
QString boundedLatin(const char* bytes, int capacity);
} // namespace legacy
