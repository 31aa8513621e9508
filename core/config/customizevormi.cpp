/*
 * Fills one block of records with the texts, links, icons and dealing numbers of an edition and
 * hands out pointers into it. The language name picks a manager whose constructor fills a table of
 * numbered texts; CCustomizeLoader copies those texts into fixed-width fields and turns the two
 * pictures into PNG bytes. CCustomizeVormi owns the block and the icon buffers: InitCustomizeDll
 * runs the loader, and GetRecord then gives the address of the record that a message asks for. The
 * text numbers are the link between the tables and the loader, so both sides must change together.
 */
#include "core/config/customizevormi.h"

#include "core/app/corecontext.h"
#include "modkit/records/coremessages.h"

#include <QBuffer>
#include <QFile>
#include <QImage>

#include <cstring>
#include <new>

namespace customize {

void CustomizeManager::InsertText(int id, const QString& text)
{
    // The first text stored under a number stays; a later insert with the same number is ignored.
    if (!m_texts.contains(id))
        m_texts.insert(id, text);
}

QString CustomizeManager::GetText(int id) const
{
    // A number that is not in the table gives an empty text, and the loader relies on this for the
    // numbers an edition leaves out.
    return m_texts.value(id);
}

namespace {
// The project's own neutral edition: every link points at the reserved
// example domain; the secure-site links carry "plugin" and the edition's
// three-letter language code, the support link "service".
struct EditionTexts
{
    const char* code;
    // Heading and title are UTF-8 bytes, and the heading also carries its own bold markup.
    const char* heading;
    const char* productTitle;
};

// Numbers 14, 17 and 28 are not filled for any edition, and 31 only on request. The loader still
// asks for them and gets empty texts.
void fillEdition(CustomizeManager& table, const EditionTexts& texts, bool servicePackages)
{
    const QString site = "https://www.example.com";
    const QString secure = "https://secure.example.com";
    const QString lang = QString::fromLatin1(texts.code);
    const QString account = secure + "/account/login?plugin=terminal&lang=" + lang;

    table.InsertText(0, QString::fromUtf8(texts.heading));
    table.InsertText(1,
                     "<b>Example Trading Company</b><br>Web site: " + site + "/<br>Support: " + site +
                         "/support<br>Telephone: +00 000 000 00 00");
    table.InsertText(2, QString::fromUtf8(texts.productTitle));
    table.InsertText(3, account);
    table.InsertText(4, site + "/" + lang + "/open-demo-account");
    table.InsertText(5, secure + "/account/open?plugin=terminal&lang=" + lang);
    table.InsertText(6, "www.example.com");
    table.InsertText(7, site + "/" + lang + "/");
    table.InsertText(8, "https://learn.example.com/" + lang + "/");
    table.InsertText(9, "https://forum.example.com/" + lang + "/");
    table.InsertText(10, site + "/" + lang + "/feedback?service=terminal");
    // The banner asks the advertising server by itself once a minute and
    // appends its own query: no such server exists here, so like every other
    // server default it is the loopback address, with no query of its own.
    table.InsertText(11, "http://127.0.0.1/adview.php");
    table.InsertText(12, "http://127.0.0.1/adclick.php");
    table.InsertText(13, QString());
    table.InsertText(15, site + "/" + lang + "/rules/dealing");
    table.InsertText(16, "Example Trading");
    table.InsertText(18, QString());
    table.InsertText(19, site + "/" + lang + "/rules/instant-execution");
    table.InsertText(20, site + "/" + lang + "/rules/request-quote");
    const char* const articles[6] = {"100", "200", "500", "1510", "1520", "1530"};
    // The six articles take numbers 21 to 26: i = 0 stores article 100 under 21 and i = 5 stores
    // article 1530 under 26. FillSiteData reads them back in the same order.
    for (int i = 0; i < 6; ++i)
        table.InsertText(21 + i, site + "/" + lang + "/rules/article-" + articles[i]);
    table.InsertText(27, account);
    table.InsertText(29, site + "/" + lang + "/downloads");
    table.InsertText(30, site + "/" + lang + "/rules/service-levels");
    if (servicePackages)
        table.InsertText(31, site + "/" + lang + "/service-packages");
}
} // namespace

QrnEnglishManager::QrnEnglishManager()
{
    fillEdition(*this, {"eng", "<b>Trading Terminal</b>", "Trading Terminal"}, true);
}

QrnRussianManager::QrnRussianManager()
{
    // The byte escapes spell out UTF-8, so the text does not depend on the encoding in which the
    // source is saved.
    fillEdition(*this,
                {"rus",
                 "<b>\xd0\xa2\xd0\xbe\xd1\x80\xd0\xb3\xd0\xbe\xd0\xb2\xd1\x8b\xd0\xb9 "
                 "\xd1\x82\xd0\xb5\xd1\x80\xd0\xbc\xd0\xb8\xd0\xbd\xd0\xb0\xd0\xbb</b>",
                 "\xd0\xa2\xd0\xbe\xd1\x80\xd0\xb3\xd0\xbe\xd0\xb2\xd1\x8b\xd0\xb9 "
                 "\xd1\x82\xd0\xb5\xd1\x80\xd0\xbc\xd0\xb8\xd0\xbd\xd0\xb0\xd0\xbb"},
                true);
}

QrnChinaManager::QrnChinaManager()
{
    fillEdition(*this,
                {"chs", "<b>\xe4\xba\xa4\xe6\x98\x93\xe7\xbb\x88\xe7\xab\xaf</b>",
                 "\xe4\xba\xa4\xe6\x98\x93\xe7\xbb\x88\xe7\xab\xaf"},
                true);
}

QrnPortoManager::QrnPortoManager()
{
    // A hex escape runs on as long as hex digits follow. The closing "o" is not one, so it stays a
    // letter of its own.
    fillEdition(*this, {"por", "<b>Terminal de Negocia\xc3\xa7\xc3\xa3o</b>", "Terminal de Negocia\xc3\xa7\xc3\xa3o"},
                true);
}

QrnSpanishManager::QrnSpanishManager()
{
    // The false leaves text 31 out, so this edition's servicePackages field ends up empty.
    fillEdition(*this, {"spa", "<b>Terminal de Operaciones</b>", "Terminal de Operaciones"}, false);
}

// The names are compared exactly, including case, and any other name, also an empty one, gives the
// English edition. The caller owns the returned object.
CustomizeManager* CreateCustomizeManager(const QString& language)
{
    if (language == "Russian")
        return new QrnRussianManager();
    if (language == "Chinese (Simplified)")
        return new QrnChinaManager();
    if (language == "Portugues")
        return new QrnPortoManager();
    if (language == "Spanish")
        return new QrnSpanishManager();
    return new QrnEnglishManager();
}

} // namespace customize

