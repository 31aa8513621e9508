/*
 * Supplies the pickers' fixed colours and whitens a widget's Dark and Light palette roles in every
 * colour group, so that the frame stays white when the widget is disabled or inactive.
 */
#include "modules/mainwindow/legacy/pickers/pickerlook.h"

#include <QPalette>
#include <QWidget>

namespace legacy {
QColor pickerBackground()
{
    return QColor(0xF4, 0xF4, 0xEE);
}

QColor selectedCellFill()
{
    return QColor(255, 200, 60);
}

void setWhiteFrame(QWidget* widget)
{
    QPalette palette = widget->palette();
    for (int group = 0; group < QPalette::NColorGroups; ++group) {
        palette.setBrush(QPalette::ColorGroup(group), QPalette::Dark, QBrush(Qt::white));
        palette.setBrush(QPalette::ColorGroup(group), QPalette::Light, QBrush(Qt::white));
    }
    widget->setPalette(palette);
}
} // namespace legacy
