/*
 * Holds the trader's settings and moves them between memory, one node of a settings document and
 * the main window's list of remembered logins. ReadData and WriteData are the two ends of the
 * document path and use the same keys; reading also checks values, weighs the stored login against
 * the held one by time, and may refill the login list from the main window. The login list methods
 * keep nothing in the document: they send messages through the dealing host and do nothing when
 * the host, its callback or the main window is absent.
 */
#include "modules/dealing/idsproperty.h"

#include "modkit/records/mainwindowrecords.h"
#include "modkit/settings/xmlworkdata.h"
#include "modules/dealing/dealinghost.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

// Fills the sound list with its nine defaults, so ReadData later works on a list that already has
// entries. Titles are looked up at each construction, while the table itself is built once.
CIdsProperty::CIdsProperty(const QString& soundFolder)
{
    struct Default
    {
        const char* key;
        const char* title;
        const char* file;
        // Element numbers are unique but do not follow the table order: "Other messages" stands
        // fourth and carries 3. Files may repeat, as ConfMinus.wav does for 6 and 8.
        int element;
    };
    static const Default defaults[] = {
        {"EX0398", "Beginning session", "/startQuarne.wav", 1},
        {"EX0399", "Closing session", "/logout.wav", 2},
        {"EX0400", "Get price", "/GetPrice.wav", 4},
        {"EX0406", "Other messages", "/Doing.wav", 3},
        {"EX0404", "Profit fixed", "/ConfPlus.wav", 5},
        {"EX0405", "Loss fixed", "/ConfMinus.wav", 6},
        {"EX0401", "Confirm operation", "/ConfDeal.wav", 7},
        {"EX0402", "Error", "/ConfMinus.wav", 8},
        {"EX0403", "Message for clients", "/mail.wav", 9},
    };
    sounds.folder = soundFolder;
    // File names bring their own leading slash, so a folder "/snd" gives "/snd/mail.wav".
    for (const Default& d : defaults)
        sounds.addData(dealing::Text(d.key, d.title), soundFolder + QLatin1String(d.file), d.element, true);
}

CIdsProperty::CIdsProperty(const CIdsProperty& other)
{
    *this = other;
}

// Takes over the fields listed here; the sounds, lastLogins, showWizard and showBanner of the
// target stay as they are. In a copy-constructed object these therefore hold their initial values.
CIdsProperty& CIdsProperty::operator=(const CIdsProperty& other)
{
    showNumAccount = other.showNumAccount;
    showStateAccount = other.showStateAccount;
    memNumAccount = other.memNumAccount;
    lastLogin = other.lastLogin;
    lastLoginAt = other.lastLoginAt;
    savePlaceWin = other.savePlaceWin;
    colorProfit = other.colorProfit;
    colorLoss = other.colorLoss;
    dealType = other.dealType;
    marketRange = other.marketRange;
    return *this;
}

// A null parent or node leaves every setting untouched. Otherwise the document's values replace
// the held ones, except the login, which must pass takeLastLogin.
void CIdsProperty::ReadData(CXMLWorkData* parent)
{
    if (!parent)
        return;
    const std::unique_ptr<CXMLWorkData> node(parent->createNode("IDSQUARNE_PROP", 0));
    if (!node)
        return;
    showNumAccount = node->readBool("SHOWNUMACCOUNT", true);
    showStateAccount = node->readBool("SHOWSTATEACCOUNT", true);
    memNumAccount = node->readBool("MEMNUMACCOUNT", true);
    if (memNumAccount) {
        QString login;
        QString at;
        node->readString("LASTLOGIN", QString(), login);
        node->readString("LASTLOGINAT", QString(), at);
        // Text that is no number converts to 0 and so counts as an untimed login.
        takeLastLogin(login, at.toLongLong());
        // Reading again must not list the remembered logins twice.
        lastLogins.clear();
        GetListLastLogin(lastLogins);
    } else {
        // The time goes back to 0 with the login, otherwise an old time would make takeLastLogin
        // refuse later, older logins.
        lastLogin.clear();
        lastLoginAt = 0;
    }
    savePlaceWin = node->readBool("SAVEPLACEWIN", true);
    colorProfit = node->readInteger("COLORPROFIT", DefaultProfit);
    colorLoss = node->readInteger("COLORLOSS", DefaultLoss);
    showWizard = node->readBool("SHOWWIZARD", true);
    showBanner = node->readBool("SHOWBANNER", true);
    // A mode or range the protocol cannot carry is no choice.
    dealType = node->readInteger("DEALTYPE", -1);
    if (dealType != 0 && dealType != 1)
        dealType = -1;
    // Valid values are -1 and 0 to 32767, the upper half of a signed 16-bit number; a stored 40000
    // becomes -1.
    marketRange = node->readInteger("MARKETRANGE", -1);
    if (marketRange < -1 || marketRange > 32767)
        marketRange = -1;
    sounds.ReadData(node.get());
}

