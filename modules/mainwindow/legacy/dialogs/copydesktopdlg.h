// Offers a user whose account quotes one price type to copy the workspace
// and convert its instruments to that type, to open it unchanged, or to
// cancel; the opener reads the choice and the don't-show flag.
#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;

class CopyDesktopDlg : public QDialog
{
    Q_OBJECT

public:
    enum Choice { Copy = 0, Open = 1, Cancel = 2 };

    CopyDesktopDlg(QWidget* parent, const QString& priceType, bool dontShow);

    int choice() const { return m_choice; }
    bool dontShow() const { return m_dontShow; }
    QCheckBox* checkBox() const { return m_check; }
    QLabel* message() const { return m_message; }

public slots:
    void OnCopy();
    void OnOpen();
    void OnCancel();

private:
    void take(int choice);

    int m_choice = Cancel;
    bool m_dontShow;
    QCheckBox* m_check = nullptr;
    QLabel* m_message = nullptr;
};
