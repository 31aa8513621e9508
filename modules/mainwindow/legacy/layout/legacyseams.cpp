/*
 * Hands the layout's blocking and cross-module steps to replaceable functions and to the module's
 * callback. The menu, drag and drop-check functions return references to function-local statics,
 * so assigning through such a reference changes the behaviour for the whole process until it is
 * assigned again. Questions and notices go through a guarded heap box to the dialog provider.
 * Messages, the core handle and translations look up the module on each call and fall back to 0,
 * null or the plain key without it.
 */
#include "modules/mainwindow/legacy/layout/legacyseams.h"

#include "modkit/gui/dialogprovider.h"
#include "modkit/module/module.h"
#include "modkit/records/componentrecords.h"

#include <QDrag>
#include <QDropEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPoint>
#include <QPointer>
#include <QPushButton>

#include <cstring>

namespace legacy {
std::function<QAction*(QMenu*, const QPoint&)>& menuRunner()
{
    static std::function<QAction*(QMenu*, const QPoint&)> runner = [](QMenu* menu, const QPoint& position) {
        return menu ? menu->exec(position) : nullptr;
    };
    return runner;
}

std::function<int(QDrag*, int)>& dragRunner()
{
    // An answer of 0 equals Qt::IgnoreAction, so a missing drag reads like a drop nobody took.
    static std::function<int(QDrag*, int)> runner = [](QDrag* drag, int actions) {
        return drag ? int(drag->exec(Qt::DropActions(actions))) : 0;
    };
    return runner;
}

std::function<bool(const QDropEvent*)>& inProcessCheck()
{
    // Qt gives a source object only for drags begun in the same application, so a null source
    // means a foreign drag.
    static std::function<bool(const QDropEvent*)> check = [](const QDropEvent* event) {
        return event && event->source() != nullptr;
    };
    return check;
}

namespace {
// A box under the main window: the window owns it as its child and may go,
// and the box with it, while the box's loop runs (the program ends). Deleted
// on every way out unless its parent took it along.
class BoxOnHeap
{
public:
    BoxOnHeap(BoxIcon icon, const QString& text, QWidget* parent)
        : m_box(new QMessageBox(icon == BoxIcon::Question  ? QMessageBox::Question
                                : icon == BoxIcon::Warning ? QMessageBox::Warning
                                                           : QMessageBox::Information,
                                text_("C0071Warn"), text, QMessageBox::NoButton, parent))
    {
    }
    // The pointer is null once the parent has deleted the box, and deleting null does nothing, so
    // the box is freed once either way.
    ~BoxOnHeap() { delete m_box.data(); }
    BoxOnHeap(const BoxOnHeap&) = delete;
    BoxOnHeap& operator=(const BoxOnHeap&) = delete;
    QMessageBox* operator->() const { return m_box.data(); }
    // The button chosen, as the dialog seam answers; -1 when the box went.
    int run()
    {
        // The loop may end because the box was destroyed, so the guarded pointer is tested before
        // the answer is used.
        const int answer = fx::Dialogs().execMessageBox(*m_box);
        return m_box ? answer : -1;
    }

private:
    static QString text_(const char* key) { return legacy::text(key); }
    QPointer<QMessageBox> m_box;
};
} // namespace

bool askYesNo(BoxIcon icon, const QString& text, QWidget* parent)
{
    BoxOnHeap box(icon, text, parent);
    // Yes must be added first: the answer is compared with 0, and the -1 of a vanished box
    // therefore counts as No.
    QPushButton* yes = box->addButton(legacy::text("C0078"), QMessageBox::YesRole);
    QPushButton* no = box->addButton(legacy::text("C0077"), QMessageBox::NoRole);
    box->setDefaultButton(yes);
    box->setEscapeButton(no);
    return box.run() == 0;
}

void tell(BoxIcon icon, const QString& text, QWidget* parent)
{
    BoxOnHeap box(icon, text, parent);
    QPushButton* ok = box->addButton(legacy::text("C0049Ok"), QMessageBox::AcceptRole);
    box->setDefaultButton(ok);
    box->setEscapeButton(ok);
    box.run();
}

int send(void* target, int message, intptr_t wparam, intptr_t lparam)
{
    CModule* module = GetModule();
    // A result of 0 may thus mean that nothing was sent; callers that read a record back must
    // clear it beforehand.
    if (!module || !module->SendCallback())
        return 0;
    return module->SendCallback()(target, message, wparam, lparam);
}

void* core()
{
    CModule* module = GetModule();
    return module ? module->CoreHandle() : nullptr;
}

QString text(const char* key)
{
    CModule* module = GetModule();
    if (!module || !module->GetTranslateManager())
        return QString::fromLatin1(key);
    return module->tr(key);
}

QString boundedUtf16(const unsigned short* units, int capacity)
{
    if (!units || capacity <= 0)
        return QString();
    // A text filling the whole array needs no terminating zero: with capacity 4, the units A, B,
    // 0, C give "AB" and A, B, C, D give all four.
    int length = 0;
    while (length < capacity && units[length] != 0)
        ++length;
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(units), length);
}

QString boundedLatin(const char* bytes, int capacity)
{
    if (!bytes || capacity <= 0)
        return QString();
    const void* end = std::memchr(bytes, 0, size_t(capacity));
    const int length = end ? int(static_cast<const char*>(end) - bytes) : capacity;
    return QString::fromLatin1(bytes, length);
}

void GetNameComponent(QString& caption, void* handle, fxwcNameCompUnicode& record)
{
    // The caller must pass a cleared record, because an unanswered message leaves the name as it
    // was and it is read next.
    send(handle, FX_WINDOWCOMPONENT_GET_UNAME, reinterpret_cast<intptr_t>(&record), 0);
    caption = boundedUtf16(record.name, int(sizeof(record.name) / sizeof(record.name[0])));
    if (!caption.isEmpty())
        return;
    nameComponent name;
    std::memset(&name, 0, sizeof(name));
    send(handle, FX_WINDOWCOMPONENT_GET_NAME, reinterpret_cast<intptr_t>(&name), 0);
    const QString key = boundedLatin(name.name, int(sizeof(name.name)));
    CModule* module = GetModule();
    caption = module && module->GetTranslateManager() ? module->tr(key) : key;
}
} // namespace legacy

namespace legacy {
QString GetNameComponent(void* handle)
{
    if (!handle)
        return QString();
    fxwcNameCompUnicode record;
    std::memset(&record, 0, sizeof(record));
    QString caption;
    GetNameComponent(caption, handle, record);
    return caption;
}
} // namespace legacy
