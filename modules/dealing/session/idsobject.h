// One dealing session: one login of one account over the server's data and
// dealer connections. It logs in on both, follows the initialisation until
// the account can trade, logs in again by itself after a lost connection,
// turns every received packet into model changes and signals, and sends the
// requests the dialogs make.
#pragma once

#include "modules/dealing/connection/connectionowner.h"
#include "modules/dealing/connection/connectsession.h"
#include "modules/dealing/deal/reject.h"
#include "modules/dealing/model/changes.h"
#include "modules/dealing/model/instrument.h"
#include "modules/dealing/model/leverage.h"
#include "modules/dealing/model/modelowner.h"
#include "modules/dealing/model/platform.h"
#include "modules/dealing/model/positions.h"
#include "modules/dealing/model/prices.h"
#include "modules/dealing/model/userinfo.h"
#include "modules/dealing/protocol/initialization.h"
#include "modules/dealing/protocol/options.h"
#include "modules/dealing/reports/reportdata.h"

#include <QColor>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class CDealRequests;
class CIdsProperty;
// Forward declarations are enough here because the header uses these records only through
// pointers. A source that reads their fields has to include modkit/records/dealingrecords.h, as
// the one with the entry points does.
struct fxdChangePos;
struct fxdChangeOrder;
struct fxdListPositions;
struct fxdListOrder;

enum TypeIdsObject : int32_t { tioDealing = 0, tioGame = 1 };
enum TypeCloseTerminal : int32_t { tctServer = 0, tctRefused = 1, tctCancelled = 2 };
int getProtocolOperation(int operation);

namespace requote {
struct CRequoteData
{
    // The packed length of the fields: three 4-byte integers and two 8-byte doubles make 12 + 16 =
    // 28. sizeof cannot replace it where doubles are aligned to 8 bytes, because padding after
    // rate then makes the struct 32 bytes long.
    enum { Size = 28 };
    int32_t requestId = 0;
    int32_t validityMs = 0;
    int32_t rate = 0;
    double value1 = 0;
    double value2 = 0;
};
} // namespace requote

// Wraps plain bytes in a type of their own, so that GetNewAccount has a distinct argument type and
// the metatype declaration below does not touch QByteArray itself.
struct RegisterNewAccount
{
    QByteArray bytes;
};

// Lets these types travel in a QVariant and be registered for queued signals. The macro
// specialises a Qt template, so it has to stand at global scope with the complete type visible,
// which is why the requote namespace is closed first.
Q_DECLARE_METATYPE(CChangePosNlf)
Q_DECLARE_METATYPE(requote::CRequoteData)
Q_DECLARE_METATYPE(market_ranges::CMarketRanges)
Q_DECLARE_METATYPE(userStateInfo::CUserStateInfo)
Q_DECLARE_METATYPE(RegisterNewAccount)

class CIdsObject : public QObject, public IConnectionOwner, public IModelOwner
{
    Q_OBJECT
public:
    // Values of m_state. The dealing-interface entry points go on only at StateWorking; a value
    // other than that, not just StateIdle, is treated as not logged in.
    enum { StateIdle = 0, StateWorking = 2 };
    // The built-in password of the game-mode login; the game-mode dealer
    // accepts any.
    static constexpr char GameModePassword[] = "g";

    CIdsObject(void* creator, QObject* owner, CIdsProperty* settings);
    // The body has to live in a source file that sees the full CDealRequests: the unique_ptr
    // member deletes it, and that cannot compile where the class is only forward-declared, as it
    // is here.
    ~CIdsObject() override;

    // ---- login and connection
    int authorization(const char* login, const char* password, TypeIdsObject kind);
    int ReInitConnect();
    void RepeatAuthorization(TypeConnect connection, bool force) override;
    void DisconnectData() override;
    void DisconnectDealer() override;
    // The session itself is named as the receiver, so the QObject base is what the connection
    // gets. QObject must stay the first base of the class, because moc requires it.
    QObject* PacketTarget() override { return this; }
    void Restart();
    void StopIdsSession(TypeCloseTerminal reason);

