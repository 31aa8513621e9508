// A QDateEdit of the settings rows' common height.
#pragma once

#include "modules/mainwindow/shared/fxpropertyrow.h"

#include <QDateEdit>

class CFxPropertyDateEdit : public QDateEdit
{
public:
    explicit CFxPropertyDateEdit(QWidget* parent = nullptr);
    CFxPropertyDateEdit(const QDate& date, QWidget* parent = nullptr);
    ~CFxPropertyDateEdit() override = default;
};
