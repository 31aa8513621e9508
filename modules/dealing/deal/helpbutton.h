// The picture buttons beside the positions: help (the dealing rules) and
// real money (deposit funds, or trade with real money). Both paint
// themselves whole from three background pieces; their owner handles
// clicked().
#pragma once

#include <QPushButton>

class CIdsObject;
class QPainter;

namespace dealing {
// The edition's type word from the core; 0 when there is none.
int EditionType();
} // namespace dealing

// The three background pieces, pressed or not, scaled to the button.
void drawDealButtonBackground(QPainter& painter, const QSize& size, bool pressed);

class CHelpButton : public QPushButton
{
    Q_OBJECT
public:
    explicit CHelpButton(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class CRealMoneyButton : public QPushButton
{
    Q_OBJECT
public:
    CRealMoneyButton(CIdsObject* session, QWidget* parent = nullptr);
    void drawButtonLabel(QPainter& painter);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CIdsObject* m_session;
};
