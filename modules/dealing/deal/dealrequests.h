// Which request of this dealing window an execution answers, asked by every
// dealing dialog and the instant controller in one place: an instant request
// by its request id; a request-quote dialog's request, whose packets carry
// no id, by "this dialog's own request is out, and the execution is of its
// pair and of its kind". A cancelled instant request the dealer answered
// neither way stays here as one whose fate is unknown until an execution or
// a refusal of its id arrives, or until the dealer's lists read after its
// own new login settle it; it belongs to the login that sent it (request
// ids count from 1 at each login). A deal execution that answers none of them
// was booked on the account from elsewhere (another terminal on the same
// account, the dealing desk): while a dealing dialog stands, it is told as
// such, over the dealing window, once the signal that reported it has
// returned.
#pragma once

#include "modules/dealing/deal/dealdata.h"
#include "modules/dealing/model/changes.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class CIdsObject;
class QWidget;

class CDealRequests : public QObject
{
    Q_OBJECT
public:
    enum QuoteKind { QuoteDeal = 0, QuoteClose = 1 };

    // A request the dealer left unanswered after its cancel.
    struct Unknown
    {
        deal_data::CDealData deal;
        int operation = 0;
        // Where the pair's position stood when the request went out, and
        // the dealer's login it went out under: the lists of a later login
        // tell whether it was booked.
        int64_t before = 0;
        int dealerLogin = 0;
        // Another deal moved the pair since: the lists cannot tell.
        bool disturbed = false;
    };

    // The session is not owned and outlives this object.
    explicit CDealRequests(CIdsObject* session);
    ~CDealRequests() override;

    // ---- instant requests
    // Request ids count from 1: an execution that names none (0) answers no
    // instant request. Another terminal on the account counts its ids the
    // same way: the execution must name the request's pair and side too.
    static bool AnswersInstant(const CChangePosNlf& change, const deal_data::CDealData& deal);
    void InstantOut(const deal_data::CDealData& deal);
    void InstantEnded(int requestId);
    // The cancel wait ran out without the dealer's answer: the request may
    // still be executed.
    void InstantFateUnknown(const deal_data::CDealData& deal, int operation);
    bool FateUnknownOn(int instrumentId) const;
    bool FateUnknown(int requestId) const;
    // The unknown request the execution answers (id, pair and side), taken
    // out of the list: its execution is shown once, by whoever takes it.
    bool TakeUnknown(const CChangePosNlf& change, Unknown& out);
    // The unknown request a refusal names; a refusal carries the id only.
    bool TakeUnknown(int requestId, Unknown& out);

    // ---- request-quote dialogs
    // The dialog's own request is out from its price request until its
    // answer, its refusal or its end by the trader.
    void QuoteOut(const QObject* dialog, int instrumentId, QuoteKind kind);
    void QuoteEnded(const QObject* dialog);
    bool QuoteIsOut(const QObject* dialog) const;
    // The change is the answer to this dialog's own request.
    bool AnswersQuote(const QObject* dialog, const CChangePosNlf& change) const;
    // An execution of a request-quote deal, or the practice dealer's
    // instant result answering one (which names no request: id -1 or 0).
    static bool IsQuoteExecution(const CChangePosNlf& change, QuoteKind kind);

    // ---- deals booked from elsewhere
    // Where the notice of such a deal shows; none, none is told (a session
    // without a dealing window shows no notices).
    void SetNoticeParent(QWidget* parent);
    // Whether any request of this window answers the change.
    bool AnswersAny(const CChangePosNlf& change) const;

