// Folder paths and the start-up settings files of the core.
#include "core/app/core.h"

#include "core/app/corecontext.h"
#include "core/xml/xmldocument.h"
#include "modkit/records/coremessages.h"
#include "modkit/settings/inifiles.h"
#include "modkit/text/unicodestring.h"
#include "modkit/settings/xmlworkdata.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstring>
#include <memory>

namespace {
int sendToSelf(void* core, int message, FX_WPARAM wparam, FX_LPARAM lparam)
{
    CCore* self = static_cast<CCore*>(core);
    return self->SendMessage(self, message, wparam, lparam);
}

QByteArray localPath(const QString& path)
{
    return path.toLocal8Bit();
}
} // namespace

void CCore::InitPaths()
{
    QDir programFolder(QCoreApplication::applicationDirPath());
    programFolder.cdUp();
    SetPaths(programFolder.absolutePath(), QDir::homePath());
    if (!IsMultiUserMode())
        ReadUserDirs();
}

void CCore::SetPaths(const QString& root, const QString& home)
{
    m_root = root;
    m_home = home;
    m_shared = m_root + "/share/apps/quarneforex";
    m_user = m_home + "/.quarneforex";
    m_desktops = m_user + "/desktops";
    m_vorlang = m_user + "/vorlang";
    m_templates = m_user + "/templates";
    m_strategy = m_user + "/strategy";
    m_data = m_user + "/data";
    m_terminalReports = m_user + "/temp";
    m_testerReports = m_user + "/temp";
}

QString CCore::GetFolderPath(int code) const
{
    // Before its folders are set (a host that never called InitPaths) the
    // core names no folder: the empty prefixes would otherwise name "/etc",
    // "/bin" and the like, and a module saving its settings there writes into
    // the system's own folders.
    if (m_root.isEmpty() && m_home.isEmpty())
        return QString();
    switch (unsigned(code)) {
    case FX_FOLDER_PROGRAM:
        return m_root + "/bin";
    case FX_FOLDER_MODULES:
        return m_root + "/lib/quarneforex";
    case FX_FOLDER_SHARED_SETTINGS:
        return m_shared + "/etc";
    case FX_FOLDER_INDICATORS:
    case FX_FOLDER_USER_INDICATORS:
        return m_vorlang;
    case FX_FOLDER_SOUNDS:
        return m_shared + "/snd";
    case FX_FOLDER_WORKSPACES:
    case FX_FOLDER_USER_WORKSPACES:
        return m_desktops;
    case FX_FOLDER_LANGUAGES:
        return m_shared + "/l10n";
    case FX_FOLDER_PICTURES:
        return m_shared + "/pic";
    case FX_FOLDER_FONTS:
        return m_shared + "/font";
    case FX_FOLDER_HELP:
        return m_shared + "/help/" + m_language;
    case FX_FOLDER_DOCUMENTS:
        return m_shared + "/docs/" + m_language;
    case FX_FOLDER_PLUGINS:
    case FX_FOLDER_IMAGE_FORMAT_PLUGINS:
    case FX_FOLDER_STYLE_PLUGINS:
        return m_root;
    case FX_FOLDER_USER_SETTINGS:
        return m_user + "/etc";
    case FX_FOLDER_DATA:
        return m_data;
    case FX_FOLDER_DOWNLOADS:
        return m_user + "/download";
    case FX_FOLDER_LOGS:
        return m_user + "/log";
    case FX_FOLDER_INSTALLATION_DATA:
        return m_root + "/quarneforex/data";
    case FX_FOLDER_SKINS:
        return m_root + "/share/apps/quarneforex/skins";
    case FX_FOLDER_ROOT:
        return m_root;
    case FX_FOLDER_USER:
        return m_user;
    case FX_FOLDER_STRATEGIES:
        return m_strategy;
    case FX_FOLDER_TEMPLATES:
        return m_templates;
    case FX_FOLDER_TERMINAL_REPORTS:
        return m_terminalReports;
    case FX_FOLDER_TESTER_REPORTS:
        return m_testerReports;
    default:
        return m_root + "/etc";
    }
}

int CCore::GetPathByFolderType(coreFolderPath* record) const
{
    if (!record)
        return 1;
    const QString path = GetFolderPath(record->type);
    std::memset(record->path, 0, sizeof(record->path));
    if (path.isEmpty())
        return 0;
    CUnicodeString text;
    text = path;
    text.toUnicodeC(record->path, 1024);
    return 0;
}

void CCore::ReadBranchMode()
{
    inifiles ini(localPath(GetFolderPath(FX_FOLDER_SHARED_SETTINGS) + "/vormi.cfg").constData(), false);
    m_branchMode = ini.ReadBool("BRANCH", "Enable", false) ? 1 : 0;
}

bool CCore::IsMultiUserMode() const
{
    inifiles ini(localPath(GetFolderPath(FX_FOLDER_SHARED_SETTINGS) + "/users.cfg").constData(), false);
    return ini.ReadInteger("USERS", "MultiUsers", 0) == 1;
}

