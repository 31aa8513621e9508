// Interface handles and the groups of the interface registry.
#pragma once

#include "core/bus/elist.h"

#include <QByteArray>

class CConnectedModule;

// The handle modules send messages to: the publishing module and its object.
class CInterfaceModule : public baseItemElementForList
{
public:
    CInterfaceModule(CConnectedModule* module_, void* object_) : module(module_), object(object_) {}
    CConnectedModule* module;
    void* object;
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
