/*
 * Turns one position record into the eight cell texts of a tree row and paints them. The
 * slow-changing columns 0 to 3, 5 and 6 are written through the tree model by ChangeBaseInfo.
 * Columns 4 and 7 follow the quotes: both ChangeQuote overloads lead to quote, which copies the
 * session's matching record and writes the two texts into the row's own buffers. Those buffers
 * bypass the model's change signal, so the returned bool is what tells the caller to repaint.
 */
#include "modules/dealing/window/oneposition.h"

#include "modkit/text/helpers.h"
#include "modules/dealing/deal/accounttexts.h"
#include "modules/dealing/deal/liveprice.h"
#include "modules/dealing/dealinghost.h"
#include "modules/dealing/idsproperty.h"
#include "modules/dealing/model/instrument.h"
#include "modules/dealing/session/idsobject.h"
#include "modules/dealing/window/positiontree.h"

#include <QLocale>
#include <QPainter>
#include <QStyleOptionViewItem>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {
// Stands in for both money columns while the settings switch showStateAccount off.
const QString Hidden = QStringLiteral("*****");
} // namespace

// The row belongs to no tree yet; whoever inserts it hands it over. If the session's live list has
// no matching position at this moment, columns 4 and 7 start empty unless the figures are hidden.
COnePosition::COnePosition(CIdsObject* session, const CPositionNlf& position)
    : QTreeWidgetItem(0), m_session(session), m_position(position), m_instrument(position.instrument)
{
    RefreshInfo();
}

COnePosition::~COnePosition() = default;

void COnePosition::RefreshInfo()
{
    // Without an instrument nothing is written at all, so such a row stays blank until
    // ChangeBaseInfo is called directly.
    if (!m_instrument)
        return;
    ChangeBaseInfo();
    ChangeQuote(m_instrument);
}

void COnePosition::ChangeBaseInfo()
{
    // An amount under 500 units rounds to 0.0 lots and reads as sold.
    const bool bought = roundFloat(double(m_position.amount) / 10000.0, 1) > 0.0;
    setText(0, bought ? dealing::Text("EX0040", "Bought") : dealing::Text("EX0041", "Sold"));
    // The sign is carried by column 0, so the amount is shown as a magnitude: -20000 reads as
    // 20000 in the locale's grouping.
    setText(1, QLocale().toString(qlonglong(std::llabs(m_position.amount))) + QLatin1Char(' '));
    QString first, second;
    if (m_instrument)
        m_instrument->GetFullTwoName(first, second);
    setText(2, first + QLatin1Char(' ') + dealing::Text("EX0042", "for") + QLatin1Char(' ') + second);
    QString rate;
    // The record's own digits serve as the precision when there is no instrument to ask.
    GetDecimalValue(rate, m_position.getRateBySumVal(), m_instrument ? m_instrument->digits() : m_position.digits);
    setText(3, rate + QLatin1Char(' '));
    // Limits are kept in hundredths: 12345 is shown as 123.45. The flag, not a zero amount,
    // decides whether a limit exists.
    setText(5,
            m_position.takeProfitFlag ? dealing::PositionMoneyText(roundFloat(double(m_position.takeProfit) / 100.0, 2))
                                      : dealing::Text("EX0034", "Unlimited"));
    setText(6,
            m_position.stopLossFlag ? dealing::PositionMoneyText(roundFloat(double(m_position.stopLoss) / 100.0, 2))
                                    : dealing::Text("EX0036", "Full account balance"));
}

bool COnePosition::ChangeQuote(const CInstrument* instrument)
{
    return quote(instrument, nullptr, true);
}

bool COnePosition::ChangeQuote(const CInstrument* instrument, const CPositionNlf* current)
{
    return quote(instrument, current, false);
}

QVariant COnePosition::data(int column, int role) const
{
    const int own = pricedIndex(column);
    // The base class still holds an older text for these columns, so the own buffer must win for
    // both roles once it is set. text() comes through here too, which is how paintCell gets the
    // current figure.
    if (own >= 0 && m_pricedSet[own] && (role == Qt::DisplayRole || role == Qt::EditRole))
        return m_priced[own];
    return QTreeWidgetItem::data(column, role);
}

void COnePosition::setData(int column, int role, const QVariant& value)
{
    const int own = pricedIndex(column);
    if (own >= 0 && (role == Qt::DisplayRole || role == Qt::EditRole)) {
        // Text from outside, such as the hidden mark, has to drop the buffer first, or data()
        // would go on returning the old figure.
        m_pricedSet[own] = false;
        m_priced[own].clear();
    }
    QTreeWidgetItem::setData(column, role, value);
}

// Copies text into the column's own buffer; the view hears of it through
// the caller's repaint, not through the model, whose change signal lays the
// whole tree out again.
bool COnePosition::setPricedText(int column, const QString& text)
{
    // The column must be 4 or 7; any other gives -1, which is no index into the buffers.
    const int own = pricedIndex(column);
    QString& cell = m_priced[own];
    if (m_pricedSet[own] ? cell == text : QTreeWidgetItem::data(column, Qt::DisplayRole).toString() == text) {
        // The text matches what the model already holds: it is adopted into the buffer so that
        // later comparisons use it, and no repaint is asked for.
        if (!m_pricedSet[own]) {
            cell = QTreeWidgetItem::data(column, Qt::DisplayRole).toString();
            m_pricedSet[own] = true;
        }
        return false;
    }
    // Copying characters instead of assigning keeps the cell from sharing storage with m_scratch,
    // which would force a fresh allocation at the next write to either.
    cell.resize(text.size());
    std::copy(text.constData(), text.constData() + text.size(), cell.data());
    m_pricedSet[own] = true;
    return true;
}

