// Per-connection initialization state after a login: which answer packets
// arrived, and the begin/end marks (206/207) of each connection.
#pragma once

#include "modules/dealing/protocol/idspacket.h"

namespace initialization {
// What Recived() can latch; a part picks the values it knows and drops the rest.
enum TypePacket {
    tpDataLogin = 0,
    tpDealerLogin = 1,
    tpInstruments = 3,
    tpPositions = 4,
    tpClassic5 = 5,
    tpClassic6 = 6,
    tpPositionsSent = 7,
    tpDealType = 8,
    tpUserInfo = 9,
};

// A latch: a repeated packet sets it again without effect, and the order in which packets arrive
// does not matter.
class StatePacket
{
public:
    void Init() { m_value = 0; }
    void Set() { m_value = 1; }
    bool IsSet() const { return m_value != 0; }

private:
    unsigned char m_value = 0;
};

// Holds the phase that overrides the flags of a derived part. At PhaseNone the flags decide;
// InitBegin() forces "not initialised" even with every flag set, and InitEnd() forces
// "initialised" even with none. The later mark wins, and the derived Init() returns to PhaseNone.
class BaseServer
{
public:
    // The neutral start is 2, not 0: a zeroed m_phase would mean begun and hold IsInit() at false.
    enum { PhaseBegun = 0, PhaseEnded = 1, PhaseNone = 2 };
    virtual bool IsInit() const = 0;
    void InitBegin() { m_phase = PhaseBegun; }
    void InitEnd() { m_phase = PhaseEnded; }
    int phase() const { return m_phase; }

protected:
    // Protected and not virtual, so a part cannot be deleted through a BaseServer pointer; Quarne
    // and Classic hold their parts by value.
    ~BaseServer() = default;
    // Phase 1 is initialised, phase 0 is not, whatever the flags.
    bool byPhase(bool flags) const { return m_phase == PhaseEnded || (m_phase == PhaseNone && flags); }
    int32_t m_phase = PhaseNone;
};

class DataQuarne : public BaseServer
{
public:
    void Init();
    void Recived(TypePacket type);
    bool IsInit() const override;
    bool IsLoggedIn() const { return m_login.IsSet(); }
    bool IsUserInfoReady() const { return m_userInfo.IsSet(); }
    bool IsSendPositions() const { return m_positionsSent.IsSet(); }
    // The mark has two sources, this call and Recived(tpPositionsSent); neither changes IsInit().
    void SetPositionSend() { m_positionsSent.Set(); }
    void ResetPositionSend() { m_positionsSent.Init(); }

private:
    StatePacket m_login, m_instruments, m_positions, m_userInfo, m_positionsSent;
};

class DealerQuarne : public BaseServer
{
public:
    void Init();
    void Recived(TypePacket type);
    bool IsInit() const override;
    bool IsLoggedIn() const { return m_login.IsSet(); }
    bool IsReady() const { return m_ready.IsSet(); }
    // Recived() does not set this mark and Init() does not clear it; it changes through SetReady()
    // and ClearReady() alone.
    void SetReady() { m_ready.Set(); }
    void ClearReady() { m_ready.Init(); }

private:
    StatePacket m_login, m_dealType, m_ready;
};

class DataClassic : public BaseServer
{
public:
    void Init();
    void Recived(TypePacket type);
    bool IsInit() const override;
    bool IsLoggedIn() const { return m_login.IsSet(); }
    // This set has no user-info flag and drops tpUserInfo, so the answer is fixed.
    bool IsUserInfoReady() const { return false; }
    bool IsSendPositions() const { return m_positionsSent.IsSet(); }
    void SetPositionSend() { m_positionsSent.Set(); }
    void ResetPositionSend() { m_positionsSent.Init(); }

private:
    // The digits are the TypePacket values that set the flags: m_3 for tpInstruments, m_4 for
    // tpPositions, m_5 and m_6 for tpClassic5 and tpClassic6.
    StatePacket m_login, m_3, m_4, m_5, m_6, m_positionsSent;
};

class DealerClassic : public BaseServer
{
public:
    void Init();
    void Recived(TypePacket type);
    bool IsInit() const override;
    bool IsLoggedIn() const { return m_login.IsSet(); }

private:
    StatePacket m_login;
};

// What the session uses: a data part and a dealer part that also keeps the
// mark that a completed initialisation was acted on.
class Quarne
{
public:
    void Init();
    void Init(TypeConnect connection);
    void Recived(TypePacket type, TypeConnect connection);
    void InitBegin(TypeConnect connection);
    void InitEnd(TypeConnect connection);
    bool IsInit() const { return m_data.IsInit() && m_dealer.IsInit(); }
    // Looks at the login flags and not at the phase: between a begin and an end mark it can be
    // true while IsInit() is false.
    bool IsConnected() const { return m_data.IsLoggedIn() && m_dealer.IsLoggedIn(); }
    bool IsInitializationReady() const { return m_dealer.IsReady(); }
    void SetInitializationReady() { m_dealer.SetReady(); }
    bool IsUserInfoReady() const { return m_data.IsUserInfoReady(); }
    bool IsSendPositions() const { return m_data.IsSendPositions(); }
    void SetPositionSend() { m_data.SetPositionSend(); }
    void ResetPositionSend() { m_data.ResetPositionSend(); }
    const DataQuarne& data() const { return m_data; }
    const DealerQuarne& dealer() const { return m_dealer; }

private:
    DataQuarne m_data;
    DealerQuarne m_dealer;
};

// Routes like Quarne but keeps no ready mark, so resetting one connection leaves the other part
// alone.
class Classic
{
public:
    void Init();
    void Init(TypeConnect connection);
    void Recived(TypePacket type, TypeConnect connection);
    void InitBegin(TypeConnect connection);
    void InitEnd(TypeConnect connection);
    bool IsInit() const { return m_data.IsInit() && m_dealer.IsInit(); }
    bool IsConnected() const { return m_data.IsLoggedIn() && m_dealer.IsLoggedIn(); }
    bool IsSendPositions() const { return m_data.IsSendPositions(); }
    void SetPositionSend() { m_data.SetPositionSend(); }
    void ResetPositionSend() { m_data.ResetPositionSend(); }

private:
    DataClassic m_data;
    DealerClassic m_dealer;
};
} // namespace initialization
