/*
 * Edits a private copy of the remember-login flag and offers a button that empties the list of
 * remembered logins. The copy follows the check box when the trader releases it, and
 * setParamLastLogin sets both from outside. Clearing the list takes effect as soon as it is
 * confirmed, without the page being applied.
 */
#include "modules/dealing/account/lastloginwidget.h"

#include "modkit/gui/fxmessagebox.h"
#include "modules/dealing/dealinghost.h"
#include "modules/dealing/idsproperty.h"
#include "modules/dealing/widgets/guarded.h"

#include <QCheckBox>
#include <QEvent>
#include <QPushButton>

CLastLoginWidget::CLastLoginWidget(bool remember, QWidget* parent) : QWidget(parent), m_remember(remember)
{
    setObjectName(QStringLiteral("LastLoginEditor"));
    m_rememberBox = new QCheckBox(this);
    m_rememberBox->setGeometry(0, 0, 155, 20);
    m_rememberBox->setChecked(m_remember);
    m_clear = new QPushButton(QStringLiteral("..."), this);
    m_clear->setGeometry(158, 0, 42, 20);
    m_clear->setToolTip(dealing::Text("EX0434", "Clear login list"));
    m_clear->show();
    // Unlike a toggle signal, released does not come from setChecked, so loading a value never
    // runs the slot.
    connect(m_rememberBox, &QCheckBox::released, this, &CLastLoginWidget::saveLastLoginReleased);
    connect(m_clear, &QPushButton::released, this, &CLastLoginWidget::clearLastLoginButtonReleased);
    languageChange();
}

void CLastLoginWidget::setParamLastLogin(bool& flag)
{
    // The flag is read once and no reference to it is kept; later clicks do not reach the caller's
    // variable.
    m_remember = flag;
    m_rememberBox->setChecked(m_remember);
}

void CLastLoginWidget::languageChange()
{
    if (m_rememberBox)
        m_rememberBox->setText(dealing::Text("EX0008", "Remember me"));
}

void CLastLoginWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        dealing::Guarded("CLastLoginWidget::languageChange", [this] { languageChange(); });
    QWidget::changeEvent(event);
}

void CLastLoginWidget::saveLastLoginReleased()
{
    // Reads the box instead of flipping the copy, since released also comes when the pointer is
    // dragged off and the box keeps its state.
    m_remember = m_rememberBox->isChecked();
}

void CLastLoginWidget::clearLastLoginButtonReleased()
{
    dealing::Guarded("CLastLoginWidget::clearLastLoginButtonReleased", [this] {
        // Cancel is the default and the escape button: a stray Enter or
        // Escape must not throw the list away.
        const int chosen = CFxMessageBox::question(
            this, dealing::Text("C0071Warn", "Attention"), dealing::Text("EX0435", "Clear all remembered logins?"),
            dealing::Text("C0049Ok", "OK"), dealing::Text("C0007Cancel", "Cancel"), QString(), 1, 1);
        // The answer is the index of the button: 0 for OK, 1 for Cancel.
        if (chosen == 0)
            CIdsProperty::ClearListLastLogin();
    });
}
