// The levels table: one number per row, a delete mark beside each filled
// row, and always one empty row at the end for the next number.
#pragma once

#include "core/props/horizlinelist.h"
#include "modkit/ui/refusedkeys.h"

#include <QObject>
#include <QPointer>
#include <QTableWidget>
#include <QTableWidgetItem>

#include <QLineEdit>

namespace coreprop {

class CControlLineProperty;
class CPropertyTable;

// A cell of column 0: a line edit that takes numbers.
class CDoubleTableItem : public QObject, public QTableWidgetItem
{
    Q_OBJECT
public:
    CDoubleTableItem(CPropertyTable* table, bool editable);
    void CreateEditor();
    QLineEdit* editor() const { return m_editor; }
    CRefusedKeys* refusedKeys() const { return m_refused; }
    // The table is going: nothing reaches it any more.
    void detach();

public slots:
    void textChanged(const QString& text);
    void lostFocus();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CPropertyTable* m_table;
    QPointer<QLineEdit> m_editor;
    // Owned by the editor.
    QPointer<CRefusedKeys> m_refused;
};

class CPropertyTable : public QTableWidget
{
    Q_OBJECT
public:
    CPropertyTable(CControlLineProperty* owner, const CHorizLineList& levels, QWidget* parent,
                   const char* name = nullptr);
    ~CPropertyTable() override;

    void setLevels(const CHorizLineList& levels);
    // The table's own list, filled again from the rows but the last.
    CHorizLineList& getLevels();
    void InitRows();
    void ChangeTableRow(int row, const QString& text);
    void removeTableRow(int row);
    void clearRowWidgets(int row);
    void clearAllRowWidgets();
    // The editor that made the table is gone.
    void ownerGone() { m_owner = nullptr; }
    bool filling() const { return m_filling; }

public slots:
    void textChanged(const QString& text);
    void itemPressedSlot(QTableWidgetItem* item);

private:
    void addEmptyRow(bool withEditor);

    CHorizLineList m_levels;
    bool m_filling = false;
    bool m_columnsSplit = false;
    CControlLineProperty* m_owner;
};

} // namespace coreprop
