/*
 * Puts a warning with a Yes and a No button in a modal dialog and keeps the reply in m_answer.
 * Both buttons close it through accept, so the dialog's result cannot tell Yes from No and the
 * caller has to read answer(). The texts come from languageChange, at construction and at each
 * language change.
 */
#include "modules/mainwindow/legacy/dialogs/savequestiondlg.h"

#include "modules/mainwindow/legacy/layout/legacyseams.h"

#include <QEvent>
#include <QFrame>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

// The modal argument and the flags are ignored: the dialog is modal whatever is passed, and its
// window flags are fixed.
SaveQuestionDlg::SaveQuestionDlg(QWidget* parent, const char* name, bool, Qt::WindowFlags)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint)
{
    setObjectName(QString::fromLatin1(name ? name : "saveQuestionDlg"));
    setModal(true);
    m_panel = new QFrame(this);
    m_panel->setGeometry(0, 0, 360, 80);
    m_panel->setFrameShape(QFrame::StyledPanel);
    m_panel->setFrameShadow(QFrame::Sunken);
    QPalette colours = m_panel->palette();
    colours.setColor(QPalette::All, m_panel->backgroundRole(), QColor(240, 240, 233));
    m_panel->setPalette(colours);
    m_panel->setAutoFillBackground(true);
    m_yes = new QPushButton(m_panel);
    m_yes->setGeometry(36, 50, 82, 25);
    m_yes->setAutoDefault(true);
    // Enter answers Yes, which also receives the focus at the end of the constructor.
    m_yes->setDefault(true);
    m_no = new QPushButton(m_panel);
    m_no->setGeometry(189, 50, 82, 25);
    m_question = new QLabel(m_panel);
    m_question->setGeometry(55, 1, 240, 45);
    m_question->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_question->setWordWrap(true);
    m_icon = new QLabel(m_panel);
    m_icon->setGeometry(10, 5, 32, 32);
    m_icon->setPixmap(QMessageBox::standardIcon(QMessageBox::Warning));
    m_icon->setScaledContents(true);
    setWindowIcon(QIcon(QStringLiteral(":/biglogo.png")));
    languageChange();
    resize(minimumSizeHint().expandedTo(QSize(308, 80)));
    connect(m_yes, &QPushButton::clicked, this, &SaveQuestionDlg::okClicked);
    connect(m_no, &QPushButton::clicked, this, &SaveQuestionDlg::noClicked);
    m_yes->setFocus(Qt::OtherFocusReason);
}

void SaveQuestionDlg::languageChange()
{
    setWindowTitle(legacy::text("C0071Warn"));
    m_yes->setText(legacy::text("C0078"));
    m_no->setText(legacy::text("C0077"));
    m_question->setText(legacy::text("M0062"));
}

void SaveQuestionDlg::changeEvent(QEvent* event)
{
    // Until the buttons exist there is nothing to retitle, and the event goes on to QDialog alone.
    if (event->type() == QEvent::LanguageChange && m_yes)
        languageChange();
    QDialog::changeEvent(event);
}

void SaveQuestionDlg::okClicked()
{
    // Set before accept, so that code run by the dialog's signals already reads the reply.
    m_answer = 0;
    accept();
}

void SaveQuestionDlg::noClicked()
{
    m_answer = 1;
    accept();
}

void SaveQuestionDlg::keyPressEvent(QKeyEvent* event)
{
    // The question must be answered: Escape does not leave it.
    if (event->key() == Qt::Key_Escape) {
        // Accepting the event here keeps it from QDialog, which would reject the dialog on Escape.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
