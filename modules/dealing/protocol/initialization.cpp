/*
 * Tracks, separately for the data and the dealer connection, whether the packets that follow a
 * login have arrived, and answers whether the session is initialised. Quarne and Classic route a
 * packet type or a begin/end mark to the part of that connection, which latches a flag or moves
 * its phase. IsInit() then combines phase and flags through byPhase(). Init() has to run before a
 * connection starts over, since nothing else clears the flags IsInit() reads or puts the phase
 * back to PhaseNone.
 */
#include "modules/dealing/protocol/initialization.h"

namespace initialization {
void DataQuarne::Init()
{
    m_phase = PhaseNone;
    m_login.Init();
    m_instruments.Init();
    m_positions.Init();
    m_userInfo.Init();
    m_positionsSent.Init();
}

void DataQuarne::Recived(TypePacket type)
{
    switch (type) {
    case tpDataLogin:
        m_login.Set();
        break;
    case tpInstruments:
        m_instruments.Set();
        break;
    case tpPositions:
        m_positions.Set();
        break;
    case tpUserInfo:
        m_userInfo.Set();
        break;
    case tpPositionsSent:
        m_positionsSent.Set();
        break;
    // Types meant for another part, such as tpDealerLogin or tpClassic5, leave the state
    // untouched.
    default:
        break;
    }
}

bool DataQuarne::IsInit() const
{
    // The positions-sent mark is left out, so this can be true while that mark is still clear.
    return byPhase(m_login.IsSet() && m_instruments.IsSet() && m_positions.IsSet() && m_userInfo.IsSet());
}

void DealerQuarne::Init()
{
    // The ready mark belongs to the whole session and outlives a dealer reset.
    m_phase = PhaseNone;
    m_login.Init();
    m_dealType.Init();
}

void DealerQuarne::Recived(TypePacket type)
{
    if (type == tpDealerLogin)
        m_login.Set();
    else if (type == tpDealType)
        m_dealType.Set();
}

bool DealerQuarne::IsInit() const
{
    return byPhase(m_login.IsSet() && m_dealType.IsSet());
}

void DataClassic::Init()
{
    m_phase = PhaseNone;
    m_login.Init();
    m_3.Init();
    m_4.Init();
    m_5.Init();
    m_6.Init();
    m_positionsSent.Init();
}

void DataClassic::Recived(TypePacket type)
{
    switch (type) {
    case tpDataLogin:
        m_login.Set();
        break;
    case tpInstruments:
        m_3.Set();
        break;
    case tpPositions:
        m_4.Set();
        break;
    case tpClassic5:
        m_5.Set();
        break;
    case tpClassic6:
        m_6.Set();
        break;
    case tpPositionsSent:
        m_positionsSent.Set();
        break;
    default:
        break;
    }
}

bool DataClassic::IsInit() const
{
    return byPhase(m_login.IsSet() && m_3.IsSet() && m_4.IsSet() && m_5.IsSet() && m_6.IsSet());
}

void DealerClassic::Init()
{
    m_phase = PhaseNone;
    m_login.Init();
}

void DealerClassic::Recived(TypePacket type)
{
    if (type == tpDealerLogin)
        m_login.Set();
}

bool DealerClassic::IsInit() const
{
    // With no begin or end mark the login alone completes this side; tpDealType is ignored here,
    // unlike in DealerQuarne.
    return byPhase(m_login.IsSet());
}

void Quarne::Init()
{
    m_data.Init();
    m_dealer.Init();
    // m_dealer.Init() keeps the ready mark, so a full reset has to clear it separately; otherwise
    // IsInitializationReady() would stay true into the next session.
    m_dealer.ClearReady();
}

void Quarne::Init(TypeConnect connection)
{
    if (connection == tcData) {
        m_data.Init();
        // A data reset withdraws the ready mark although the dealer part stores it; the dealer's
        // login, deal-type flag and phase stay as they were.
        m_dealer.ClearReady();
    } else if (connection == tcDealer) {
        // After this reset IsInit() can be false while IsInitializationReady() is still true.
        m_dealer.Init();
    }
}

void Quarne::Recived(TypePacket type, TypeConnect connection)
{
    if (connection == tcData)
        m_data.Recived(type);
    else if (connection == tcDealer)
        m_dealer.Recived(type);
}

void Quarne::InitBegin(TypeConnect connection)
{
    if (connection == tcData)
        m_data.InitBegin();
    else if (connection == tcDealer)
        m_dealer.InitBegin();
}

void Quarne::InitEnd(TypeConnect connection)
{
    if (connection == tcData)
        m_data.InitEnd();
    else if (connection == tcDealer)
        m_dealer.InitEnd();
}

void Classic::Init()
{
    m_data.Init();
    m_dealer.Init();
}

void Classic::Init(TypeConnect connection)
{
    if (connection == tcData)
        m_data.Init();
    else if (connection == tcDealer)
        m_dealer.Init();
}

void Classic::Recived(TypePacket type, TypeConnect connection)
{
    if (connection == tcData)
        m_data.Recived(type);
    else if (connection == tcDealer)
        m_dealer.Recived(type);
}

void Classic::InitBegin(TypeConnect connection)
{
    if (connection == tcData)
        m_data.InitBegin();
    else if (connection == tcDealer)
        m_dealer.InitBegin();
}

void Classic::InitEnd(TypeConnect connection)
{
    if (connection == tcData)
        m_data.InitEnd();
    else if (connection == tcDealer)
        m_dealer.InitEnd();
}
} // namespace initialization
