/*
 * Lays out a small modal-capable dialog: a row with a combo box between two labels, two more
 * labels below it, and a row of three buttons. The constructor builds the widgets, fills in the
 * texts through languageChange, sizes the window from those texts and only then connects the
 * buttons. OK and Cancel end the dialog through accept and reject, while Help goes to the virtual
 * showHelp. A later language change reaches the virtual languageChange through changeEvent, so a
 * derived dialog replaces texts and help by overriding these two.
 */
#include "modules/mainwindow/property/dialoglimit.h"

#include "modkit/ui/desktophelpers.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtGlobal>

DialogLimit::DialogLimit(QWidget* parent, const char*, bool modal, Qt::WindowFlags flags) : QDialog(parent, flags)
{
    setModal(modal);
    setSizeGripEnabled(true);
    m_layout = new QVBoxLayout(this);
    auto* first = new QHBoxLayout();
    textLabel1 = new QLabel(this);
    textLabel1->setObjectName("textLabel1");
    first->addWidget(textLabel1);
    first->addSpacing(50);
    comboLimit = new QComboBox(this);
    comboLimit->setObjectName("comboLimit");
    comboLimit->setEditable(false);
    first->addWidget(comboLimit);
    textLabel2 = new QLabel(this);
    textLabel2->setObjectName("textLabel2");
    first->addWidget(textLabel2);
    m_layout->addLayout(first);
    textLabel3 = new QLabel(this);
    textLabel3->setObjectName("textLabel3");
    textLabel3->setWordWrap(true);
    m_layout->addWidget(textLabel3);
    textLabel4 = new QLabel(this);
    textLabel4->setObjectName("textLabel4");
    m_layout->addWidget(textLabel4);
    Layout1 = new QHBoxLayout();
    Layout1->setObjectName("Layout1");
    Layout1->setContentsMargins(0, 0, 0, 0);
    Layout1->setSpacing(6);
    buttonHelp = new QPushButton(this);
    buttonHelp->setObjectName("buttonHelp");
    // Help opens a page in the browser: a click or Space, never Enter.
    KeepOffEnter(buttonHelp);
    Layout1->addWidget(buttonHelp);
    Layout1->addStretch(1);
    buttonOk = new QPushButton(this);
    buttonOk->setObjectName("buttonOk");
    buttonOk->setAutoDefault(true);
    // Enter presses OK unless another auto-default button, such as Cancel, has the focus.
    buttonOk->setDefault(true);
    Layout1->addWidget(buttonOk);
    buttonCancel = new QPushButton(this);
    buttonCancel->setObjectName("buttonCancel");
    buttonCancel->setAutoDefault(true);
    Layout1->addWidget(buttonCancel);
    m_layout->addLayout(Layout1);
    // Virtual calls do not reach a derived class from here, so a derived dialog has to call its
    // own languageChange once this constructor is done.
    DialogLimit::languageChange();
    // Must follow the texts, because the size hint depends on them. Each dimension takes the
    // larger value: a hint of 540 x 120 gives 540 x 135.
    resize(QSize(511, 135).expandedTo(minimumSizeHint()));
    connect(buttonOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(buttonCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(buttonHelp, &QPushButton::released, this, &DialogLimit::showHelp);
}

DialogLimit::~DialogLimit() = default;

void DialogLimit::changeEvent(QEvent* event)
{
    // Qt sends this event when a translator is installed or removed; the call is virtual, so an
    // override supplies the texts.
    if (event->type() == QEvent::LanguageChange)
        languageChange();
    QDialog::changeEvent(event);
}

void DialogLimit::languageChange()
{
    setWindowTitle(tr("MyDialog"));
    textLabel1->setText(tr("textLabel1"));
    textLabel2->setText(tr("textLabel2"));
    textLabel3->setText(tr("textLabel3"));
    textLabel4->setText(tr("textLabel4"));
    buttonHelp->setText(tr("&Help"));
    // setText installs the shortcut of the "&" letter, so F1 has to be set after the text or it
    // would be replaced.
    buttonHelp->setShortcut(QKeySequence(tr("F1")));
    buttonOk->setText(tr("&OK"));
    buttonOk->setShortcut(QKeySequence(QString()));
    buttonCancel->setText(tr("&Cancel"));
    buttonCancel->setShortcut(QKeySequence(QString()));
}

void DialogLimit::showHelp()
{
    qWarning("DialogLimit::showHelp(): Not implemented yet");
}
