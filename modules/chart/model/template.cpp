#include "modules/chart/model/template.h"

#include "modkit/records/corerecords.h"
#include "modules/chart/module/graphmodule.h"

namespace Template {
QString GetDirectory(const CVGraphModule* module)
{
    if (!module)
        return QString();
    if (module->IsMultiUserMode())
        return module->GetWorkFolderFromMain() + "/templates";
    return module->GetPathByFolderType(FX_FOLDER_SINGLE_USER_TEMPLATES);
}
} // namespace Template