bool COnePosition::quote(const CInstrument* instrument, const CPositionNlf* current, bool find)
{
    const CIdsProperty* settings = m_session ? m_session->settings() : nullptr;
    if (settings && !settings->showStateAccount) {
        // setText goes through the model, which tells the view itself; hence the false result.
        setText(4, Hidden + QLatin1Char(' '));
        setText(7, Hidden + QLatin1Char(' '));
        return false;
    }
    if (!instrument || !m_session)
        return false;
    // The conversion and base instruments count as well as the position's own, since their quotes
    // also refresh this row.
    if (instrument != m_position.instrument && instrument != m_position.conversion && instrument != m_position.base)
        return false;
    if (find)
        for (const CPositionNlf& position : m_session->getDataPos().live())
            if (SamePosition(position, m_position)) {
                current = &position;
                break;
            }
    // A record found by the caller is checked again here. With no match the row keeps its last
    // figures.
    if (!current || !SamePosition(*current, m_position))
        return false;
    // The markers colour every cell of the row: it is drawn anew.
    const bool marked = current->closedByTakeProfit != m_position.closedByTakeProfit ||
        current->closedByStopLoss != m_position.closedByStopLoss;
    // The pointer may lead into the session's list, so the record is copied and the pointer is not
    // kept.
    m_position = *current;
    if (marked)
        emitDataChanged();
    if (!instrument->lastValue().hasValue())
        return marked;
    // A profit from a price whose feed was lost is no current figure: the
    // cell reads "n/a" in the plain text colour until the next quote.
    if (m_position.profitStale()) {
        // Only the change from live to not live alters the colour; a repeated stale quote asks for
        // no repaint on this account.
        const bool colour = !m_notLive;
        m_notLive = true;
        // The commission's return hangs on that profit: not known either.
        const bool payback = setPricedText(
            7, float(m_position.commission) != 0.0f ? dealing::NotLiveText() : QString());
        return setPricedText(4, dealing::NotLiveText()) || payback || colour || marked;
    }
    // Zero is coloured as a loss: going from 0.5 to 0 changes the colour, going from -3 to 0 does
    // not.
    const bool colour = m_notLive || (m_shownProfit > 0) != (m_position.profit > 0);
    m_notLive = false;
    m_shownProfit = m_position.profit;
    dealing::WritePositionMoneyText(m_scratch, m_shownProfit, true, QLatin1Char(' '));
    bool changed = setPricedText(4, m_scratch);
    // The commission return is shown only at or below the limit: with a limit of -50, a profit of
    // -60 shows it and -40 leaves the cell empty.
    const bool offered = double(m_shownProfit) <= m_position.paybackLimit && float(m_position.commission) != 0.0f;
    if (offered)
        dealing::WritePositionMoneyText(m_scratch, m_position.commission, false, QChar());
    else
        m_scratch.resize(0);
    // The call stands before the || so that column 7 is written even when column 4 has already
    // changed.
    changed = setPricedText(7, m_scratch) || changed;
    return changed || colour || marked;
}

bool COnePosition::operator>(const CPositionNlf& position) const
{
    // The operands are swapped on purpose of the comparison: the record's instrument is the left
    // side. A missing instrument on either side gives false.
    return m_instrument && position.instrument && *position.instrument > *m_instrument;
}

void COnePosition::paintCell(QPainter* painter, const QStyleOptionViewItem& option, int column)
{
    auto* tree = dynamic_cast<CPositionTree*>(treeWidget());
    if (!painter || !tree || isHidden())
        return;
    const QRect cell = tree->itemRect(this, column);
    const int alignment = data(column, Qt::TextAlignmentRole).toInt();
    QColor colour = isSelected() && tree->hasFocus() ? option.palette.color(QPalette::HighlightedText)
                                                     : option.palette.color(QPalette::Text);
    // Later choices override earlier ones: a limit marker beats the palette, and the profit colour
    // in column 4 beats the marker unless the row is selected.
    if (m_position.closedByTakeProfit == 1)
        colour = Qt::green;
    else if (m_position.closedByStopLoss == 1)
        colour = Qt::red;
    if (column == 4 && !isSelected() && m_session && !m_notLive)
        colour = m_session->GetColorProfitLoss(m_shownProfit > 0);
    QFont font = painter->font();
    if (column == 7 && !m_notLive && !text(7).isEmpty() && m_session && !m_session->HaveReturnComission()) {
        font.setUnderline(true);
        colour = Qt::blue;
    }
    painter->save();
    painter->setFont(font);
    painter->setPen(colour);
    // The text is inset by 4 pixels on both sides: a cell at x 20 and 100 wide gives text from 24,
    // 92 wide.
    painter->drawText(QRect(cell.x() + 4, cell.y(), cell.width() - 8, cell.height()), alignment, text(column));
    painter->restore();
}
