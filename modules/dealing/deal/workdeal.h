// The senders of deal requests: request-quote (price request, then the deal
// at the offered price) and instant execution.
#pragma once

#include "modules/dealing/deal/dealdata.h"

#include <QObject>

class CIdsObject;

namespace work_deal {
class CWorkDeal : public QObject
{
    Q_OBJECT
public:
    explicit CWorkDeal(CIdsObject* session, QObject* parent = nullptr);
    // The price request (146).
    virtual void StartDeal(const deal_data::CDealData& data);
    // The deal at the offered price: 174 open, 175 change, 176 close. False
    // when nothing was sent: an operation outside those, or a rate the
    // packet's 16 bits cannot carry (logged); the caller shows it as a reject.
    virtual bool BuyDeal(const deal_data::CDealData& data);

protected:
    CIdsObject* m_session;
};

class CWorkDealInstant : public CWorkDeal
{
    Q_OBJECT
public:
    explicit CWorkDealInstant(CIdsObject* session, QObject* parent = nullptr);
    // The instant request (190).
    void StartDeal(const deal_data::CDealData& data) override;
};
} // namespace work_deal