// Not const: with memNumAccount off, it blanks the login in the document and also drops the one
// held in memory.
void CIdsProperty::WriteData(CXMLWorkData* parent)
{
    if (!parent)
        return;
    const std::unique_ptr<CXMLWorkData> node(parent->createNode("IDSQUARNE_PROP", 0));
    if (!node)
        return;
    node->writeBool("SHOWNUMACCOUNT", showNumAccount);
    node->writeBool("SHOWSTATEACCOUNT", showStateAccount);
    node->writeBool("MEMNUMACCOUNT", memNumAccount);
    if (memNumAccount) {
        node->writeString("LASTLOGIN", lastLogin);
        node->writeString("LASTLOGINAT", QString::number(lastLoginAt));
    } else {
        node->writeString("LASTLOGIN", QString());
        node->writeString("LASTLOGINAT", QString());
        lastLogin.clear();
        lastLoginAt = 0;
    }
    node->writeBool("SAVEPLACEWIN", savePlaceWin);
    node->writeInteger("COLORPROFIT", colorProfit);
    node->writeInteger("COLORLOSS", colorLoss);
    node->writeBool("SHOWWIZARD", showWizard);
    node->writeBool("SHOWBANNER", showBanner);
    node->writeInteger("DEALTYPE", dealType);
    node->writeInteger("MARKETRANGE", marketRange);
    sounds.WriteData(node.get());
    // Comes after all the values, those of the sounds included, have been put into the node.
    node->writeParameters();
}

// With 500 held, a login timed 300 is refused, while one timed 500 or 700 replaces it.
void CIdsProperty::takeLastLogin(const QString& login, qint64 at)
{
    // A document written before logins were timed (0) is older than any
    // timed one; between untimed ones the later read wins, as before.
    if (at < lastLoginAt)
        return;
    lastLogin = login;
    lastLoginAt = std::max<qint64>(at, 0);
}

// Works in two messages on one record: the first obtains the count, the second fills a buffer
// sized from it. The list is only appended to, and a count outside 1 to 1000 adds nothing.
void CIdsProperty::GetListLastLogin(QStringList& list) const
{
    IDealingHost* host = dealing::Host();
    FX_MESSAGE_CALLBACK send = host ? host->SendCallback() : nullptr;
    // A null host gives a null send, so testing send first keeps the host from being dereferenced
    // when it is null.
    if (!send || !host->MainWindowInterface())
        return;
    mwiListLastLogin record;
    std::memset(&record, 0, sizeof(record));
    send(host->MainWindowInterface(), MWI_GET_COUNT_LIST_LAST_LOGIN, reinterpret_cast<FX_WPARAM>(&record), 0);
    // The main window answers a count; 1024 units a login.
    if (record.count <= 0 || record.count > 1000)
        return;
    // A count of 3 gives 3072 units, with the third login starting at unit 2048. The buffer stays
    // owned here; the record only points into it.
    std::vector<unsigned short> buffer(size_t(record.count) * 1024, 0);
    record.entries = reinterpret_cast<unsigned short(*)[1024]>(buffer.data());
    send(host->MainWindowInterface(), MWI_GET_LIST_LAST_LOGIN, reinterpret_cast<FX_WPARAM>(&record), 0);
    // The count is read again after the second message, so it is capped by what the buffer really
    // holds.
    const int n = std::min<int>(record.count, int(buffer.size() / 1024));
    for (int i = 0; i < n; ++i) {
        const unsigned short* slot = buffer.data() + size_t(i) * 1024;
        int length = 0;
        // Stops at the terminator or after 1023 units, so a slot without a terminator cannot run
        // into the next one.
        while (length < 1023 && slot[length] != 0)
            ++length;
        list << QString::fromUtf16(slot, length);
    }
}

void CIdsProperty::ClearListLastLogin()
{
    IDealingHost* host = dealing::Host();
    FX_MESSAGE_CALLBACK send = host ? host->SendCallback() : nullptr;
    if (!send || !host->MainWindowInterface())
        return;
    send(host->MainWindowInterface(), MWI_CLEAR_LIST_LAST_LOGIN, 0, 0);
}

void CIdsProperty::SaveInListLastLogin(const QString& login) const
{
    IDealingHost* host = dealing::Host();
    FX_MESSAGE_CALLBACK send = host ? host->SendCallback() : nullptr;
    if (!send || !host->MainWindowInterface())
        return;
    // The zeroed buffer has the size of one list slot, and a login cut to 255 characters always
    // leaves a terminating zero behind it.
    std::vector<unsigned short> buffer(1024, 0);
    const QString cut = login.left(255);
    for (int i = 0; i < cut.size(); ++i)
        buffer[size_t(i)] = cut.at(i).unicode();
    send(host->MainWindowInterface(), MWI_SAVE_LAST_LOGIN, reinterpret_cast<FX_WPARAM>(buffer.data()), 0);
}
