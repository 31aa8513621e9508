// A light tool bar painted in one colour: buttons and widgets on the left
// and right, what does not fit behind an extend button that opens a popup
// panel, and, when asked, hidden until the mouse rests on its place.
#pragma once

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include <vector>

class QComboBox;
class QFrame;
class QPixmap;
class QSlider;
class QToolButton;

// One item of a tool bar: a widget (none for a separator) and its group,
// 0 left, otherwise right.
struct CChildWidget
{
    QPointer<QWidget> widget; // a widget deleted elsewhere is skipped
    int position = 0;
    bool separator = false;
};

class CToolBar : public QWidget
{
    Q_OBJECT

public:
    // placement: 0 horizontal, 1 vertical compact, 3 vertical full height.
    explicit CToolBar(QWidget* parent, int autoHide = 0, int placement = 0);
    ~CToolBar() override;

    QToolButton* AddButton(const QPixmap& picture, const QString& text, QObject* receiver, const char* slot,
                           int position, bool checkable = false, bool checked = false);
    void AddWidget(QWidget* widget, int position);
    void AddSeparator(int position);
    QSlider* AddSlider(int position);
    QComboBox* AddCombo(int position);
    void AddChildWidget(CChildWidget* item);
    void DeleteChildWidget(int index);
    void DeleteChildWidget(CChildWidget* item);
    int itemCount() const { return int(m_items.size()); }

    void OnResize();
    void SetAutoHide(int on);
    int IsAutoHide() const { return m_autoHide; }
    void SetShowEnable(int value) { m_showEnabled = value; }
    void SetBackgroundColor(const QColor& colour);
    void SetBackgroundImage(const QImage& image);
    const QImage& backgroundImage() const { return m_background; }
    void SetForegroundColor(const QColor& colour);
    // Placement as the constructor takes it; the size of buttons added from now on.
    void SetPlacement(int placement) { m_placement = placement; }
    void SetButtonSize(const QSize& size) { m_buttonSize = size; }
    bool IsMouseOver() const;
    void ShowMenu();

    QToolButton* extendButton() const { return m_extend; }
    QFrame* extendPanel() const { return m_panel; }
    void mouseMoveEvent(QMouseEvent* event) override;

protected slots:
    void OnComboHighlighted();
    void OnComboActivated();
    void OnBnClickedExtend();

protected:
    void timerEvent(QTimerEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void placeInPanel(QWidget* widget, int& x, int& y, int& rows);

    int m_hideTimer = 0;
    int m_showTimer = 0;
    int m_comboClosed = 1;
    int m_placement;
    std::vector<CChildWidget*> m_items;
    QToolButton* m_extend = nullptr;
    QFrame* m_panel = nullptr;
    int m_showEnabled = 1;
    QImage m_background;
    QColor m_backgroundColour;
    int m_autoHide;
    QSize m_buttonSize{22, 22};
};
