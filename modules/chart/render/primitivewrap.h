// The hit-test wrappers of series drawn point to point: made for one test
// and destroyed after it.
#pragma once

#include <memory>

class CVGraphLayer;
class CVPrimitive;
class QPoint;

namespace Wrap {
namespace Primitive {

class Base
{
public:
    Base(CVPrimitive* primitive, CVGraphLayer* layer) : m_primitive(primitive), m_layer(layer) {}
    virtual ~Base() = default;
    Base(const Base&) = delete;
    Base& operator=(const Base&) = delete;

    // Whether the point lies on the series; the data index it decides goes to index.
    virtual bool IsUnderMouse(const QPoint& point, int& index) = 0;
    CVPrimitive* primitive() const { return m_primitive; }
    CVGraphLayer* layer() const { return m_layer; }

protected:
    CVPrimitive* m_primitive;
    CVGraphLayer* m_layer;
};

template <int Kind> class TDerive;

// Lines through the values, the closes or the ticks (view types 0, 3 and 4).
template <> class TDerive<3> : public Base
{
public:
    using Base::Base;
    // Hits nothing until the hit tests of the chart's series are built.
    bool IsUnderMouse(const QPoint& point, int& index) override;
};

// A wrapper for the view types tested through one (0, 3 and 4); null for the
// others, which are tested directly.
std::unique_ptr<Base> Create(CVGraphLayer* layer, CVPrimitive* primitive, int viewType);

} // namespace Primitive
} // namespace Wrap
