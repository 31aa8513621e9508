// Interface handles and the groups of the interface registry.
#pragma once

#include "core/bus/elist.h"
#include "modkit/records/corerecords.h"

#include <QByteArray>

class CConnectedModule;

// The handle modules send messages to: the publishing module and its object.
// The module's message entry is kept beside them so that a delivery reads one
// record instead of following the module (the entry never changes while the
// module is loaded, and modules stay loaded until the core ends).
class CInterfaceModule : public baseItemElementForList
{
public:
    CInterfaceModule(CConnectedModule* module_, void* object_, FX_RECEIVE_MESSAGE receive_)
        : module(module_), object(object_), receive(receive_)
    {
    }
    CConnectedModule* module;
    void* object;
    FX_RECEIVE_MESSAGE receive;
};

class fxOwnerInfo : public baseItemElementForList
{
public:
    ~fxOwnerInfo() override { delete handle; }
    QByteArray owner;
    QByteArray name;
    CInterfaceModule* handle = nullptr;
};

// All interfaces of one type, in registration order.
class CListInfo : public baseItemElementForList
{
public:
    QByteArray type;
    CEList<fxOwnerInfo> interfaces;
};
