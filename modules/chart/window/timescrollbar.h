// The time scroll bar of a chart window: its value is one past the last
// slot shown and its page the number of slots shown; the square button at
// its right end switches auto-scroll.
#pragma once

#include <QScrollBar>

class CVGraphModule;
class CVGraphWidget;
class CXMLWorkData;
class QCursor;
class QToolButton;

class CTimeScrollBar : public QScrollBar
{
    Q_OBJECT

public:
    explicit CTimeScrollBar(CVGraphWidget* graph);
    ~CTimeScrollBar() override;

    // Builds the auto-scroll button and wires the bar; false when it could not.
    bool Create();
    // Stores the value and the time of the slot before it; the caller moves the slider.
    int SetScrollBarValue(int value);
    // Along the window's bottom edge, left of the button.
    void OnResize();
    void SetRBtnState(bool on);
    void SetAutoScroll(bool enable);
    // The saved form for the scale undo command: the zoom step to replay.
    void ToXml(CXMLWorkData* parent, int zoomType) const;
    void FromXml(const CXMLWorkData* node);
    CVGraphModule* GetModule() const;
    QToolButton* rightButton() const { return m_pRightButton; }
    // The rows the bar takes; the extent of the style once created.
    void setHeight(int extent);

    int m_nScreenDataPoints = 100;
    // The value as last stored, or as the layers last read it while painting.
    int m_nValue = 0;
    CVGraphWidget* m_pGraph;
    QToolButton* m_pRightButton = nullptr;
    QCursor* m_pSavedCursor = nullptr;
    int m_nExtent = 16;
    int m_nPositionTime = -1;

public slots:
    void OnValueChanged(int value);
    // Nothing connects it.
    void OnBnLeftLeftClicked() {}
    void OnBnRightClicked();

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
};
