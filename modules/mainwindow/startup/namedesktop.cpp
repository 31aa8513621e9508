#include "modules/mainwindow/startup/namedesktop.h"

void CNameDesktop::setNewName(const QString& name)
{
    m_shortName.clear();
    m_fullName.clear();
    if (name.isEmpty())
        return;
    m_fullName = name;
    const int separator = qMax(name.lastIndexOf('/'), name.lastIndexOf('\\'));
    m_shortName = name.mid(separator + 1);
    // The last ending counts, wherever it stands: "a.vqd.bak" shows as "a".
    const int ending = m_shortName.lastIndexOf(QLatin1String(".vqd"), -1, Qt::CaseInsensitive);
    if (ending >= 0)
        m_shortName.truncate(ending);
}