// ---- loader -------------------------------------------------------------------

namespace {
QByteArray encodePicture(const QString& resource)
{
    // A picture that already is a PNG is handed on as it is: writing it
    // again cost more than everything else the edition block does.
    QFile file(resource);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        QImage check;
        // The signature alone is not enough: the bytes must also decode. A file that fails either
        // test goes on to the general loading below.
        if (bytes.startsWith("\x89PNG\r\n\x1a\n") && check.loadFromData(bytes, "PNG"))
            return bytes;
    }
    // Here Qt may read any picture format it supports, and the result is written out as PNG. A
    // picture that cannot be loaded or saved gives an empty array, which later counts as no icon.
    QImage image(resource);
    if (image.isNull())
        return QByteArray();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return QByteArray();
    return bytes;
}
} // namespace

CCustomizeLoader::CCustomizeLoader()
{
    // The dealing numbers are set before a language is chosen, and SetLanguage does not touch
    // them.
    m_dealing.oneOffCommission = 0.2f;
    m_dealing.commission = 0.4f;
    m_dealing.limit = 1.2f;
    m_dealing.reserved = 0;
}

CCustomizeLoader::~CCustomizeLoader() = default;

void CCustomizeLoader::SetLanguage(const QString& language)
{
    // reset deletes the edition chosen before, so the loader holds one at a time.
    m_edition.reset(customize::CreateCustomizeManager(language));
}

QString CCustomizeLoader::GetText(int id) const
{
    // Before SetLanguage has been called there is no table, and the text is empty.
    return m_edition ? m_edition->GetText(id) : QString();
}

void CCustomizeLoader::CopyText(unsigned short* field, int width, const QString& text)
{
    if (!field || width <= 0)
        return;
    // Width counts 16-bit units, not bytes. The whole field is cleared first, so no rest of an
    // older text stays and the last unit remains zero. With width 255 a text of 300 units is cut
    // to 254, which is 508 bytes.
    std::memset(field, 0, size_t(width) * 2);
    const int n = std::min(int(text.size()), width - 1);
    std::memcpy(field, text.utf16(), size_t(n) * 2);
}

