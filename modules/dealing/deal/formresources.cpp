/*
 * Loads the forms' pictures once per process and builds fonts through CFxIdsFont, so a nominal
 * size comes back already corrected by the dealing module.
 */
#include "modules/dealing/deal/formresources.h"

#include "modules/dealing/deal/fxidsfont.h"

// Stays outside the namespace because Qt's Q_INIT_RESOURCE cannot be used inside one.
static void initDealForms()
{
    Q_INIT_RESOURCE(dealforms);
}

namespace dealing {
void InitFormResources()
{
    static const bool once = (initDealForms(), true);
    Q_UNUSED(once);
}

QFont FormFont(const QString& family, int nominalSize)
{
    return CFxIdsFont(family, nominalSize).font();
}

QFont FormFont(font::elementCode element, int nominalSize)
{
    CModule* module = GetModule();
    const QString family = module ? module->getFont(element) : QString();
    return FormFont(family.isEmpty() ? QStringLiteral("Arial") : family, nominalSize);
}
} // namespace dealing