    // ---- model owner
    int GetStateIds() const override { return m_state; }
    // Reads m_interfaceState, not m_state, so the answer does not depend on whether the session is
    // working at this moment.
    bool IsInitialisedOnce() const override { return m_interfaceState != 0; }
    const CListInstrument* Instruments() const override { return &m_instruments; }
    // The pointer is made from a CIdsObject*, so whoever gets it must cast it back to exactly that
    // type. Casting the void* straight to IModelOwner would give a wrong address, since that base
    // does not lie at the start of the object. The const_cast is needed because the interface asks
    // through a const method.
    void* SessionHandle() const override { return const_cast<CIdsObject*>(this); }
    void EmitEventOrder(fxdOrder* record, int code) override;
    void EmitEventPosition(fxdPosition* record, int code) override;

    // ---- packets
    virtual int ReciveIDSMessage(CIdsStreamPacket& packet, TypeConnect connection);

    // ---- requests (each returns 0)
    int setCancelOperation();
    int RefreshDataServer();
    int QuarneRequestNlf(unsigned char instrument, double amount, double takeProfit, double stopLoss);
    // The rate is an unsigned short here and in the update and delete requests: a fraction is
    // dropped in the conversion and a rate above 65535 does not fit. QuarneChangeOrder takes a
    // float, so an order's rate may have a fraction.
    int QuarneAddPosition(unsigned char instrument, unsigned short rate, float amount, double takeProfit,
                          double stopLoss, double commission, unsigned char flag);
    int QuarneUpdatePosition(unsigned char instrument, unsigned short rate, float amount, double takeProfit,
                             double stopLoss, double commission, unsigned char flag);
    int QuarneDeletePosition(unsigned char instrument, unsigned short rate, float amount, double takeProfit,
                             double stopLoss, double commission, unsigned char flag);
    int QuarneChangeOrder(unsigned char instrument, float rate, float amount, double takeProfit, double stopLoss,
                          double commission, unsigned char flag);
    // The 48 bytes the deal data build for packet 190.
    int StartInstantExecuton(const QByteArray& protocolData);
    int InstantExecuteProcessed(int requestId, unsigned char instrument);
    int CancelRequestInstant(int requestId);
    int SwitchDealType(const market_ranges::CMarketRanges& ranges);
    int CloseDeadPosition(int positionId);
    int MakeReport(double start, double end, unsigned char operation, unsigned char sort);
    int ChangeVirtualDepo(float balance);
    int ChangePassword(const char* password);
    int ChangePasswordNFA(const char* password);
    // Whether the text is the password of this login; the password itself
    // never leaves the session.
    bool IsLoginPassword(const QString& text) const;
    // The password the next login sends, after the server confirmed a change;
    // kept in memory only, as the login's own password is.
    void SetLoginPassword(const QString& password);
    int SendGmStatisticPacket(int job, const QString& login);
    // Without a login the job concerns the account of this session. The overload reads m_login at
    // the moment of the call, so it follows a later login under another name.
    int SendGmStatisticPacket(int job) { return SendGmStatisticPacket(job, m_login); }
    int NewAccount(const char* text);

    // ---- queries
    int IsIdsBusy() const;
    // This and SendFreeServer just emit. No count of busy calls is kept, so a listener that gets
    // busy twice and free once has to decide for itself what that means.
    void SendBusyServer() { emit BusyServerForOperation(); }
    void SendFreeServer() { emit FreeServerForOperation(); }
    int GetTypeAccount() const;
    bool isShowBanner() const;
    QString GetTypeDefaultNeedService() const;
    int GetRiskAll(float amount) const;
    float GetMaxFreeAmmountProf(unsigned char instrument, Leverage::OperationSignum sign, double& reverse) const;
    int64_t GetMaxFreeAmmountProf(const CInstrument* instrument, Leverage::OperationSignum sign, double& reverse) const;
    // The option numbers belong to their own sets: 8 in the general options switches the leverage,
    // while 8 in the trader options concerns the commission. Swapping m_general and m_trader would
    // compile and ask the wrong question.
    bool IsLeverageEnabled() const { return m_general.GetOption(8); }
    bool HaveReturnComission() const { return m_trader.GetOption(8); }
    bool IsUseBaseInstrumentForCalcPL() const { return m_trader.GetOption(16); }
    const service::Levels& GetServiceLevels() const { return m_levels; }
    // Gives out the session's own list, not a copy. A caller that needs a different order or a
    // stable snapshot copies it first, as the leverage input does before sorting; sorting through
    // this reference would reorder the list for everyone.
    CListPositionNlf& getDataPos() { return m_positions; }
    const CListPositionNlf& getDataPos() const { return m_positions; }
    CInstrument* getInstrumentForName(const char* name, bool byFullName) const
    {
        return m_instruments.getInstrumentForName(name, byFullName);
    }
    double GetBasePriceByIdInstrument(int id, int kind) const { return m_instruments.getBasePriceInstrument(id, kind); }
    QColor GetColorProfitLoss(bool profit) const;
    void GetResultStr(QString& text) const;
    void GetLastLogin(QString& login) const;
    void SetLastLogin(const QString& login);
    void GetNameUserDepo(QString& text) const;
    // The counter starts at 0 and is raised before it is returned, so the first id is 1. A call
    // uses up an id even if the caller then drops it.
    int GetNextProcessId() { return ++m_processCounter; }
    void ShowPageGraph(const QString& button) const;
    void CreateHeadInfo(QString& html, bool noHead) const;
    void CreateHeadInfoForTime(QString& html) const;