void CCustomizeLoader::FillNameCompany(csmNameCompany& record) const
{
    // The array runs against the record: element 2 goes into the first of these fields and element
    // 0 into the last.
    record.number2048 = m_company[2];
    record.number2052 = m_company[1];
    record.number2056 = m_company[0];
    CopyText(record.contact, 1024, GetText(1));
    CopyText(record.heading, 1024, GetText(0));
    CopyText(record.productTitle, 255, GetText(2));
    CopyText(record.shortName, 255, GetText(16));
}

// Meant to be called twice. An entry without a buffer gets only its size; once the caller has
// attached a buffer of exactly that size, the next call copies the bytes. An entry whose buffer
// has another size is left without them.
void CCustomizeLoader::FillCustomIcons(csmCustomIcons& record) const
{
    csmCustomIcon* entries[2] = {&record.small, &record.large};
    // The pictures are encoded once and kept, so both calls see the same sizes and the work is not
    // repeated.
    if (!m_haveEncoded) {
        m_encoded[0] = encodePicture(m_smallPicture);
        m_encoded[1] = encodePicture(m_largePicture);
        m_haveEncoded = true;
    }
    for (int i = 0; i < 2; ++i) {
        const QByteArray& bytes = m_encoded[i];
        entries[i]->reserved = 0;
        // The bytes go only into a buffer already sized for them.
        if (entries[i]->data && entries[i]->size == bytes.size() && !bytes.isEmpty())
            std::memcpy(entries[i]->data, bytes.constData(), size_t(bytes.size()));
        else if (!entries[i]->data)
            entries[i]->size = bytes.size();
    }
}

void CCustomizeLoader::FillAccountData(csmAccountData& record) const
{
    CopyText(record.accountLogin, 1024, GetText(3));
    CopyText(record.accountNew, 1024, GetText(4));
    CopyText(record.accountNewReal, 1024, GetText(5));
    // The empty texts are copied too, because CopyText also clears the field.
    CopyText(record.empty13, 1024, GetText(13));
    CopyText(record.rulesDealing, 1024, GetText(15));
    CopyText(record.empty14, 1024, GetText(14));
    CopyText(record.paymentSite, 1024, GetText(27));
    CopyText(record.empty17, 1024, GetText(17));
}

void CCustomizeLoader::FillSiteData(csmWWWData& record) const
{
    CopyText(record.siteName, 1024, GetText(6));
    CopyText(record.siteAddress, 1024, GetText(7));
    CopyText(record.educationSite, 1024, GetText(8));
    CopyText(record.forum, 1024, GetText(9));
    CopyText(record.support, 1024, GetText(10));
    // No table number stands behind this field; the empty text just clears it.
    CopyText(record.messengerSupport, 255, QString());
    CopyText(record.bannerView, 255, GetText(11));
    CopyText(record.bannerClick, 255, GetText(12));
    // The order must follow numbers 21 to 26 as fillEdition stores them, or a link lands in the
    // wrong field.
    unsigned short* articles[6] = {record.article100,  record.article200,  record.article500,
                                   record.article1510, record.article1520, record.article1530};
    for (int i = 0; i < 6; ++i)
        CopyText(articles[i], 1024, GetText(21 + i));
    CopyText(record.empty28, 1024, GetText(28));
    CopyText(record.productPage, 1024, GetText(29));
    CopyText(record.empty18, 1024, GetText(18));
    CopyText(record.rulesInstant, 1024, GetText(19));
    CopyText(record.rulesRequest, 1024, GetText(20));
    CopyText(record.rulesLevels, 1024, GetText(30));
    CopyText(record.servicePackages, 1024, GetText(31));
}

void CCustomizeLoader::FillCustomizeType(csmCustomizeType& record) const
{
    // The length is that of the target, so m_type must be at least as large.
    std::memcpy(record.value, m_type, sizeof(record.value));
}

void CCustomizeLoader::FillGmDealingParam(csmGmDealingParam& record) const
{
    std::memcpy(&record, &m_dealing, sizeof(record));
}

// ---- block --------------------------------------------------------------------

