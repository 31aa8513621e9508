// Loading and initialising the module libraries of the active configuration.
#include "core/app/core.h"

#include "core/app/corecontext.h"
#include "modkit/records/coremessages.h"

#include "core/host/modulelibrary.h"
#include "modkit/settings/brokenfile.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <cstring>

// ---- modules ----------------------------------------------------------------

void CCore::LoadConfigurations()
{
    m_configs.Load();
    // A configuration made by an earlier build does not list the modules a
    // later one adds; nothing loads them until the user adds them.
    const CListConfigItem* active = m_configs.Current();
    if (!active)
        return;
    QStringList unlisted;
    const QDir folder(GetFolderPath(FX_FOLDER_MODULES));
    for (const QString& file : folder.entryList(QStringList() << "*.so", QDir::Files, QDir::Name))
        if (!active->HasModule(file))
            unlisted << file;
    if (!unlisted.isEmpty())
        CoreTextLog().addMessage(QString("<CCore::LoadConfigurations> modules of the module folder that the "
                                         "configuration \"%1\" does not load: %2")
                                     .arg(active->name, unlisted.join(", ")),
                                 0);
}

bool CCore::IsInModuleFolder(const QString& path) const
{
    // Code is loaded only from the installation's module folder: the entry's
    // real location, links resolved, must lie inside it.
    const QString folder = QFileInfo(GetFolderPath(FX_FOLDER_MODULES)).canonicalFilePath();
    const QString file = QFileInfo(path).canonicalFilePath();
    return !folder.isEmpty() && !file.isEmpty() && file.startsWith(folder + "/");
}

void CCore::LoadModules()
{
    CListConfigItem* active = m_configs.Current();
    if (!active)
        return;
    QStringList loaded;
    for (int i = 0;; ++i) {
        CConfigModuleItem* entry = CListConfigItem::GetModuleItem(active, i);
        if (!entry)
            break;
        QString path = entry->FullPath();
        if (!IsInModuleFolder(path)) {
            // A saved configuration names the folder the terminal was
            // installed in when it was saved. After a move or an update into
            // another folder the same module file of this installation is
            // taken; nothing outside the module folder is ever opened.
            const QString name = QFileInfo(path).fileName();
            const QString local = GetFolderPath(FX_FOLDER_MODULES) + "/" + name;
            if (name.isEmpty() || !IsInModuleFolder(local)) {
                CoreTextLog().addMessage("Error in <CCore::LoadModules> refused, not in the module folder: " + path,
                                         0);
                continue;
            }
            CoreTextLog().addMessage("<CCore::LoadModules> configured " + path + ", taken from the module folder: " +
                                         local,
                                     0);
            path = local;
        }
        // One library is one module: a second entry for the same file would
        // initialise the same module object twice.
        const QString canonical = QFileInfo(path).canonicalFilePath();
        if (loaded.contains(canonical))
            continue;
        loaded << canonical;
        LoadModule(path, entry);
    }
}

int CCore::LoadModule(const QString& path, CListConfigModule* entry)
{
    // Before any plug-in's code runs: a settings file that every plug-in
    // reads is told once for the whole program.
    fx::ShareBrokenFileNotices();
    qDebug().noquote() << QString("\"%1\"").arg(path);
    auto* module = new CConnectedModule(path);
    // The loaded module owns the library the scan opened from here on.
    CModuleLibrary* library = entry ? m_configs.TakeLibrary(entry->library) : nullptr;
    if (module->Load(library) != CConnectedModule::LoadOk) {
        delete module;
        qDebug().noquote() << QString("Error: Could not load '\"%1\"'").arg(path);
        return 2;
    }
    m_modules.addOne(module);
    if (entry)
        std::memcpy(&entry->info, &module->Info(), sizeof(MODULE_INFO));
    qDebug().noquote() << "loaded OK";
    return 0;
}

int CCore::InitializeModules(FX_MESSAGE_CALLBACK send, FX_MESSAGE_CALLBACK post)
{
    for (CConnectedModule* module : m_modules) {
        try {
            module->InitializeEntry()(send, post, this, module);
        } catch (...) {
            CoreTextLog().addMessage(QString("Unknown throw in <%1> Initialize").arg(module->Path()), 0);
        }
    }
    return 0;
}

CConnectedModule* CCore::FindModuleByContext(const char* context)
{
    if (!context)
        return nullptr;
    // The context field holds 20 bytes without a terminator when full, so a
    // 21-character context matches on its first 20.
    for (CConnectedModule* module : m_modules) {
        if (std::strncmp(module->Info().contextName, context, sizeof(module->Info().contextName)) == 0)
            return module;
    }
    return nullptr;
}

bool CCore::IsLoadedModule(const void* identity) const
{
    for (CConnectedModule* module : m_modules)
        if (module == identity)
            return true;
    return false;
}
