/*
 * Binds one module library to the three entry points the core calls and keeps the information the
 * module gives about itself. Load wraps LoadSteps so that an exception ends as LoadFailed; a step
 * that fails after the library is open goes through Forget, which leaves no library or entry
 * pointer behind. The entry getters are therefore useful only after LoadOk.
 */
#include "core/host/connectedmodule.h"

#include "core/app/corecontext.h"
#include "core/host/modulelibrary.h"

#include <cstring>
#include <exception>

CConnectedModule::CConnectedModule(const QString& path) : m_path(path)
{
    std::memset(&m_info, 0, sizeof(m_info));
}

CConnectedModule::~CConnectedModule()
{
    if (m_library) {
        m_library->Release();
        delete m_library;
    }
}

// Unload must come before Release, which drops the QLibrary object but leaves the code mapped. The
// entry pointers are cleared because they may point into unmapped code.
void CConnectedModule::Forget()
{
    if (m_library) {
        m_library->Unload();
        m_library->Release();
        delete m_library;
        m_library = nullptr;
    }
    m_receive = nullptr;
    m_getInfo = nullptr;
    m_initialize = nullptr;
}

int CConnectedModule::Load(CModuleLibrary* library)
{
    try {
        return LoadSteps(library);
    } catch (...) {
        CoreTextLog().addMessage(QString("Error in <CConnectedModule::Load> %1").arg(m_path), 0);
        Forget();
        return LoadFailed;
    }
}

// A library passed in is owned from here on, even on failure, so the caller must not use it again.
int CConnectedModule::LoadSteps(CModuleLibrary* library)
{
    if (library) {
        m_library = library;
    } else {
        m_library = new CModuleLibrary(m_path);
        if (!m_library->Load()) {
            delete m_library;
            m_library = nullptr;
            return LoadFailed;
        }
    }

    m_getInfo = m_library->ResolveEntry<FX_GET_MODULE_INFO>("GetModuleInfo");
    if (!m_getInfo) {
        Forget();
        return NoGetModuleInfo;
    }
    static const char unknown[] = "<Unknown module>";
    // Written before the call, so a module that leaves its name alone is still listed under this
    // text.
    std::memcpy(m_info.name, unknown, sizeof(unknown));
    m_getInfo(&m_info);

    m_initialize = m_library->ResolveEntry<FX_INITIALIZE>("Initialize");
    if (!m_initialize) {
        Forget();
        return NoInitialize;
    }
    m_receive = m_library->ResolveEntry<FX_RECEIVE_MESSAGE>("ReceiveMessage");
    if (!m_receive) {
        Forget();
        return NoReceiveMessage;
    }

    MODULE_INFO check;
    std::memset(&check, 0, sizeof(check));
    m_getInfo(&check);
    if (check.coreVersion != FX_CORE_INTERFACE_VERSION) {
        Forget();
        return WrongCoreVersion;
    }
    return LoadOk;
}
