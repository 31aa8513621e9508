// The note a number field shows of keys it did not take. It is a window of
// its own, owned by the field's window and drawn as a tool tip is, rather
// than Qt's one tool-tip window: that window is shared by every tool tip of
// the program, and what a note needs of it (its place, its width, how it
// takes a click) would follow the next tool tip shown in it.
//
// Where it goes: within the field's window, its lines wrapped to fit, at
// the nearest place that hides none of the field, the buttons, the other
// enabled fields and the lines kept clear of notes. Where the window has no
// such place, beside the window where no other window of the program is, or
// else beside it over another window of the program, as a tool tip may
// stand; where the screen has no room beside it either, within the window
// over what it hides least, and then a click on it reaches what it hides in
// that window.
//
// A click on it closes it, and goes nowhere else. Any other click, a turn
// of the wheel, a change of the focus or of the active window, the field's
// window moved, resized or hidden, the field hidden, another note, or its
// time running out close it too, as they close a tool tip.
#pragma once

#include <QBasicTimer>
#include <QPointer>
#include <QString>
#include <QWidget>

class CFieldNote : public QWidget
{
    Q_OBJECT
public:
    // Shows note at field now (the caller waits for the field to finish
    // with the keystroke); any other note goes.
    static void showAt(QWidget* field, const QString& note);
    // Hides the note shown at field (or at a widget within it, or at the
    // widget that holds it), if one is.
    static void hideAt(QWidget* field);
    // widget (a line that says what a field takes) is never hidden by a note.
    static void keepClear(QWidget* widget);

    const QString& text() const { return m_text; }
    QWidget* field() const { return m_field; }
    // Clicks go through it to what it hides: it found no place clear.
    bool letsClicksThrough() const { return m_through; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    explicit CFieldNote(QWidget* window);
    void present(QWidget* field, const QString& note);
    void dismiss();
    // The note's size when its lines are wrapped at width (frame included).
    QSize sizeAt(int width) const;
    // The width of the note's widest line unwrapped, and of its widest word.
    int naturalWidth() const;
    int widestWord() const;
    int padding() const;

    QPointer<QWidget> m_field;
    QPointer<QWidget> m_window;
    QString m_text;
    QBasicTimer m_expiry;
    bool m_through = false;
    bool m_watching = false;
};
