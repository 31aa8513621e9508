// The chart history limit dialog: how many intervals every chart window keeps
// on display (3000, 5000, 15000 or 25000), at the fixed size of its form.
#pragma once

#include "modules/mainwindow/property/dialoglimit.h"

class CMyLimitDialog : public DialogLimit
{
public:
    CMyLimitDialog(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                   Qt::WindowFlags flags = {});

    void createListLimit();
    // The chosen number of intervals; 3000 when the choice is no number.
    int getLimitData() const;

    void showHelp() override;

protected:
    void languageChange() override;
};
