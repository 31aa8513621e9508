// The common look of the pickers: white frame roles for flat group boxes and
// the pale background of their panels and cells.
#pragma once

#include <QColor>

class QWidget;

namespace legacy {
QColor pickerBackground();
QColor selectedCellFill();
void setWhiteFrame(QWidget* widget);
} // namespace legacy