void CCore::ReadDemoFolders()
{
    if (!IsMultiUserMode())
        return;
    inifiles ini(localPath(GetFolderPath(FX_FOLDER_SHARED_SETTINGS) + "/vormi.cfg").constData(), false);
    auto demo = [&](const char* key, int fallback) {
        char value[1024];
        ini.ReadString("FOLDERS", key, "", value, sizeof(value));
        const QString text = QString::fromLocal8Bit(value);
        return text.isEmpty() ? GetFolderPath(fallback) : text;
    };
    m_desktops = demo("DemoDesk", FX_FOLDER_USER_WORKSPACES);
    m_vorlang = demo("DemoIndicators", FX_FOLDER_USER_INDICATORS);
    m_templates = demo("DemoTemplates", FX_FOLDER_SINGLE_USER_TEMPLATES);
    m_strategy = demo("DemoStrategy", FX_FOLDER_SINGLE_USER_STRATEGIES);
}

bool CCore::TakeChosenFolder(int entry, const QString& text)
{
    // The file is the user's own, but a relative folder would be read
    // against whatever folder the program runs in, and a control character
    // has no place in a folder name: such a value leaves the folder as it is.
    const QString folder = QDir::fromNativeSeparators(text.trimmed());
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder))
        return false;
    for (const QChar c : folder)
        if (c.unicode() < 0x20)
            return false;
    QString* folders[7] = {&m_desktops, &m_vorlang,         &m_strategy,     &m_templates,
                           &m_data,     &m_terminalReports, &m_testerReports};
    *folders[entry] = QDir::cleanPath(folder);
    return true;
}

int CCore::ReadUserDirs()
{
    // The file is read and written back through the core's own XML
    // documents, as the node service would do it; of its content the core
    // takes the folders the user chose in the folder editor.
    // At the very first start the per-user folder is made later in the
    // start (main runs this again then): there is nothing to read yet, and
    // writing would only fail.
    if (!QFileInfo::exists(GetFolderPath(FX_FOLDER_USER)))
        return 1;
    const QString path = GetFolderPath(FX_FOLDER_USER) + "/" + kUserDirsFile;
    coreXmlFile file;
    std::memset(&file, 0, sizeof(file));
    // The record holds 254 units and a terminator; a longer path is refused
    // rather than cut to the name of another file.
    if (path.size() >= 255) {
        CoreTextLog().addMessage(QString("Error in <CCore::ReadUserDirs> path too long: %1").arg(path), 0);
        return 1;
    }
    std::memcpy(reinterpret_cast<char*>(&file), path.utf16(), size_t(path.size()) * 2);
    HandleMessage(CORE_OPEN_XML, reinterpret_cast<FX_WPARAM>(&file), 0);
    void* document = file.document;
    if (!document) {
        CoreTextLog().addMessage(QString("Error in <CCore::ReadUserDirs> cannot open %1").arg(path), 0);
        return 1;
    }
    // The values written back are the ones just read: writing them would
    // only rewrite the file at every start. It is written when the element
    // had to be made (no file, or one without it), or when the reader
    // already marked the document for writing (an older form, a repair).
    const bool found = static_cast<CCoreXmlDocument*>(document)->FindElement(nullptr, "UserDirs") != nullptr;
    {
        CXMLWorkData node(this, document, "UserDirs", &sendToSelf);
        if (!found)
            node.writeParameters();
        std::unique_ptr<CXMLWorkData> chosen(found ? node.getFirstNode(kUserDirsChosenNode) : nullptr);
        for (int i = 0; chosen && i < 7; ++i) {
            QString text;
            chosen->readString(kUserDirsChosenKeys[i], QString(), text);
            if (!text.isEmpty() && !TakeChosenFolder(i, text))
                CoreTextLog().addMessage(
                    QString("Error in <CCore::ReadUserDirs> unusable folder %1: %2").arg(kUserDirsChosenKeys[i], text),
                    0);
        }
    }
    if (HandleMessage(CORE_CLOSE_XML, reinterpret_cast<FX_WPARAM>(document), 0) != 0)
        CoreTextLog().addMessage(QString("Error in <CCore::ReadUserDirs> cannot write %1").arg(path), 0);
    return 1;
}

void CCore::FillUserDirs(coreUserDirs* record) const
{
    const QString* folders[7] = {&m_desktops, &m_vorlang,         &m_strategy,     &m_templates,
                                 &m_data,     &m_terminalReports, &m_testerReports};
    for (int i = 0; i < 7; ++i) {
        std::memset(record->slot[i], 0, sizeof(record->slot[i]));
        CUnicodeString text;
        text = *folders[i];
        text.toUnicodeC(record->slot[i], 1024);
    }
}

int CCore::CompareUserDirs(coreUserDirs* wanted, coreUserDirs* current) const
{
    if (!wanted || !current)
        return 0;
    FillUserDirs(current);
    for (int i = 0; i < 7; ++i) {
        if (fromUnicodeField(wanted->slot[i], 1024) == fromUnicodeField(current->slot[i], 1024))
            wanted->slot[i][0] = 0;
    }
    return 0;
}

bool CCore::UserDirsDiffer(const coreUserDirs& record) const
{
    coreUserDirs wanted = record;
    coreUserDirs current;
    CompareUserDirs(&wanted, &current);
    for (int i = 0; i < 7; ++i)
        if (wanted.slot[i][0] != 0)
            return true;
    return false;
}