    // ---- dealing-interface entry points
    int SetPosition(fxdChangePos* record);
    int ClosePosition(fxdChangePos* record);
    int SetPositionWizard(fxdChangePos* record);
    int AddOrder(fxdChangeOrder* record);
    int EditOrderItem(fxdChangeOrder* record);
    int DelOrder(fxdChangeOrder* record);
    // list->count works both ways: on entry it is the room in the caller's array, on return the
    // number of records filled.
    int FillInfoAboutPos(fxdListPositions* list) const;
    int FillInfoAboutOrders(fxdListOrder* list) const;
    void ChangeQuote(const CInstrument* instrument);
    void ChangeGlobalData() { emit changeDepo(); }
    void playSound(int element) const;
    void SuccessfullyDealIds();
    void CheckUserForCompetition();
    // A game-statistics job through the owner widget, with these texts when
    // the widget makes its statistics session.
    void CreateGameIds(int job, const QString& login, const QString& password);
    // Copies of the login texts, kept while the session stops for game mode.
    void KeepCredentials(QString& login, QString& password) const;
    void startTradoviaAccount();
    // A slot that takes the confirmation handed out by PositionChange marks it taken.
    void ConfirmChangeTaken()
    {
        // PositionChange passes its change as const, so a slot cannot mark it and calls back here
        // instead. This works only while the signal is being delivered: a slot on a queued
        // connection runs after the pointer is null again, and its call then does nothing.
        if (m_handedChange)
            m_handedChange->confirmState = 0;
    }

