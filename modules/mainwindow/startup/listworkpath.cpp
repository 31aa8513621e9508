/*
 * Keeps the list of user folders under one root, where a folder counts as a user when its settings
 * file holds a name. The constructor scans the root through createList, and isLocalWorkDir reads
 * name and stored password from each folder. CreateUser checks the name, makes the folder and its
 * file, and then adds the user to the list without a rescan. Later changes go through
 * COneWorkPath, which updates its own copy and then the file.
 */
#include "modules/mainwindow/startup/listworkpath.h"

#include "modules/mainwindow/mainwindowmodule.h"
#include "modules/mainwindow/startup/profilepassword.h"

#include "modkit/module/log.h"
#include "modkit/settings/inifiles.h"

#include <QCoreApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>

namespace {
const char kFile[] = "userFolder.cfg";
const char kSection[] = "USER";

// The local 8-bit form, cut at a character boundary to fit the field.
QByteArray fitted(const QString& text)
{
    QString cut = text;
    QByteArray bytes = cut.toLocal8Bit();
    while (bytes.size() > CListWorkPath::kMaxValueBytes && !cut.isEmpty()) {
        // A character outside the basic plane takes two QChars, and both must go together or half
        // a pair would remain.
        cut.chop(cut.size() > 1 && cut.at(cut.size() - 1).isLowSurrogate() ? 2 : 1);
        bytes = cut.toLocal8Bit();
    }
    return bytes;
}

// A value of the file; empty when it is missing or begins with "~".
bool readValue(inifiles& file, const char* key, QString& value)
{
    char buffer[255] = {};
    file.ReadString(kSection, key, "~", buffer, sizeof(buffer));
    buffer[sizeof(buffer) - 1] = 0;
    // The same "~" is passed above as the default, so one test covers a missing key and a marked
    // value. On false, value stays as it was.
    if (buffer[0] == '~')
        return false;
    value = QString::fromLocal8Bit(buffer);
    return true;
}
} // namespace

COneWorkPath::COneWorkPath(const QString& folder, const QString& name, const QString& stored)
    : m_folder(folder), m_name(name), m_password(stored)
{
}

COneWorkPath::~COneWorkPath() = default;

bool COneWorkPath::write(const char* key, const QString& value) const
{
    const QString path = m_folder + "/" + kFile;
    // Without a settings file nothing is written and the call still counts as a success; the
    // change then lives in memory alone.
    if (!QFileInfo(path).isFile())
        return true;
    inifiles file(QFile::encodeName(path).constData(), false);
    return file.WriteString(kSection, key, fitted(value).constData()) == 0;
}

bool COneWorkPath::setNameUser(const QString& name)
{
    m_name = name;
    return write("Name", name);
}

// An empty password is stored as an empty text and not as the hash of one.
bool COneWorkPath::setPasswordUser(const QString& password)
{
    return setStoredPassword(password.isEmpty() ? QString() : ProfilePassword::hash(password));
}

// Takes the text in its stored form and does not hash it again.
bool COneWorkPath::setStoredPassword(const QString& stored)
{
    m_password = stored;
    return write("Password", stored);
}

CListWorkPath::CListWorkPath(const QString& root) : m_root(root)
{
    createList();
}

void CListWorkPath::createList()
{
    // Emptying the list first keeps a second scan from listing users twice.
    freeData();
    const QDir root(m_root);
    // The entries come unsorted, so an index follows the file system's order and may differ after
    // another scan.
    for (const QFileInfo& entry :
         root.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Unsorted)) {
        QString name;
        QString stored;
        const QString folder = entry.absoluteFilePath();
        if (isLocalWorkDir(folder, name, stored))
            addOne(new COneWorkPath(folder, name, stored));
    }
}

