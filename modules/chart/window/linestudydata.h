// The saved form of a chart drawing tool: what undo, copy and workspaces
// write of the chart's side of a tool, and the base point of the selection.
#pragma once

#include <QString>

#include <cstdint>

class CVLineStudy;
class CXMLWorkData;
class lsControlPointsShapesWrap;

struct CRITICAL_POINT
{
    float minX;
    int32_t minTime;
    float minY;
    float maxValue;
};

class CVLineStudyData
{
public:
    CVLineStudyData() = default;
    explicit CVLineStudyData(CVLineStudy* tool);
    ~CVLineStudyData();
    CVLineStudyData(const CVLineStudyData&) = delete;
    CVLineStudyData& operator=(const CVLineStudyData&) = delete;

    // A new child "Node" of the node with the form; the caller deletes it.
    CXMLWorkData* ToXml(CXMLWorkData* node) const;

    float baseTimeOffset = 0;
    int32_t baseTime = 0;
    float baseValue = 0;
    float baseValueOffset = 0;
    void* objectHandle = nullptr;
    void* sourceArea = nullptr;
    CVLineStudy* tool = nullptr;
    int32_t objectType = 2;
    QString objectName;
    int32_t lineIndex = 0;
    QString interfaceName;
    QString providerName;
    QString interfaceObjectName;
    int32_t area = 0;
    int32_t layer = 0;
    int32_t primitiveCount = 0;
    int32_t primitiveIndex = 0;
    int32_t pointCount = 0;
    lsControlPointsShapesWrap* points = nullptr;
};
