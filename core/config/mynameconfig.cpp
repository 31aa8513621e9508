/*
 * Lets the user enter a configuration's name and three version numbers and hands them over only on
 * acceptance. The constructors fill the widgets, then languageChange sets the captions. OkExit
 * checks the name with IsUsableConfigName and copies the widget values into the members before it
 * closes the dialog, so after a cancel those members still hold their defaults.
 */
#include "core/config/mynameconfig.h"

#include "core/app/core.h"
#include "modkit/gui/dialogprovider.h"

#include <QFile>
#include <QGroupBox>
#include <QKeySequence>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>

namespace {
// Falls back to the key itself while no core object exists, so the captions are never blank for
// that reason.
QString text(const char* key)
{
    CCore* core = CCore::Instance();
    return core ? core->Translate(key) : QString::fromLatin1(key);
}
} // namespace

bool IsUsableConfigName(const QString& name)
{
    if (name.isEmpty() || name == "." || name == ".." || name.startsWith('.'))
        return false;
    for (const QChar c : name)
        if (c == '/' || c == '\\' || c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Control)
            return false;
    // Counts encoded bytes, not characters: 200 letters that take two bytes each make 400 bytes
    // and are refused.
    return QFile::encodeName(name).size() <= 254;
}

CmyNameConfig::CmyNameConfig(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : DialogNameConfig(parent, name, modal, flags)
{
    spinMajor->setValue(1);
    spinMidle->setValue(0);
    spinMinor->setValue(0);
    languageChange();
}

CmyNameConfig::CmyNameConfig(const NameConfigValues& values, QWidget* parent, const char* name, bool modal,
                             Qt::WindowFlags flags)
    : DialogNameConfig(parent, name, modal, flags)
{
    lineEdit1->setText(values.name);
    spinMajor->setValue(values.major);
    spinMidle->setValue(values.middle);
    spinMinor->setValue(values.minor);
    languageChange();
}

void CmyNameConfig::OkExit()
{
    const QString name = lineEdit1->text();
    // An empty name keeps the dialog open without a message.
    if (name.isEmpty())
        return;
    // The name becomes a file name in the user's etc folder.
    if (!IsUsableConfigName(name)) {
        QMessageBox box(QMessageBox::Warning, text("C0071Warn"),
                        QString("\"%1\" cannot be used as a configuration name: a name is one file name, without "
                                "\"/\", \"\\\" or a leading \".\".")
                            .arg(name),
                        QMessageBox::Ok, this);
        fx::Dialogs().execMessageBox(box);
        return;
    }
    // The members are written before accept(), because the caller reads them as soon as the dialog
    // closes.
    m_name = name;
    m_major = spinMajor->value();
    m_middle = spinMidle->value();
    m_minor = spinMinor->value();
    accept();
}

void CmyNameConfig::CancelEdit()
{
    reject();
}

void CmyNameConfig::showHelp()
{
    if (CCore* core = CCore::Instance())
        core->ShowHelp(reinterpret_cast<const unsigned short*>(QStringLiteral("conf_new.htm").utf16()));
}

void CmyNameConfig::languageChange()
{
    setWindowTitle(text("CO0010"));
    buttonGroup2->setTitle(text("CO0011"));
    buttonHelp->setText(text("C0081"));
    buttonHelp->setShortcut(QKeySequence("F1"));
    buttonCancel->setText(text("C0007Cancel"));
}
