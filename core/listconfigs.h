// Module configurations: which module libraries load, in which order.
#pragma once

#include "corerecords.h"

#include <QList>
#include <QString>

class CModuleLibrary;

// One module of a configuration.
struct CListConfigModule
{
    QString fileName;
    QString folder;
    MODULE_INFO info;
    CModuleLibrary* library = nullptr;   // from the module scan; the loader takes it over

    CListConfigModule();
    ~CListConfigModule();
};

class CListConfigItem
{
public:
    CListConfigItem(const QString& name, const QString& internalName, const QString& title, int type);
    ~CListConfigItem();
    CListConfigItem(const CListConfigItem&) = delete;
    CListConfigItem& operator=(const CListConfigItem&) = delete;

    static CListConfigModule* GetModuleItem(CListConfigItem* configuration, int index);
    int ModuleCount() const { return m_modules.size(); }
    void AddModule(CListConfigModule* module) { m_modules.append(module); }

    QString name;
    QString internalName;
    QString title;
    int type;
    int minorVersion = 0;
    int middleVersion = 0;
    int majorVersion = 0;

private:
    QList<CListConfigModule*> m_modules;
};

class CListConfigs
{
public:
    CListConfigs() = default;
    ~CListConfigs();
    CListConfigs(const CListConfigs&) = delete;
    CListConfigs& operator=(const CListConfigs&) = delete;

    // moduleFolder: where the module libraries lie; settingsFolder: the
    // user's settings folder that holds the configuration files.
    void Load(const QString& moduleFolder, const QString& settingsFolder);
    CListConfigItem* Active() const { return m_active; }
    int Count() const { return m_items.size(); }
    CListConfigItem* At(int index) const { return m_items.value(index); }

private:
    void BuildDefault(const QString& moduleFolder);

    QList<CListConfigItem*> m_items;
    CListConfigItem* m_active = nullptr;
    bool m_modified = false;
};
