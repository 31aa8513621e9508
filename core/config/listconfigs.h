// Module configurations: which module libraries load, in which order. Every
// configuration is an XML file of its own in the user's etc folder;
// "MainCfg.qxm" there names the one to load at the next start.
#pragma once

#include "modkit/records/configrecords.h"
#include "modkit/records/corerecords.h"

#include <QList>
#include <QString>
#include <QStringList>

class CModuleLibrary;

// One module library of a configuration.
class CConfigModuleItem
{
public:
    CConfigModuleItem();
    CConfigModuleItem(const QString& folder, const QString& fileName, int type, const MODULE_INFO* info,
                      CModuleLibrary* library);
    CConfigModuleItem(const CConfigModuleItem& other);
    CConfigModuleItem& operator=(const CConfigModuleItem& other);

    void SetFolder(const QString& folder) { this->folder = folder; }
    QString FullPath() const { return folder + "/" + fileName; }
    bool FileExists() const;
    bool IsFileName(const QString& name) const;
    bool IsModuleName(const char* name) const;
    bool IsModule(const MODULE_INFO* other) const;
    bool IsModuleFile() const;
    void FillModuleRecord(coreConfigModule* record) const;

    QString fileName;
    QString folder;
    MODULE_INFO info;
    // Set only by the module-folder scan: the library it already opened and
    // tested. The list keeps it; the entry never frees it.
    CModuleLibrary* library = nullptr;
    int typeInConfig = 1; // 0 system, 1 user, 2 memory only, 3 language item
};

// The name the module loader of the core has always used.
using CListConfigModule = CConfigModuleItem;

class CCoreXmlDocument;
class CCoreXmlNode;

class CListConfigItem
{
public:
    CListConfigItem(const QString& filePath, const QString& name, const QString& title, int type);
    explicit CListConfigItem(const QString& filePath);
    CListConfigItem(const CListConfigItem& other);
    CListConfigItem& operator=(const CListConfigItem& other);
    ~CListConfigItem();

    // False with the reason in *error when the file is no readable
    // configuration; an entry that cannot be kept is logged and skipped.
    bool ReadFromXML(const QString& file, bool zeroMissingVersions, QString* error);
    bool ReadFromXML(bool zeroMissingVersions, QString* error = nullptr)
    {
        return ReadFromXML(filePath, zeroMissingVersions, error);
    }
    // False when the file could not be written (logged).
    bool Save() const;

    void AddModuleItem(CConfigModuleItem* item);
    CConfigModuleItem* GetModuleItem(int index) const;
    static CConfigModuleItem* GetModuleItem(const CListConfigItem* configuration, int index);
    int ModuleCount() const { return m_modules.size(); }
    bool HasModule(const QString& fileName) const;
    CConfigModuleItem* FindModuleFile(const QString& fileName) const;
    void DeleteModule(const QString& fileName);
    void SetModulesFolder(const QString& folder);
    void Merge(const CListConfigItem& other);

    void FillConfigInfo(coreConfigInfo* info) const;
    void FillModuleRecords(coreConfigModulesRequest* request) const;
    bool FindModule(coreConfigModule* record) const;

    QString filePath;
    QString name;
    QString title;
    int type = 1;
    int minorVersion = 0;
    int middleVersion = 0;
    int majorVersion = 0;

private:
    void clearModules();
    QList<CConfigModuleItem*> m_modules;
};

class CListConfigs
{
public:
    CListConfigs();
    CListConfigs(const CListConfigs& other);
    CListConfigs& operator=(const CListConfigs& other);
    ~CListConfigs();

    void Clear();
    void Load();
    // Each file that could not be written is logged and added to *failed;
    // false when one failed.
    bool Save(bool withConfigurations, QStringList* failed = nullptr);
    bool SaveMainCfg(QStringList* failed = nullptr);
    void SetNameConfig(const QString& name);
    bool SaveAllConfigs(QStringList* failed = nullptr);

    CListConfigItem* FindByName(const QString& name) const;
    CListConfigItem* GetConfigItem(int index) const;
    CListConfigItem* AddConfig(CListConfigItem* item);
    bool DeleteConfig(const QString& name, bool removeFile);
    CListConfigItem* CreateDefaultConfig(const QString& filePath, const QString& name);
    CModuleLibrary* OpenModuleLibrary(const QString& path, MODULE_INFO* record);
    void AddKnownModules(CListConfigItem* configuration, const QString& folder, const QStringList& known);
    void AddOtherModules(CListConfigItem* configuration, const QString& folder);
    void ReadConfigFiles();
    int AddToCurrentConfig(CConfigModuleItem* item);

    // The configuration messages.
    int FillConfigList(coreConfigListRequest* request) const;
    int GetConfigModules(coreConfigModulesRequest* request) const;
    int FindModule(coreConfigModule* record) const;
    int ImportConfig(const QString& path);
    int AddModule(const coreAddConfigModule* record);

    // The module loader takes over a library the scan opened: the list no
    // longer keeps it and no entry refers to it any more.
    CModuleLibrary* TakeLibrary(CModuleLibrary* library);

    int Count() const { return m_items.size(); }
    CListConfigItem* Current() const { return m_current; }
    CListConfigItem* Active() const { return m_current; }
    const QString& NameConfig() const { return m_nameConfig; }
    bool Modified() const { return m_modified; }
    void SetModified(bool modified) { m_modified = modified; }

    static QStringList KnownModules();
    static QString DefaultName() { return QStringLiteral("QuarneForex"); }
    // The folders of the core in service: the module folder and the user's
    // etc folder.
    static QString ModuleFolder();
    static QString SettingsFolder();

    // The wanted path when no file and no other configuration has it, else
    // the first free "<base>_<n>.<suffix>" beside it; empty when none is free.
    QString freeImportPath(const QString& wanted, const QString& name) const;

private:

    QList<CListConfigItem*> m_items;
    CListConfigItem* m_current = nullptr;
    QString m_nameConfig;
    bool m_modified = true;
    // Libraries opened by the scans of this list (owned).
    QList<CModuleLibrary*> m_libraries;
};

// Copies at most width - 1 bytes and zero-fills the rest of the field.
void CopyConfigText(char* field, int width, const QByteArray& text);
