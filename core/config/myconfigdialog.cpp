/*
 * Lets the user add, edit and delete module configurations, choose the one for the next start, and
 * change the module libraries in them. The dialog edits a working copy of the core's configuration
 * list, and the rows of its two trees hold plain pointers into that copy. Whatever removes a
 * configuration or a module entry must therefore clear the affected rows first and fill the trees
 * again afterwards. Buttons act on the current configuration row or on the name in the combo box.
 * OkExit assigns the working copy back to the core's list and saves it, while CancelExit leaves
 * the core's list alone.
 */
#include "core/config/myconfigdialog.h"

#include "core/app/core.h"
#include "core/app/corecontext.h"
#include "core/config/listconfigs.h"
#include "core/config/mynameconfig.h"
#include "modkit/gui/dialogprovider.h"
#include "modkit/settings/brokenfile.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QLibrary>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionViewItem>
#include <QTabWidget>

#include <algorithm>
#include <cstring>

// Stays at file scope because Q_INIT_RESOURCE declares an extern function and does not work inside
// a namespace. It may be called again for every dialog that is built.
static void initCorePictures()
{
    Q_INIT_RESOURCE(corepictures);
}

namespace {
// Without a core the key itself is shown, so the dialog can still be built and read.
QString text(const char* key)
{
    CCore* core = CCore::Instance();
    return core ? core->Translate(key) : QString::fromLatin1(key);
}

void logLine(const QString& line)
{
    CoreTextLog().addMessage(line, 0);
}

// Major 2, middle 0 and minor 15 give "2.0.15". The arguments run from major to minor, while the
// dialogs below hand the numbers over starting with minor.
QString versionText(int major, int middle, int minor)
{
    return QString::asprintf("%d.%d.%d", major, middle, minor);
}

// Types 0, 2 and 3 are the entries that are no user module; type 1 gives false. The result picks
// the row's icon and decides whether the delete button is enabled.
bool isProgramEntry(int type)
{
    return type == 0 || type == 2 || type == 3;
}

// Resolves the plain name, else the one with a leading underscore.
QFunctionPointer resolveEntry(QLibrary& library, const char* name)
{
    if (QFunctionPointer entry = library.resolve(name))
        return entry;
    // The temporary byte array lives until the end of the full expression, so the pointer stays
    // valid during the lookup. A null result means that neither spelling was found.
    return library.resolve((QByteArray("_") + name).constData());
}

void showBox(QMessageBox::Icon icon, QWidget* parent, const QString& title, const QString& body)
{
    QMessageBox box(icon, title, body, QMessageBox::Ok, parent);
    fx::Dialogs().execMessageBox(box);
}
} // namespace

// ---- rows ----------------------------------------------------------------------

CConfigViewItem::CConfigViewItem(QTreeWidget* tree, CListConfigItem* configuration, const CListConfigs* list)
    : QTreeWidgetItem(tree), m_configuration(configuration), m_list(list)
{
    // Set after the row is in the tree, so that every row built reports
    // itself to the tree as changed.
    setIcon(0, QIcon(configuration->type != 0 ? ":/UserConfig.png" : ":/SysConfig.png"));
    // The texts are copies taken now. A later change of name or version shows up only when the
    // rows are built again, which is why EditConfig refills the list.
    setText(0, configuration->name);
    setText(1, versionText(configuration->majorVersion, configuration->middleVersion, configuration->minorVersion));
}

// Marks the configuration chosen for the next start in red, and in red on yellow when its row is
// selected. The names are compared at each drawing, so a new choice needs a repaint but no new
// rows.
void CConfigViewItem::AdjustRowPalette(QStyleOptionViewItem& option) const
{
    if (!m_configuration || !m_list || m_configuration->name != m_list->NameConfig())
        return;
    option.palette.setColor(QPalette::All, QPalette::Text, Qt::red);
    if (option.state & QStyle::State_Selected) {
        option.palette.setColor(QPalette::All, QPalette::Highlight, Qt::yellow);
        option.palette.setColor(QPalette::All, QPalette::HighlightedText, Qt::red);
    }
}

