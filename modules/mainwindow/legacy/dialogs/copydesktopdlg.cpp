/*
 * Lays out a modal question with a message, a check box and three buttons. Each button's slot
 * records its choice and the box through take, then closes the dialog, and the opener reads both
 * afterwards.
 */
#include "modules/mainwindow/legacy/dialogs/copydesktopdlg.h"

#include "modules/mainwindow/legacy/layout/legacyseams.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

CopyDesktopDlg::CopyDesktopDlg(QWidget* parent, const QString& priceType, bool dontShow)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::MSWindowsFixedSizeDialogHint),
      m_dontShow(dontShow)
{
    setModal(true);
    setFixedSize(460, 180);
    setWindowTitle(legacy::text("M0374"));
    m_message = new QLabel(this);
    m_message->setGeometry(10, 10, width() - 20, 80);
    m_message->setFrameShape(QFrame::StyledPanel);
    m_message->setFrameShadow(QFrame::Sunken);
    m_message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_message->setWordWrap(true);
    // The comparison is exact and case-sensitive; any price type other than "Middle" gets the
    // second message.
    m_message->setText(legacy::text(priceType == QLatin1String("Middle") ? "M0375" : "M0378"));
    m_check = new QCheckBox(legacy::text("M0379"), this);
    m_check->setGeometry(10, m_message->height() + 20, 400, m_check->sizeHint().height());
    m_check->setChecked(dontShow);
    // Keys and actions are paired by index, so they must be reordered together.
    const char* keys[3] = {"M0376", "M0377", "C0007Cancel"};
    void (CopyDesktopDlg::*actions[3])() = {&CopyDesktopDlg::OnCopy, &CopyDesktopDlg::OnOpen, &CopyDesktopDlg::OnCancel};
    for (int i = 0; i < 3; ++i) {
        auto* button = new QPushButton(legacy::text(keys[i]), this);
        button->setObjectName(QString::fromLatin1(keys[i]));
        // The buttons start at x = 10, 160 and 310; the last ends at 450, leaving the same margin
        // of 10 in the width of 460.
        button->setGeometry(10 + 150 * i, 140, 140, button->sizeHint().height());
        connect(button, &QPushButton::clicked, this, actions[i]);
    }
}

// Runs only from the three buttons. Escape or the close box rejects without it, so the choice
// stays at its initial Cancel and the flag keeps the value given to the constructor.
void CopyDesktopDlg::take(int choice)
{
    m_dontShow = m_check->isChecked();
    m_choice = choice;
}

void CopyDesktopDlg::OnCopy()
{
    take(Copy);
    accept();
}

void CopyDesktopDlg::OnOpen()
{
    take(Open);
    accept();
}

void CopyDesktopDlg::OnCancel()
{
    take(Cancel);
    reject();
}
