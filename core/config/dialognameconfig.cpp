/*
 * Builds the fixed-size form for a configuration's name and three-part version: a text field and
 * three spin boxes in a group box, with Help, OK and Cancel below. The constructor creates the
 * widgets, connects the buttons and sets the texts last, through languageChange, which changeEvent
 * runs again on a language change. OK and Help lead to virtual slots that a subclass fills in,
 * while Cancel goes straight to reject.
 */
#include "core/config/dialognameconfig.h"

#include "modkit/ui/desktophelpers.h"
#include "modkit/ui/refusedkeys.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeySequence>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QSpinBox>

DialogNameConfig::DialogNameConfig(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : QDialog(parent, flags | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::MSWindowsFixedSizeDialogHint)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    setModal(modal);
    setSizeGripEnabled(true);

    buttonGroup2 = new QGroupBox(this);
    buttonGroup2->setObjectName("buttonGroup2");
    buttonGroup2->setGeometry(4, 3, 448, 61);
    lineEditFrame = new QFrame(buttonGroup2);
    lineEditFrame->setObjectName("lineEditFrame");
    lineEditFrame->setGeometry(10, 22, 282, 20);
    lineEditFrame->setFrameShape(QFrame::StyledPanel);
    lineEditFrame->setFrameShadow(QFrame::Sunken);
    lineEdit1 = new QLineEdit(lineEditFrame);
    lineEdit1->setObjectName("lineEdit1");
    lineEdit1->setGeometry(0, 0, 282, 20);
    spinMajor = new QSpinBox(buttonGroup2);
    spinMajor->setObjectName("spinMajor");
    spinMajor->setGeometry(296, 23, 40, 20);
    spinMidle = new QSpinBox(buttonGroup2);
    spinMidle->setObjectName("spinMidle");
    spinMidle->setGeometry(341, 23, 40, 20);
    spinMinor = new QSpinBox(buttonGroup2);
    spinMinor->setObjectName("spinMinor");
    spinMinor->setGeometry(386, 23, 40, 20);
    for (QSpinBox* part : {spinMajor, spinMidle, spinMinor})
        refusedkeys::guardSpinBox(part);

    layout3 = new QWidget(this);
    layout3->setObjectName("layout3");
    layout3->setGeometry(5, 69, 445, 39);
    auto* grid = new QGridLayout(layout3);
    grid->setContentsMargins(11, 11, 11, 11);
    grid->setSpacing(6);
    buttonHelp = new QPushButton(layout3);
    buttonHelp->setObjectName("buttonHelp");
    // Help opens a page in the browser: a click or Space, never Enter.
    KeepOffEnter(buttonHelp);
    grid->addWidget(buttonHelp, 0, 0);
    grid->addItem(new QSpacerItem(179, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 1);
    buttonOk = new QPushButton(layout3);
    buttonOk->setObjectName("buttonOk");
    // Enter in the name field presses this button, since the dialog hands the key to its default
    // button.
    buttonOk->setDefault(true);
    grid->addWidget(buttonOk, 0, 2);
    buttonCancel = new QPushButton(layout3);
    buttonCancel->setObjectName("buttonCancel");
    grid->addWidget(buttonCancel, 0, 3);

    resize(458, 110);
    // expandedTo takes the larger value for width and height separately: a hint of 500 by 90 would
    // give 500 by 110.
    setFixedSize(QSize(458, 110).expandedTo(minimumSizeHint()));

    connect(buttonHelp, &QPushButton::clicked, this, &DialogNameConfig::showHelp);
    connect(buttonOk, &QPushButton::clicked, this, &DialogNameConfig::OkExit);
    connect(buttonCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Must follow the creation of the buttons and the group box, whose pointers it uses.
    languageChange();
}

void DialogNameConfig::languageChange()
{
    setWindowTitle("Name Configuration");
    buttonCancel->setText("&Cancel");
    buttonOk->setText("&OK");
    buttonHelp->setText("&Help");
    // Has to come after setText, which makes a shortcut of its own from the ampersand and would
    // replace F1.
    buttonHelp->setShortcut(QKeySequence("F1"));
    buttonGroup2->setTitle("NameConfig");
}

void DialogNameConfig::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        languageChange();
}
