#include "modules/dealing/account/lastloginproperty.h"

#include "modules/dealing/account/typedealproperty.h"
#include "modules/dealing/idsproperty.h"

#include <QCheckBox>
#include <QListWidget>
#include <QVBoxLayout>
#include <QWidget>

namespace {
const unsigned short* units(const QString& text)
{
    return reinterpret_cast<const unsigned short*>(text.utf16());
}
} // namespace

CLastLoginProperty::CLastLoginProperty(CPropertyWork* page, int tag, int group, CIdsObject* session,
                                       CIdsProperty* settings, bool& remember, const QString& name, const QString& hint)
    : COneProperty(page, tag, group, false), m_session(session), m_settings(settings), m_remember(remember),
      m_name(name)
{
    AddProperty(name, hint);
}

CLastLoginProperty::~CLastLoginProperty()
{
    delete m_editor.data();
}

int CLastLoginProperty::AddProperty(const QString& name, const QString& hint)
{
    m_item = m_page->AddPropertyWidget(m_group, units(name), units(hint), Width, Height);
    return m_item;
}

QCheckBox* CLastLoginProperty::checkBox() const
{
    return m_editor ? m_editor->findChild<QCheckBox*>() : nullptr;
}

QListWidget* CLastLoginProperty::list() const
{
    return m_editor ? m_editor->findChild<QListWidget*>() : nullptr;
}

void CLastLoginProperty::build()
{
    QWidget* area = dealing::PropertyItemArea(m_page, m_group, m_item);
    if (!area || (m_editor && m_editor->parentWidget() == area))
        return;
    delete m_editor.data();
    m_editor = new QWidget(area);
    m_editor->setObjectName(QStringLiteral("LastLoginEditor"));
    m_editor->setFixedSize(dealing::PropertyItemSize(m_page, m_group, m_item, QSize(Width, Height)));
    auto* layout = new QVBoxLayout(m_editor);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(new QCheckBox(m_name, m_editor));
    auto* logins = new QListWidget(m_editor);
    logins->setSelectionMode(QAbstractItemView::NoSelection);
    logins->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(logins);
    m_editor->show();
}

void CLastLoginProperty::fill()
{
    if (QCheckBox* box = checkBox())
        box->setChecked(m_remember);
    QListWidget* logins = list();
    if (!logins)
        return;
    logins->clear();
    if (!m_settings)
        return;
    QStringList names = m_settings->lastLogins;
    if (!m_settings->lastLogin.isEmpty() && !names.contains(m_settings->lastLogin))
        names << m_settings->lastLogin;
    logins->addItems(names);
}

void CLastLoginProperty::inicWidget()
{
    build();
    fill();
}

void CLastLoginProperty::ReInicWidget()
{
    fill();
}

int CLastLoginProperty::SetProperty()
{
    if (QCheckBox* box = checkBox())
        box->setChecked(m_remember);
    return 0;
}

void CLastLoginProperty::changeValue(QVariant&, stateChangeProperty& state)
{
    QCheckBox* box = checkBox();
    if (!box)
        return;
    if (box->isChecked() != m_remember)
        state.changed = state.changed || m_notify;
    m_remember = box->isChecked();
}