    // ---- state for the window and the tests
    int interfaceState() const { return m_interfaceState; }
    int sessionId() const { return m_sessionId; }
    const QString& login() const { return m_login; }
    int dataProtocol() const { return m_dataProtocol; }
    int dealerProtocol() const { return m_dealerProtocol; }
    bool messagesEnabled() const { return m_messagesEnabled; }
    bool dealTypeSwitchAvailable() const { return m_dealTypeSwitch; }
    bool gameAccount() const { return m_gameAccount; }
    int gameModeSwitch = 0;
    CConnectSession& connection() { return m_connection; }
    // Which request of this window each execution answers.
    CDealRequests& requests() { return *m_requests; }
    const CUserInfoEx& userInfo() const { return m_userInfo; }
    // Writable access to the same data the queries read. They keep no copy of the balance or the
    // leverage divisor, so a change made here shows in the next GetRiskAll or
    // GetMaxFreeAmmountProf.
    CUserInfoEx& userInfo() { return m_userInfo; }
    const market_ranges::CMarketRanges& marketRanges() const { return m_marketRanges; }
    const dealOptions::Packet& dealOptions() const { return m_dealOptions; }
    const requote::CRequoteData& requoteData() const { return m_requote; }
    const userStateInfo::CUserStateInfo& userState() const { return m_userState; }
    // Only tcData selects the data server's version; another value of the type gives the dealer's.
    const CVersionServers& version(TypeConnect connection) const
    {
        return connection == tcData ? m_dataVersion : m_dealerVersion;
    }
    // Dereferences m_leverage without a test, as GetMaxFreeAmmountProf does, so the manager must
    // exist before either is called.
    const Leverage::CLeverageManager& leverage() const { return *m_leverage; }
    const options::General& generalOptions() const { return m_general; }
    const options::Trader& traderOptions() const { return m_trader; }
    const initialization::Quarne& initState() const { return m_init; }
    CReportData& reports() { return m_reports; }
    const CListInstrInfo& instrumentInfo() const { return m_instrInfo; }
    CIdsProperty* settings() const { return m_settings; }
    QObject* owner() const { return m_owner; }

signals:
    void TraderOptionsChanged();
    void UserInfoChanged();
    void StopSession(int reason);
    void changeDepo();
    void startOperation();
    void stopOperation();
    void authorizationOk();
    // ChangeQuote emits this after it has passed the quote to the positions, so a directly
    // connected slot reads positions that have already taken it.
    void ChangeIdsQuote(const CInstrument* instrument);
    void StartInterfaceIds();
    void ServerReject(int code, const QString& text, int packetType);
    void ServerRejectInstant(const CReject& reject);
    void price(const CPrice& offer);
    void PositionChange(const CChangePosNlf& change);
    void PositionConfirm();
    void RequotePosition(const requote::CRequoteData& requote);
    void InitSystem();
    void changePosition();
    void RebindInstrument();
    void OrderChange(const CChangePosNlf& change);
    void GetNewAccount(const RegisterNewAccount& account);
    void ChangeShowParameter();
    void ReportCatch(int result);
    void ReportReject(const QString& text);
    void ReportCatch_TW();
    void NotWorkingTime(const QString& text, int code);
    void ChangePasswordOk();
    void ChangePasswordFailed(const QString& text);
    void ChangeDepoConfirm();
    void DealerServerIsConnect();
    void EnableShowMessage();
    void DealerMessage(const QString& text);
    void BusyServerForOperation();
    void FreeServerForOperation();
    void authorizationBadTerminal(const QString& text, const QString& caption, const QString& link);
    void emUserStateInfo(const userStateInfo::CUserStateInfo& state);
    void ChangeTypeDeal(const market_ranges::CMarketRanges& ranges);
    void InitUserExChanged();
    void TariffChanged();

protected:
    // Qt calls this for events of the user range, on the thread the session object lives in.
    void customEvent(QEvent* event) override;

private:
    // One received frame handled with the session's own failure handling.
    void receiveFrame(CIdsStreamPacket& packet, TypeConnect connection);
    CFrameTaker m_frames;
    // Login answers and the completion check.
    void IdsInitSystem(CIdsStreamPacket& packet, TypeConnect connection);
    void GetLoginData(CIdsStreamPacket& packet, TypeConnect connection);
    void IdsInitSystemEx(int sessionId, unsigned short word, TypeConnect connection);
    void InitSystemData();
    // Both conditions must hold. When IsInit is false, IsInitializationReady is not asked at all,
    // so the order matters if the second relies on the first.
    bool initComplete() const { return m_init.IsInit() && m_init.IsInitializationReady(); }
    void ClearWork(TypeCloseTerminal reason);
    void SendMessNotWorTime(const CListReject& list, bool held);
    // Handlers.
    void InitUserInfoCommand(CIdsStreamPacket& packet);
    void ChangeDepoUser(CIdsStreamPacket& packet);
    void ChangePasswordError(CIdsStreamPacket& packet);
    void CreateMessageData(CIdsStreamPacket& packet);
    void closeConnectForServer();
    void CreateNewAccount(CIdsStreamPacket& packet);
    void ChangePos(CIdsStreamPacket& packet);
    void ChangeOrder(CIdsStreamPacket& packet);
    void GetListPosition(CIdsStreamPacket& packet, TypeConnect connection);
    void SetPrice(CIdsStreamPacket& packet);
    void RejectServers(CIdsStreamPacket& packet);
    void RejectServersInstant(CIdsStreamPacket& packet);
    void SpecialStateClient(CIdsStreamPacket& packet);
    void GetVersionServerData(CIdsStreamPacket& packet, TypeConnect connection);
    void GetMarketRanges(CIdsStreamPacket& packet, TypeConnect connection);
    void ShowRequote(CIdsStreamPacket& packet);
    void DoLeverage(CIdsStreamPacket& packet);
    void SetAccountOptions(CIdsStreamPacket& packet, TypeConnect connection);
    void SetServiceLevels(CIdsStreamPacket& packet);
    void reportSingle(CIdsStreamPacket& packet, int type);
    void reportFramed(CIdsStreamPacket& packet, int type);
    void stopForServer(const QString& text, int packetType);
    int entryOwnerCheck(const void* record);
    // Takes over the event: callers pass a freshly allocated one and never delete it. It is const
    // so that it can be used without changing the session.
    void post(QEvent* event) const;
    void send(TypeConnect connection, int type, const void* body, int length);
    // The rate is a float, which can carry both kinds of request: whole rates up to 65535 fit it
    // exactly, and an order's rate keeps its fraction.
    int QuarneBuySellPosition(int type, unsigned char instrument, float rate, float amount, double takeProfit,
                              double stopLoss, double commission, unsigned char flag);
    // Hands back a pointer into m_positions, not a copy, whatever the name says. A change to the
    // list may leave it dangling, so it must not be kept.
    void positionCopyFor(const CInstrument* instrument, const CPositionNlf*& position) const;

