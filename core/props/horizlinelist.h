// A list of horizontal levels of an indicator: the numbers, their colour and
// a state word; it reads and writes itself as node "HorizLine" of a settings
// node.
#pragma once

#include <QRgb>

class CXMLWorkData;

namespace coreprop {

class CHorizLineList
{
public:
    // Beyond this a "Count" in a settings file is refused.
    static constexpr int MaxLoadCount = 1000;

    CHorizLineList() = default;
    CHorizLineList(const CHorizLineList& other);
    CHorizLineList& operator=(const CHorizLineList& other);
    ~CHorizLineList();

    void add(float value);
    float getValue(int index) const;
    void setValue(int index, float value);
    void clear() { m_count = 0; }
    bool contains(float value) const;
    // 0, or 1 when memory runs out (the list stays as it was).
    int reserve(int n);
    int assign(const float* values, int n);
    void copy(const CHorizLineList& other);
    void freeData();
    // The same colour, state word and count, and every value as often in
    // one list as in the other, in any order; two empty lists are equal.
    bool isEqual(const CHorizLineList& other) const;

    // 0, or 1 without a node or when its child "HorizLine" cannot be had.
    int Load(CXMLWorkData* node);
    int Save(CXMLWorkData* node) const;

    int count() const { return m_count; }
    int capacity() const { return m_capacity; }
    int state() const { return m_state; }
    void setState(int state) { m_state = state; }
    QRgb color() const { return m_color; }
    void setColor(QRgb color) { m_color = color; }

private:
    int occurrences(float value) const;

    float* m_values = nullptr;
    int m_count = 0;
    int m_capacity = 0;
    int m_state = -1;
    QRgb m_color = 255;
};

} // namespace coreprop
