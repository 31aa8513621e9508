/*
 * Puts an import item into the main menu and runs the dialog behind it, which lists the data files
 * of a folder and copies the checked ones into the history store. CreateMenuConvertor must come
 * first, since it finds the main window without which pressMenuItem does nothing. A folder goes
 * through readMakeFile into m_entries and from there into the table, where row n always stands for
 * entry n. readFile then converts each checked file and hands its candles to the store. It lets
 * events run meanwhile, so m_busy and the disabled widgets keep the dialog alive until it ends.
 */
#include "modules/historystore/convertor.h"

#include "modkit/module/interfacekey.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/historystorerecords.h"
#include "modkit/records/interfacenames.h"
#include "modkit/ui/desktophelpers.h"
#include "modules/drawingtools/lineedit.h"
#include "modules/historystore/historystoremodule.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>

#include <cstring>

namespace {
// The order must match the header labels in buildDialog. ColumnCount stays last, as it gives the
// table its number of columns.
enum Column { ColumnCheck = 0, ColumnName, ColumnPeriod, ColumnFirst, ColumnLast, ColumnType, ColumnCount };

// Cuts the text to units - 1 characters and always ends it with a zero: 300 characters into a
// field of 256 leave 255 and the terminator. The loop runs to length inclusive to write that zero.
void toField(const QString& text, unsigned short* out, int units)
{
    const int length = qMin(text.size(), units - 1);
    // Record fields are packed: a UTF-16 field may start at an odd offset.
    for (int i = 0; i <= length; ++i) {
        const unsigned short unit = i < length ? text.at(i).unicode() : 0;
        std::memcpy(out + i, &unit, sizeof(unit));
    }
}

void copyText(char* out, int size, const char* text)
{
    // strncpy writes no terminator when the text fills the field, so the last byte is set by hand.
    std::strncpy(out, text, size_t(size) - 1);
    out[size - 1] = 0;
}
} // namespace

// ---- dialog -------------------------------------------------------------------

