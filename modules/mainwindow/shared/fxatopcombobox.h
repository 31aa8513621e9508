// The combo box of the list settings: its drop-down list opens with the
// topmost visible entry highlighted rather than the current one.
#pragma once

#include "modules/mainwindow/shared/fxpropertycombobox.h"

class CFxATopComboBox : public CFxPropertyComboBox
{
public:
    CFxATopComboBox(QWidget* parent, const char* name);
    CFxATopComboBox(bool editable, QWidget* parent, const char* name);
    ~CFxATopComboBox() override;

    void showPopup() override;
};
