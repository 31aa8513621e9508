// The trade table dock: a narrow dock at the left that hosts the trade-table
// window component in a fixed frame under a caption strip with a hide button,
// and hands the component its node of the workspace.
#pragma once

#include <QDockWidget>

class QToolButton;
class CSplitFrame;
class CXMLWorkData;

class CHideControlWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr int CaptionHeight = 20;

    CHideControlWidget(QWidget* parent, const char* name = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    // A non-zero mode loads, 0 saves.
    void Serialize(CXMLWorkData* node, int mode);
    QSize sizeHint() const override;
    CSplitFrame* frame() const { return m_frame; }
    QToolButton* closeButton() const { return m_close; }

public slots:
    void closeControlWidget();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* m_close = nullptr;
    CSplitFrame* m_frame = nullptr;
};

class CTradeTablePos : public QDockWidget
{
public:
    static constexpr int FixedWidth = 235;

    CTradeTablePos(QWidget* parent, const char* name = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    void Serialize(CXMLWorkData* node, int mode);
    CHideControlWidget* panel() const { return m_panel; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CHideControlWidget* m_panel = nullptr;
};
