/*
 * Keeps the text of a combo box to the beginnings of its entries. A typed key goes through
 * QLineEdit first, and changeText then puts the old text back if no entry starts with the new one.
 * Return replaces the text by the shortest matching entry and, like a choice from the list, ends
 * in activatedItem, which passes the entry to the grid. setListCombo has to fill the list first:
 * without entries even an empty text matches nothing.
 */
#include "modules/quotetable/mycombobox.h"

#include "modkit/ui/desktophelpers.h"
#include "modules/quotetable/guilistview.h"
#include "modules/quotetable/tablemodule.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QKeyEvent>
#include <QScrollBar>

CLineEditCombo::CLineEditCombo(CMyComboBox* picker, QWidget* parent, const char* name)
    : QLineEdit(parent), m_picker(picker)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
}

void CLineEditCombo::keyPressEvent(QKeyEvent* event)
{
    try {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            m_picker->setNewText(text());
            // The entry equal to the completed text becomes current and is
            // chosen, as an editable list without insertion does on Return.
            const int index = m_picker->findText(text(), Qt::MatchExactly | Qt::MatchCaseSensitive);
            if (index >= 0) {
                m_picker->setCurrentIndex(index);
                // Setting the index from code does not emit textActivated, so the choice is
                // reported by a direct call.
                m_picker->activatedItem(m_picker->itemText(index));
            }
            event->accept();
            return;
        }
        const QString before = text();
        QLineEdit::keyPressEvent(event);
        m_picker->changeText(text(), before);
    } catch (...) {
        if (CModule* module = GetModule())
            module->ReportUnknownThrow("CLineEditCombo::keyPressEvent");
    }
}

void CLineEditCombo::contextMenuEvent(QContextMenuEvent*)
{
}

CMyComboBox::CMyComboBox(CGUIListView* grid, int column, bool editable, QWidget* parent, const char* name)
    : QComboBox(parent), m_grid(grid), m_column(column)
{
    setEditable(editable);
    if (name)
        setObjectName(QString::fromLatin1(name));
    setInsertPolicy(QComboBox::NoInsert);
    setDuplicatesEnabled(false);
    connect(this, &QComboBox::textActivated, this, &CMyComboBox::activatedItem);
    m_edit = new CLineEditCombo(this, this, nullptr);
    m_edit->clear();
    // The combo box takes ownership of the editor and gives it a default completer, so
    // setCompleter(nullptr) has to come after this call.
    setLineEdit(m_edit);
    // The picker completes on Return itself (the shortest entry); an inline
    // completer would put the longest match into the text while typing.
    setCompleter(nullptr);
    if (view() && view()->verticalScrollBar())
        view()->verticalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
}

void CMyComboBox::setListCombo(const QStringList& entries)
{
    m_entries = entries;
    clearEditText();
    clear();
    for (const QString& entry : entries)
        addItem(entry);
    ComputeMinmimumDropDown(this, 20, -1, -1);
}

bool CMyComboBox::isValue(const QString& text) const
{
    for (const QString& entry : m_entries)
        if (entry.left(text.size()) == text)
            return true;
    return false;
}

QString CMyComboBox::getValue(const QString& text) const
{
    // With EUR/USD.x and EUR/USD listed, the text EUR gives EUR/USD. Among equal lengths the first
    // listed wins.
    QString best;
    bool found = false;
    for (const QString& entry : m_entries)
        if (entry.startsWith(text) && (!found || entry.size() < best.size())) {
            best = entry;
            found = true;
        }
    return found ? best : QString("");
}

void CMyComboBox::setNewText(const QString& text)
{
    m_edit->setText(getValue(text));
}

void CMyComboBox::changeText(const QString& newText, const QString& oldText)
{
    if (!isValue(newText))
        m_edit->setText(oldText);
}

void CMyComboBox::setCurrentText(const QString& text)
{
    QString shown = text;
    shown.remove(QLatin1Char(' '));
    m_edit->setText(shown);
    // Changing the index writes the entry with its spaces into the editor, so the text is set
    // again: "EUR / USD" is shown as EUR/USD. An unlisted text sets index -1, which would leave
    // the editor empty.
    setCurrentIndex(findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
    m_edit->setText(shown);
}

void CMyComboBox::activatedItem(const QString& str)
{
    try {
        setCurrentText(str);
        if (m_grid)
            m_grid->changeComboInstrument(str);
    } catch (...) {
        if (CModule* module = GetModule())
            module->ReportUnknownThrow("CMyComboBox::activatedItem");
    }
}

void CMyComboBox::keyPressEvent(QKeyEvent* event)
{
    // The arrow keys stop here; the base class would step to another entry.
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)
        return;
    QComboBox::keyPressEvent(event);
}

void CMyComboBox::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange)
        ComputeMinmimumDropDown(this, 20, -1, -1);
    QComboBox::changeEvent(event);
}
