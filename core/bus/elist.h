// Ordered list of owned item pointers that the module list and the interface
// registry are built on. Append-only in the running core; items are freed
// with the list.
#pragma once

#include <cstddef>
#include <vector>

class baseItemElementForList
{
public:
    virtual ~baseItemElementForList() = default;
};

template <class T> class CEList
{
public:
    CEList() = default;
    CEList(const CEList&) = delete;
    CEList& operator=(const CEList&) = delete;
    ~CEList() { freeData(); }

    void addOne(T* item) { m_items.push_back(item); }
    int getCountList() const { return int(m_items.size()); }
    T* getItemOne(int index) const
    {
        return index >= 0 && index < int(m_items.size()) ? m_items[std::size_t(index)] : nullptr;
    }
    void freeData()
    {
        for (T* item : m_items)
            delete item;
        m_items.clear();
    }

    typename std::vector<T*>::const_iterator begin() const { return m_items.begin(); }
    typename std::vector<T*>::const_iterator end() const { return m_items.end(); }

private:
    std::vector<T*> m_items;
};
