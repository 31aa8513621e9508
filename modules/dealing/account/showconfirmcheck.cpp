/*
 * Fills in the settings item interface with methods that do nothing: the constructor calls
 * AddProperty(), which ignores the name and hint, and changeValue() leaves the settings untouched.
 */
#include "modules/dealing/account/showconfirmcheck.h"

CShowConfirmCheck::CShowConfirmCheck(CPropertyWork* page, int tag, int group, CIdsProperty& settings,
                                     const QString& name, const QString& hint)
    : COneProperty(page, tag, group, false), m_settings(settings)
{
    AddProperty(name, hint);
}

int CShowConfirmCheck::AddProperty(const QString&, const QString&)
{
    return 0;
}

int CShowConfirmCheck::SetProperty()
{
    return 0;
}

void CShowConfirmCheck::changeValue(QVariant&, stateChangeProperty&)
{
}
