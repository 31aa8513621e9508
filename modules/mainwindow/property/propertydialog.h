// The modal property dialog: one module's settings page with OK and Cancel.
// OK hands the edited copy back to the page's owner, which may keep the
// dialog open by refusing the values; Cancel, Escape and the close button
// send nothing.
#pragma once

#include <QDialog>

#include <stdexcept>

class CPropertyPage;
class QPushButton;
struct PROPERTY_PAGE;

// Thrown when the dialog is asked for without a page.
class AddIndDialogException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class CPopertyDialog : public QDialog
{
    Q_OBJECT

public:
    // Builds the view of a copy of page; the owner's Widget items learn
    // their areas in page, and the owner hears of the dialog once built.
    CPopertyDialog(PROPERTY_PAGE* page, QWidget* parent);
    ~CPopertyDialog() override;

    CPropertyPage* view() const { return m_view; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

    // Hands the copy back with the apply kind; true unless the owner wrote
    // another kind.
    bool SendMessageOk();

protected slots:
    void ButtonOk();
    void ButtonCancel();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* m_container = nullptr;
    CPropertyPage* m_view = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};
