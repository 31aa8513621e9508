// The action button of the deal, close, requote and wizard dialogs: the deal
// picture, a small upper text that can blink between the skin colour and
// red, and a price whose last two digits are drawn large; the caption
// shrinks while it blinks. And a label that draws a price the same way.
#pragma once

#include <QLabel>
#include <QPushButton>

#include <memory>

class QTimer;

enum FlashStatus : int32_t {
    FS_ALERT = 0, // upper text red
    FS_NORMAL = 1, // upper text in the skin colour
    FS_STEADY = 2, // skin colour, never blinks
};

enum StateShowButton : int32_t {
    SSB_STANDARD = 0, // a plain push button, no timer
    SSB_FLASHING = 1, // the own look, the timer running
};

class CTevoFrame : public QPushButton
{
    Q_OBJECT
public:
    CTevoFrame(FlashStatus status, QWidget* parent);
    ~CTevoFrame() override;

    // Starts the blink timer for SSB_FLASHING and stops it otherwise; the
    // next paint shows the look.
    void setStateShow(StateShowButton state);
    StateShowButton stateShow() const { return m_stateShow; }
    int tickCount() const { return m_tickCount; }
    bool flashing() const;

    // Owners write these before they call setStateShow.
    FlashStatus flashStatus;
    QString textAgree;
    int captionSize = 12;

public slots:
    // One blink; repaints at once.
    void onFlashTick();

protected:
    void paintEvent(QPaintEvent* event) override;
    void drawButtonLabel(QPainter& painter, QPaintEvent* event);

private:
    // Upper text and caption on an open painter; a "*" caption goes to
    // drawButtonLabel from the paint handler and to the standard look from
    // there.
    void drawTexts(QPainter& painter, QPaintEvent* event, bool fromLabel);
    void drawStandard(QPainter& painter);
    void drawFocusMark(QPainter& painter);

    StateShowButton m_stateShow = SSB_STANDARD;
    std::unique_ptr<QTimer> m_flashTimer;
    int m_tickCount = 0;
};

class CTevoFrameLabel : public QLabel
{
    Q_OBJECT
public:
    explicit CTevoFrameLabel(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
