// Font families by screen element and language.
#pragma once

#include <QString>

namespace font {

enum elementCode : int { DefaultElement = 0 };

class Manager
{
public:
    explicit Manager(const QString& language);
    // Virtual, so that a subclass can be deleted through a Manager pointer.
    virtual ~Manager() = default;
    QString GetFont(elementCode element) const;
    virtual int getFontSize(int size) const;
    const QString& language() const { return m_language; }

private:
    QString m_language;
};

// Returns an object made with new: the caller must delete it.
Manager* CreateManager(const QString& language);

} // namespace font
