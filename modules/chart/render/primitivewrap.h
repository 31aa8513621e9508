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
    // The data point a hit describes in the tool tip; -1 when none.
    int textIndex() const { return m_textIndex; }

protected:
    CVPrimitive* m_primitive;
    CVGraphLayer* m_layer;
    int m_textIndex = -1;
};

template <int Kind> class TDerive;

// Lines through the values, the closes or the ticks (view types 0, 3 and 4).
template <> class TDerive<3> : public Base
{
public:
    using Base::Base;
    // The segment between the filled slots around the point, or the sign
    // picture of a tester sign series.
    bool IsUnderMouse(const QPoint& point, int& index) override;
};

// A wrapper for the view types tested through one (0, 3 and 4); null for the
// others, which are tested directly.
std::unique_ptr<Base> Create(CVGraphLayer* layer, CVPrimitive* primitive, int viewType);

} // namespace Primitive
} // namespace Wrap
