// The information box: a dock of the main window that shows, as coloured
// lines, the rows a chart reports for the pointer's position, and keeps the
// main window's tool button for it in step with its visibility.
#pragma once

#include <QDockWidget>
#include <QRect>

class QMainWindow;
class QTextEdit;
class QToolButton;
class QVBoxLayout;
class CXMLWorkData;
struct mwiLocatorMessage;

class CLocatorDockWidget : public QDockWidget
{
    Q_OBJECT
public:
    CLocatorDockWidget(QMainWindow* window, QToolButton* button);

    // Always 0.
    int UpdateLocator(mwiLocatorMessage* message);
    // A non-zero mode loads, 0 saves.
    void Serialize(CXMLWorkData* parent, int mode);
    void ChangeChekedButton(bool on);
    bool IsClose() const { return m_closed; }
    QTextEdit* textView() const { return m_text; }

public slots:
    void OnTopLevelChanged(bool) {}

protected:
    bool event(QEvent* event) override { return QDockWidget::event(event); }
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Where a loaded box may go: the screens' area without task bars.
    QRect availableArea() const;

    int m_scroll = 0;
    int m_defaultWidth = 120;
    int m_defaultHeight = 120;
    QToolButton* m_button = nullptr;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_layout = nullptr;
    QTextEdit* m_text = nullptr;
    bool m_closed = true;
    QMainWindow* m_window = nullptr;
};
