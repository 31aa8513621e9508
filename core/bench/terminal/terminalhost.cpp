/*
 * Brings the complete terminal up inside the calling process and takes it down again. The
 * constructor prepares the environment, the scratch folders, the core and the XML library; start()
 * then walks the core through paths, settings, modules, interfaces and language up to the main
 * window. Switching to game mode goes over the core's message bus. The destructor stops the
 * modules, then ends the XML library and deletes the core, the reverse of their creation.
 */
#include "core/bench/terminal/terminalhost.h"

#include "core/app/core.h"
#include "core/folders/userdirectorymanager.h"
#include "core/i18n/translator.h"
#include "modkit/records/coremessages.h"
#include "modkit/settings/inifiles.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QTimer>

#include <xercesc/util/PlatformUtils.hpp>

#include <cstdlib>
#include <ctime>

namespace fxbench {

TerminalHost::TerminalHost()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The program's own zone.
    setenv("TZ", "GST0", 1);
    // The C library takes up the changed TZ here; "GST0" has offset zero, so local time equals UTC
    // whatever the machine's zone.
    tzset();
    // The per-user files and ./temp logs of a first start, kept out of the
    // real home and the source tree.
    const QString home = m_scratch.path() + "/home";
    QDir().mkpath(home);
    QDir().mkpath(m_scratch.path() + "/run/temp");
    // Where the file system tells case apart these are two folders, so both spellings exist.
    QDir().mkpath(m_scratch.path() + "/run/Temp");
    qputenv("HOME", home.toLocal8Bit());
    QDir::setCurrent(m_scratch.path() + "/run");
    m_core = new CCore();
    m_core->Logger()->SetLevel(2);
    xercesc::XMLPlatformUtils::Initialize("en_US");
}

TerminalHost::~TerminalHost()
{
    stop();
    xercesc::XMLPlatformUtils::Terminate();
    delete m_core;
    CCore::ClearInstance();
}

bool TerminalHost::start(QApplication& application, int argc, char** argv)
{
    if (!m_scratch.isValid()) {
        m_error = QStringLiteral("no scratch folder");
        return false;
    }
    QCoreApplication::setAttribute(Qt::AA_DontShowIconsInMenus, false);
    m_core->SetPaths(QStringLiteral(FX_BENCH_ROOT), m_scratch.path() + "/home");
    m_core->ReadBranchMode();
    m_core->ReadDemoFolders();
    std::unique_ptr<Core::CUserDirectoryManager> directories(
        Core::CreateUserDirectoryManager(m_core->Root(), m_core->Home()));
    if (directories->Prepare() && !m_core->IsMultiUserMode())
        m_core->ReadUserDirs();
    application.installTranslator(m_core->Translator());
    m_core->Logger()->RebuildSettings();
    m_core->LoadConfigurations();
    m_core->LoadModules();
    m_core->InitializeModules(&SendMessageCallback, &PostMessageCallback);
    m_core->CreateInterfaces(argc, argv);
    m_core->InsertCoreTranslations();
    m_core->InitLanguage(false);
    m_core->StartModules(argc, argv);
    // Set before the main window runs: if that fails, start() returns false but stop() still shuts
    // the modules down.
    m_started = true;
    if (m_core->RunMainWindow(argc, argv) != 0) {
        m_error = QStringLiteral("the main window did not start");
        return false;
    }
    return true;
}

bool TerminalHost::switchToGameMode()
{
    // Starts as a failure, so a request that leaves status untouched also returns false.
    int32_t status = 1;
    m_core->SendMessage(m_core, CORE_INIT_GAME_MODE, reinterpret_cast<FX_WPARAM>(&status), 0);
    if (status != 0)
        m_error = QStringLiteral("game mode did not start");
    return status == 0;
}

void TerminalHost::stop()
{
    if (!m_started)
        return;
    // Cleared first, so an explicit stop() followed by the destructor's call shuts down once.
    m_started = false;
    m_core->SendMessage(m_core, CORE_SWITCH_GAME_OFF, 0, 0);
    m_core->StopModules();
}

void runEventLoop(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

int stagedQuotePort()
{
    inifiles config(QStringLiteral(FX_BENCH_ROOT "/share/apps/quarneforex/etc/gm.cfg").toLocal8Bit().constData(), false);
    return config.ReadInteger("Address FxV1", "Port RT First", 2002);
}

} // namespace fxbench
