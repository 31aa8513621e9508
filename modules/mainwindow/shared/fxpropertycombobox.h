// A QComboBox of the settings rows' common height.
#pragma once

#include "modules/mainwindow/shared/fxpropertyrow.h"

#include <QComboBox>

class CFxPropertyComboBox : public QComboBox
{
public:
    explicit CFxPropertyComboBox(QWidget* parent = nullptr);
    ~CFxPropertyComboBox() override = default;
};
