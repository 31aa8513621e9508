#include "modules/mainwindow/workspaces.h"

#include "modules/mainwindow/mainwindow.h"
#include "modules/mainwindow/mainwindowmodule.h"
#include "modules/mainwindow/mainwindowservices.h"

#include "modkit/gui/fxmessagebox.h"
#include "modkit/gui/savefilename.h"
#include "modkit/module/log.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/dparecords.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/records/xmlrecords.h"
#include "modkit/settings/brokenfile.h"
#include "modkit/settings/xmlworkdata.h"
#include "modkit/text/unicodestring.h"
#include "modkit/ui/desktophelpers.h"
#include "modkit/ui/windowplacement.h"

#include <QDir>
#include <QFileInfo>

#include <cstring>
#include <memory>

namespace {
// Puts the tracking state back however the operation ends.
class TrackingPause
{
public:
    explicit TrackingPause(CMainWindow* window) : m_window(window), m_state(window->trackingState())
    {
        window->setTrackingState(1);
    }
    ~TrackingPause() { m_window->setTrackingState(m_state); }

private:
    CMainWindow* m_window;
    int m_state;
};
} // namespace

CWorkspaces::CWorkspaces(CMainWindowModule* module, CMainWindow* window)
    : QObject(window), m_module(module), m_window(window)
{
    setObjectName("workspaces");
}

QString CWorkspaces::folder() const
{
    return fromUnicodeField(m_module->workFolders().paths[3], 1024);
}

bool CWorkspaces::isPlainName(const QString& name)
{
    return !name.isEmpty() && !name.contains('/') && !name.contains('\\') && name != "." && name != "..";
}

void CWorkspaces::loadingState(int state)
{
    coreStateLoading record{state, 0};
    m_module->SendCallback()(m_module->CoreHandle(), CORE_SYSTEM_IS_LOADING, reinterpret_cast<FX_WPARAM>(&record), 0);
}

void CWorkspaces::reportNotWritten(const QString& path)
{
    m_failureTold = true;
    const QString text = "Workspace not written: " + path;
    LogHelper::ShowLogInfo(LOG_SYSTEM, LOG_ERROR, text);
    // The user hears of a file once a run: a workspace the start could not
    // read, or whose save the core has just told, gets no second box.
    if (!fx::FirstNoticeOfFile(path))
        return;
    CFxMessageBox::warning(m_window, m_module->tr("C0071Warn"), text, QMessageBox::Ok, QMessageBox::Ok);
}

bool CWorkspaces::Serialize(const QString& path, int load)
{
    FX_MESSAGE_CALLBACK send = m_module->SendCallback();
    if (!send)
        return false;
    coreXmlFile file;
    std::memset(&file, 0, sizeof(file));
    // A path that does not fit is refused rather than cut into another name.
    if (path.isEmpty() || path.size() >= int(sizeof(file.path) / sizeof(file.path[0]))) {
        LogHelper::ShowLogInfo(LOG_SYSTEM, LOG_ERROR, "Workspace path does not fit: " + path);
        if (!load)
            reportNotWritten(path);
        return false;
    }
    std::memcpy(file.path, path.utf16(), size_t(path.size()) * 2);
    send(m_module->CoreHandle(), CORE_OPEN_XML, reinterpret_cast<FX_WPARAM>(&file), load ? 0 : 1);
    void* document = file.document;
    if (load) {
        if (!document) {
            loadingState(1);
            loadingState(0);
        }
        loadingState(1);
    }
    if (!document) {
        if (load)
            loadingState(0);
        else
            reportNotWritten(path);
        return false;
    }
    {
        CXMLWorkData node(m_module->CoreHandle(), document, "MainWindow", send);
        if (load) {
            const int width = node.readInteger("Width", m_window->width());
            const int height = node.readInteger("Height", m_window->height());
            const int state = node.readInteger("WindowState", int(m_window->windowState()));
            const int x = node.readInteger("PointLeftMX", m_window->x());
            const int y = node.readInteger("PointLeftMY", m_window->y());
            node.readInteger("PosTaskBar", 0);
            m_readOnly = node.readInteger("ReadOnly", 0);
            m_window->setWindowState(Qt::WindowStates(state));
            if (!(state & Qt::WindowMaximized)) {
                m_window->move(x, y);
                m_window->resize(width, height);
                // A place saved on another screen set-up, or by a window
                // manager that let the frame slip past the edge, must not
                // leave the title bar out of the trader's reach.
                windowplacement::keepWindowOnScreen(m_window);
            }
        } else {
            node.clearNode();
            node.writeHeadNode(m_module->OwnInterface());
            node.writeInteger("Width", m_window->width());
            node.writeInteger("Height", m_window->height());
            node.writeInteger("WindowState", int(m_window->windowState()));
            node.writeInteger("PointLeftMX", m_window->x());
            node.writeInteger("PointLeftMY", m_window->y());
            node.writeInteger("PosTaskBar", 0);
            node.writeInteger("ReadOnly", m_readOnly);
            node.writeParameters();
        }
    }
    if (m_window->trackingState() == 1)
        m_window->setTrackingState(2);
    const bool written = send(m_module->CoreHandle(), CORE_CLOSE_XML, reinterpret_cast<FX_WPARAM>(document), 0) == 0;
    // A workspace that was not written keeps its changes marked: the next
    // close asks again instead of ending without it.
    if (load || written)
        m_window->setModified(false);
    if (load) {
        loadingState(0);
    } else if (!written) {
        reportNotWritten(path);
    }
    if (written)
        m_name.setNewName(path);
    return written;
}

