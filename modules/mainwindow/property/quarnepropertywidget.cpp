#include "modules/mainwindow/property/quarnepropertywidget.h"

#include "modules/mainwindow/property/propertieswidget.h"

#include <QHideEvent>
#include <QKeyEvent>
#include <QShowEvent>

CQuarnePropertyWidget::CQuarnePropertyWidget(QWidget* parent, const char* name, bool modal, Qt::WindowFlags)
    : QDialog(parent,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                  Qt::WindowCloseButtonHint)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    setModal(modal);
}

void CQuarnePropertyWidget::setPropertyPage(CPropertyHead*, PROPERTY_PAGE*, bool)
{
    // Only a window the user opened from a command comes forward; pages that
    // modules raise meanwhile only change the panel inside it.
    if (m_pageKind != 0 && m_pageKind != 1)
        return;
    show();
    raise();
    activateWindow();
    setFocus(Qt::OtherFocusReason);
}

void CQuarnePropertyWidget::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The command gave the window its size anew, and the window system its
// frame: the page shown may need more room than that size.
void CQuarnePropertyWidget::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (auto* panel = findChild<CPropertiesWidget*>())
        panel->fitWindow();
}

void CQuarnePropertyWidget::hideEvent(QHideEvent* event)
{
    m_pageKind = -1;
    QDialog::hideEvent(event);
}
