// The form of a chart window's trade display settings: the controls at
// their fixed places, their own texts and palettes, and placeholder slots
// that the settings widget overrides.
#pragma once

#include <QScrollArea>

// Declares a scroll area whose constructor creates the controls and keeps them as public pointers.
// A derived widget fills and reads them directly and overrides the virtual slots, so the
// connection made here for the orders check box reaches the override. Qt owns the controls as
// children.
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;

class TradePropDlg : public QScrollArea
{
    Q_OBJECT

public:
    explicit TradePropDlg(QWidget* parent = nullptr, const char* name = nullptr, Qt::WindowFlags flags = {});
    ~TradePropDlg() override;

    QGroupBox* ordersGroupBox;
    QComboBox* activeStyleComboBox;
    QComboBox* pendingStyleComboBox;
    QComboBox* removedStyleComboBox;
    QComboBox* doneStyleComboBox;
    QCheckBox* pendingCheckBox;
    QCheckBox* removedCheckBox;
    QCheckBox* doneCheckBox;
    QCheckBox* activeCheckBox;
    QCheckBox* accountCheckBox;
    QCheckBox* showOrdersCheckBox;
    QLabel* sellColorLabel;
    QCheckBox* showPositionsCheckBox;
    // Plain frames, created at the places where CTradePropWidget later lays its own samples.
    QFrame* buyColorBox;
    QFrame* sellColorBox;
    QGroupBox* orderColorsGroupBox;
    QLabel* activeColorLabel;
    QLabel* pendingColorLabel;
    QLabel* removedColorLabel;
    QLabel* doneColorLabel;
    QFrame* doneColorBox;
    QFrame* removedColorBox;
    QFrame* pendingColorBox;
    QFrame* activeColorBox;
    QGroupBox* titlesGroupBox;
    QCheckBox* instrumentCheckBox;
    QCheckBox* lotCheckBox;
    QCheckBox* priceCheckBox;
    // CTradePropWidget lays no samples over these four.
    QFrame* corridorColorBox1;
    QFrame* corridorColorBox2;
    QFrame* corridorColorBox3;
    QFrame* corridorColorBox4;
    QGroupBox* buySellGroupBox;
    QLabel* buyColorLabel;

public slots:
    // Connected to the click of showOrdersCheckBox by the constructor; this class connects none of
    // the other change slots.
    virtual void changeOrdersGroupState();
    virtual void changeBuyColor();
    virtual void changeSellColor();
    virtual void changeCorridorFillColor();
    virtual void changeCorridorLineColor();
    virtual void changeCorridorLineUpColor();
    virtual void changeCorridorLineDownColor();
    virtual void changeActiveColor();
    virtual void changePendingColor();
    virtual void changeRemoveColor();
    virtual void changeDoneColor();

protected slots:
    // Sets the control texts again; called by the constructor and by changeEvent.
    virtual void languageChange();

protected:
    void changeEvent(QEvent* event) override;
};
