/*
 * Takes the height from the shared row constant at construction.
 */
#include "modules/mainwindow/shared/fxpropertycombobox.h"

CFxPropertyComboBox::CFxPropertyComboBox(QWidget* parent) : QComboBox(parent)
{
    setFixedHeight(fxPropertyRowHeight);
}
