// The editor of one chart window's trade display settings, on the form,
// with clickable colour samples; and the sample itself.
#pragma once

#include "modules/chart/trade/tradepropdlg.h"

#include <QColor>
#include <QFrame>

struct TradeProp;

// A colour sample that reports every press, whatever the button.
class CMyFrame : public QFrame
{
    Q_OBJECT

public:
    explicit CMyFrame(QWidget* parent = nullptr, const char* name = nullptr);
    ~CMyFrame() override;

    QColor colour() const;
    void setColour(const QColor& colour);

signals:
    void mousePressed();

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

class CTradePropWidget : public TradePropDlg
{
    Q_OBJECT

public:
    CTradePropWidget(QWidget* parent, void* window, TradeProp* settings, const QColor& background);
    ~CTradePropWidget() override;

    void* window() const { return m_window; }
    // Writes what the widget shows into the record; nothing else changes.
    void Get(TradeProp* settings) const;

    CMyFrame* buyColorFrame = nullptr;
    CMyFrame* sellColorFrame = nullptr;
    CMyFrame* DoneFrame = nullptr;
    CMyFrame* RemovedFrame = nullptr;
    CMyFrame* PendingFrame = nullptr;
    CMyFrame* ActiveFrame = nullptr;
    // The corridor has no samples: these stay empty.
    CMyFrame* CorridorLineFrame = nullptr;
    CMyFrame* CorridorLineUpFrame = nullptr;
    CMyFrame* CorridorLineDownFrame = nullptr;
    CMyFrame* CorridorFillFrame = nullptr;

public slots:
    void changeOrdersGroupState() override;
    void changeBuyColor() override { pick(buyColorFrame); }
    void changeSellColor() override { pick(sellColorFrame); }
    void changeCorridorFillColor() override { pick(CorridorFillFrame); }
    void changeCorridorLineColor() override { pick(CorridorLineFrame); }
    void changeCorridorLineUpColor() override { pick(CorridorLineUpFrame); }
    void changeCorridorLineDownColor() override { pick(CorridorLineDownFrame); }
    void changeActiveColor() override { pick(ActiveFrame); }
    void changePendingColor() override { pick(PendingFrame); }
    void changeRemoveColor() override { pick(RemovedFrame); }
    void changeDoneColor() override { pick(DoneFrame); }

private:
    void pick(CMyFrame* sample);

    void* m_window;
};
