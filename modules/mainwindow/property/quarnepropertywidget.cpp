#include "modules/mainwindow/property/quarnepropertywidget.h"

#include <QHideEvent>

CQuarnePropertyWidget::CQuarnePropertyWidget(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : QDialog(parent, flags | Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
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
}

void CQuarnePropertyWidget::hideEvent(QHideEvent* event)
{
    m_pageKind = -1;
    QDialog::hideEvent(event);
}
