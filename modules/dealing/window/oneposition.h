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
    void ChangeQuote(const CInstrument* instrument);
    // As above, with the session's record of this position already found
    // (null: the session lists it no more).
    void ChangeQuote(const CInstrument* instrument, const CPositionNlf* current);
    // The session's record of the row's position: the same instrument,
    // amount and opening price.
    static bool SamePosition(const CPositionNlf& a, const CPositionNlf& b)
    {
        return a.instrumentId == b.instrumentId && a.amount == b.amount && a.openRate == b.openRate;
    }
    // True when the record's instrument comes before the row's.
    bool operator>(const CPositionNlf& position) const;
    void paintCell(QPainter* painter, const QStyleOptionViewItem& option, int column);

    CPositionNlf& position() { return m_position; }
    const CPositionNlf& position() const { return m_position; }
    const CInstrument* instrument() const { return m_instrument; }
    float shownProfit() const { return m_shownProfit; }
    // Neither executed-limit marker is set.
    bool isPlain() const { return m_position.closedByTakeProfit == 0 && m_position.closedByStopLoss == 0; }

private:
    void quote(const CInstrument* instrument, const CPositionNlf* current, bool find);

    CIdsObject* m_session;
    CPositionNlf m_position;
    const CInstrument* m_instrument;
    float m_shownProfit = 0;
};
