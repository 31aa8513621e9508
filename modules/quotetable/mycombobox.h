// The in-cell instrument picker: an editable drop-down list that accepts
// only texts beginning some entry and completes Return to the shortest one.
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QStringList>

class CGUIListView;
class CMyComboBox;

// Return never reaches QLineEdit, so returnPressed is not emitted and the combo box does no
// handling of its own.
class CLineEditCombo : public QLineEdit
{
    Q_OBJECT

public:
    CLineEditCombo(CMyComboBox* picker, QWidget* parent, const char* name);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // The picker creates this editor as its child, so it outlives it; the pointer is used without
    // a null check.
    CMyComboBox* m_picker;
};

class CMyComboBox : public QComboBox
{
    Q_OBJECT

public:
    CMyComboBox(CGUIListView* grid, int column, bool editable, QWidget* parent, const char* name);

    void setListCombo(const QStringList& entries);
    // Hides the non-virtual function of QComboBox: a call through a QComboBox pointer runs the
    // base version, which keeps the spaces.
    void setCurrentText(const QString& text);
    bool isValue(const QString& text) const;
    QString getValue(const QString& text) const;
    void setNewText(const QString& text);
    void changeText(const QString& newText, const QString& oldText);
    int column() const { return m_column; }
    CLineEditCombo* editor() const { return m_edit; }

public slots:
    void activatedItem(const QString& str);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // May be null; a choice then changes only the picker.
    CGUIListView* m_grid;
    int m_column;
    QStringList m_entries;
    CLineEditCombo* m_edit = nullptr;
};
