// The configuration messages, the per-user folder text and the help pages.
#include "core/app/core.h"

#include "core/app/corecontext.h"
#include "modkit/records/coremessages.h"
#include "modkit/ui/desktophelpers.h"
#include "modkit/text/unicodestring.h"

#include <QDir>
#include <QFileInfo>

#include <cstring>

int CCore::GetUserFolderText(char* out) const
{
    if (!out)
        return 1;
    // The caller's buffer must hold 1024 bytes. The text is in the local 8-bit encoding, which may
    // lack some characters of the folder name.
    CopyConfigText(out, 1024, m_user.toLocal8Bit());
    return 0;
}

int CCore::GetConfigCount(int32_t* count) const
{
    // A null pointer is skipped and still reported as success.
    if (count)
        *count = m_configs.Count();
    return 0;
}

int CCore::GetConfigPath(coreConfigPath* record) const
{
    if (!record)
        return 1;
    const QString name = QString::fromLocal8Bit(record->name, int(strnlen(record->name, sizeof(record->name))));
    const CListConfigItem* item = m_configs.FindByName(name);
    // An unknown name returns before the path field is cleared, so the field keeps its former
    // content.
    if (!item)
        return 1;
    std::memset(record->path, 0, sizeof(record->path));
    // Lengths count 16-bit units. At most 1023 are copied into the zeroed field, which leaves a
    // closing zero in 1024; a path of 10 units takes 20 bytes.
    const int n = std::min(int(item->filePath.size()), 1023);
    std::memcpy(record->path, item->filePath.utf16(), size_t(n) * 2);
    return 0;
}

int CCore::HandleConfigMessage(int message, FX_WPARAM wparam)
{
    // Nothing thrown by a handler gets out to the sender: it is logged and becomes the result 1.
    try {
        switch (message) {
        case CORE_GET_USER_FOLDER:
            return GetUserFolderText(reinterpret_cast<char*>(wparam));
        case CORE_GET_COUNT_CONFIG:
            return GetConfigCount(reinterpret_cast<int32_t*>(wparam));
        case CORE_GET_CONFIG_LIST:
            return m_configs.FillConfigList(reinterpret_cast<coreConfigListRequest*>(wparam));
        case CORE_GET_CONFIG:
            return m_configs.GetConfigModules(reinterpret_cast<coreConfigModulesRequest*>(wparam));
        case CORE_GET_LIST_CONFIG: {
            coreConfigModule* record = reinterpret_cast<coreConfigModule*>(wparam);
            // A null record gives 0 here, unlike the 1 that a null pointer gives in the cases for
            // the path and the import.
            return record ? m_configs.FindModule(record) : 0;
        }
        case CORE_IMPORT_CONFIG_FILE: {
            const char* path = reinterpret_cast<const char*>(wparam);
            if (!path)
                return 1;
            // The path must end in a zero, as no width limits it. The result is 0 whenever
            // ImportConfig returns, whatever it did.
            m_configs.ImportConfig(QString::fromLocal8Bit(path));
            return 0;
        }
        case CORE_ADD_CONFIG_MODULE:
            return m_configs.AddModule(reinterpret_cast<const coreAddConfigModule*>(wparam));
        case CORE_GET_CONFIG_PATH:
            return GetConfigPath(reinterpret_cast<coreConfigPath*>(wparam));
        default:
            return 0;
        }
    } catch (...) {
        CoreTextLog().addMessage(QString("Unknown throw in <CCore> message %1").arg(message), 0);
        return 1;
    }
}

QString CCore::HelpPagePath(const QString& page) const
{
    const QString folder = GetFolderPath(FX_FOLDER_HELP);
    const QString index = folder + "/index.htm";
    if (page.isEmpty())
        return index;
    // A page name names a file of the help folder and nothing outside it.
    if (page.contains('/') || page.contains('\\') || page == "." || page == "..") {
        CoreTextLog().addMessage("Error in <CCore::ShowHelp> page name refused: " + page.left(200), 0);
        return index;
    }
    const QString path = folder + "/" + page;
    // A missing page, or a name that is a folder, falls back to the index.
    const QFileInfo info(path);
    if (!info.isFile())
        return index;
    // Canonical paths have links resolved, so a link in the help folder that leads elsewhere is
    // refused.
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    // The added slash stops a neighbour with the same beginning: /a/help2/x.htm does not start
    // with /a/help/. An empty folder path would leave a bare slash as the prefix, hence the first
    // test.
    if (canonicalFolder.isEmpty() || !info.canonicalFilePath().startsWith(canonicalFolder + "/")) {
        CoreTextLog().addMessage("Error in <CCore::ShowHelp> page outside the help folder: " + page.left(200), 0);
        return index;
    }
    return path;
}

int CCore::ShowHelp(const unsigned short* page)
{
    try {
        // A null page gives an empty name, which opens the index.
        OpenBrowser(HelpPagePath(page ? fromUnicodeField(page, 1024) : QString()));
    } catch (...) {
        CoreTextLog().addMessage("Unknown throw in <CCore::ShowHelp>", 0);
    }
    return 0;
}