CModuleViewItem::CModuleViewItem(QTreeWidget* tree, CConfigModuleItem* entry) : QTreeWidgetItem(tree), m_entry(entry)
{
    setIcon(0, QIcon(isProgramEntry(entry->typeInConfig) ? ":/SysModule.png" : ":/UserModule.png"));
    // The name is a fixed-size field that may be filled to its last byte without a terminator, so
    // the length is bounded by the field size.
    setText(0, QString::fromLocal8Bit(entry->info.name, int(strnlen(entry->info.name, sizeof(entry->info.name)))));
    setText(1, versionText(int(entry->info.majorVersion), int(entry->info.middleVersion),
                           int(entry->info.minorVersion)));
}

void CTreeWidget::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (const auto* row = dynamic_cast<const CConfigViewItem*>(itemFromIndex(index))) {
        // The option is const and belongs to the caller, so the palette is changed in a copy. Rows
        // of other kinds are drawn with the option as it came.
        QStyleOptionViewItem adjusted(option);
        row->AdjustRowPalette(adjusted);
        QTreeWidget::drawRow(painter, adjusted, index);
        return;
    }
    QTreeWidget::drawRow(painter, option, index);
}

// ---- the library check -----------------------------------------------------------

bool CheckModuleLibrary(QWidget* parent, const QString& path, MODULE_INFO* info)
{
    if (!info)
        return false;
    CCore* core = CCore::Instance();
    // Tested before the load, because loading a library already runs its static initialisers.
    if (!core || !core->IsInModuleFolder(path)) {
        logLine(QString("Library %1 not loading - not in the module folder").arg(path));
        return false;
    }
    QLibrary library(path);
    // The one failure that shows a box of its own here; the others are written to the log, and
    // AddModule tells the user about a false result anyway.
    if (!library.load()) {
        const QString failure = QString("Library %1 not loading").arg(path);
        showBox(QMessageBox::Critical, parent, text("C0071Warn"), failure);
        logLine(failure);
        return false;
    }
    // Shared exit for failures after a successful load: the QLibrary destructor does not unload,
    // so it is done here. Both parts are handed to arg in one call, so a "%2" within the path is
    // not taken for a place marker.
    const auto fail = [&](const QString& why) {
        library.unload();
        logLine(QString("Library %1 not loading%2").arg(path, why));
        return false;
    };
    auto getInfo = reinterpret_cast<FX_GET_MODULE_INFO>(resolveEntry(library, "GetModuleInfo"));
    if (!getInfo)
        return fail(" not found GetModuleInfo");
    static const char unknown[] = "<Unknown module>";
    // Copied with its terminating zero and before the library is asked, so a library that leaves
    // the name alone still gets a readable one.
    std::memcpy(info->name, unknown, sizeof(unknown));
    // From here on the record may be filled although a later test fails; a caller may rely on it
    // only when the result is true.
    getInfo(info);
    if (!resolveEntry(library, "Initialize"))
        return fail(" not found Initialize");
    if (!resolveEntry(library, "ReceiveMessage"))
        return fail(" not found ReceiveMessage");
    // The versions must be equal; a library built for a newer interface is refused just like one
    // built for an older one.
    if (info->coreVersion != FX_CORE_INTERFACE_VERSION)
        return fail(" - not mismatch version core");
    // The check keeps nothing loaded. What the caller needs has been written to its own record by
    // now.
    library.unload();
    return true;
}

// ---- the dialog ---------------------------------------------------------------

