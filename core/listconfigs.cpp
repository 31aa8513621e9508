#include "listconfigs.h"

#include "modulelibrary.h"

#include <QDir>

#include <cstring>

CListConfigModule::CListConfigModule()
{
    std::memset(&info, 0, sizeof(info));
}

CListConfigModule::~CListConfigModule()
{
    delete library;
}

CListConfigItem::CListConfigItem(const QString& name_, const QString& internalName_, const QString& title_, int type_)
    : name(name_), internalName(internalName_), title(title_), type(type_)
{
}

CListConfigItem::~CListConfigItem()
{
    qDeleteAll(m_modules);
}

CListConfigModule* CListConfigItem::GetModuleItem(CListConfigItem* configuration, int index)
{
    if (!configuration || index < 0 || index >= configuration->m_modules.size())
        return nullptr;
    return configuration->m_modules.at(index);
}

CListConfigs::~CListConfigs()
{
    qDeleteAll(m_items);
}

void CListConfigs::Load(const QString& moduleFolder, const QString&)
{
    // Configuration files are not read yet: the default configuration of the
    // modules in the module folder is the only one.
    BuildDefault(moduleFolder);
}

void CListConfigs::BuildDefault(const QString& moduleFolder)
{
    auto* item = new CListConfigItem("Default", "Default", "Default", 0);
    QDir dir(moduleFolder);
    // Sorted by name so that the load order does not depend on the file system.
    const QStringList files = dir.entryList(QStringList() << "*.so", QDir::Files, QDir::Name);
    for (const QString& file : files) {
        auto* module = new CListConfigModule();
        module->fileName = file;
        module->folder = dir.absolutePath();
        item->AddModule(module);
    }
    m_items.append(item);
    m_active = item;
    m_modified = true;
}