bool CWorkspaces::OpenDesktop(const QString& path)
{
    return Serialize(path, 1);
}

bool CWorkspaces::SaveDesktop()
{
    TrackingPause pause(m_window);
    const QString name = m_module->services().startData().chosenWorkspaceName();
    if (!isPlainName(name)) {
        // Never saved outside the folder, and never without a word.
        reportNotWritten(folder() + "/" + name);
        return false;
    }
    return Serialize(folder() + "/" + name, 0);
}

void CWorkspaces::RestoreMainDocWindow()
{
    TrackingPause pause(m_window);
    m_window->RestoreDocWindow();
}

void CWorkspaces::loadDeskTop(const CStartChoice& choice)
{
    m_window->SendBroadcastMessage(MWI_LOAD_DESKTOP, 0, 0);
    const QString prefix = folder() + "/";
    int mode = choice.mode;
    if (mode != LoadNoDesktop && mode != LoadLastDesktop && mode != LoadSelectDesktop) {
        // A mode nobody knows would leave the window unseen: the program
        // starts with an empty workspace instead.
        LogHelper::ShowLogInfo(LOG_SYSTEM, LOG_WARNING, "Unknown start mode " + QString::number(mode));
        mode = LoadNoDesktop;
    }
    switch (mode) {
    case LoadNoDesktop:
        setNewWorkspace();
        RestoreMainDocWindow();
        m_window->showMaximized();
        break;
    case LoadLastDesktop: {
        QString path = prefix + choice.lastName;
        if (choice.lastName.isEmpty() || !QFileInfo(path).isFile())
            path = choice.lastName;
        RestoreMainDocWindow();
        m_window->show();
        if (!path.isEmpty() && QFileInfo(path).isFile())
            OpenDesktop(QFileInfo(path).absoluteFilePath());
        else
            m_window->showMaximized();
        break;
    }
    default: {
        RestoreMainDocWindow();
        m_window->show();
        const QString& name = choice.chosenName;
        // A demo workspace is opened where it lies, in the shared folder.
        const QString from = choice.demo && !choice.folder.isEmpty() ? choice.folder + "/" : prefix;
        if (isPlainName(name) && QFileInfo::exists(from + name))
            OpenDesktop(from + name);
        break;
    }
    }
}

QString CWorkspaces::acceptedName(const QString& name)
{
    // Names are taken inside the workspace folder only.
    QString candidate = QFileInfo(name).isAbsolute() ? name : folder() + "/" + name;
    const QFileInfo info(candidate);
    QString text;
    // A folder that is gone is no fault of the name: the workspace folder
    // removed meanwhile is told by the save that fails there.
    const QString there = QDir(info.absolutePath()).canonicalPath();
    const QString own = QDir(folder()).canonicalPath();
    const bool inOwnFolder = !there.isEmpty() && !own.isEmpty()
        ? there == own
        : QDir::cleanPath(info.absolutePath()) == QDir::cleanPath(QFileInfo(folder()).absoluteFilePath());
    if (!CheckFileNameForm(candidate) || !isPlainName(info.fileName()))
        text = m_module->tr("M0368") + "\n" + GetForbiddenFileNameSymbols();
    else if (!inOwnFolder)
        // The name is good; the folder is what is refused.
        text = "Workspaces are saved in their folder only:\n" + QDir::toNativeSeparators(folder());
    if (!text.isEmpty()) {
        LogHelper::ShowLogInfo(LOG_USER, LOG_WARNING, text);
        CFxMessageBox::warning(m_window, m_module->tr("C0071Warn"), text, QMessageBox::Ok, QMessageBox::Ok);
        return QString();
    }
    if (info.suffix() != "vqd")
        candidate += ".vqd";
    return candidate;
}