CCustomizeVormi::CCustomizeVormi()
{
    // Zeroing the block by bytes works only while its records are plain data. It also starts with
    // null icon pointers and loaded at 0.
    std::memset(&m_block, 0, sizeof(m_block));
}

CCustomizeVormi::~CCustomizeVormi()
{
    ClearIcons();
}

void CCustomizeVormi::ClearIcons()
{
    // The buffers themselves stay until the block goes (see m_buffers).
    std::memset(&m_block.company, 0, sizeof(m_block.company));
    // The null data pointers matter for a repeated initialisation: FillCustomIcons reports sizes
    // only for entries without a buffer.
    std::memset(&m_block.icons, 0, sizeof(m_block.icons));
}

void CCustomizeVormi::InitCustomizeDll(const char* language)
{
    ClearIcons();
    std::unique_ptr<CCustomizeLoader> loader;
    try {
        loader.reset(new CCustomizeLoader());
    } catch (const std::bad_alloc& error) {
        // The failure is logged here and then passed on to the caller, unlike a failed icon
        // buffer, which ends the method quietly.
        CoreTextLog().addMessage(QString::fromLocal8Bit(error.what()), 0);
        throw;
    }
    // A null language becomes an empty name and so selects the English edition.
    loader->SetLanguage(language ? QString::fromLatin1(language) : QString());
    loader->FillNameCompany(m_block.company);
    // First pass: ClearIcons has just emptied the entries, so this call only sets the two sizes.
    loader->FillCustomIcons(m_block.icons);

    csmCustomIcon* entries[2] = {&m_block.icons.small, &m_block.icons.large};
    const char* failures[2] = {"Error in <CCustomizeVormi::InitCustomizeDll> Icons",
                               "Error in <CCustomizeVormi::InitCustomizeDll> Icons2"};
    // New buffers stay in this local array until both allocations are done, so a failure halfway
    // can still undo the first.
    unsigned char* fresh[2] = {nullptr, nullptr};
    for (int i = 0; i < 2; ++i) {
        // A picture that could not be encoded has size 0 and gets no buffer; the other icon is
        // still handled.
        if (entries[i]->size <= 0)
            continue;
        fresh[i] = new (std::nothrow) unsigned char[size_t(entries[i]->size)]();
        if (!fresh[i]) {
            CoreTextLog().addMessage(failures[i], 0);
            // When the second buffer fails, the first is freed and its pointer cleared, so the
            // block does not point at released memory. The return comes before loaded is set and
            // before the remaining records are filled.
            if (i == 1) {
                delete[] fresh[0];
                entries[0]->data = nullptr;
            }
            return;
        }
        entries[i]->data = fresh[i];
    }
    for (unsigned char* buffer : fresh)
        if (buffer)
            m_buffers.emplace_back(buffer);
    // Second pass: the buffers now have exactly the reported sizes, so the PNG bytes are copied
    // in.
    loader->FillCustomIcons(m_block.icons);

    m_block.loaded = 1;
    loader->FillAccountData(m_block.account);
    loader->FillSiteData(m_block.site);
    loader->FillCustomizeType(m_block.type);
    loader->FillGmDealingParam(m_block.dealing);
}

int CCustomizeVormi::GetRecord(int message, FX_WPARAM wparam)
{
    // The parameter is the address of a pointer, which receives the address of a record inside the
    // block and not a copy. A later InitCustomizeDll rewrites that record in place.
    void** slot = reinterpret_cast<void**>(wparam);
    if (!slot)
        return 1;
    // The pointer stays null when the block is not loaded or the message is unknown. The return
    // value is 0 in both cases, so the caller has to look at the pointer.
    void* record = nullptr;
    if (Loaded()) {
        switch (message) {
        case CORE_GET_NAME_COMPANY:
            record = &m_block.company;
            break;
        case CORE_GET_CUSTOM_ICON:
            record = &m_block.icons;
            break;
        case CORE_GET_ACCOUNT_DATA:
            record = &m_block.account;
            break;
        case CORE_GET_SITE_DATA:
            record = &m_block.site;
            break;
        case CORE_GET_CUSTOMIZE_TYPE:
            record = &m_block.type;
            break;
        case CORE_GET_GM_DEALING_PARAM:
            record = &m_block.dealing;
            break;
        default:
            break;
        }
    }
    *slot = record;
    return 0;
}
