/*
 * Gives the limit dialog its real texts, its choices and its help page. The base constructor has
 * already built the widgets with placeholder texts; this one freezes that size, fills the list and
 * then sets the texts. Callers read the choice through getLimitData.
 */
#include "modules/mainwindow/property/mylimitdialog.h"

#include "modules/mainwindow/mainwindowmodule.h"

#include "modkit/module/module.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace {
QString text(const char* key, const char* english)
{
    CModule* module = GetModule();
    if (!module)
        return QString::fromLatin1(english);
    const QString translated = module->tr(key);
    // A module that hands back the key itself has no translation for it, so this counts as
    // missing, just like an empty text.
    return translated.isEmpty() || translated == QLatin1String(key) ? QString::fromLatin1(english) : translated;
}
} // namespace

CMyLimitDialog::CMyLimitDialog(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : DialogLimit(parent, name, modal, flags | Qt::MSWindowsFixedSizeDialogHint)
{
    try {
        // The size the form had with its own texts.
        setFixedSize(size());
        createListLimit();
        // The base constructor could only run its own version, so the texts are set here again.
        languageChange();
    } catch (...) {
    }
}

void CMyLimitDialog::createListLimit()
{
    // Clearing first lets the method be called again without doubling the items. The first item
    // added, 3000, becomes the current choice.
    comboLimit->clear();
    for (const char* choice : {"3000", "5000", "15000", "25000"})
        comboLimit->addItem(QString::fromLatin1(choice));
}

int CMyLimitDialog::getLimitData() const
{
    bool number = false;
    // An empty list gives an empty text, which fails to convert and leads to the same 3000 that a
    // fresh list selects.
    const int value = comboLimit->currentText().toInt(&number);
    return number ? value : 3000;
}

void CMyLimitDialog::languageChange()
{
    setWindowTitle(text("M0236", "Hide old data"));
    textLabel1->setText(text("M0238", "In all chart windows leave not more than"));
    textLabel2->setText(text("M0239", "intervals."));
    textLabel3->setText(
        text("M0240", "Only the number of displayed data changes. The data itself is not deleted from your computer."));
    textLabel4->setText(text("M0241", "All line studies plotted on the hidden data will be deleted."));
    buttonHelp->setText(text("C0081", "Help"));
    buttonOk->setText(text("C0078", "Yes"));
    buttonCancel->setText(text("C0007Cancel", "Cancel"));
}

void CMyLimitDialog::showHelp()
{
    // Does nothing when no module is running or it is of another class.
    if (auto* module = dynamic_cast<CMainWindowModule*>(GetModule()))
        module->OnBnClickedHelp(QStringLiteral("data_int.htm"));
}
