// A QSpinBox of the settings rows' common height.
#pragma once

#include "modules/mainwindow/shared/fxpropertyrow.h"

#include <QSpinBox>

class CFxPropertySpinBox : public QSpinBox
{
public:
    explicit CFxPropertySpinBox(QWidget* parent = nullptr);
    ~CFxPropertySpinBox() override = default;
};
