// Asks for a configuration's name and its three version numbers.
#pragma once

#include "core/config/dialognameconfig.h"

#include <QString>

struct NameConfigValues
{
    QString name;
    int minor = 0;
    int middle = 0;
    int major = 0;
};

// True when the name can be the file name of a configuration (the etc folder
// + "/" + name + ".xml"): not "." or "..", no leading ".", no "/", "\" or
// control character, at most 254 bytes.
bool IsUsableConfigName(const QString& name);

class CmyNameConfig : public DialogNameConfig
{
    Q_OBJECT
public:
    // A new configuration: empty name, version 1.0.0.
    CmyNameConfig(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                  Qt::WindowFlags flags = Qt::WindowFlags());
    // An existing one: the fields start from its values.
    CmyNameConfig(const NameConfigValues& values, QWidget* parent = nullptr, const char* name = nullptr,
                  bool modal = false, Qt::WindowFlags flags = Qt::WindowFlags());

    // Written only when the user accepts.
    const QString& Name() const { return m_name; }
    int Minor() const { return m_minor; }
    int Middle() const { return m_middle; }
    int Major() const { return m_major; }

public slots:
    void OkExit() override;
    void CancelEdit() override;
    void showHelp() override;

protected slots:
    void languageChange() override;

private:
    QString m_name;
    int m_minor = 0;
    int m_middle = 0;
    int m_major = 0;
};