// The name decides; a missing password still makes a user and leaves stored unchanged, which is
// empty when createList calls.
bool CListWorkPath::isLocalWorkDir(const QString& folder, QString& name, QString& stored)
{
    const QString path = folder + "/" + kFile;
    if (!QFileInfo(path).isFile())
        return false;
    inifiles file(QFile::encodeName(path).constData(), false);
    QString found;
    if (!readValue(file, "Name", found))
        return false;
    name = found;
    QString password;
    if (readValue(file, "Password", password))
        stored = password;
    return true;
}

COneWorkPath* CListWorkPath::getItem(int index) const
{
    if (index < 0 || index >= getCountList())
        return nullptr;
    // The cast relies on createList and CreateUser adding COneWorkPath objects.
    return static_cast<COneWorkPath*>(getItemOne(index));
}

QString CListWorkPath::getPath(int index) const
{
    const COneWorkPath* item = getItem(index);
    return item ? item->folder() : QCoreApplication::applicationDirPath();
}

// Compares the names read from the settings files, not the folder names, and case matters.
bool CListWorkPath::isNewUser(const QString& name) const
{
    for (int i = 0; i < getCountList(); ++i)
        if (getItem(i)->name() == name)
            return false;
    return true;
}

// Appends without clearing, so combo indexes equal list indexes only if the combo was empty.
void CListWorkPath::createComboData(QComboBox& combo) const
{
    for (int i = 0; i < getCountList(); ++i)
        combo.addItem(getItem(i)->name());
    combo.setCurrentIndex(0);
}

// A null result means the name is accepted. The name becomes a folder name, hence the ban on
// separators and dot names.
QString CListWorkPath::refusalOf(const QString& name)
{
    if (name.isEmpty() || name == "." || name == "..")
        return "A user name must name a folder: \"" + name + "\"";
    for (const QChar c : name)
        if (c == '/' || c == '\\' || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return "A user name cannot hold \"/\", \"\\\" or control characters";
    // Counted in local 8-bit bytes, not characters, so that fitted() has nothing to cut from an
    // accepted name.
    if (name.toLocal8Bit().size() > kMaxValueBytes)
        return "A user name is limited to " + QString::number(kMaxValueBytes) + " bytes";
    return QString();
}

bool CListWorkPath::CreateUser(const QString& name, const QString& password, QString* refusal)
{
    QString reason = refusalOf(name);
    const QString rootPath = QDir::cleanPath(m_root);
    const QString folder = rootPath + "/" + name;
    // With the root "/data/users" and the name "ann", the parent of the cleaned path is
    // "/data/users" and passes; a path that ends up elsewhere is refused.
    if (reason.isEmpty() && QFileInfo(QDir::cleanPath(folder)).absolutePath() != QFileInfo(rootPath).absoluteFilePath())
        reason = "A user folder must lie directly in " + rootPath;
    if (!reason.isEmpty()) {
        LogHelper::ShowLogInfo(LOG_SYSTEM, LOG_WARNING, "User not created. " + reason);
        if (refusal)
            *refusal = reason;
        return false;
    }
    QDir root(rootPath);
    if (!root.exists())
        QDir().mkdir(rootPath);
    // A folder that exists already is taken over, and mkdir runs only when there is none.
    if (!QFileInfo(folder).isDir() && !QDir().mkdir(folder))
        return false;
    createWorkDirs(folder);
    const QString stored = password.isEmpty() ? QString() : ProfilePassword::hash(password);
    {
        inifiles file(QFile::encodeName(folder + "/" + kFile).constData(), true);
        if (file.WriteString(kSection, "Name", fitted(name).constData()) != 0 ||
            file.WriteString(kSection, "Password", stored.toLatin1().constData()) != 0) {
            LogHelper::ShowLogInfo(LOG_SYSTEM, LOG_ERROR, "User file not written in " + folder);
            if (refusal)
                *refusal = "The user file could not be written in " + folder;
            return false;
        }
    }
    // Reached after both values are written, so a failed write does not list the user.
    addOne(new COneWorkPath(folder, name, stored));
    return true;
}
