/*
 * Duplicates a record of control points and shapes into buffers the copy owns, and frees them with
 * it. The constructor takes the counts first, since they size the arrays, then copies the shape
 * array bytewise and gives the shapes item buffers of their own. A missing source, a refused size
 * or a failed allocation leaves a null pointer, which the destructor can pass to free.
 */
#include "modules/chart/window/linestudywrap.h"

#include "modules/chart/window/linestudy.h"

#include <cstdlib>
#include <cstring>

namespace {
template <typename T>
T* copyArray(const T* from, int count)
{
    if (!from || count <= 0)
        return nullptr;
    T* to = static_cast<T*>(std::calloc(size_t(count), sizeof(T)));
    if (to)
        std::memcpy(to, from, size_t(count) * sizeof(T));
    return to;
}
} // namespace

lsControlPointsShapesWrap::lsControlPointsShapesWrap(const lsControlPointsShapes& other, const int* announced,
                                                     int announcedCount)
    : lsControlPointsShapes{}
{
    countCP = other.countCP;
    countOutCP = other.countOutCP;
    countShapes = other.countShapes;
    complete = other.complete;
    state = other.state;
    cp = copyArray(other.cp, countCP);
    // The module may fill fewer than the chart allocated: the copy keeps the allocation.
    outCP = copyArray(other.outCP, countCP > countOutCP ? countCP : countOutCP);
    shapes = copyArray(other.shapes, countShapes);
    sizes.assign(size_t(countShapes > 0 ? countShapes : 0), 0);
    for (int i = 0; shapes && i < countShapes; ++i) {
        lsShape& shape = shapes[i];
        const void* source = shape.items;
        // The bytewise copy still points at the source's buffer. Clearing it before the checks
        // below keeps the destructor from freeing memory the source owns.
        shape.items = nullptr;
        const long long bytes = (long long)CVLineStudy::ItemSize(shape.type) * shape.countItems;
        // The cap of 1 GiB also keeps the later cast to int in range.
        if (!source || bytes <= 0 || bytes > (1LL << 30))
            continue;
        if (announced && (i >= announcedCount || bytes > announced[i]))
            continue;
        shape.items = std::malloc(size_t(bytes));
        if (!shape.items)
            continue;
        std::memcpy(shape.items, source, size_t(bytes));
        sizes[size_t(i)] = int(bytes);
    }
}

lsControlPointsShapesWrap::~lsControlPointsShapesWrap()
{
    for (int i = 0; shapes && i < countShapes; ++i)
        std::free(shapes[i].items);
    std::free(shapes);
    std::free(cp);
    std::free(outCP);
}
