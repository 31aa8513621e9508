// Edition data: the company texts, web links, pictures and numbers by which
// the terminal presents its distributor, in the user's language. The core
// owns one block; modules fetch pointers to its records and copy them.
#pragma once

#include "modkit/records/configrecords.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <memory>
#include <vector>

namespace customize {

// Texts of one edition by id; an id without a text reads as empty.
class CustomizeManager
{
public:
    virtual ~CustomizeManager() = default;
    void InsertText(int id, const QString& text);
    QString GetText(int id) const;

private:
    QMap<int, QString> m_texts;
};

class QrnEnglishManager : public CustomizeManager
{
public:
    QrnEnglishManager();
};
class QrnRussianManager : public CustomizeManager
{
public:
    QrnRussianManager();
};
class QrnChinaManager : public CustomizeManager
{
public:
    QrnChinaManager();
};
class QrnPortoManager : public CustomizeManager
{
public:
    QrnPortoManager();
};
class QrnSpanishManager : public CustomizeManager
{
public:
    QrnSpanishManager();
};

// "Russian", "Chinese (Simplified)", "Portugues", "Spanish" choose their
// editions; every other name the English one.
CustomizeManager* CreateCustomizeManager(const QString& language);

} // namespace customize

class CCustomizeLoader
{
public:
    CCustomizeLoader();
    ~CCustomizeLoader();
    CCustomizeLoader(const CCustomizeLoader&) = delete;
    CCustomizeLoader& operator=(const CCustomizeLoader&) = delete;

    void SetLanguage(const QString& language);
    QString GetText(int id) const;
    static void CopyText(unsigned short* field, int width, const QString& text);

    void FillNameCompany(csmNameCompany& record) const;
    void FillCustomIcons(csmCustomIcons& record) const;
    void FillAccountData(csmAccountData& record) const;
    void FillSiteData(csmWWWData& record) const;
    void FillCustomizeType(csmCustomizeType& record) const;
    void FillGmDealingParam(csmGmDealingParam& record) const;

private:
    std::unique_ptr<customize::CustomizeManager> m_edition;
    int32_t m_company[3] = {1, 0, 2}; // to the offsets 2056, 2052 and 2048
    int32_t m_type[3] = {0, 0, 1};
    csmGmDealingParam m_dealing;
    QString m_smallPicture = ":/quarne32.png";
    QString m_largePicture = ":/quarne64.png";
    // The pictures as PNG, made at the first fill: the block is filled
    // twice, once to size its buffers and once to copy into them.
    mutable QByteArray m_encoded[2];
    mutable bool m_haveEncoded = false;
};

#pragma pack(push, 1)
struct CCustomizeBlock
{
    csmNameCompany company;
    csmCustomIcons icons;
    csmAccountData account;
    csmWWWData site;
    csmCustomizeType type;
    csmGmDealingParam dealing;
    unsigned char loaded;
};
#pragma pack(pop)
static_assert(sizeof(CCustomizeBlock) == FX_RECORD_SIZE(59959, 2), "CCustomizeBlock");

class CCustomizeVormi
{
public:
    CCustomizeVormi();
    ~CCustomizeVormi();
    CCustomizeVormi(const CCustomizeVormi&) = delete;
    CCustomizeVormi& operator=(const CCustomizeVormi&) = delete;

    void InitCustomizeDll(const char* language);
    void ClearIcons();
    bool Loaded() const { return m_block.loaded != 0; }
    CCustomizeBlock& Block() { return m_block; }

    // The message handlers: the record's address, or null before the fill.
    int GetRecord(int message, FX_WPARAM wparam);

private:
    CCustomizeBlock m_block;
    // Picture buffers of earlier fills: a module may still read from a
    // pointer it kept, so they are freed only with the block.
    std::vector<std::unique_ptr<unsigned char[]>> m_buffers;
};