CDialogConvertor::CDialogConvertor(CConvertor* convertor, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_convertor(convertor)
{
    setModal(true);
}

// readFile handles events while it works, so a close can arrive in the middle of an import.
// Accepting it would delete the dialog, and with it the table and progress bar still in use.
void CDialogConvertor::closeEvent(QCloseEvent* event)
{
    if (m_convertor->IsBusy()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Escape gets here without a close event, so it needs the same guard as closeEvent.
void CDialogConvertor::reject()
{
    if (!m_convertor->IsBusy())
        QDialog::reject();
}

// ---- importer -----------------------------------------------------------------

CConvertor::CConvertor(CHistoryStoreModule* store) : m_store(store), m_folder(QDir::currentPath())
{
}

CConvertor::~CConvertor()
{
    // The dialog keeps a plain pointer to this object and must not outlive it. If it has already
    // deleted itself on closing, the QPointer is null and the delete does nothing.
    delete m_dialog.data();
}

std::function<QString(QWidget*, const QString&)>& CConvertor::FolderChooser()
{
    // There is one chooser for the process: assigning through the returned reference changes it
    // for every CConvertor.
    static std::function<QString(QWidget*, const QString&)> chooser = [](QWidget* parent, const QString& start) {
        return QFileDialog::getExistingDirectory(parent, QString(), start, QFileDialog::ShowDirsOnly);
    };
    return chooser;
}

void CConvertor::CreateMenuConvertor()
{
    FX_MESSAGE_CALLBACK send = m_store->SendCallback();
    if (!send)
        return;
    // Kept even when the menu is not found below, since GetUserPath and pressMenuItem send their
    // messages to it.
    m_mainWindow = fx::FindInterface(send, m_store->CoreHandle(), iface::MainWindow, iface::OwnerTolmar, "");
    void* mainMenu =
        fx::FindInterface(send, m_store->CoreHandle(), iface::MainMenu, iface::OwnerTolmar, iface::MainMenuObject);
    if (!mainMenu)
        return;
    mm_menu menu;
    std::memset(&menu, 0, sizeof(menu));
    menu.ownerHandle = m_store->OwnInterface();
    menu.ownerObject = this;
    toField(QStringLiteral("C0030Propes"), menu.name.name, 256);
    menu.name.kind = 0;
    menu.position = 3;
    // Asks for an existing menu of this name first. The record was zeroed, so an id still 0
    // afterwards is taken to mean there is none, and the menu is created. The item below needs the
    // id as its parent.
    send(mainMenu, MM_GET_MENU_ID, reinterpret_cast<FX_WPARAM>(&menu), 0);
    if (menu.id == 0)
        send(mainMenu, MM_CREATE_MENU, reinterpret_cast<FX_WPARAM>(&menu), 0);
    // The item record is a member rather than a local, so the address sent with it stays valid as
    // long as this object lives.
    std::memset(&m_menuItem, 0, sizeof(m_menuItem));
    m_menuItem.ownerHandle = m_store->OwnInterface();
    m_menuItem.ownerObject = this;
    m_menuItem.parentId = menu.id;
    toField(m_store->tr("M0150") + QStringLiteral("..."), m_menuItem.text, 256);
    send(mainMenu, MM_ADD_MENU_ITEM, reinterpret_cast<FX_WPARAM>(&m_menuItem), 0);
}

// Uses the main window's work folder only if the window answers the query with 0 and reports state
// 1. In every other case, also before the window is known, it falls back to the user folder of the
// core.
QString CConvertor::GetUserPath()
{
    FX_MESSAGE_CALLBACK send = m_store->SendCallback();
    if (send && m_mainWindow) {
        mwiGetMultiUserState state{0};
        if (send(m_mainWindow, MWI_GET_MULTI_USER_STATE, reinterpret_cast<FX_WPARAM>(&state), 0) == 0 &&
            state.state == 1)
            return GetWorkFolderFromMain(*m_store, m_mainWindow) + '/';
    }
    return GetPathByFolderType(*m_store, m_store->CoreHandle(), FX_FOLDER_USER);
}

void CConvertor::UpdatePath()
{
    m_folder = GetUserPath();
}

void CConvertor::pressMenuItem(const mm_menu_item*)
{
    if (!m_mainWindow || m_busy)
        return;
    // Stays 0 if no answer comes. No widget matches that, and the dialog then opens without a
    // parent.
    intptr_t window = 0;
    if (FX_MESSAGE_CALLBACK send = m_store->SendCallback())
        send(m_mainWindow, MWI_GET_MAINWINDOW_HANDLE, reinterpret_cast<FX_WPARAM>(&window), 0);
    QWidget* parent = nullptr;
    // The answer is a widget of this process; only a live one is used.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (reinterpret_cast<intptr_t>(widget) == window)
            parent = widget;
    // The widgets must exist before readMakeFile, which fills the path field and the table from
    // the folder used last.
    buildDialog(parent);
    m_dialog->show();
    readMakeFile(m_folder);
}

// Lays out a fresh dialog with fixed positions, which is why its size is fixed too. The table
// starts empty, and readMakeFile fills it.
void CConvertor::buildDialog(QWidget* parent)
{
    // The old widgets are children of the old dialog and go with it. The members pointing to them
    // are QPointers and turn null by themselves.
    delete m_dialog.data();
    m_dialog = new CDialogConvertor(this, parent);
    CDialogConvertor* dialog = m_dialog;
    // Closing destroys the dialog, so the slots check m_table or m_dialog before they touch the
    // widgets.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFixedSize(420, 440);
    dialog->setWindowTitle(m_store->tr("M0150"));

    auto* label = new QLabel(m_store->tr("C0110") + ':', dialog);
    label->setGeometry(10, 10, 250, label->sizeHint().height());
    m_path = new CLineEdit(m_folder, dialog, "folder");
    m_path->setGeometry(10, 40, 355, 20);
    connect(m_path, &QLineEdit::returnPressed, this, &CConvertor::lineEditPressed);
    m_browse = new QPushButton(QStringLiteral("..."), dialog);
    m_browse->setGeometry(370, 40, 40, 20);
    connect(m_browse, &QPushButton::clicked, this, &CConvertor::selectDir);

    m_table = new QTableWidget(0, ColumnCount, dialog);
    m_table->setGeometry(10, 80, 400, 240);
    m_table->setHorizontalHeaderLabels({QString(), m_store->tr("C0028Name"), m_store->tr("M0176"),
                                        m_store->tr("Tra0010"), m_store->tr("Tra0011"), m_store->tr("C0075Type")});
    m_table->setShowGrid(false);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_table->verticalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
    m_table->horizontalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_table->setColumnWidth(ColumnCheck, 24);
    // cellChanged also fires for changes made by code, so every method that alters many cells
    // blocks the table's signals first.
    connect(m_table, &QTableWidget::cellChanged, this, &CConvertor::change);

    m_selectAll = new QPushButton(m_store->tr("M0177"), dialog);
    m_selectAll->setGeometry(10, 330, 120, 25);
    connect(m_selectAll, &QPushButton::clicked, this, &CConvertor::selectAll);
    m_deselect = new QPushButton(m_store->tr("C0042SelectOff"), dialog);
    m_deselect->setGeometry(150, 330, 120, 25);
    connect(m_deselect, &QPushButton::clicked, this, &CConvertor::unSelectAll);
    m_invert = new QPushButton(m_store->tr("C0111"), dialog);
    m_invert->setGeometry(290, 330, 120, 25);
    connect(m_invert, &QPushButton::clicked, this, &CConvertor::inversAll);
    m_progress = new QProgressBar(dialog);
    m_progress->setGeometry(10, 365, 400, 20);
    m_progress->setAlignment(Qt::AlignCenter);
    m_progress->setValue(0);
    m_ok = new QPushButton(m_store->tr("C0049Ok"), dialog);
    m_ok->setGeometry(80, 400, 100, 25);
    connect(m_ok, &QPushButton::clicked, this, &CConvertor::readFile);
    m_reject = new QPushButton(m_store->tr("Tr0019Reject"), dialog);
    m_reject->setGeometry(240, 400, 100, 25);
    connect(m_reject, &QPushButton::clicked, this, &CConvertor::closeConvertor);
}

// Makes the folder current even if it has no index, so the next folder choice starts from it. Ends
// with either a filled table or an empty one with the buttons off.
void CConvertor::readMakeFile(const QString& folder)
{
    m_folder = folder;
    if (m_path)
        m_path->setText(QDir::toNativeSeparators(folder));
    // A folder without an index is an ordinary case: it empties the list without a log line,
    // unlike an index that is refused below.
    if (!QFileInfo::exists(folder + QStringLiteral("/MASTER"))) {
        clearTable();
        return;
    }
    // An index that is no plain file (a pipe, a link to a device) is one
    // the folder does not have.
    QString refused;
    m_entries = eod::ReadMaster(folder, &refused);
    if (!refused.isEmpty()) {
        m_store->LogLine(QStringLiteral("Import: %1/MASTER %2: the folder is not read").arg(folder, refused), 1);
        clearTable();
        return;
    }
    InitTable();
}

// Empties the rows and m_entries together, so no row is left pointing at an entry that is gone.
// The path field and the browse button stay usable for another try.
void CConvertor::clearTable()
{
    if (m_table) {
        QSignalBlocker block(m_table);
        m_table->setRowCount(0);
    }
    m_entries.clear();
    for (QPushButton* button : {m_ok, m_selectAll, m_deselect, m_invert})
        if (button)
            button->setEnabled(false);
}

// Gives every entry a row, also one that cannot be imported. Such rows are hidden rather than left
// out, so that a row number remains a valid index into m_entries.
void CConvertor::InitTable()
{
    if (!m_table)
        return;
    // Without this, each item set below would run change() on a table only partly filled.
    QSignalBlocker block(m_table);
    // Going through zero rows drops the items and type boxes of the previous folder before new
    // rows are made.
    m_table->setRowCount(0);
    m_table->setRowCount(m_entries.size());
    for (int row = 0; row < m_entries.size(); ++row) {
        const eod::MasterEntry& entry = m_entries[row];
        const QString path = eod::DataFilePath(m_folder, entry);
        const QFileInfo data(path);
        // The file must be larger than one record, because the first record slot holds no candle.
        // With records of 28 bytes, a file of 28 is hidden and one of 56 is shown.
        const bool shown = entry.Importable() && data.exists() && data.size() > entry.recordLength;
        auto* check = new QTableWidgetItem;
        check->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        // Hidden rows are checked as well, so a loop over checked rows must also test isRowHidden.
        check->setCheckState(Qt::Checked);
        m_table->setItem(row, ColumnCheck, check);
        m_table->setItem(row, ColumnName, new QTableWidgetItem(QString::fromLatin1(entry.symbol)));
        m_table->setItem(row, ColumnPeriod, new QTableWidgetItem(entry.PeriodText()));
        m_table->setItem(row, ColumnFirst, new QTableWidgetItem(eod::FirstTime(path, entry)));
        m_table->setItem(row, ColumnLast, new QTableWidgetItem(eod::LastTime(path, entry)));
        auto* types = new QComboBox(m_table);
        // A symbol starting with a dot is offered another pair of types. The text chosen here
        // becomes the symbol part of the store request in readFile.
        if (entry.symbol.startsWith('.'))
            types->addItems({QStringLiteral("Last"), QStringLiteral("Proc")});
        else
            types->addItems({QStringLiteral("Bid"), QStringLiteral("Ask")});
        m_table->setCellWidget(row, ColumnType, types);
        m_table->setRowHidden(row, !shown);
    }
    // Every row starts checked, so there is nothing left for the select-all button to do.
    if (m_ok) {
        m_ok->setEnabled(true);
        m_deselect->setEnabled(true);
        m_invert->setEnabled(true);
        m_selectAll->setEnabled(false);
    }
}

bool CConvertor::checked(int row) const
{
    const QTableWidgetItem* item = m_table->item(row, ColumnCheck);
    return item && item->checkState() == Qt::Checked;
}

// Emits cellChanged unless the caller has blocked the table's signals.
void CConvertor::setChecked(int row, bool on)
{
    if (QTableWidgetItem* item = m_table->item(row, ColumnCheck))
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

QString CConvertor::quoteTypeOf(int row) const
{
    const auto* combo = qobject_cast<QComboBox*>(m_table->cellWidget(row, ColumnType));
    return combo ? combo->currentText() : QString();
}

void CConvertor::selectAll()
{
    if (!m_table)
        return;
    {
        // Blocked so that change() does not recount the whole table for each row. The outcome is
        // known here, so the buttons are set directly below.
        QSignalBlocker block(m_table);
        for (int row = 0; row < m_table->rowCount(); ++row)
            if (!m_table->isRowHidden(row))
                setChecked(row, true);
    }
    m_selectAll->setEnabled(false);
    m_deselect->setEnabled(true);
    m_ok->setEnabled(true);
}

// The mirror of selectAll. With nothing checked there is nothing to import, so OK goes off as
// well.
void CConvertor::unSelectAll()
{
    if (!m_table)
        return;
    {
        QSignalBlocker block(m_table);
        for (int row = 0; row < m_table->rowCount(); ++row)
            if (!m_table->isRowHidden(row))
                setChecked(row, false);
    }
    m_selectAll->setEnabled(true);
    m_deselect->setEnabled(false);
    m_ok->setEnabled(false);
}

void CConvertor::inversAll()
{
    if (!m_table)
        return;
    {
        QSignalBlocker block(m_table);
        for (int row = 0; row < m_table->rowCount(); ++row)
            if (!m_table->isRowHidden(row))
                setChecked(row, !checked(row));
    }
    // The outcome depends on what was checked before, so one recount sets the buttons: of 5
    // visible rows with 2 checked, 3 are checked now.
    change(0, ColumnCheck);
}

// Sets the buttons from a fresh count of the visible rows, so it does not matter which row
// changed. Edits in other columns are ignored.
void CConvertor::change(int, int column)
{
    if (column != ColumnCheck || !m_table)
        return;
    int shown = 0;
    int marked = 0;
    for (int row = 0; row < m_table->rowCount(); ++row) {
        if (m_table->isRowHidden(row))
            continue;
        ++shown;
        marked += checked(row);
    }
    // With 5 visible rows, 5 marked is all, 0 marked is none, and 3 is neither, which leaves all
    // three buttons on. With no visible row, 0 equals 0 and counts as all.
    const bool all = marked == shown;
    const bool none = marked == 0 && !all;
    m_selectAll->setEnabled(!all);
    m_deselect->setEnabled(!none);
    m_ok->setEnabled(!none);
}

// Cancelling the chooser empties the list but leaves m_folder as it was.
void CConvertor::selectDir()
{
    const QString folder = FolderChooser()(m_dialog, m_folder);
    if (folder.isEmpty()) {
        clearTable();
        return;
    }
    readMakeFile(folder);
}

void CConvertor::lineEditPressed()
{
    const QString folder = QDir::fromNativeSeparators(m_path ? m_path->text() : QString());
    // Set before the test, so that the chooser opened by selectDir starts at the typed folder when
    // that has no index.
    m_folder = folder;
    if (QFileInfo::exists(folder + QStringLiteral("/MASTER")))
        readMakeFile(folder);
    else
        selectDir();
}

void CConvertor::closeConvertor()
{
    if (m_dialog && !m_busy)
        m_dialog->close();
}

// Imports the checked rows one after another on the calling thread. A file that cannot be opened
// or yields no candles does not stop the others. The dialog closes at the end, whatever the
// outcome.
void CConvertor::readFile()
{
    if (!m_table || m_busy)
        return;
    // Events are handled during the import, so clicks would get through: a new folder or a changed
    // check mark would alter the table and m_entries under the loop.
    for (QWidget* widget :
         std::initializer_list<QWidget*>{m_reject, m_ok, m_selectAll, m_invert, m_deselect, m_browse, m_path, m_table})
        widget->setEnabled(false);
    m_busy = true;
    m_skipped = 0;

    // The rows are collected first, because the progress range needs the total size in bytes
    // before the first file is read.
    QVector<int> rows;
    qint64 total = 0;
    for (int row = 0; row < m_table->rowCount() && row < m_entries.size(); ++row) {
        if (m_table->isRowHidden(row) || !checked(row))
            continue;
        rows << row;
        total += QFileInfo(eod::DataFilePath(m_folder, m_entries[row])).size();
    }
    // QProgressBar counts in int, so sizes are capped at INT_MAX. Beyond 2147483647 bytes in all,
    // the bar is full before the work is done.
    m_progress->setRange(0, int(qMin<qint64>(total, INT_MAX)));
    qint64 before = 0;
    for (int row : rows) {
        const eod::MasterEntry& entry = m_entries[row];
        const QString path = eod::DataFilePath(m_folder, entry);
        const QByteArray symbolText = entry.symbol;
        // Only the part before the first space names the instrument: "EURUSD DAILY" is stored as
        // "EURUSD". The log lines keep the full text.
        const int space = symbolText.indexOf(' ');
        const QByteArray instrument = space < 0 ? symbolText : symbolText.left(space);
        qint64 lastShown = 0;
        const eod::ImportResult result = eod::ReadDataFile(path, entry, [&](qint64 done) {
            // Repaint in steps: every record would cost more than the reading.
            if (done - lastShown < 65536)
                return;
            lastShown = done;
            m_progress->setValue(int(qMin<qint64>(before + done, INT_MAX)));
            QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
        });
        // Adds the whole file size even if reading stopped early or failed, so the bar stays in
        // step with the total.
        before += QFileInfo(path).size();
        m_progress->setValue(int(qMin<qint64>(before, INT_MAX)));
        if (!result.opened)
            m_store->LogLine(QStringLiteral("Import of %1: %2 %3: not imported")
                                 .arg(QString::fromLatin1(symbolText), path, result.why),
                             1);
        m_skipped += result.skipped;
        if (result.skipped)
            m_store->LogLine(QStringLiteral("Import of %1 skipped %2 malformed records")
                                 .arg(QString::fromLatin1(symbolText))
                                 .arg(result.skipped),
                             1);
        // There is nothing to store, or no name to store it under, as when the symbol is empty or
        // starts with a space.
        if (result.candles.isEmpty() || instrument.isEmpty())
            continue;

        SYMBOL_NAME_PERIOD request;
        std::memset(&request, 0, sizeof(request));
        copyText(request.type, sizeof(request.type), iface::Candle);
        copyText(request.owner, sizeof(request.owner), iface::OwnerTolmar);
        copyText(request.name, sizeof(request.name), iface::CandleObject);
        toField(QString::fromLatin1(instrument), request.instrument.name, 255);
        copyText(request.instrument.symbol, sizeof(request.instrument.symbol), quoteTypeOf(row).toLatin1().constData());
        request.instrument.period.letter = entry.period;
        // Only the 'I' period carries its time base: 'I' with 5 asks for a count of 5, while 'D'
        // asks for 0.
        request.instrument.period.count = entry.period == 'I' ? entry.timeBase : 0;
        void* handle = nullptr;
        // Without a handle this entry is passed over and the loop goes on to the next.
        if (m_store->OpenSymbol(&request, &handle) != 0 || !handle)
            continue;
        INSERT_SYMBOL_DATA_REQUEST insert;
        std::memset(&insert, 0, sizeof(insert));
        insert.symbol = handle;
        insert.count = result.candles.size();
        // Points straight into result.candles, which is destroyed at the end of this round. The
        // const_cast is there because the request takes a pointer to non-const data.
        insert.points = const_cast<CCandleDataPoint*>(result.candles.constData());
        m_store->InsertSymbolDataPost(&insert);
        m_store->CloseSymbol(handle);
    }
    // Must be cleared before the close below, or closeEvent would ignore it and the dialog would
    // stay open with its widgets disabled.
    m_busy = false;
    if (m_dialog)
        m_dialog->close();
}
