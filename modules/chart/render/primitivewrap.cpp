/*
 * Maps a view type to its hit-test wrapper; the constructor takes the primitive first, then the
 * layer.
 */
#include "modules/chart/render/primitivewrap.h"

namespace Wrap {
namespace Primitive {

std::unique_ptr<Base> Create(CVGraphLayer* layer, CVPrimitive* primitive, int viewType)
{
    if (viewType == 0 || viewType == 3 || viewType == 4)
        return std::make_unique<TDerive<3>>(primitive, layer);
    return nullptr;
}

} // namespace Primitive
} // namespace Wrap
