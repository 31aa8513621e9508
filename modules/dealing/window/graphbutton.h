// One instrument button of the mini-chart strip. It owns nothing: its chart
// host is a child of the strip, shown while the button is down.
#pragma once

#include "modkit/records/dparecords.h"

#include <QWidget>

class CGraphData;
class CListGraphArea;

class CGraphButton : public QWidget
{
    Q_OBJECT
public:
    CGraphButton(CListGraphArea* strip, const coreNameInstrument& instrument);
    ~CGraphButton() override;

    CGraphData* graphData() const { return m_data; }
    // 1 while released (chart hidden), 0 while pressed.
    int isUp() const { return m_up; }
    void setUp(int up);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    CGraphData* m_data = nullptr;
    CListGraphArea* m_strip = nullptr;
    int m_up = 1;
};
