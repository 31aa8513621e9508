// The small widgets the order wizard's pages are made of: the amount slider
// with its step, the header band of a page, and the one-line message with
// its link to the trading rules. Each places its children at fixed pixel
// positions, as the pages do.
#pragma once

#include <QColor>
#include <QRect>
#include <QString>
#include <QWidget>

#include <cstdint>

class QLabel;

namespace dealing {
// The wizard's pictures live in a resource file of the static library,
// brought in by hand before the first one is loaded.
void InitWizardResources();
// The web addresses of the edition the module read; built-in ones without a module.
QString WizardRulesLink();
QString WizardArticle100();
QString WizardArticle200();
} // namespace dealing

// A horizontal slider over a 64-bit range whose values snap to a step: the
// track runs from x 10 to width - 10, labels show the ends and the middle.
class CMySlider : public QWidget
{
    Q_OBJECT
public:
    explicit CMySlider(QWidget* parent);

    void setMinMaxValue(qint64 minimum, qint64 maximum, qint64 step);
    void setStep(qint64 step) { m_step = step; }
    // Moves the handle without a signal; ignored while the trader drags and
    // for a value outside the range.
    void setValue(int value);
    // The handle to the middle, reporting the value there.
    void setCentral();
    void setCaption(const QString& left, const QString& right);
    int maxValue() const { return int(m_maximum); }
    bool isInt() const;
    int convertXToValue(int x) const;
    int convertValueToX(int value) const;
    void updateSlider(int x);
    void changeValue(int x);

    qint64 minimum() const { return m_minimum; }
    qint64 maximum() const { return m_maximum; }
    qint64 step() const { return m_step; }
    int handlePos() const { return m_handlePos; }
    QRect handleRect() const { return m_handleRect; }
    bool dragging() const { return m_dragging; }
    QLabel* minLabel() const { return m_minLabel; }
    QLabel* centralLabel() const { return m_centralLabel; }
    QLabel* maxLabel() const { return m_maxLabel; }
    QLabel* leftCaption() const { return m_leftCaption; }
    QLabel* rightCaption() const { return m_rightCaption; }

signals:
    void valueChanged(int value);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int clampX(int x) const;

    qint64 m_minimum = 1000;
    qint64 m_maximum = 1000;
    qint64 m_step = 1000;
    QRect m_handleRect;
    bool m_dragging = false;
    QLabel* m_minLabel = nullptr;
    QLabel* m_leftCaption = nullptr;
    QLabel* m_centralLabel = nullptr;
    QLabel* m_maxLabel = nullptr;
    QLabel* m_rightCaption = nullptr;
    int m_handlePos = 0;
};

// The band at the top of every wizard page: a title, a text and a picture.
class WizardUppComponent : public QWidget
{
    Q_OBJECT
public:
    explicit WizardUppComponent(QWidget* parent);
    void setText(const QString& title, const QString& text);
    void setLogo(const QString& picturePath);

    QLabel* titleLabel() const { return m_titleLabel; }
    QLabel* textLabel() const { return m_textLabel; }
    QLabel* logoLabel() const { return m_logoLabel; }
    // The picture last given to setLogo.
    const QString& logo() const { return m_logo; }

private:
    QLabel* m_titleLabel;
    QLabel* m_textLabel;
    QLabel* m_logoLabel;
    QString m_logo;
};

// A line of text on a pale yellow band with a link after it that opens the
// trading rules. The owner writes the fields and then repaints.
class CMyLabelMessage : public QWidget
{
    Q_OBJECT
public:
    explicit CMyLabelMessage(QWidget* parent);

    QString messageText;
    QString linkText;
    QRect linkRect;
    QColor textColor = Qt::black;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool inLink(int x) const { return x >= linkRect.left() && x <= linkRect.right() + 1; }
};
