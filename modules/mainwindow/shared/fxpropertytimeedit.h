// A QTimeEdit of the settings rows' common height.
#pragma once

#include "modules/mainwindow/shared/fxpropertyrow.h"

#include <QTimeEdit>

class CFxPropertyTimeEdit : public QTimeEdit
{
public:
    explicit CFxPropertyTimeEdit(QWidget* parent = nullptr);
    CFxPropertyTimeEdit(const QTime& time, QWidget* parent = nullptr);
    ~CFxPropertyTimeEdit() override = default;
};
