// The strip under the position form: a row of instrument buttons and, below
// it, the mini chart of the instrument whose button is down. The charts are
// made with the strip and only hidden or shown afterwards.
#pragma once

#include <QPixmap>
#include <QWidget>

#include <vector>

class CGraphButton;
class CIdsObject;

class CListGraphArea : public QWidget
{
    Q_OBJECT
public:
    CListGraphArea(QWidget* parent, CIdsObject* session);
    ~CListGraphArea() override;

    // Presses the button (null: the first one); a button already down
    // changes nothing.
    void ButtonPush(QWidget* button);
    // Presses the first button whose caption is exactly the name.
    void ButtonPushForName(const QString& name);
    // The chart that fills the area under the buttons; null is ignored.
    void setResizeWidget(QWidget* widget);
    void ResizeChildData();

    // The strip of the dealing widget that owns a session; null when the
    // owner is no dealing widget or hosts no strip.
    static CListGraphArea* ofOwner(QObject* owner);

    const std::vector<CGraphButton*>& buttons() const { return m_buttons; }
    QWidget* resizeWidget() const { return m_shown; }

    // The button row's geometry.
    static constexpr int ButtonWidth = 73;
    static constexpr int ButtonHeight = 25;
    static constexpr int ButtonLeft = 10;
    static constexpr int ButtonStep = 79;
    static constexpr int ButtonTop = 6;
    static constexpr int ChartTop = 31;
    // A strip lower than this keeps its chart at the last size.
    static constexpr int MinFitHeight = 100;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void CreateListButton();

    CIdsObject* m_session = nullptr;
    std::vector<CGraphButton*> m_buttons;
    QPixmap m_background;
    QWidget* m_parent = nullptr;
    QWidget* m_shown = nullptr;
};
