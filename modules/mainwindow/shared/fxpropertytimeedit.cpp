/*
 * Each constructor applies the shared row height, so a starting time makes no difference to it.
 */
#include "modules/mainwindow/shared/fxpropertytimeedit.h"

CFxPropertyTimeEdit::CFxPropertyTimeEdit(QWidget* parent) : QTimeEdit(parent)
{
    setFixedHeight(fxPropertyRowHeight);
}

CFxPropertyTimeEdit::CFxPropertyTimeEdit(const QTime& time, QWidget* parent) : QTimeEdit(time, parent)
{
    setFixedHeight(fxPropertyRowHeight);
}