QString CWorkspaces::askName()
{
    // The name is completed (in the workspace folder, with its suffix)
    // before anything asks about a file there.
    const QString workspaces = folder();
    return fx::AskSaveFileName(m_window, m_module->tr("M0004"), workspaces, "Desktop (*.vqd)",
                               [workspaces](const QString& typed) {
                                   const QString name =
                                       QFileInfo(typed).isAbsolute() ? typed : workspaces + "/" + typed;
                                   return QFileInfo(name).suffix() == "vqd" ? name : name + ".vqd";
                               });
}

bool CWorkspaces::OnBnClickedFileSave()
{
    if (m_readOnly == 0)
        return SaveDesktop();
    if (m_readOnly == 1)
        return OnBnClickedFileSaveAs();
    return true;
}

bool CWorkspaces::OnBnClickedFileSaveAs()
{
    try {
        TrackingPause pause(m_window);
        const QString answer = askName();
        if (answer.isEmpty())
            return false;
        const QString name = acceptedName(answer);
        if (name.isEmpty())
            return false;
        // The old file stays: the core moves it aside while the new one is
        // written and brings it back when the write fails.
        const int mark = m_readOnly;
        m_readOnly = 0;
        if (!Serialize(name, 0)) {
            m_readOnly = mark;
            return false;
        }
        return true;
    } catch (...) {
        m_module->ReportUnknownThrow("CWorkspaces::OnBnClickedFileSaveAs");
        return false;
    }
}

// The practice account of game mode lives in the game-mode dealer of this
// run only: there the note says so instead of promising that positions stay.
QString CWorkspaces::accountNote() const
{
    if (!m_module->services().gameMode())
        return m_module->tr("EX0084");
    const QString translated = m_module->tr("EX0490");
    if (translated != QLatin1String("EX0490"))
        return translated;
    return QStringLiteral("GAME MODE: the practice account lasts only while the platform runs.<br>Its open "
                          "positions, orders and balance are not kept after you exit the platform.");
}

bool CWorkspaces::OnClose()
{
    if (!m_window->isModified())
        return true;
    QString text = m_module->tr("M0318") + "?";
    if (m_module->services().tradeEvents().noAccount() == 0)
        text = accountNote().replace("<br>", "\n") + "\n\n" + text + "\n";
    const int answer = CFxMessageBox::question(m_window, m_module->tr("M0317"), text, m_module->tr("C0078"),
                                               m_module->tr("C0077"), QString(), 0, 1);
    if (answer == 1 || answer == -1)
        return false;
    // A workspace this run could not read was told at the start as not
    // saved to: the close does not wait for a save that cannot be.
    if (m_readOnly == 0 && fx::FileLeftUnread(folder() + "/" + m_module->services().startData().chosenWorkspaceName()))
        return true;
    m_failureTold = false;
    if (OnBnClickedFileSave())
        return true;
    // Yes was the answer to ending the program. A save that failed or was
    // refused (read-only, no room, no permission) was told at the start, or
    // is shown before the window goes: the program ends and the file stays
    // as the last good save left it. Asking again could only fail again, and No
    // does not end the program either. Only a name the trader did not give
    // (the name question cancelled or its name refused) keeps it open.
    return m_failureTold;
}

int CWorkspaces::CopyDesktop(nwiDeskTop* record)
{
    if (!record)
        return 1;
    TrackingPause pause(m_window);
    QString answer = askName();
    if (answer.isEmpty())
        answer = GetTempFileName(folder(), "desk", ".vqd");
    const QString name = acceptedName(answer);
    if (name.isEmpty()) {
        record->notSaved = 1;
        return 1;
    }
    m_readOnly = 0;
    if (!Serialize(name, 0)) {
        record->notSaved = 1;
        return 1;
    }
    const QString fileName = QFileInfo(name).fileName();
    std::memset(record->fileName, 0, sizeof(record->fileName));
    std::memcpy(record->fileName, fileName.utf16(), size_t(qMin(fileName.size(), 1023)) * 2);
    record->notSaved = 0;
    return 0;
}

int CWorkspaces::ClearUndoSaves(const QString& workingFolder)
{
    const QDir temp(QDir(workingFolder).absoluteFilePath("Temp"));
    if (!temp.exists())
        return 0;
    const QString tempPath = temp.canonicalPath();
    int removed = 0;
    for (const QFileInfo& info :
         temp.entryInfoList({"*.uvqd"}, QDir::Files | QDir::NoSymLinks | QDir::Hidden | QDir::System)) {
        // Only plain files that really lie in the folder.
        if (info.isSymLink() || info.canonicalPath() != tempPath)
            continue;
        if (QFile::remove(info.absoluteFilePath()))
            ++removed;
    }
    return removed;
}
