// The information strip of competition mode: a text that scrolls from right
// to left across the top of the main window, endlessly (the part that has
// left on the left comes back in at the right edge). The strip keeps the
// main window's width.
#pragma once

#include <QPixmap>
#include <QString>
#include <QVector>
#include <QWidget>

class QTimer;

class CompetitionTB : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int textX READ textX)
    Q_PROPERTY(int restartX READ restartX)
    Q_PROPERTY(bool firstPass READ firstPass)

public:
    static constexpr int kHeight = 30;
    static constexpr int kPeriodMs = 60;
    static constexpr int kStep = 3;
    static constexpr int kBaseline = 20;

    // The height argument is not used: the window fixes the strip's height.
    CompetitionTB(int height, QWidget* mainWindow, const QString& text);
    ~CompetitionTB() override;

    // The longest head of the text that is no wider than width pixels in the
    // strip's font; the whole text when every shorter head fits.
    Q_INVOKABLE QString GetRightStringByLen(const QString& text, int width) const;

    const QString& text() const { return m_text; }
    int textX() const { return m_textX; }
    int restartX() const { return m_restartX; }
    bool firstPass() const { return m_firstPass; }
    QTimer* timer() const { return m_timer; }

public slots:
    // One step of the scrolling text.
    void UpdateText(QPainter& painter);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Widths of the text's heads in the current font, measured once per
    // text and font rather than on every repaint.
    void measure();
    int headLength(int width) const;

    QWidget* m_window; // the layout makes another widget the strip's parent
    QString m_text;
    QVector<int> m_headWidths; // [n] = width of the first n characters
    QPixmap m_tile;
    QTimer* m_timer;
    int m_textX = -10000;
    int m_restartX = -10000;
    bool m_firstPass = true;
};
