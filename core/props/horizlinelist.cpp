/*
 * Keeps a growable float array, held with realloc and free, beside a count, a capacity, a colour
 * and a state word. Changes of size go through reserve(), which add() and assign() both call, and
 * copying is freeData() followed by assign(). Load() and Save() carry the count, the levels and
 * the colour through a settings node, but not the state word.
 */
#include "core/props/horizlinelist.h"

#include "core/app/corecontext.h"
#include "modkit/settings/xmlworkdata.h"

#include <QColor>
#include <QString>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace coreprop {

CHorizLineList::CHorizLineList(const CHorizLineList& other)
{
    copy(other);
}

CHorizLineList& CHorizLineList::operator=(const CHorizLineList& other)
{
    if (this != &other)
        copy(other);
    return *this;
}

CHorizLineList::~CHorizLineList()
{
    freeData();
}

// Grows by ten places when the list is full; if that fails, the value is dropped and the caller
// isn't told. A state word of -1 becomes 1 with the first value stored.
void CHorizLineList::add(float value)
{
    if (m_count == m_capacity && reserve(m_count + 10) != 0)
        return;
    m_values[m_count++] = value;
    if (m_state == -1)
        m_state = 1;
}

float CHorizLineList::getValue(int index) const
{
    return index < 0 || index >= m_count ? 0.0f : m_values[index];
}

void CHorizLineList::setValue(int index, float value)
{
    if (index >= 0 && index < m_count)
        m_values[index] = value;
}

bool CHorizLineList::contains(float value) const
{
    return occurrences(value) > 0;
}

int CHorizLineList::occurrences(float value) const
{
    int n = 0;
    for (int i = 0; i < m_count; ++i)
        if (m_values[i] == value)
            ++n;
    return n;
}

int CHorizLineList::reserve(int n)
{
    if (n < 0)
        return 1;
    // Zero still asks for room for one float, since realloc with size 0 may free the block and
    // return null, which would count as a failure here.
    void* resized = std::realloc(m_values, size_t(n > 0 ? n : 1) * sizeof(float));
    if (!resized)
        return 1;
    m_values = static_cast<float*>(resized);
    m_capacity = n;
    if (m_count > m_capacity)
        m_count = m_capacity;
    return 0;
}

int CHorizLineList::assign(const float* values, int n)
{
    if (!values || n <= 0 || reserve(n) != 0)
        return 1;
    std::memcpy(m_values, values, size_t(n) * sizeof(float));
    if (m_count >= m_capacity)
        m_count = 0;
    return 0;
}

void CHorizLineList::copy(const CHorizLineList& other)
{
    if (this == &other)
        return;
    freeData();
    // Takes over the whole capacity: 3 levels in room for 10 give a block of 10. The next line
    // sets the count, or 0 when the memory could not be had.
    assign(other.m_values, other.m_capacity);
    m_count = m_capacity >= other.m_count ? other.m_count : 0;
    m_color = other.m_color;
    m_state = other.m_state;
}

void CHorizLineList::freeData()
{
    std::free(m_values);
    m_values = nullptr;
    m_count = 0;
    m_capacity = 0;
}

bool CHorizLineList::isEqual(const CHorizLineList& other) const
{
    if (m_count == 0 && other.m_count == 0)
        return true;
    if (m_color != other.m_color || m_state != other.m_state || m_count != other.m_count)
        return false;
    // As multisets: (1, 2) and (1, 1) differ although each value of the one
    // is contained in the other.
    for (int i = 0; i < other.m_count; ++i)
        if (occurrences(other.m_values[i]) != other.occurrences(other.m_values[i]))
            return false;
    return true;
}

int CHorizLineList::Load(CXMLWorkData* node)
{
    if (!node)
        return 1;
    std::unique_ptr<CXMLWorkData> child(node->createNode("HorizLine", 0));
    if (!child)
        return 1;
    const int n = child->readInteger("Count", 0);
    if (n > MaxLoadCount) {
        CoreTextLog().addMessage(
            QString("Error in <CHorizLineList::Load> Count %1 refused, at most %2").arg(n).arg(MaxLoadCount), 0);
        return 1;
    }
    // Runs only after the count has been accepted, so a refused node leaves the old levels and
    // colour in place.
    clear();
    if (n > 0) {
        reserve(n);
        for (int i = 1; i <= n; ++i)
            add(child->readFloat(QString::asprintf("Hline%d", i).toLatin1().constData(), 0.0f));
    }
    m_color = child->readColor("Color", QColor(Qt::blue)).rgb();
    return 0;
}

int CHorizLineList::Save(CXMLWorkData* node) const
{
    if (!node)
        return 1;
    std::unique_ptr<CXMLWorkData> child(node->createNode("HorizLine", 0));
    if (!child)
        return 1;
    child->writeInteger("Count", m_count);
    // Keys count from 1 while the array counts from 0: Hline1 holds m_values[0]. Load() builds the
    // same names.
    for (int i = 1; i <= m_count; ++i)
        child->writeFloat(QString::asprintf("Hline%d", i).toLatin1().constData(), m_values[i - 1], 8);
    child->writeColor("Color", QColor::fromRgba(m_color));
    child->writeParameters();
    return 0;
}

} // namespace coreprop
