// The name of the workspace the main window has open: the workspace file's
// path as given, and the name the trader sees (the file name without its
// ".vqd" ending).
#pragma once

#include <QString>

class CNameDesktop
{
public:
    void setNewName(const QString& name);

    const QString& fullName() const { return m_fullName; }
    const QString& shortName() const { return m_shortName; }

private:
    QString m_fullName;
    QString m_shortName;
};
