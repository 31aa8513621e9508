// The trader's position in one pair as a dealing dialog last showed it.
// Two terminals may share an account and the dealer acts on its own, so the
// position can change under an open dialog: the dialog follows every
// position list with its texts, and a press made after the position changed
// is refused once, with a sentence naming what the position was and what it
// is now, so that what a press sends is always what the trader read.
#pragma once

#include "modules/dealing/deal/basedealparam.h"

#include <QString>

#include <cstdint>

class CIdsObject;
class CInstrument;
class QWidget;

class CShownPosition
{
public:
    explicit CShownPosition(CIdsObject* session) : m_session(session) {}

    // Watches the pair (null: none); the trader has seen its position as
    // it stands now.
    void watch(const CInstrument* instrument);
    // The trader has seen the position as it stands now.
    void acknowledge();
    // The position differs from the one the trader was shown.
    bool changed() const;
    // Signed units held now and as last shown; 0 for no position.
    int64_t heldNow() const;
    int64_t heldSeen() const { return m_seen; }

    // A press: when the position changed since the trader saw it, he is
    // told in a notice over parent, the position as it stands counts as
    // seen, and true is answered: the press sends nothing.
    bool refuseChanged(QWidget* parent);
    // The sentence the refusal shows.
    QString changeText() const;

    // "Bought 10,000 EUR", "Sold 5,000 EUR" or "no open position".
    static QString describe(const CInstrument* instrument, int64_t held);
    // What a deal of the signed amount does to a position of the signed
    // amount held.
    static WORK_DEAL_OPEARTION kindOf(int64_t held, int64_t amount);
    // The live position's signed units in the pair of the session; 0 when none.
    static int64_t liveHeld(const CIdsObject* session, int instrumentId);
    // What the deal line says the deal does to the position ("This trade
    // will close your open position: Bought 10,000 EUR.").
    static QString kindText(WORK_DEAL_OPEARTION kind, const CInstrument* instrument, int64_t held);

private:
    const CInstrument* instrument() const;

    CIdsObject* m_session;
    int m_instrumentId = -1;
    int64_t m_seen = 0;
};
