/*
 * A combo box that moves the highlight to the top visible entry each time its list opens.
 */
#include "modules/mainwindow/shared/fxatopcombobox.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>

CFxATopComboBox::CFxATopComboBox(QWidget* parent, const char* name) : CFxPropertyComboBox(parent)
{
    setObjectName(QString::fromLatin1(name ? name : ""));
}

CFxATopComboBox::CFxATopComboBox(bool editable, QWidget* parent, const char* name) : CFxPropertyComboBox(parent)
{
    setObjectName(QString::fromLatin1(name ? name : ""));
    setEditable(editable);
}

CFxATopComboBox::~CFxATopComboBox() = default;

void CFxATopComboBox::showPopup()
{
    // The list must be open first, since indexAt depends on its layout and scroll position.
    QComboBox::showPopup();
    QAbstractItemView* list = view();
    const QModelIndex top = list->indexAt(QPoint(0, 0));
    // Skipped for an empty list. Only the highlight moves; the combo box's current entry stays.
    if (top.isValid())
        list->selectionModel()->setCurrentIndex(top, QItemSelectionModel::ClearAndSelect);
}
