/*
 * Ties a bool owned elsewhere to a check box on the settings page: AddProperty() creates the box
 * with the flag's value, SetProperty() shows the flag again, and changeValue() writes the box's
 * value straight into it.
 */
#include "modules/dealing/account/remacctname.h"

CRemAcctName::CRemAcctName(CPropertyWork* page, int tag, int group, bool& flag, const QString& name,
                           const QString& hint)
    : COneProperty(page, tag, group, false), m_flag(flag)
{
    AddProperty(name, hint);
}

int CRemAcctName::AddProperty(const QString& name, const QString& hint)
{
    if (!m_page)
        return 0;
    m_item = m_page->AddPropertyBoolItem(m_group, reinterpret_cast<const unsigned short*>(name.utf16()),
                                         reinterpret_cast<const unsigned short*>(hint.utf16()), m_flag);
    return 0;
}

int CRemAcctName::SetProperty()
{
    // Without a page, or with the item number at -1, there is no box to update.
    if (m_page && m_item != -1)
        m_page->SetPropertyMessage(m_group, m_item, QVariant(m_flag));
    return 0;
}

void CRemAcctName::changeValue(QVariant& value, stateChangeProperty&)
{
    m_flag = value.toBool();
}
