// Holder of one QLibrary, shared by the module loader and the module scan of
// the configurations.
#pragma once

#include <QLibrary>
#include <QString>

class CModuleLibrary
{
public:
    CModuleLibrary();
    explicit CModuleLibrary(const QString& fileName);
    CModuleLibrary(const QString& fileName, const QString& version);
    CModuleLibrary(const QString& fileName, int version);
    ~CModuleLibrary();

    void SetFileName(const QString& fileName);
    void SetFileNameAndVersion(const QString& fileName, const QString& version);
    void SetFileNameAndVersion(const QString& fileName, int version);
    bool Load();
    QFunctionPointer Resolve(const char* symbol);
    // A module entry point: its plain name first, then with a leading underscore.
    template <class F> F ResolveEntry(const char* name)
    {
        QFunctionPointer f = Resolve(name);
        if (!f)
            f = Resolve(QByteArray("_").append(name).constData());
        return reinterpret_cast<F>(f);
    }
    bool Unload();
    bool IsLoaded() const;
    QString ErrorString() const;
    QString FileName() const;
    void SetLoadHints(QLibrary::LoadHints hints);
    QLibrary::LoadHints LoadHints() const;
    // Deletes the QLibrary object without unloading the library: code of a
    // module stays mapped until the process ends.
    void Release();

private:
    QLibrary* m_library;
};
