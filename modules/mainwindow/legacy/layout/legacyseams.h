// The places where the layout hands control to the user or to another part of
// the process, each replaceable so that tests never block: popping up a menu,
// running a drag, deciding whether a drop came from this process, and the
// layout's questions and notices.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>

class QAction;
class QDrag;
class QDropEvent;
class QMenu;
class QPoint;
class QWidget;
struct fxwcNameCompUnicode;

namespace legacy {
std::function<QAction*(QMenu* menu, const QPoint& globalPosition)>& menuRunner();
std::function<int(QDrag* drag, int supportedActions)>& dragRunner();
// A "vormi/symbol-indicator" payload holds an address: only a drag started in
// this process may be taken.
std::function<bool(const QDropEvent* event)>& inProcessCheck();

enum class BoxIcon { Question, Warning, Information };
// Asks with "Yes" (the default) and "No" (also Escape) under the title
// "Warning", in a box whose parent is given (the main window). The box lives
// on the heap and is watched: a parent that goes while the box's loop runs
// takes the box along, and that counts as No. True only for Yes.
bool askYesNo(BoxIcon icon, const QString& text, QWidget* parent);
// Tells the user something, with one "OK" button, in a box kept as above.
void tell(BoxIcon icon, const QString& text, QWidget* parent);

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
