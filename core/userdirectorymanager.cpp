#include "userdirectorymanager.h"

namespace Core {

int CUnixUserDirectoryManager::PrepareUserDirectory()
{
    // The first-start copy of the shipped files is not done yet.
    return 0;
}

CUserDirectoryManager* CreateUserDirectoryManager(const QString& root, const QString& home)
{
    return new CUnixUserDirectoryManager(root, home);
}

} // namespace Core
