// The three strips that share the 23-pixel band along the top of a split
// frame: the title strip (picture, focus mark, the frame's menu), the control
// strip (where the frame lives, the full-screen button, closing a component)
// and the component chooser of an empty frame.
#pragma once

#include <QColor>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

class QAction;
class QMenu;
class QToolButton;
class CSplitFrame;
class CToolButton;
class mirrorWidget;

// Where a split frame lives; saved as "ExWindow".
enum InnerWidgetPosition : int {
    InSheet = 0,
    Floating = 1,
    InInformationPanel = 2,
    FixedInDock = 3,
};

class titleWidget : public QWidget
{
    Q_OBJECT
public:
    enum MenuId : int {
        IdAlwaysInTop = 1,
        IdTransparent = 4,
        IdHideTitle = 11,
        IdShowTitle = 12,
        IdUndock = 13,
        IdDock = 14,
        IdMaximize = 15,
        IdMinimize = 16,
        IdClose = 17,
        IdPushPin = 18,
    };

    titleWidget(const QColor& focus, const QColor& second, const QColor& third, QWidget* frame,
                const char* name = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    void setPixMap(const QPixmap& picture);
    const QPixmap& pixMap() const { return m_picture; }
    // Null when the frame's control strip is fixed (state 3).
    QMenu* createMenuPopup();
    QMenu* menu() const { return m_menu; }

    void setFocusMark(bool on);
    bool focusMark() const { return m_focus; }
    QColor focusColour() const { return m_colours[0]; }
    void setComponentMirror(QWidget* mirror) { m_mirror = mirror; }
    QWidget* componentMirror() const { return m_mirror.data(); }

    bool alwaysInTop = false;
    bool transparent = false;
    bool hideTitleAllowed = true;

signals:
    void changeStateShow();

public slots:
    void switchState();
    void activatedComponentMenu(QAction* action);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    CSplitFrame* frame() const;
    // The mirror pointer moves and releases go to: null without a mirror, a
    // frame or its sheet, and while the sheet shows one frame alone.
    mirrorWidget* mirrorForPointer() const;

    QMenu* m_menu = nullptr;
    int m_lastX = 0;
    int m_lastY = 0;
    bool m_drag = false;
    QPixmap m_picture;
    bool m_focus = false;
    QColor m_colours[3];
    // The task panel's, which may go before the frame does.
    QPointer<QWidget> m_mirror;
    QWidget* m_frame = nullptr;
};

class controlWidget : public QWidget
{
    Q_OBJECT
public:
    controlWidget(QWidget* frame, QWidget* parent, const char* name = nullptr,
                  Qt::WindowFlags flags = Qt::WindowFlags());

    // The custom event that asks to close the hosted component.
    static int closeEventType();

    void SetState(InnerWidgetPosition state);
    InnerWidgetPosition state() const { return m_state; }
    void setEnabledButton(bool on);
    void setIconFullScreen(bool on);
    void upDateFullScreenIcon();
    void setDefaultDataScreen();
    QToolButton* button() const { return m_button; }

public slots:
    void clickedButton();
    void clickedScreenButton() {}
    void clickedExButton() {}
    void clickedPushPin() {}

protected:
    void paintEvent(QPaintEvent* event) override;
    void customEvent(QEvent* event) override;

private:
    InnerWidgetPosition m_state = InSheet;
    QWidget* m_frame = nullptr;
    QToolButton* m_button = nullptr;
};

class CTileUserWidget : public QWidget
{
    Q_OBJECT
public:
    CTileUserWidget(CSplitFrame* frame, QWidget* parent, const char* name = nullptr,
                    Qt::WindowFlags flags = Qt::WindowFlags());
    ~CTileUserWidget() override;

    // Owned by the chooser; null without a frame.
    QMenu* createMenuComponent();
    void showMenuBatton(bool show);
    CToolButton* button() const { return m_button; }

public slots:
    void showComponentMenu();
    void activatedComponentMenu(QAction* action);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CToolButton* m_button = nullptr;
    CSplitFrame* m_frame = nullptr;
    QMenu* m_menu = nullptr;
};
