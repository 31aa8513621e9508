// A combo box whose edit line carries edit-menu texts the form hands it, so
// the menu speaks the user's language.
#pragma once

#include <QComboBox>
#include <QString>

class CFxLineEdit;

class CFxComboBox : public QComboBox
{
    Q_OBJECT

public:
    CFxComboBox(QWidget* parent, const char* name);
    // With the flag set the text is chosen from the list, never typed.
    CFxComboBox(bool readOnly, QWidget* parent, const char* name);

    // Undo, redo, cut, copy, paste, clear, select all; a null text takes
    // the English default, any other text (an empty one too) is kept.
    void setPopupMenuText(const QString& undo, const QString& redo, const QString& cut, const QString& copy,
                          const QString& paste, const QString& clear, const QString& selectAll);
    QString popupMenuText(int id) const;
    CFxLineEdit* editLine() const { return m_edit; }

private:
    void install(bool readOnly);

    QString m_texts[7];
    CFxLineEdit* m_edit = nullptr;
};
