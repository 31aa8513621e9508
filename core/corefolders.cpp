// Folder paths and the start-up settings files of the core.
#include "core.h"

#include "unicodestring.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>

namespace {
// Reads one key of an INI file without creating the file.
QString readIniText(const QString& path, const QString& section, const QString& key)
{
    QFile file(path);
    // A missing or unreadable file yields a null string, which toInt() turns into 0, so the modes
    // then read as off.
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QString current;
    while (!file.atEnd()) {
        const QString line = QString::fromLocal8Bit(file.readLine()).trimmed();
        if (line.startsWith('[') && line.endsWith(']')) {
            current = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        const int eq = line.indexOf('=');
        // Skips lines without "=" or with nothing before it, and keys of other sections. Before
        // the first heading current is empty, so early keys belong to no named section.
        if (eq <= 0 || current.compare(section, Qt::CaseInsensitive) != 0)
            continue;
        // The first match wins, and only the first "=" splits the line: "Path=a=b" gives "a=b".
        if (line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1).trimmed();
    }
    return QString();
}
} // namespace

void CCore::InitPaths()
{
    QDir programFolder(QCoreApplication::applicationDirPath());
    // From /opt/app/bin the root becomes /opt/app; GetFolderPath(0) appends /bin again.
    programFolder.cdUp();
    m_root = programFolder.absolutePath();
    m_home = QDir::homePath();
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
    // Codes that are not listed, negative ones included, lead to the etc folder under the root.
    switch (unsigned(code)) {
    case 0: return m_root + "/bin";
    case 1: return m_root + "/lib/quarneforex";
    case 2: return m_shared + "/etc";
    case 3: case 52: return m_vorlang;
    case 4: return m_shared + "/snd";
    case 5: case 51: return m_desktops;
    case 6: return m_shared + "/l10n";
    case 7: return m_shared + "/pic";
    case 8: return m_shared + "/font";
    case 9: return m_shared + "/help/" + m_language;
    case 10: return m_shared + "/docs/" + m_language;
    case 20: case 21: case 22: return m_root;
    case 50: return m_user + "/etc";
    case 100: return m_data;
    case 101: return m_user + "/download";
    case 102: return m_user + "/log";
    case 103: return m_root + "/quarneforex/data";
    case 104: return m_root + "/share/apps/quarneforex/skins";
    case 151: return m_root;
    case 152: return m_user;
    case 155: return m_strategy;
    case 156: return m_templates;
    case 158: return m_terminalReports;
    case 159: return m_testerReports;
    default: return m_root + "/etc";
    }
}

int CCore::GetPathByFolderType(coreFolderPath* record) const
{
    if (!record)
        return 1;
    // An empty path also returns 0 and leaves record->path untouched; only a null record gives 1.
    const QString path = GetFolderPath(record->type);
    if (path.isEmpty())
        return 0;
    // Clears the whole buffer, so that nothing of a longer earlier path stays behind the new text.
    std::memset(record->path, 0, sizeof(record->path));
    CUnicodeString text;
    text = path;
    text.toUnicodeC(record->path, 1024);
    return 0;
}

void CCore::ReadBranchMode()
{
    // Only the number 1 switches the mode on: "2", "yes" and a missing key give 0.
    m_branchMode = readIniText(GetFolderPath(2) + "/vormi.cfg", "BRANCH", "Enable").toInt() == 1 ? 1 : 0;
}

bool CCore::IsMultiUserMode() const
{
    return readIniText(GetFolderPath(2) + "/users.cfg", "USERS", "MultiUsers").toInt() == 1;
}

void CCore::ReadDemoFolders()
{
    // Outside multi-user mode the folders keep the values from InitPaths, which must have run
    // before, because GetFolderPath(2) needs m_shared.
    if (!IsMultiUserMode())
        return;
    const QString file = GetFolderPath(2) + "/vormi.cfg";
    auto demo = [&](const char* key, int fallback) {
        // Cut to 1023 units, so that the text and a closing zero fit the 1024 that
        // GetPathByFolderType passes for its buffer.
        const QString value = readIniText(file, "FOLDERS", key).left(1023);
        return value.isEmpty() ? GetFolderPath(fallback) : value;
    };
    // Without a DemoDesk value code 51 returns m_desktops itself, so the folder stays as it is.
    m_desktops = demo("DemoDesk", 51);
    m_vorlang = demo("DemoIndicators", 52);
    m_templates = demo("DemoTemplates", 154);
    m_strategy = demo("DemoStrategy", 153);
}