CMyConfigDialog::CMyConfigDialog(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : ConfigDialog(parent, name, modal, flags)
{
    initCorePictures();
    CCore* core = CCore::Instance();
    // All edits go to this copy, so the core's own list stays as it is until OkExit.
    m_list.reset(core ? new CListConfigs(core->Configurations()) : new CListConfigs());
    // Choosing the next-load configuration here never writes MainCfg.qxm.
    m_list->SetModified(false);

    setWindowIcon(QIcon(":/config.png"));
    setWindowTitle(text("CO0001"));

    FillListConfig();
    FillListItems(comboBox3->currentText(), QString());

    // Kept for CancelExit, which puts this name back.
    m_startNameConfig = m_list->NameConfig();
    // Equal minimum and maximum sizes fix the dialog at its present size.
    setMinimumSize(size());
    setMaximumSize(size());
    languageChange();
}

// Members are destroyed before the QWidget base deletes its child widgets. Without these calls the
// rows would outlive the working list they point into.
CMyConfigDialog::~CMyConfigDialog()
{
    // The rows point into the working list: they go first.
    listConfig->clear();
    listViewItems->clear();
}

// Sets every text anew from its key and keeps no state, so it can run again whenever the language
// changes.
void CMyConfigDialog::languageChange()
{
    setWindowTitle(text("CO0001"));
    tabWidget->setTabText(tabWidget->indexOf(Widget8), text("CO0002"));
    tabWidget->setTabText(tabWidget->indexOf(Widget9), text("CO0003"));
    buttonGroup3->setTitle(text("CO0002"));
    m_qbAddConfig->setText(text("M0102"));
    m_qbEditConfig->setText(text("M0047"));
    SetAcvate->setText(text("C0128"));
    m_qbDelConfig->setText(text("C0015Delete"));
    m_qbAddItem->setText(text("M0102"));
    m_qbDelItem->setText(text("C0015Delete"));
    buttonHelp->setText(text("C0081"));
    // Must follow setText, which clears a button's shortcut when the new text defines none.
    buttonHelp->setShortcut(QKeySequence("F1"));
    buttonOk->setText(text("C0049Ok"));
    buttonCancel->setText(text("C0007Cancel"));
    const QStringList header{text("C0028Name"), text("C0086")};
    listConfig->setHeaderLabels(header);
    listViewItems->setHeaderLabels(header);
    LabelTitle->setText(text("CO0012Message"));
}

void CMyConfigDialog::FillListConfig()
{
    comboBox3->clear();
    listConfig->clear();
    // The loop ends at the null pointer returned for an index past the end.
    for (int i = 0; CListConfigItem* configuration = m_list->GetConfigItem(i); ++i) {
        auto* row = new CConfigViewItem(listConfig, configuration, m_list.get());
        if (i == 0)
            listConfig->setCurrentItem(row);
        comboBox3->addItem(configuration->name);
        FillListItems(comboBox3->currentText(), QString());
    }
    // The tree is sorted but the combo box keeps the list's order. Both still start on the same
    // configuration, the first of the list, wherever its row lands in the tree.
    listConfig->sortItems(0, Qt::AscendingOrder);
    comboBox3->setCurrentIndex(0);
}

void CMyConfigDialog::FillListItems(const QString& configuration, const QString& selectFile)
{
    // Looked up before anything is cleared: an unknown or empty name leaves the module rows as
    // they are.
    CListConfigItem* found = m_list->FindByName(configuration);
    if (!found)
        return;
    listViewItems->clear();
    for (int i = 0; CConfigModuleItem* entry = found->GetModuleItem(i); ++i) {
        auto* row = new CModuleViewItem(listViewItems, entry);
        // The first entry becomes current as a fallback and a later match replaces it. With a.so
        // and b.so in the list and b.so to select, a.so is current for one round, then b.so.
        if (i == 0 || entry->fileName == selectFile)
            listViewItems->setCurrentItem(row);
    }
    listViewItems->sortItems(0, Qt::AscendingOrder);
}

// Null when no row is current; callers must test for it, as an empty list has no current row.
CListConfigItem* CMyConfigDialog::currentConfiguration() const
{
    const auto* row = dynamic_cast<const CConfigViewItem*>(listConfig->currentItem());
    return row ? row->Configuration() : nullptr;
}

void CMyConfigDialog::changeConfig(const QString& name)
{
    FillListItems(name, QString());
}

void CMyConfigDialog::changeConfigPos(QTreeWidgetItem* item, int)
{
    const auto* row = dynamic_cast<const CConfigViewItem*>(item);
    if (!row || !row->Configuration())
        return;
    // Type 0 is a system configuration, for which editing and deleting are switched off.
    const bool user = row->Configuration()->type != 0;
    m_qbEditConfig->setEnabled(user);
    m_qbDelConfig->setEnabled(user);
}

void CMyConfigDialog::changeModulePos(QTreeWidgetItem* item, int)
{
    const auto* row = dynamic_cast<const CModuleViewItem*>(item);
    if (!row || !row->Entry())
        return;
    m_qbDelItem->setEnabled(!isProgramEntry(row->Entry()->typeInConfig));
}

void CMyConfigDialog::AddConfig()
{
    CmyNameConfig question(this);
    if (fx::Dialogs().execDialog(question) != QDialog::Accepted)
        return;
    const QString name = question.Name();
    if (m_list->FindByName(name))
        return;
    // Another configuration's file, or a file the list does not know, is
    // never taken over: the new configuration gets a free file name.
    const QString wanted = CListConfigs::SettingsFolder() + "/" + name + ".xml";
    const QString path = m_list->freeImportPath(wanted, name);
    if (path.isEmpty()) {
        logLine("Error in <CMyConfigDialog::AddConfig> no free file name for " + wanted);
        return;
    }
    CListConfigItem* created = m_list->CreateDefaultConfig(path, name);
    if (!created)
        return;
    created->minorVersion = question.Minor();
    created->middleVersion = question.Middle();
    created->majorVersion = question.Major();
    // The list returns the same pointer when it has taken the configuration over. With any other
    // result the object still belongs to this method and is deleted here.
    if (m_list->AddConfig(created) != created) {
        delete created;
        return;
    }
    FillListConfig();
}

void CMyConfigDialog::EditConfig()
{
    CListConfigItem* configuration = currentConfiguration();
    if (!configuration)
        return;
    NameConfigValues values;
    values.name = configuration->name;
    values.minor = configuration->minorVersion;
    values.middle = configuration->middleVersion;
    values.major = configuration->majorVersion;
    CmyNameConfig question(values, this);
    if (fx::Dialogs().execDialog(question) != QDialog::Accepted)
        return;
    // Two configurations of one name: at the next start only one of them
    // would be read and the other would silently disappear.
    CListConfigItem* named = m_list->FindByName(question.Name());
    // With an unchanged name the lookup finds the edited configuration itself, so comparing
    // pointers lets a change of the version numbers alone pass.
    if (named && named != configuration) {
        logLine("Error in <CMyConfigDialog::EditConfig> another configuration has the name " + question.Name());
        // The user pressed OK and sees nothing change: say why.
        inform(QString("Another configuration has the name %1. The name is not changed.").arg(question.Name()));
        return;
    }
    // The name changes but filePath does not, so a renamed configuration keeps its file.
    configuration->name = question.Name();
    m_list->SetNameConfig(configuration->name);
    configuration->minorVersion = question.Minor();
    configuration->middleVersion = question.Middle();
    configuration->majorVersion = question.Major();
    FillListConfig();
}

// Returns 0 for OK and 1 for everything else, Escape and closing the box included, so callers go
// on only at 0. The question is the translated text followed by the given name and " ?".
int CMyConfigDialog::ask(const char* titleKey, const QString& what)
{
    QMessageBox box(QMessageBox::Question, text(titleKey), text("CO0006") + " " + what + " ?", QMessageBox::NoButton,
                    this);
    QPushButton* ok = box.addButton(text("C0049Ok"), QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(text("C0007Cancel"), QMessageBox::RejectRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(cancel);
    fx::Dialogs().execMessageBox(box);
    return box.clickedButton() == ok ? 0 : 1;
}

void CMyConfigDialog::inform(const QString& body)
{
    showBox(QMessageBox::Information, this, text("C0071Warn") + "!", body);
}

void CMyConfigDialog::DeleteConfig()
{
    CListConfigItem* configuration = currentConfiguration();
    if (!configuration)
        return;
    // A copy, since the name is still needed while the configuration that holds it is being
    // deleted.
    const QString name = configuration->name;
    if (ask("CO0004", name) != 0)
        return;
    // The rows point at the configuration that goes now.
    listViewItems->clear();
    listConfig->clear();
    m_list->DeleteConfig(name, true);
    FillListConfig();
    FillListItems(comboBox3->currentText(), QString());
}

void CMyConfigDialog::SetNextLoadConfig()
{
    CListConfigItem* configuration = currentConfiguration();
    if (!configuration)
        return;
    m_list->SetNameConfig(configuration->name);
    // No row has changed, so the tree would not repaint by itself; the red marking moves with this
    // update.
    listConfig->viewport()->update();
}

void CMyConfigDialog::AddModule()
{
    CListConfigItem* configuration = m_list->FindByName(comboBox3->currentText());
    if (!configuration)
        return;
    // The chooser starts where libraries can be taken from at all.
    const QString chosen =
        fx::Dialogs().getOpenFileName(this, QString(), CListConfigs::ModuleFolder(), QStringLiteral("*.so"));
    if (chosen.isEmpty())
        return;
    const QFileInfo file(chosen);
    const QString fileName = file.fileName();
    // Compares the bare file name, without its folder, and comes before the check so that a known
    // library is not loaded for nothing.
    if (configuration->HasModule(fileName)) {
        inform(text("CO0007") + " " + fileName + " " + text("CO0008"));
        return;
    }
    MODULE_INFO info;
    // Fields the library does not fill in then read as zero.
    std::memset(&info, 0, sizeof(info));
    if (!CheckModuleLibrary(this, file.absoluteFilePath(), &info)) {
        inform(text("CO0007") + " " + fileName + " " + text("CO0009"));
        return;
    }
    // Type 1 marks a user module, which can be deleted again. The library pointer is null because
    // the check has already unloaded the file.
    configuration->AddModuleItem(new CConfigModuleItem(file.absolutePath(), fileName, 1, &info, nullptr));
    FillListItems(comboBox3->currentText(), fileName);
}

void CMyConfigDialog::DeleteModule()
{
    const auto* row = dynamic_cast<const CModuleViewItem*>(listViewItems->currentItem());
    if (!row || !row->Entry() || row->Entry()->typeInConfig == 0)
        return;
    CListConfigItem* configuration = m_list->FindByName(comboBox3->currentText());
    if (!configuration)
        return;
    CConfigModuleItem* entry = row->Entry();
    // Copied before the rows and then the entry disappear; neither row nor entry may be used after
    // the two calls below.
    const QString fileName = entry->fileName;
    if (ask("CO0005", QString::fromLocal8Bit(entry->info.name, int(strnlen(entry->info.name, sizeof(entry->info.name))))) != 0)
        return;
    listViewItems->clear();
    configuration->DeleteModule(fileName);
    FillListItems(comboBox3->currentText(), QString());
}

void CMyConfigDialog::OkExit()
{
    CCore* core = CCore::Instance();
    if (!core)
        return;
    CListConfigs& configurations = core->Configurations();
    configurations = *m_list;
    // Set after the assignment, so that the false given to the working copy in the constructor
    // cannot remain in the core's list.
    configurations.SetModified(true);
    QStringList failed;
    if (!configurations.Save(true, &failed)) {
        // Each failure is in the core's log already; the previous content of
        // each file stays under its backup name. The user hears of a file
        // once a run: what the saves have told already is not named again.
        failed.erase(std::remove_if(failed.begin(), failed.end(),
                                    [](const QString& path) { return !fx::FirstNoticeOfFile(path); }),
                     failed.end());
        if (failed.isEmpty())
            return;
        showBox(QMessageBox::Warning, this, text("C0071Warn"),
                QString("These files could not be written:\n%1").arg(failed.join("\n")));
    }
}

// The rows go before the working list is emptied, since they point into it. The core's list needs
// no undoing, as nothing has been assigned to it.
void CMyConfigDialog::CancelExit()
{
    listViewItems->clear();
    comboBox3->clear();
    listConfig->clear();
    m_list->SetNameConfig(m_startNameConfig);
    m_list->Clear();
    m_list->Load();
    reject();
}

void CMyConfigDialog::showHelp()
{
    // Without a core the request is dropped silently. The cast hands the UTF-16 text over as the
    // plain 16-bit units that ShowHelp takes.
    if (CCore* core = CCore::Instance())
        core->ShowHelp(reinterpret_cast<const unsigned short*>(QStringLiteral("conf_new.htm").utf16()));
}
