// The jump-to-date settings all chart windows share: the date last chosen
// and whether to keep it.
#pragma once

#include <QDateTime>

#include <utility>

namespace GraphModule {
class CFindDateData
{
public:
    CFindDateData() = default;
    CFindDateData(const CFindDateData& other) = default;
    CFindDateData& operator=(const CFindDateData& other)
    {
        CFindDateData copy(other);
        Swap(copy);
        return *this;
    }
    void Swap(CFindDateData& other)
    {
        m_saved.swap(other.m_saved);
        std::swap(m_keep, other.m_keep);
    }

    const QDateTime& GetSavedDateTime() const { return m_saved; }
    void SetSavedDateTime(const QDateTime& when) { m_saved = when; }
    bool IsSaveDateTime() const { return m_keep; }
    void SetSaveDateTime(bool keep) { m_keep = keep; }

private:
    QDateTime m_saved;
    bool m_keep = true;
};
} // namespace GraphModule
