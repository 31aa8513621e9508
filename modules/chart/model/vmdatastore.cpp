/*
 * Keeps one CVMDataLine per array of a source and passes updates on by position. The pointer list
 * is borrowed after Create and owned after AddLine, and m_ownArrays records which, so that Clear
 * deletes only a list made here.
 */
#include "modules/chart/model/vmdatastore.h"

CVMDataStore::~CVMDataStore()
{
    Clear();
}

void CVMDataStore::Create(const coreListCreateData* list)
{
    Clear();
    if (!list || !list->lines || list->count <= 0)
        return;
    m_count = list->count;
    m_arrays = list->lines;
    m_lines.reserve(size_t(m_count));
    // A null entry still gets an unbound line, so indexes keep matching the list.
    for (int i = 0; i < m_count; ++i)
        m_lines.emplace_back(m_arrays[i]);
}

void CVMDataStore::Update(const coreListCreateData* list)
{
    if (!list || !list->lines)
        return;
    // Lines are not added here: entries beyond those bound by Create are ignored.
    for (int i = 0; i < list->count && size_t(i) < m_lines.size(); ++i)
        m_lines[size_t(i)].Update(list->lines[i]);
}

CVMDataLine* CVMDataStore::operator[](unsigned index)
{
    // The pointer holds until the vector changes, for instance through AddLine or Clear.
    return index < m_lines.size() ? &m_lines[index] : nullptr;
}

CVMDataLine* CVMDataStore::FindLineByName(const QString& name)
{
    for (CVMDataLine& line : m_lines) {
        if (!line.array())
            continue;
        const unsigned short* text = line.array()->instrument.name;
        int length = 0;
        while (length < 255 && text[length])
            ++length;
        if (QString::fromUtf16(reinterpret_cast<const char16_t*>(text), length) == name)
            return &line;
    }
    return nullptr;
}

int CVMDataStore::ClearData()
{
    for (CVMDataLine& line : m_lines)
        line.ClearData();
    return int(m_lines.size());
}

void CVMDataStore::Clear()
{
    // Destroying the lines frees the arrays they own; the list holds only pointers.
    m_lines.clear();
    if (m_ownArrays)
        delete[] m_arrays;
    m_arrays = nullptr;
    m_ownArrays = false;
    m_count = 0;
}

CVMDataLine* CVMDataStore::AddLine()
{
    m_lines.emplace_back();
    m_lines.back().Create();
    // A new list is built because the current one may be borrowed and must not be altered or
    // freed.
    auto** arrays = new fxDataPointArray*[m_lines.size()];
    for (size_t i = 0; i < m_lines.size(); ++i)
        arrays[i] = m_lines[i].array();
    if (m_ownArrays)
        delete[] m_arrays;
    m_arrays = arrays;
    m_ownArrays = true;
    m_count = int(m_lines.size());
    return &m_lines.back();
}
