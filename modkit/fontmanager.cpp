/*
 * Chooses font family and size by the language given at construction.
 */
#include "fontmanager.h"

namespace font {

Manager::Manager(const QString& language) : m_language(language) {}

QString Manager::GetFont(elementCode) const
{
    return m_language == "Chinese (Simplified)" ? QString("SimSun") : QString("Arial");
}

int Manager::getFontSize(int size) const
{
    // For Simplified Chinese 9 becomes 11; otherwise it stays 9.
    return m_language == "Chinese (Simplified)" ? size + 2 : size;
}

Manager* CreateManager(const QString& language)
{
    return new Manager(language);
}

} // namespace font
