/*
 * Keeps a reference to the settings but neither shows nor changes them: adding and setting the
 * property just return 0, and a value handed to changeValue() is dropped.
 */
#include "modules/dealing/account/showorderinposproperty.h"

CShowOrderInPosProperty::CShowOrderInPosProperty(CPropertyWork* page, int tag, int group, CIdsProperty& settings,
                                                 const QString& name, const QString& hint)
    : COneProperty(page, tag, group, false), m_settings(settings)
{
    AddProperty(name, hint);
}

int CShowOrderInPosProperty::AddProperty(const QString&, const QString&)
{
    return 0;
}

int CShowOrderInPosProperty::SetProperty()
{
    return 0;
}

void CShowOrderInPosProperty::changeValue(QVariant&, stateChangeProperty&)
{
}
