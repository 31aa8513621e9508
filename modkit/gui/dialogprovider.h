// The one place where the modules ask the user something and wait for the
// answer: message boxes, file dialogs and other modal dialogs go through the
// provider in service. The program runs the real dialogs; tests install a
// scripted provider that answers from a queue, so nothing ever blocks on a
// modal loop.
#pragma once

#include <QColor>
#include <QString>

class QDialog;
class QMessageBox;
class QWidget;

class CDialogProvider
{
public:
    virtual ~CDialogProvider() = default;

    // Runs the box and answers what QMessageBox::exec() answers: the standard
    // button, the index of a custom button in the order it was added, or -1
    // when the box closed without a button.
    virtual int execMessageBox(QMessageBox& box) = 0;
    // Runs any other modal dialog; QDialog::Accepted or QDialog::Rejected.
    virtual int execDialog(QDialog& dialog) = 0;
    // An empty text when the user cancelled.
    virtual QString getSaveFileName(QWidget* parent, const QString& caption, const QString& folder,
                                    const QString& filter) = 0;
    virtual QString getOpenFileName(QWidget* parent, const QString& caption, const QString& folder,
                                    const QString& filter) = 0;
    // The colour picked in the colour dialog, or an invalid colour when the
    // user cancelled. A provider that asks no colours answers as cancelled.
    virtual QColor getColor(const QColor& initial, QWidget* parent, const QString& title);
    // An existing folder the user chose, or an empty text when cancelled. A
    // provider that asks no folders answers as cancelled.
    virtual QString getExistingDirectory(QWidget* parent, const QString& caption, const QString& folder);
};

// The real dialogs.
class CRealDialogProvider : public CDialogProvider
{
public:
    int execMessageBox(QMessageBox& box) override;
    int execDialog(QDialog& dialog) override;
    QString getSaveFileName(QWidget* parent, const QString& caption, const QString& folder,
                            const QString& filter) override;
    QString getOpenFileName(QWidget* parent, const QString& caption, const QString& folder,
                            const QString& filter) override;
    // The toolkit's own dialog, never the platform's.
    QColor getColor(const QColor& initial, QWidget* parent, const QString& title) override;
    // The toolkit's own dialog, folders only.
    QString getExistingDirectory(QWidget* parent, const QString& caption, const QString& folder) override;
};

namespace fx {
// The provider in service. Every module of the process sees the same one (it
// is kept on the application object, not in the module's own copy of this
// library); without one set, the real dialogs.
CDialogProvider& Dialogs();
// Installs a provider for the whole process; null returns to the real dialogs.
// The caller keeps ownership and uninstalls it before deleting it.
void SetDialogProvider(CDialogProvider* provider);
} // namespace fx
