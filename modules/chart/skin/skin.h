// The chart skin: colours and pictures of chart windows from a skin
// document's chart section. Least form; "Chart module B" reads the document.
#pragma once

#include <QString>

class CVGraphModule;

class CSkin
{
public:
    explicit CSkin(CVGraphModule* module) : m_module(module) {}

    // Reads the skin document at the path; an empty path keeps the skin. 0 on success.
    int Load(const QString& path);
    const QString& path() const { return m_path; }

private:
    CVGraphModule* m_module;
    QString m_path;
};
