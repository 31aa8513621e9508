// A frame holding a button group whose signals it passes on as its own, so
// that a dialog can place a row of radio buttons in one frameless container.
#pragma once

#include <QFrame>
#include <QList>

class QAbstractButton;
class QButtonGroup;

namespace gui {

class CFxButtonGroup : public QFrame
{
    Q_OBJECT
public:
    explicit CFxButtonGroup(QWidget* parent);

    void addButton(QAbstractButton* button);
    void addButton(QAbstractButton* button, int id);
    void removeButton(QAbstractButton* button);
    void setId(QAbstractButton* button, int id);
    int id(QAbstractButton* button) const;
    QAbstractButton* button(int id) const;
    QList<QAbstractButton*> buttons() const;
    int checkedId() const;
    QAbstractButton* checkedButton() const;
    void setExclusive(bool exclusive);
    bool exclusive() const;
    QButtonGroup* group() const { return m_buttonGroup; }

signals:
    void buttonClicked(QAbstractButton* button);
    void buttonClicked(int id);
    void buttonPressed(QAbstractButton* button);
    void buttonPressed(int id);
    void buttonReleased(QAbstractButton* button);
    void buttonReleased(int id);

private slots:
    void buttonClickedSlot(QAbstractButton* button);
    void buttonClickedSlot(int id);
    void buttonPressedSlot(QAbstractButton* button);
    void buttonPressedSlot(int id);
    void buttonReleasedSlot(QAbstractButton* button);
    void buttonReleasedSlot(int id);

private:
    QButtonGroup* m_buttonGroup;
};

} // namespace gui
