// The configurations dialog: edits a working copy of the core's list of
// configurations; the core's list and the files change only on OK, except
// that deleting a configuration deletes its file at once.
#pragma once

#include "core/config/configdialog.h"
#include "modkit/records/corerecords.h"

#include <QString>
#include <QTreeWidgetItem>

#include <memory>

class CConfigModuleItem;
class CListConfigItem;
class CListConfigs;
class QStyleOptionViewItem;

// One row of the configuration tree.
class CConfigViewItem : public QTreeWidgetItem
{
public:
    CConfigViewItem(QTreeWidget* tree, CListConfigItem* configuration, const CListConfigs* list);
    CListConfigItem* Configuration() const { return m_configuration; }
    // The configuration the next start loads is drawn red, and red on yellow
    // when selected.
    void AdjustRowPalette(QStyleOptionViewItem& option) const;

private:
    CListConfigItem* m_configuration;
    const CListConfigs* m_list;
};

// One row of the module tree.
class CModuleViewItem : public QTreeWidgetItem
{
public:
    CModuleViewItem(QTreeWidget* tree, CConfigModuleItem* entry);
    CConfigModuleItem* Entry() const { return m_entry; }

private:
    CConfigModuleItem* m_entry;
};

// True when the file is a module library of this core's interface version;
// *info then holds the module's description. Only a library in the module
// folder is opened (opening runs its static initialisers); it is unloaded
// again on every path.
bool CheckModuleLibrary(QWidget* parent, const QString& path, MODULE_INFO* info);

class CMyConfigDialog : public ConfigDialog
{
    Q_OBJECT
public:
    CMyConfigDialog(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                    Qt::WindowFlags flags = Qt::WindowFlags());
    ~CMyConfigDialog() override;

    void FillListConfig();
    void FillListItems(const QString& configuration, const QString& selectFile);
    const CListConfigs& WorkingList() const { return *m_list; }

public slots:
    void changeConfig(const QString& name) override;
    void EditConfig() override;
    void DeleteConfig() override;
    void AddModule() override;
    void OkExit() override;
    void DeleteModule() override;
    void changeModulePos(QTreeWidgetItem* item, int column) override;
    void SetNextLoadConfig() override;
    void changeConfigPos(QTreeWidgetItem* item, int column) override;
    void AddConfig() override;
    void CancelExit() override;
    void showHelp() override;

protected slots:
    void languageChange() override;

private:
    CListConfigItem* currentConfiguration() const;
    int ask(const char* titleKey, const QString& what);
    void inform(const QString& text);

    std::unique_ptr<CListConfigs> m_list;
    QString m_startNameConfig;
};
