// An owning deep copy of a drawing tool's exchange record: the copies drawn
// while a tool is dragged and the saved forms hold their arrays this way.
#pragma once

#include "modkit/records/linestudyrecords.h"

#include <vector>

class lsControlPointsShapesWrap : public lsControlPointsShapes
{
public:
    // Item buffers are copied with the element size of their type times
    // their item count, and only when the source's announced byte size
    // (sizes, when given) holds that many.
    lsControlPointsShapesWrap(const lsControlPointsShapes& other, const int* sizes, int sizeCount);
    ~lsControlPointsShapesWrap();
    lsControlPointsShapesWrap(const lsControlPointsShapesWrap&) = delete;
    lsControlPointsShapesWrap& operator=(const lsControlPointsShapesWrap&) = delete;

    // The byte size of each shape's copied buffer (0 for none).
    std::vector<int> sizes;
};
