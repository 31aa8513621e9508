// The core program: loads the modules of the active configuration and drives
// them through start, run and stop.
#include "core/app/core.h"

#include "core/app/corecontext.h"
#include "core/i18n/translator.h"
#include "core/folders/userdirectorymanager.h"
#include "core/xml/xmlreader.h"
#include "modkit/records/corerecords.h"
#include "modkit/settings/brokenfile.h"

#include <QApplication>

#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLString.hpp>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <memory>

namespace {
void setProcessTimeZone()
{
    // The whole process works at zero offset.
    setenv("TZ", "GST0", 1);
    tzset();
}

// Destroys the core at process exit when main left early.
struct CoreCleanup
{
    ~CoreCleanup()
    {
        if (CCore* core = CCore::Instance())
            delete core;
    }
} coreCleanup;
} // namespace

int main(int argc, char** argv)
{
    CoreTextLog();
    CCore* core = new CCore();
    setProcessTimeZone();

    core->Logger()->SetLevel(2);
    core->Logger()->Write("Start program", "main", 1, 0);

    try {
        xercesc::XMLPlatformUtils::Initialize("en_US");
    } catch (const xercesc::XMLException& error) {
        char* message = xercesc::XMLString::transcode(error.getMessage());
        core->Logger()->Write(QString::fromLocal8Bit(message), "main", 1, 5);
        xercesc::XMLString::release(&message);
        return 1;
    }
    // The core reads its documents on this thread, one after another: they
    // share one parser, which ends before the library does.
    auto parserReuse = std::make_unique<xml::ParserReuse>();

    QApplication* application = new QApplication(argc, argv);
    fx::ShareBrokenFileNotices();
    QCoreApplication::addLibraryPath("./Plugins");
    QCoreApplication::setAttribute(Qt::AA_DontShowIconsInMenus, false);

    core->InitPaths();
    core->ReadBranchMode();
    core->ReadDemoFolders();
    if (core->IsBranchRootInHome(core->Root(), core->Home())) {
        delete application;
        parserReuse.reset();
        xercesc::XMLPlatformUtils::Terminate();
        return 0;
    }

    signal(SIGPIPE, SIG_IGN);

    Core::CUserDirectoryManager* userDirectories = Core::CreateUserDirectoryManager(core->Root(), core->Home());
    if (userDirectories->Prepare() && !core->IsMultiUserMode())
        core->ReadUserDirs();

    // Notices of the last close (its save runs when no window is left to
    // show them) are shown at this start.
    fx::KeepBrokenFileNoticesIn(core->GetFolderPath(FX_FOLDER_USER_SETTINGS) + "/settingsnotices.txt");

    application->installTranslator(core->Translator());
    core->Logger()->RebuildSettings();

    core->LoadConfigurations();
    core->LoadModules();
    core->InitializeModules(&SendMessageCallback, &PostMessageCallback);

    core->CreateInterfaces(argc, argv);
    core->InsertCoreTranslations();
    core->InitLanguage(false);
    setProcessTimeZone();
    core->StartModules(argc, argv);

    const bool windowShown = core->RunMainWindow(argc, argv) == 0;
    if (windowShown) {
        QObject::connect(application, SIGNAL(lastWindowClosed()), application, SLOT(quit()));
        try {
            application->exec();
        } catch (...) {
            // The modules still get their stop message below.
            CoreTextLog().addMessage("Unknown throw in <main> event loop", 0);
        }
    }

    core->StopModules();
    parserReuse.reset();
    xercesc::XMLPlatformUtils::Terminate();
    core->Logger()->Write("Finish program", "main", 1, 0);
    delete core;
    CCore::ClearInstance();
    // What cannot wait for the next start is shown to the user of the
    // window before the program ends.
    fx::KeepUnshownBrokenFileNotices(windowShown);
    delete userDirectories;
    delete application;
    return 0;
}
