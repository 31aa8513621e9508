// A temporary installation and home for the configuration tests: the core's
// folders point into it, HOME and the working folder too, so "./temp/core.log"
// and the user's etc folder never leave it.
#pragma once

#include "core/app/core.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Builds configuration XML from plain values, moves files to and from disk as raw bytes, and sets
// up a throwaway root and home with a CCore pointed at them. A test creates a ConfigFixture, turns
// ConfigEntry lists into files under its etc folder with configXml and writeBytes, and then works
// through the core. The folders, HOME and the working folder are in place before the core is
// constructed, and the core is destroyed before the temporary folder goes.
struct ConfigEntry
{
    QString file;
    QString path; // null: no "Path" attribute
    QString desc;
    int major = 0;
    int middle = 0;
    int minor = 0;
    int type = 1;
};

inline QString xmlEscape(const QString& text)
{
    return text.toHtmlEscaped();
}

inline QByteArray configXml(const QString& name, const QString& title, int type, int major, int middle, int minor,
                            const QList<ConfigEntry>& entries)
{
    QString text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<?tolmar subst=\"1.0\"?>\n<ConfigDlls>\n";
    text += QString("<ListDlls InternalName=\"%1\" Title=\"%2\" Type=\"%3\" MajorVersion=\"%4\" MidleVersion=\"%5\" "
                    "MinorVersion=\"%6\">\n")
                .arg(xmlEscape(name), xmlEscape(title))
                .arg(type)
                .arg(major)
                .arg(middle)
                .arg(minor);
    for (const ConfigEntry& entry : entries) {
        text += QString("<ConfigItem NameFile=\"%1\" Desc=\"%2\" MajorVersion=\"%3\" MidleVersion=\"%4\" "
                        "MinorVersion=\"%5\" TypeInConfig=\"%6\"")
                    .arg(xmlEscape(entry.file), xmlEscape(entry.desc))
                    .arg(entry.major)
                    .arg(entry.middle)
                    .arg(entry.minor)
                    .arg(entry.type);
        // Null and empty differ here: a null path leaves the attribute out, while an empty
        // non-null one is written as an empty Path.
        if (!entry.path.isNull())
            text += QString(" Path=\"%1\"").arg(xmlEscape(entry.path));
        text += "/>\n";
    }
    text += "</ListDlls>\n</ConfigDlls>\n";
    return text.toUtf8();
}

inline QByteArray mainCfgXml(const QString& name)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<?tolmar subst=\"1.0\"?>\n<ConfigDefaults NameConfig=\"" +
        name.toUtf8() + "\"/>\n";
}

inline void writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

inline QByteArray readBytes(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened gives marker text, so a comparison can tell it from an existing
    // empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

class ConfigFixture
{
public:
    ConfigFixture()
    {
        root = dir.path() + "/root";
        home = dir.path() + "/home";
        modules = root + "/lib/quarneforex";
        etc = home + "/.quarneforex/etc";
        QDir().mkpath(modules);
        QDir().mkpath(etc);
        QDir().mkpath(dir.path() + "/temp");
        qputenv("HOME", home.toLocal8Bit());
        QDir::setCurrent(dir.path());
        core.reset(new CCore());
        core->SetPaths(root, home);
    }
    ~ConfigFixture()
    {
        // The core goes while its folders still exist, because dir is removed only after this body
        // has run. Leaving the folder first keeps the process from sitting in a deleted working
        // folder.
        core.reset();
        QDir::setCurrent(QDir::tempPath());
    }

    QString log() const { return QString::fromLocal8Bit(readBytes(dir.path() + "/temp/core.log")); }
    QStringList backups() const
    {
        return QDir(etc).entryList(QStringList() << "*.bak"
                                                 << "*bak",
                                   QDir::Files);
    }

    // Declared first, so it is destroyed last, after the members that depend on the folder.
    QTemporaryDir dir;
    QString root;
    QString home;
    QString modules;
    QString etc;
    std::unique_ptr<CCore> core;
};
