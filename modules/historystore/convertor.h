// The end-of-day importer: a main-menu item of the history store opens a
// dialog that lists the entries of a folder's MASTER index and copies the
// chosen ones into the store.
#pragma once

#include "modkit/records/corerecords.h"
#include "modules/historystore/eodfolder.h"

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVector>

#include <functional>

class CHistoryStoreModule;
#include "modules/drawingtools/lineedit.h"

#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>

class CConvertor;

class CDialogConvertor : public QDialog
{
public:
    CDialogConvertor(CConvertor* convertor, QWidget* parent);

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    CConvertor* m_convertor;
};

class CConvertor : public QObject
{
    Q_OBJECT

public:
    explicit CConvertor(CHistoryStoreModule* store);
    ~CConvertor() override;

    // Asks the user for a folder (starting folder in); empty when cancelled.
    // Tests replace it; the default is the toolkit's folder chooser.
    static std::function<QString(QWidget* parent, const QString& start)>& FolderChooser();

    void CreateMenuConvertor();
    void UpdatePath();
    QString GetUserPath();
    void pressMenuItem(const mm_menu_item* item);
    void readMakeFile(const QString& folder);
    void InitTable();
    void clearTable();
    bool IsBusy() const { return m_busy; }
    CDialogConvertor* Dialog() const { return m_dialog; }
    QTableWidget* Table() const { return m_table; }
    CLineEdit* FolderField() const { return m_path; }
    const QString& CurrentFolder() const { return m_folder; }
    // Malformed records skipped by the last import.
    int SkippedRecords() const { return m_skipped; }

public slots:
    void selectDir();
    void readFile();
    void closeConvertor();
    void lineEditPressed();
    void unSelectAll();
    void selectAll();
    void inversAll();
    void change(int row, int column);

private:
    void buildDialog(QWidget* parent);
    QString quoteTypeOf(int row) const;
    bool checked(int row) const;
    void setChecked(int row, bool on);

    CHistoryStoreModule* m_store;
    void* m_mainWindow = nullptr;
    QString m_folder;
    QVector<eod::MasterEntry> m_entries;
    QPointer<CDialogConvertor> m_dialog;
    bool m_busy = false;
    int m_skipped = 0;
    QPointer<QTableWidget> m_table;
    QPointer<QPushButton> m_selectAll;
    QPointer<QPushButton> m_deselect;
    QPointer<QPushButton> m_invert;
    QPointer<QPushButton> m_ok;
    QPointer<QPushButton> m_reject;
    QPointer<QPushButton> m_browse;
    QPointer<QProgressBar> m_progress;
    QPointer<CLineEdit> m_path;
    mm_menu_item m_menuItem{};
};
