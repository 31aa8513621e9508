/*
 * Keeps one process-wide source of the pointer position behind a function pointer that is never
 * null, so a query needs no test before the call.
 */
#include "modules/chart/render/cursorposition.h"

#include <QCursor>
#include <QWidget>

namespace ChartCursor {
namespace {
QPoint globalPointer(const QWidget* window)
{
    return window ? window->mapFromGlobal(QCursor::pos()) : QCursor::pos();
}

Source g_source = &globalPointer;
} // namespace

QPoint PositionIn(const QWidget* window)
{
    return g_source(window);
}

void SetSource(Source source)
{
    g_source = source ? source : &globalPointer;
}

} // namespace ChartCursor
