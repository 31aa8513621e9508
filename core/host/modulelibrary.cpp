/*
 * Wraps a heap-allocated QLibrary so that its owner can drop the object at a chosen moment while
 * the library's code stays loaded. Release sets the pointer to null, and the other methods test
 * it, so calls after Release do nothing or return false, null or an empty value. To take the code
 * out of memory, Unload has to be called before Release.
 */
#include "core/host/modulelibrary.h"

#include <QDebug>

CModuleLibrary::CModuleLibrary() : m_library(new QLibrary())
{
}
CModuleLibrary::CModuleLibrary(const QString& fileName) : m_library(new QLibrary(fileName))
{
}
CModuleLibrary::CModuleLibrary(const QString& fileName, const QString& version)
    : m_library(new QLibrary(fileName, version))
{
}
CModuleLibrary::CModuleLibrary(const QString& fileName, int version) : m_library(new QLibrary(fileName, version))
{
}

// Destroying the holder does not unload the library; Release may already have run, as deleting
// null has no effect.
CModuleLibrary::~CModuleLibrary()
{
    Release();
}

void CModuleLibrary::SetFileName(const QString& fileName)
{
    if (m_library)
        m_library->setFileName(fileName);
}
void CModuleLibrary::SetFileNameAndVersion(const QString& fileName, const QString& version)
{
    if (m_library)
        m_library->setFileNameAndVersion(fileName, version);
}
void CModuleLibrary::SetFileNameAndVersion(const QString& fileName, int version)
{
    if (m_library)
        m_library->setFileNameAndVersion(fileName, version);
}

bool CModuleLibrary::Load()
{
    if (!m_library)
        return false;
    const bool ok = m_library->load();
    if (!ok)
        qDebug().noquote() << "Error: Loading error '" + QString("\"%1\"").arg(m_library->errorString()) + "'";
    return ok;
}

// QLibrary loads the file on the first resolve if needed, so null can mean a failed load as well
// as an absent symbol.
QFunctionPointer CModuleLibrary::Resolve(const char* symbol)
{
    return m_library ? m_library->resolve(symbol) : nullptr;
}

// False also when another QLibrary object still uses the same file, in which case the code stays
// mapped.
bool CModuleLibrary::Unload()
{
    return m_library && m_library->unload();
}
bool CModuleLibrary::IsLoaded() const
{
    return m_library && m_library->isLoaded();
}
QString CModuleLibrary::ErrorString() const
{
    return m_library ? m_library->errorString() : QString();
}
QString CModuleLibrary::FileName() const
{
    return m_library ? m_library->fileName() : QString();
}
void CModuleLibrary::SetLoadHints(QLibrary::LoadHints hints)
{
    if (m_library)
        m_library->setLoadHints(hints);
}
QLibrary::LoadHints CModuleLibrary::LoadHints() const
{
    return m_library ? m_library->loadHints() : QLibrary::LoadHints();
}

void CModuleLibrary::Release()
{
    delete m_library; // QLibrary's destructor does not unload
    m_library = nullptr;
}
