// The main window's status bar: a text label on the left for the status
// texts of the modules, permanent labels on the right (the first is the
// clock), painted in the main window's window colour with a grey top line.
#pragma once

#include <QLabel>
#include <QList>
#include <QStatusBar>

class QMainWindow;

class CFxStatusBar : public QStatusBar
{
    Q_OBJECT

public:
    using QStatusBar::QStatusBar;
    ~CFxStatusBar() override = default;
};

class CFxLabel : public QLabel
{
    Q_OBJECT

public:
    using QLabel::QLabel;
    ~CFxLabel() override = default;
};

class CNewStatusBar : public CFxStatusBar
{
    Q_OBJECT

public:
    explicit CNewStatusBar(QMainWindow* mainWindow);
    ~CNewStatusBar() override = default;

    CFxLabel* AddLabel(const QString& text);
    // Places the text label and the added labels; called once.
    void Create();
    void SetStatusText(const QString& text);

    CFxLabel* textLabel() const { return m_textLabel; }
    const QList<CFxLabel*>& labels() const { return m_labels; }

    static const QColor& topLineColour();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QMainWindow* m_mainWindow;
    CFxLabel* m_textLabel;
    QList<CFxLabel*> m_labels;
};
