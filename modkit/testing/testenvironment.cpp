/*
 * Swaps the process-wide HOME and working folder on construction and restores them on destruction,
 * so nested environments must end in reverse order.
 */
#include "modkit/testing/testenvironment.h"

#include "modkit/module/module.h"

#include <QDir>

namespace fxtest {
TestEnvironment::TestEnvironment()
    : m_oldHome(qgetenv("HOME")), m_hadHome(qEnvironmentVariableIsSet("HOME")), m_oldFolder(QDir::currentPath())
{
    if (!m_dir.isValid())
        return;
    QDir root(m_dir.path());
    root.mkpath("home");
    root.mkpath("work/temp");
    root.mkpath("work/Temp");
    qputenv("HOME", Home().toLocal8Bit());
    QDir::setCurrent(WorkFolder());
    CModule::SetTimeTz();
}

TestEnvironment::~TestEnvironment()
{
    // Leaves the temporary tree before m_dir, destroyed after this body, removes it.
    QDir::setCurrent(m_oldFolder);
    if (m_hadHome)
        qputenv("HOME", m_oldHome);
    else
        qunsetenv("HOME");
}
} // namespace fxtest
