/*
 * Pins the height at construction to the shared row constant.
 */
#include "modules/mainwindow/shared/fxpropertyspinbox.h"

CFxPropertySpinBox::CFxPropertySpinBox(QWidget* parent) : QSpinBox(parent)
{
    setFixedHeight(fxPropertyRowHeight);
}
