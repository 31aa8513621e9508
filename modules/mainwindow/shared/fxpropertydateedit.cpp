/*
 * Both constructors set the shared row height themselves, as neither delegates to the other.
 */
#include "modules/mainwindow/shared/fxpropertydateedit.h"

CFxPropertyDateEdit::CFxPropertyDateEdit(QWidget* parent) : QDateEdit(parent)
{
    setFixedHeight(fxPropertyRowHeight);
}

CFxPropertyDateEdit::CFxPropertyDateEdit(const QDate& date, QWidget* parent) : QDateEdit(date, parent)
{
    setFixedHeight(fxPropertyRowHeight);
}
