// What the module object asks of a dealing widget. The dealing window
// completes the widget; the module only walks the component's list.
#pragma once

#include "modkit/records/dealingrecords.h"

class CInstrument;

class CIDSWidget
{
public:
    virtual ~CIDSWidget() = default;
    // 2 while the widget's session works.
    virtual int GetStateIds() const = 0;
    // Words 0 and 4, login and account kind of the widget's session.
    virtual void FillFxDealingData(fxdDealAccount* account) const = 0;
    virtual bool isMyIdsObj(const void* session) const = 0;
    virtual bool isMyLasValObj(const void* lastValue) const = 0;
    virtual void SetSystemIsLoading() = 0;
    virtual void ReConnect() = 0;
    virtual void ExitGM() = 0;
    virtual void ChangeQuote(const CInstrument* instrument) = 0;
};
