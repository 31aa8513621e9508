// Records of the configuration messages (CORE_GET_COUNT_CONFIG to
// CORE_ADD_CONFIG_MODULE, CORE_GET_CONFIG_PATH) and of the edition data the
// core hands out (CORE_GET_NAME_COMPANY, CORE_GET_CUSTOM_ICON,
// CORE_GET_ACCOUNT_DATA, CORE_GET_SITE_DATA, CORE_GET_CUSTOMIZE_TYPE,
// CORE_GET_GM_DEALING_PARAM). Packed and little-endian; texts are
// zero-terminated in fixed fields.
#pragma once

#include "modkit/records/corerecords.h"

#pragma pack(push, 1)

// One configuration (CORE_GET_CONFIG_LIST).
struct coreConfigInfo
{
    char name[255];
    int32_t minorVersion;
    int32_t middleVersion;
    int32_t majorVersion;
    int32_t moduleCount;
    int32_t position;
    int32_t type; // 0 system, other user
    int32_t current; // 1 for the configuration the running program loaded
    char title[255];
};
static_assert(sizeof(coreConfigInfo) == 538, "coreConfigInfo");
static_assert(offsetof(coreConfigInfo, title) == 283, "coreConfigInfo.title");

// CORE_GET_CONFIG_LIST
struct coreConfigListRequest
{
    int32_t count; // in: entries the array holds; out: entries filled
    coreConfigInfo* list;
};
static_assert(sizeof(coreConfigListRequest) == FX_RECORD_SIZE(8, 1), "coreConfigListRequest");

// One module entry of a configuration (CORE_GET_CONFIG, CORE_GET_LIST_CONFIG).
struct coreConfigModule
{
    int32_t configuration; // position of the configuration holding the entry (CORE_GET_LIST_CONFIG)
    char fileName[255];
    char path[1024]; // folder + "/" + file name
    MODULE_INFO info;
    int32_t reserved; // written 0
};
static_assert(sizeof(coreConfigModule) == 3602, "coreConfigModule");
static_assert(offsetof(coreConfigModule, info) == 1283, "coreConfigModule.info");

// CORE_GET_CONFIG
struct coreConfigModulesRequest
{
    int32_t position;
    int32_t count;
    coreConfigModule* list;
};
static_assert(sizeof(coreConfigModulesRequest) == FX_RECORD_SIZE(12, 1), "coreConfigModulesRequest");

// CORE_ADD_CONFIG_MODULE
struct coreAddConfigModule
{
    char name[255];
    char path[1024];
    int32_t type;
    MODULE_INFO info;
};
static_assert(sizeof(coreAddConfigModule) == 3598, "coreAddConfigModule");
static_assert(offsetof(coreAddConfigModule, info) == 1283, "coreAddConfigModule.info");

// CORE_GET_CONFIG_PATH
struct coreConfigPath
{
    char name[255]; // in
    unsigned short path[1024]; // out
};
static_assert(sizeof(coreConfigPath) == 2303, "coreConfigPath");

// ---- edition data ----------------------------------------------------------

struct csmNameCompany
{
    unsigned short contact[1024];
    int32_t number2048; // 2
    int32_t number2052; // 0
    int32_t number2056; // 1
    unsigned short heading[1024];
    unsigned short productTitle[255];
    unsigned short shortName[255];
};
static_assert(sizeof(csmNameCompany) == 5128, "csmNameCompany");
static_assert(offsetof(csmNameCompany, heading) == 2060, "csmNameCompany.heading");
static_assert(offsetof(csmNameCompany, shortName) == 4618, "csmNameCompany.shortName");

// A picture as PNG bytes owned by the core; null or 0 bytes: no picture.
// Modules copy the bytes, never keep the pointer.
struct csmCustomIcon
{
    int32_t reserved;
    unsigned char* data;
    int32_t size;
};
static_assert(sizeof(csmCustomIcon) == FX_RECORD_SIZE(12, 1), "csmCustomIcon");

struct csmCustomIcons
{
    csmCustomIcon small;
    csmCustomIcon large;
};
static_assert(sizeof(csmCustomIcons) == FX_RECORD_SIZE(24, 2), "csmCustomIcons");

struct csmAccountData
{
    unsigned short accountLogin[1024]; // id 3
    unsigned short accountNew[1024]; // id 4
    unsigned short accountNewReal[1024]; // id 5
    unsigned short empty13[1024];
    unsigned short rulesDealing[1024]; // id 15
    unsigned short empty14[1024];
    unsigned short paymentSite[1024]; // id 27
    unsigned short empty17[1024];
};
static_assert(sizeof(csmAccountData) == 16384, "csmAccountData");

struct csmWWWData
{
    unsigned short siteName[1024]; // id 6
    unsigned short siteAddress[1024]; // id 7
    unsigned short educationSite[1024]; // id 8
    unsigned short forum[1024]; // id 9
    unsigned short support[1024]; // id 10
    unsigned short messengerSupport[255]; // never filled
    unsigned short bannerView[255]; // id 11
    unsigned short bannerClick[255]; // id 12
    unsigned short article100[1024]; // id 21
    unsigned short article200[1024]; // id 22
    unsigned short article500[1024]; // id 23
    unsigned short article1510[1024]; // id 24
    unsigned short article1520[1024]; // id 25
    unsigned short article1530[1024]; // id 26
    unsigned short empty28[1024];
    unsigned short productPage[1024]; // id 29
    unsigned short empty18[1024];
    unsigned short rulesInstant[1024]; // id 19
    unsigned short rulesRequest[1024]; // id 20
    unsigned short rulesLevels[1024]; // id 30
    unsigned short servicePackages[1024]; // id 31
};
static_assert(sizeof(csmWWWData) == 38394, "csmWWWData");
static_assert(offsetof(csmWWWData, bannerView) == 10750, "csmWWWData.bannerView");
static_assert(offsetof(csmWWWData, article100) == 11770, "csmWWWData.article100");
static_assert(offsetof(csmWWWData, servicePackages) == 36346, "csmWWWData.servicePackages");

struct csmCustomizeType
{
    int32_t value[3];
};
static_assert(sizeof(csmCustomizeType) == 12, "csmCustomizeType");

// The game-mode dealer's defaults: one-off commission, default commission,
// default limit, and a word nobody reads.
struct csmGmDealingParam
{
    float oneOffCommission;
    float commission;
    float limit;
    int32_t reserved;
};
static_assert(sizeof(csmGmDealingParam) == 16, "csmGmDealingParam");

#pragma pack(pop)
