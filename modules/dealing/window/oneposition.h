// One open position as a row of the position tree: its own copy of the
// session's record turned into eight column texts, the profit and the
// commission return refreshed on the quotes of the position's instruments,
// and cells drawn in the colours of profit, loss and executed limits.
#pragma once

#include "modules/dealing/model/positions.h"

#include <QString>
#include <QTreeWidgetItem>

class CIdsObject;
class CInstrument;
class QPainter;
class QStyleOptionViewItem;

class COnePosition : public QTreeWidgetItem
{
public:
    enum { ColumnCount = 8 };

    COnePosition(CIdsObject* session, const CPositionNlf& position);
    ~COnePosition() override;

    void RefreshInfo();
    void ChangeBaseInfo();
    // True when the row's profit, commission return or colours changed: the
    // caller repaints the row.
    bool ChangeQuote(const CInstrument* instrument);
    // As above, with the session's record of this position already found
    // (null: the session lists it no more).
    bool ChangeQuote(const CInstrument* instrument, const CPositionNlf* current);
    // The session's record of the row's position: the same instrument,
    // amount and opening price.
    static bool SamePosition(const CPositionNlf& a, const CPositionNlf& b)
    {
        return a.instrumentId == b.instrumentId && a.amount == b.amount && a.openRate == b.openRate;
    }
    // True when the record's instrument comes before the row's.
    bool operator>(const CPositionNlf& position) const;
    void paintCell(QPainter* painter, const QStyleOptionViewItem& option, int column);

    // The profit and the commission return come from the row's own texts,
    // rewritten in place on each quote; text set from outside replaces them.
    QVariant data(int column, int role) const override;
    void setData(int column, int role, const QVariant& value) override;

    CPositionNlf& position() { return m_position; }
    const CPositionNlf& position() const { return m_position; }
    const CInstrument* instrument() const { return m_instrument; }
    float shownProfit() const { return m_shownProfit; }
    // The profit shown is "n/a": its price is not live.
    bool profitNotLive() const { return m_notLive; }
    // Neither executed-limit marker is set.
    bool isPlain() const { return m_position.closedByTakeProfit == 0 && m_position.closedByStopLoss == 0; }

private:
    bool quote(const CInstrument* instrument, const CPositionNlf* current, bool find);
    // Index into m_priced of the columns 4 and 7; -1 for the others.
    static int pricedIndex(int column) { return column == 4 ? 0 : (column == 7 ? 1 : -1); }
    bool setPricedText(int column, const QString& text);

    CIdsObject* m_session;
    CPositionNlf m_position;
    const CInstrument* m_instrument;
    float m_shownProfit = 0;
    bool m_notLive = false;
    QString m_priced[2];
    QString m_scratch;
    bool m_pricedSet[2] = {false, false};
};
