// The host of one mini chart: a window of the chart module placed in the
// strip under the position form. The chart goes into the main widget, which
// always covers the host; the instrument is handed to the chart as its main
// data line once the chart exists.
#pragma once

#include "modkit/gui/interfacewidget.h"
#include "modkit/records/dparecords.h"

#include <QString>

class CGraphData : public CInterfaceWidget
{
    Q_OBJECT
public:
    // The owner is the chart component's interface handle (null: the host
    // stays empty and asks nobody).
    CGraphData(QWidget* parent, void* owner, const coreNameInstrument& instrument);
    ~CGraphData() override;

    // Hands the instrument to the chart (once, after the chart was made).
    void CreateData();
    // The main widget takes the host's size, then the chart is told to fit.
    void SetSizeWidget();

    intptr_t getHandleMainWidget() override;

    // "EUR/USD" when the quote module knows the pair, the table name otherwise.
    const QString& caption() const { return m_caption; }
    const QString& toolTipText() const { return m_toolTip; }
    QWidget* mainWidget() const { return m_mainWidget; }
    const coreNameInstrument& instrument() const { return m_instrument; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void readPairNames();

    QString m_caption;
    QString m_toolTip;
    QWidget* m_mainWidget = nullptr;
    coreNameInstrument m_instrument;
};
