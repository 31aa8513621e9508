// What the module object asks of a dealing widget. The dealing window
// completes the widget; the module only walks the component's list.
#pragma once

#include "modkit/records/dealingrecords.h"

class CInstrument;
class CXMLWorkData;
struct PROPERTY_PAGE;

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
    // The workspace state under the node (load 1) or into it (load 0), and a
    // settings page the main window applied (kind 1) or closed (kind 0). The
    // widget keeps no state of its own there yet.
    virtual void Serialize(CXMLWorkData* /*node*/, int /*load*/) {}
    virtual void applyProperty(PROPERTY_PAGE* /*page*/, int /*kind*/) {}
};
