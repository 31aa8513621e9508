// The strategy tester's copy and paste of a chart's tree of objects.
#include "modules/chart/window/graphwidget.h"

#include "modkit/records/chartrecords.h"
#include "modules/chart/model/stserialize.h"

bool CVGraphWidget::StWriteToXml(void* record)
{
    note("StWriteToXml");
    return StSerialize::WriteToXml(this, static_cast<const coreStCopyPasteData*>(record)) == 1;
}

bool CVGraphWidget::StReadFromXml(void* record)
{
    note("StReadFromXml");
    return StSerialize::ReadFromXml(this, static_cast<const coreStCopyPasteData*>(record));
}
