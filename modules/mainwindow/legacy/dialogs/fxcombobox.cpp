/*
 * An editable combo box with its own line edit, whose popup menu texts can be replaced. Both
 * constructors go through install, which sets the default texts and puts the edit in place.
 */
#include "modules/mainwindow/legacy/dialogs/fxcombobox.h"

#include "modules/mainwindow/shared/fxlineedit.h"

namespace {
const char* const kDefaults[7] = {"Undo", "Redo", "Cut", "Copy", "Paste", "Clear", "Select all"};
} // namespace

CFxComboBox::CFxComboBox(QWidget* parent, const char* name) : QComboBox(parent)
{
    setObjectName(QString::fromLatin1(name ? name : ""));
    install(false);
}

CFxComboBox::CFxComboBox(bool readOnly, QWidget* parent, const char* name) : QComboBox(parent)
{
    setEditable(readOnly);
    setObjectName(QString::fromLatin1(name ? name : ""));
    install(readOnly);
}

void CFxComboBox::install(bool readOnly)
{
    for (int id = 0; id < 7; ++id)
        m_texts[id] = QString::fromLatin1(kDefaults[id]);
    // setLineEdit hands the edit to the box, which deletes any earlier one, so m_edit lives as
    // long as the box keeps it.
    m_edit = new CFxLineEdit(this, nullptr);
    m_edit->setReadOnly(readOnly);
    // Installing the line edit makes the box editable and hands it the edit.
    setLineEdit(m_edit);
}

void CFxComboBox::setPopupMenuText(const QString& undo, const QString& redo, const QString& cut,
                                   const QString& copy, const QString& paste, const QString& clear,
                                   const QString& selectAll)
{
    const QString* given[7] = {&undo, &redo, &cut, &copy, &paste, &clear, &selectAll};
    // A null string brings back the English default, not the previous text; an empty but non-null
    // string is kept as given.
    for (int id = 0; id < 7; ++id)
        m_texts[id] = given[id]->isNull() ? QString::fromLatin1(kDefaults[id]) : *given[id];
    m_edit->setPopupMenuText(m_texts[0], m_texts[1], m_texts[2], m_texts[3], m_texts[4], m_texts[5], m_texts[6]);
}

QString CFxComboBox::popupMenuText(int id) const
{
    return id >= 0 && id < 7 ? m_texts[id] : QString();
}
