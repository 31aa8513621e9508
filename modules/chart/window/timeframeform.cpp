/*
 * Lays out a small dialog of fixed size with hand-placed children, and adds no entries to its
 * list. The constructor creates the widgets and then has languageChange() give them their texts,
 * which a later language change repeats. The two buttons only end the dialog with Qt's accepted or
 * rejected result.
 */
#include "modules/chart/window/timeframeform.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

TimeFrameForm::TimeFrameForm(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    setModal(modal);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setMinimumSize(351, 110);
    setMaximumSize(351, 110);
    setBaseSize(351, 110);
    setBackgroundRole(QPalette::Window);

    frame = new QFrame(this);
    frame->setGeometry(0, 0, 360, 110);
    frame->setBackgroundRole(QPalette::Window);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Sunken);

    cancelButton = new QPushButton(frame);
    cancelButton->setGeometry(220, 80, 82, 25);
    okButton = new QPushButton(frame);
    okButton->setGeometry(60, 80, 82, 25);
    okButton->setDefault(true);
    label = new QLabel(frame);
    label->setGeometry(10, 10, 250, 50);
    label->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    label->setWordWrap(true);
    comboBox = new QComboBox(frame);
    comboBox->setGeometry(270, 30, 76, 20);

    // Writes to the buttons and the label, so it has to come after all of them are created.
    languageChange();
    // A larger size hint cannot win here: the maximum set above holds the dialog at 351 by 110.
    resize(minimumSizeHint().expandedTo(QSize(351, 110)));

    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void TimeFrameForm::languageChange()
{
    setWindowTitle(tr("Time Frame"));
    cancelButton->setText(tr("Cancel"));
    okButton->setText(tr("OK"));
    label->setText(tr("Choose time frame for report graph:"));
}

void TimeFrameForm::changeEvent(QEvent* event)
{
    // The base class gets the event in either case, after the texts are renewed.
    if (event && event->type() == QEvent::LanguageChange)
        languageChange();
    QDialog::changeEvent(event);
}
