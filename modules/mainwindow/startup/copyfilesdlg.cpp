/*
 * Asks what to do with one file that already exists and leaves the reply in the public member
 * answer. Four buttons store their action and accept the dialog; Cancel goes straight to reject,
 * so answer keeps its initial ActionCancel. The caller reads answer once the dialog has closed.
 */
#include "modules/mainwindow/startup/copyfilesdlg.h"

#include "modkit/module/module.h"

#include <QLabel>
#include <QPushButton>

namespace {
QPushButton* button(QWidget* parent, const QString& text, const char* name, const QRect& geometry)
{
    auto* result = new QPushButton(text, parent);
    result->setObjectName(name);
    result->setGeometry(geometry);
    // Push buttons in a QDialog are auto-default otherwise, and Enter could then pick one of these
    // answers.
    result->setAutoDefault(false);
    return result;
}
} // namespace

// The last argument is unnamed and unused: the window flags are fixed here.
CopyFilesDlg::CopyFilesDlg(CModule& module, QWidget* parent, const QString& fileName, const char* name, bool modal,
                           Qt::WindowFlags)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint),
      m_fileName(fileName)
{
    if (name)
        setObjectName(name);
    setModal(modal);
    setFixedSize(500, 110);
    setWindowTitle(module.tr("C0071Warn"));
    m_question = new QLabel(module.tr("M0045") + " " + fileName + " " + module.tr("M0380"), this);
    m_question->setObjectName("question");
    m_question->setGeometry(5, 5, 490, 25);
    m_question->setAlignment(Qt::AlignCenter);
    m_question->setWordWrap(true);
    // Three buttons of 156 pixels with gaps of 10 fill the first row, from 5 to 493; two of 240
    // fill the second, from 5 to 495.
    m_skip = button(this, module.tr("M0396"), "skip", QRect(5, 40, 156, 25));
    m_cancel = button(this, module.tr("C0007Cancel"), "cancel", QRect(171, 40, 156, 25));
    m_replace = button(this, module.tr("M0394"), "replace", QRect(337, 40, 156, 25));
    m_skipAll = button(this, module.tr("M0397"), "skipAll", QRect(5, 75, 240, 25));
    m_replaceAll = button(this, module.tr("M0395"), "replaceAll", QRect(255, 75, 240, 25));
    connect(m_skip, &QPushButton::clicked, this, &CopyFilesDlg::skip);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_replace, &QPushButton::clicked, this, &CopyFilesDlg::replace);
    connect(m_skipAll, &QPushButton::clicked, this, &CopyFilesDlg::skipAll);
    connect(m_replaceAll, &QPushButton::clicked, this, &CopyFilesDlg::replaceAll);
}

void CopyFilesDlg::skipAll()
{
    // The answer is set before accept(), which closes the dialog and lets the caller go on to read
    // it.
    answer = ActionSkipAll;
    accept();
}

void CopyFilesDlg::skip()
{
    answer = ActionSkip;
    accept();
}

void CopyFilesDlg::replace()
{
    answer = ActionReplace;
    accept();
}

void CopyFilesDlg::replaceAll()
{
    answer = ActionReplaceAll;
    accept();
}
