// Prepares the per-user folder at the first start.
#pragma once

#include <QString>

namespace Core {

class CUserDirectoryManager
{
public:
    CUserDirectoryManager(const QString& root, const QString& home) : m_root(root), m_home(home) {}
    virtual ~CUserDirectoryManager() = default;
    // Callers use this fixed entry point; a platform changes the work by overriding
    // PrepareUserDirectory.
    int Prepare() { return PrepareUserDirectory(); }

protected:
    virtual int PrepareUserDirectory() = 0;
    QString m_root;
    QString m_home;
};

class CUnixUserDirectoryManager : public CUserDirectoryManager
{
public:
    using CUserDirectoryManager::CUserDirectoryManager;

protected:
    int PrepareUserDirectory() override;
};

// The object comes from new and belongs to the caller, who may delete it through the base pointer
// because the destructor is virtual.
CUserDirectoryManager* CreateUserDirectoryManager(const QString& root, const QString& home);

} // namespace Core
