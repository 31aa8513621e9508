// A tool bar of chart controls: small buttons and two-position sliders, each
// tied to a slot of a receiver and found again by its tool tip.
#pragma once

#include <QPixmap>
#include <QToolBar>

#include <vector>

class QMainWindow;

class CGraphPanel : public QToolBar
{
public:
    struct CChildWidget
    {
        QWidget* widget = nullptr;
        int number = 0;
        bool checkable = false;
    };

    CGraphPanel(QMainWindow* window, const char* name = nullptr);
    ~CGraphPanel() override;

    void AddSlider(const QString& toolTip, const QObject* receiver, const char* valueSlot, const char* pressSlot,
                   int number);
    void AddButton(const QPixmap& picture, const QString& toolTip, const QObject* receiver, const char* slot,
                   int number, bool checkable, bool checked);
    // Takes the record.
    void AddChildWidget(CChildWidget* child);
    // Any control with that tool tip, the first added.
    QWidget* GetSlider(const QString& toolTip) const;
    // Only a control added as a checkable button.
    QWidget* GetToolButton(const QString& toolTip) const;
    const std::vector<CChildWidget*>& children() const { return m_children; }

private:
    std::vector<CChildWidget*> m_children;
    QPixmap m_sliderBack;
};
