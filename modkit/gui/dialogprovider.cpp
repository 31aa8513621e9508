/*
 * Holds the real dialogs, which forward to Qt's modal calls, and the lookup that decides which
 * provider serves a request. The lookup reads an address from a property of the application
 * object, so an installed provider takes effect at the next call. When there is no application or
 * no stored address, the built-in provider answers.
 */
#include "modkit/gui/dialogprovider.h"

#include "modkit/gui/boxtextfit.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QVariant>

namespace {
// The property is found by this text, so modules that carry their own copy of this code share a
// provider only while the text is the same in each.
const char kProperty[] = "fxDialogProvider";
} // namespace

int CRealDialogProvider::execMessageBox(QMessageBox& box)
{
    // Whoever built the box, nothing of its text runs off its edge.
    fx::BreakLongRuns(box);
    return box.exec();
}

int CRealDialogProvider::execDialog(QDialog& dialog)
{
    return dialog.exec();
}

// Passes no options, unlike the colour and folder dialogs, so Qt may use the platform's own file
// dialog here.
QString CRealDialogProvider::getSaveFileName(QWidget* parent, const QString& caption, const QString& folder,
                                             const QString& filter)
{
    return QFileDialog::getSaveFileName(parent, caption, folder, filter);
}

QColor CDialogProvider::getColor(const QColor&, QWidget*, const QString&)
{
    return QColor();
}

QColor CRealDialogProvider::getColor(const QColor& initial, QWidget* parent, const QString& title)
{
    return QColorDialog::getColor(initial, parent, title, QColorDialog::DontUseNativeDialog);
}

QString CDialogProvider::getExistingDirectory(QWidget*, const QString&, const QString&)
{
    return QString();
}

QString CRealDialogProvider::getExistingDirectory(QWidget* parent, const QString& caption, const QString& folder)
{
    return QFileDialog::getExistingDirectory(parent, caption, folder,
                                             QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
}

QString CRealDialogProvider::getOpenFileName(QWidget* parent, const QString& caption, const QString& folder,
                                             const QString& filter)
{
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

namespace fx {

CDialogProvider& Dialogs()
{
    // Built on the first call and kept for the rest of the process, so the returned reference
    // stays valid.
    static CRealDialogProvider real;
    if (QCoreApplication* app = QCoreApplication::instance()) {
        const QVariant value = app->property(kProperty);
        if (value.isValid())
            if (auto* provider = reinterpret_cast<CDialogProvider*>(value.value<quintptr>()))
                return *provider;
    }
    return real;
}

void SetDialogProvider(CDialogProvider* provider)
{
    // The address travels as a plain number, without ownership. Null stores an invalid QVariant,
    // which removes the property and brings the real dialogs back. Without an application object
    // the call does nothing.
    if (QCoreApplication* app = QCoreApplication::instance())
        app->setProperty(kProperty, provider ? QVariant::fromValue(reinterpret_cast<quintptr>(provider)) : QVariant());
}

} // namespace fx