    void* m_creator;
    // May be null, and the queries allow for it: the entry points refuse the request, IsIdsBusy
    // answers busy, and the last login is neither read nor stored.
    QObject* m_owner;
    CConnectSession m_connection;
    CListInstrInfo m_instrInfo;
    CListInstrument m_instruments;
    CUserInfoEx m_userInfo;
    // Carries the running totals lotTotal and profitTotal beside the positions. lotTotal counts in
    // millions: the queries multiply it by 1000000 to get units of money.
    CListPositionNlf m_positions;
    // Position changes and order changes have the same type but wait in separate lists, here and
    // in m_orderChanges, so one kind can be handled without searching through the other.
    CListChangePosNlf m_changes;
    CListChangePosNlf m_orderChanges;
    CListPrice m_prices;
    CListReject m_rejects;
    CListReject m_heldNotWorking;
    CReportData m_reports;
    userStateInfo::CUserStateInfo m_userState;
    CVersionServers m_dataVersion;
    CVersionServers m_dealerVersion;
    int32_t m_dataProtocol = 0;
    int32_t m_dealerProtocol = 0;
    int32_t m_savedDataProtocol = 0;
    int32_t m_savedDealerProtocol = 0;
    std::unique_ptr<Leverage::CLeverageManager> m_leverage;
    QString m_login;
    QString m_password;
    int32_t m_sessionId = 0;
    market_ranges::CMarketRanges m_marketRanges;
    requote::CRequoteData m_requote;
    int32_t m_processCounter = 0;
    bool m_notWorkTimeAllowed = true;
    // May be null. The queries then show the banner, use the built-in profit and loss colours and
    // leave the last login alone; new code that reads a setting needs such a fallback too.
    CIdsProperty* m_settings;
    // The present state, against which trading requests are checked. m_interfaceState beside it is
    // a separate value that answers whether the initialisation was reached once.
    int32_t m_state = StateIdle;
    int32_t m_interfaceState = 0;
    bool m_messagesEnabled = false;
    dealOptions::Packet m_dealOptions;
    service::Levels m_levels;
    options::Trader m_trader;
    options::General m_general;
    initialization::Quarne m_init;
    bool m_dealTypeSwitch = false;
    // A stored result, not a live view: startTradoviaAccount derives it from
    // m_userInfo.gameAccount, so a later change of the user information is not seen here until
    // that method runs again.
    bool m_gameAccount = false;
    // requests() dereferences this without a test, so it must be filled before the session is
    // handed to code that calls it.
    std::unique_ptr<CDealRequests> m_requests;
    // The change PositionChange is handing out right now; null between packets.
    CChangePosNlf* m_handedChange = nullptr;
    // A position list arrived that the window has not been told of
    // (RebindInstrument): one that came while the initialisation was
    // incomplete waits for it to complete.
    bool m_listUntold = false;
    // The dealer's close of this login was told: the same close arriving on
    // the other connection says nothing more.
    bool m_serverCloseTold = false;
    void tellUntoldList();
};
