// One loaded module. Its address is the module's identity handle.
#pragma once

#include "core/bus/elist.h"
#include "modkit/records/corerecords.h"

#include <QString>

class CModuleLibrary;

class CConnectedModule : public baseItemElementForList
{
public:
    // Tells at which step Load stopped; any value but LoadOk leaves the entry pointers null.
    enum LoadResult {
        LoadOk = 0,
        LoadFailed = 1,
        NoGetModuleInfo = 2,
        NoInitialize = 4,
        NoReceiveMessage = 5,
        WrongCoreVersion = 6
    };

    explicit CConnectedModule(const QString& path);
    ~CConnectedModule() override;

    int Load(CModuleLibrary* library);

    const QString& Path() const { return m_path; }
    FX_RECEIVE_MESSAGE ReceiveEntry() const { return m_receive; }
    FX_INITIALIZE InitializeEntry() const { return m_initialize; }
    const MODULE_INFO& Info() const { return m_info; }

private:
    int LoadSteps(CModuleLibrary* library);
    void Forget();

    QString m_path;
    // Owned. The destructor deletes the holder without unloading the code, while a failed load
    // unloads it too.
    CModuleLibrary* m_library = nullptr;
    FX_RECEIVE_MESSAGE m_receive = nullptr;
    FX_GET_MODULE_INFO m_getInfo = nullptr;
    FX_INITIALIZE m_initialize = nullptr;
    // Filled by GetModuleInfo during Load and zeroed by the constructor, so before that its texts
    // are empty and its numbers zero.
    MODULE_INFO m_info;
};
