#include "modules/chart/window/linestudydata.h"

#include "modules/chart/window/linestudywrap.h"

CVLineStudyData::~CVLineStudyData()
{
    delete points;
}
