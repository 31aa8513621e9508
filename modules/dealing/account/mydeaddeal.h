// Positions the server closed before the session finished logging in,
// summed up in two windows: those closed by an executed limit, and those
// closed because the losses exceeded the account (margin call). Showing a
// window tells the server that the trader has seen every closed position.
#pragma once

#include "modules/dealing/account/deadpositiontree.h"
#include "modules/dealing/model/positions.h"

#include <QDialog>

class CIdsObject;
class LabelAction;
class QLabel;
class QPushButton;

class CMyDeadDeal : public QDialog
{
    Q_OBJECT
public:
    enum { ColumnCount = 6 };

    // The parent (the dealing window) hears of the closing.
    CMyDeadDeal(CIdsObject* session, QWidget* parent);

    // Lists the session's closed positions of this window's kind again.
    void InitData();
    void ReshowCaption();
    virtual void languageChange();

    CDeadPositionTree* tree() const { return m_tree; }
    QLabel* messageLabel() const { return m_message; }
    LabelAction* reportLink() const { return m_report; }
    QPushButton* closeButton() const { return m_close; }

public slots:
    void accept() override;
    void reject() override;

protected slots:
    void StartPrint();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    virtual void createListPosition();
    virtual void SendMessageForClose();
    // Executed limits: either limit flag set; margin calls: neither.
    virtual bool isMyKind(const CPositionNlf& position) const;
    void fillList();

    QWidget* m_notify;
    CIdsObject* m_session;

private:
    void initWidgetData();

    QPushButton* m_close = nullptr;
    QLabel* m_message = nullptr;
    CDeadPositionTree* m_tree = nullptr;
    LabelAction* m_report = nullptr;
    bool m_closing = false;
};

class CMyDeadDealMarginCall : public CMyDeadDeal
{
public:
    CMyDeadDealMarginCall(CIdsObject* session, QWidget* parent);
    void languageChange() override;

protected:
    void createListPosition() override;
    void SendMessageForClose() override;
    bool isMyKind(const CPositionNlf& position) const override;
};

namespace dealing {
// "Bought" or "Sold" by the amount in lots rounded to one decimal (0 is "Sold").
bool IsBought(const CPositionNlf& position);
// The amount as a whole number of units, without sign.
QString AmountText(const CPositionNlf& position);
// The price of a position the dealer closed itself, with the words that say
// which price it is: "closed at the price" and the dealer's close rate where
// the record carries one, otherwise "opened at the price" and the opening
// price, never the opening price passed off as the close. Needs the
// position's instrument.
QString ClosedAtPriceText(const CPositionNlf& position);
// The result of a closed position as money, "+" before a profit.
QString ClosedResultText(double result);
// A commission payback as money.
QString PaybackText(double payback);
// Whether the dealer paid back the commission of a position it closed
// itself (a limit or a margin call): the record carries the commission
// whatever the result, and the dealer pays it back only for a close at a
// loss or at no result.
bool PaybackPaid(const CPositionNlf& position);
} // namespace dealing
