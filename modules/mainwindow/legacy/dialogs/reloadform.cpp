/*
 * Builds the dialog from widgets at fixed pixel positions and connects its buttons and check box.
 * Cancel rejects; the other two signals go to virtual slots, so a derived class's overrides run
 * although the connections name the base class. The base versions of those slots only log a
 * warning. The texts are set in languageChange, once during construction and again at each
 * language change.
 */
#include "modules/mainwindow/legacy/dialogs/reloadform.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>
#include <QTreeWidget>
#include <QtGlobal>

ReloadForm::ReloadForm(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags) : QDialog(parent, flags)
{
    setObjectName(QString::fromLatin1(name ? name : "ReloadForm"));
    setModal(modal);
    textStart = new QLabel(this);
    textStart->setGeometry(6, 180, 110, 20);
    textEnd = new QLabel(this);
    textEnd->setGeometry(6, 200, 110, 20);
    checkAll = new QCheckBox(this);
    checkAll->setGeometry(5, 60, 280, 19);
    // Checked before the signal is connected below, so changeStateList does not run here and a
    // derived class has to set its first state itself.
    checkAll->setChecked(true);
    timeStart = new QTimeEdit(this);
    timeStart->setGeometry(225, 180, 87, 20);
    timeStart->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    timeEnd = new QTimeEdit(this);
    timeEnd->setGeometry(225, 201, 87, 20);
    timeEnd->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    dateEnd = new QDateEdit(this);
    dateEnd->setGeometry(133, 201, 88, 20);
    dateEnd->setDate(QDate(2000, 1, 1));
    dateStart = new QDateEdit(this);
    dateStart->setGeometry(133, 180, 88, 20);
    listInstruments = new QTreeWidget(this);
    listInstruments->setGeometry(5, 80, 307, 95);
    textHint = new QLabel(this);
    textHint->setGeometry(4, 7, 307, 49);
    QPalette hint = textHint->palette();
    hint.setColor(QPalette::All, textHint->backgroundRole(), QColor(255, 255, 127));
    textHint->setPalette(hint);
    textHint->setAutoFillBackground(true);
    textHint->setFrameShape(QFrame::NoFrame);
    textHint->setFrameShadow(QFrame::Plain);
    textHint->setTextFormat(Qt::RichText);
    textHint->setWordWrap(true);
    buttonUpdate = new QPushButton(this);
    buttonUpdate->setGeometry(5, 225, 307, 20);
    buttonUpdate->setFlat(false);
    buttonCancel = new QPushButton(this);
    buttonCancel->setGeometry(116, 250, 82, 26);
    // Inside the constructor this virtual call reaches ReloadForm's own version, never an
    // override.
    languageChange();
    // There is no layout, so the hint is invalid and the size becomes 317 by 279.
    resize(minimumSizeHint().expandedTo(QSize(317, 279)));
    connect(buttonCancel, &QPushButton::clicked, this, &ReloadForm::reject);
    connect(buttonUpdate, &QPushButton::clicked, this, &ReloadForm::startUpdate);
    connect(checkAll, &QCheckBox::stateChanged, this, &ReloadForm::changeStateList);
}

void ReloadForm::startUpdate()
{
    qWarning("ReloadForm::startUpdate(): Not implemented yet");
}

void ReloadForm::changeStateList(int)
{
    qWarning("ReloadForm::changeStateList(int): Not implemented yet");
}

void ReloadForm::languageChange()
{
    setWindowTitle(tr("Reload current data"));
    textStart->setText(tr("StartTime"));
    textEnd->setText(tr("End Time"));
    checkAll->setText(tr("Select all"));
    textHint->setText(QString());
    buttonUpdate->setText(tr("Update"));
    buttonCancel->setText(tr("Cancel"));
}

void ReloadForm::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        languageChange();
    // The base class still has to see the event, whatever its type.
    QDialog::changeEvent(event);
}