    // ---- request-quote requests left unanswered after their cancel
    // A request-quote deal, close or limit change carries no request id: an
    // execution answers it by its pair and kind. Cancelled and answered
    // neither way within the cancel wait, it is kept here on that pair and
    // kind for the rest of its login: a later execution of that pair and
    // kind is shown as its confirmation, and a deal on the pair asks first.
    enum QuoteUnknownKind { UnknownDeal = 0, UnknownClose = 1, UnknownLimit = 2 };
    struct QuoteUnknown
    {
        int instrumentId = -1; // none
        QuoteUnknownKind kind = UnknownDeal;
        // What the confirmation page needs: the deal's kind against the
        // position (WORK_DEAL_OPEARTION) and whether the deal itself went out.
        int operation = 0;
        int sent = 0;
    };
    void QuoteFateUnknown(const QuoteUnknown& request);
    bool QuoteFateUnknownOn(int instrumentId) const;
    const std::vector<QuoteUnknown>& quoteUnknowns() const { return m_quoteUnknown; }
    // A deal or close on the pair whose earlier request, of either mode, has
    // an unknown fate is sent only on the trader's explicit choice.
    bool AskBeforeQuoteOn(int instrumentId, QWidget* parent) const;
    // What the trader is told once the cancel wait ran out.
    static QString QuoteFateUnknownText(QuoteUnknownKind kind);
    // Tells it over the dialog once the caller's signal has returned.
    void TellQuoteFateUnknownLater(QWidget* dialog, QuoteUnknownKind kind);
    // A limit dialog's change is out (its answer is that dialog's own).
    void LimitOut(const QObject* dialog, int instrumentId);
    void LimitEnded(const QObject* dialog);
    // A request is out or a dealing dialog waits for the dealer: a switch of
    // the dealer's connections now would leave its fate unknown.
    bool Busy() const;

private:
    void orderChange(const CChangePosNlf& change);
    // The late answer to a kept request, shown as its confirmation.
    bool takeLateQuote(const CChangePosNlf& change, bool limit);
    void showLateQuote(const QuoteUnknown& request, const CChangePosNlf& change);
    void forgetQuoteUnknowns();
    bool offerOnScreen() const;

    struct LimitRequest
    {
        QPointer<QObject> dialog;
        int instrumentId;
    };
    std::vector<QuoteUnknown> m_quoteUnknown;
    std::vector<LimitRequest> m_limits;
    int m_bookedMore = 0; // deals told beyond the lines shown

public:
    // ---- a request's life within its login
    // "Close session" or another login: the ids count from 1 again, and
    // nothing of the old login answers an execution or asks before a deal.
    void ForgetLogin();
    // A position list has been read into the session: the first one after
    // the dealer's new login settles the unknown requests of earlier ones.
    void PositionListRead();
    // An execution already shown or told, which the dealer may send again
    // (a resend after its own reconnection): by id, pair and amount.
    bool AlreadyShown(const CChangePosNlf& change) const;
    void NoteShown(const CChangePosNlf& change);

    enum Outcome { Booked = 0, NotBooked = 1, CannotTell = 2 };

signals:
    // The dealer's lists settled an unknown request.
    void Settled(int requestId, int instrumentId, int outcome);

private:
    void positionChange(const CChangePosNlf& change);
    void tellBooked();
    bool dealingDialogShown() const;

    struct QuoteRequest
    {
        QPointer<QObject> dialog; // a dialog gone answers nothing
        int instrumentId;
        QuoteKind kind;
    };

    // ---- a request's life within its login
    void dealerLoggedIn();
    void askListsIfUnsettled();
    void settle(const Unknown& unknown, int64_t after);
    void tellSettled();
    int64_t positionOn(int instrumentId) const;
    struct Shown
    {
        int requestId;
        int instrumentId;
        int64_t amount;
    };
    std::vector<Unknown> m_out; // the instant requests out
    int m_dealerLogins = 0;
    std::vector<Shown> m_shown; // the last few hundred, oldest first
    QStringList m_settledTold;
    bool m_settledQueued = false;

    CIdsObject* m_session;
    QList<Unknown> m_unknown;
    std::vector<QuoteRequest> m_quotes;
    QPointer<QWidget> m_noticeParent;
    QStringList m_booked;
    bool m_tellQueued = false;
    QPointer<QWidget> m_besideNotice; // the notice standing beside an offer
};
