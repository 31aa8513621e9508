// The jump-to-date settings all chart windows share: the date last chosen
// and whether to keep it.
#pragma once

#include <QDateTime>

namespace GraphModule {
class CFindDateData
{
public:
    const QDateTime& GetSavedDateTime() const { return m_saved; }
    void SetSavedDateTime(const QDateTime& when) { m_saved = when; }
    bool IsSaveDateTime() const { return m_keep; }
    void SetSaveDateTime(bool keep) { m_keep = keep; }

private:
    QDateTime m_saved;
    bool m_keep = true;
};
} // namespace GraphModule
