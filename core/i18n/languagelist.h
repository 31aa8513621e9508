// The interface languages found in the language folder: each language is a
// set of "*.lng" files, one main file naming it and one file per
// translation context.
#pragma once

#include "modkit/records/corerecords.h"

#include <QList>
#include <QString>

class CLanguageFile
{
public:
    explicit CLanguageFile(const QString& path);
    void ReadHeader();

    QString path;
    QString zone;
    uint32_t minorVersion = 0;
    uint32_t middleVersion = 0;
    uint32_t majorVersion = 0;
    // The loaded module whose translation context is the zone, the core for
    // "CoreTranslate", or null.
    const void* module = nullptr;
};

class CLanguageItem
{
public:
    CLanguageItem(const QString& language, const QString& displayName);
    void CollectFiles(const QString& folder);
    bool IsNewFile(const QString& file) const;
    void AddFile(const CLanguageFile& file) { m_files.append(file); }
    // Shows the file among the modules of the current configuration.
    void AddConfigEntry(const CLanguageFile& file) const;

    const QString& Language() const { return m_language; }
    const QString& DisplayName() const { return m_displayName; }
    const QList<CLanguageFile>& Files() const { return m_files; }
    bool HasFileFor(const void* module) const;

private:
    QString m_language;
    QString m_displayName;
    QList<CLanguageFile> m_files;
};

class CLanguageList
{
public:
    CLanguageList() = default;
    ~CLanguageList();
    CLanguageList(const CLanguageList&) = delete;
    CLanguageList& operator=(const CLanguageList&) = delete;

    void Load(const QString& folder);
    static bool ReadMainFile(const QString& file, QString& language, QString& displayName);
    int FillLanguages(coreLanguageList* request) const;
    const CLanguageItem* Find(const QString& language) const;
    int Count() const { return m_languages.size(); }
    const CLanguageItem* At(int index) const { return m_languages.value(index); }
    bool Initialised() const { return m_initialised; }
    void SetInitialised(bool initialised) { m_initialised = initialised; }

private:
    QList<CLanguageItem*> m_languages;
    bool m_initialised = false;
};

// Loads a language file's texts into the core's translation table.
void LoadTranslateFile(const CLanguageFile& file);
// Reads the "Translate" section of an INI file into the core's table under
// the given context, decoding the values with the named codec. Keys are cut
// to keyBytes - 1 bytes, values to 1023.
void InsertTranslateSection(const QString& path, const QString& context, const QByteArray& codecName,
                            int keyBytes = 1024);
