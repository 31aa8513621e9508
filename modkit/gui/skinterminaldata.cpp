/*
 * Holds a skin's pictures, colours and sound paths, built up in layers: built-in values, then the
 * main window's common colours and background, then whatever the skin's XML document names.
 * LoadSkin runs these steps in order and closes the document at the end. Wizard pictures are the
 * exception: when no file supplies one, only a bit in m_wizardBuiltIn is set, and the const
 * codedPicture fetches the built-in picture on first request. The common data source is shared by
 * all instances.
 */
#include "modkit/gui/skinterminaldata.h"

#include "modkit/gui/kitresources.h"
#include "modkit/gui/picturefile.h"
#include "modkit/module/module.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/interfacenames.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/records/xmlrecords.h"
#include "modkit/settings/xmlworkdata.h"

#include <QFileInfo>
#include <QStringList>

#include <cstring>
#include <memory>

namespace {
// This is the order of m_sounds, which differs from the callers' codes: code 3 maps to index 3,
// SSE_DOING, and code 4 to index 2, SSE_TAKE_PRICE.
const char* const kSoundKeys[9] = {"SSE_LOGIN",   "SSE_LOGOUT",    "SSE_TAKE_PRICE",
                                   "SSE_DOING",   "SSE_CONF_PLUS", "SSE_CONF_MINUS",
                                   "SSE_SUCCESS", "SSE_ERROR",     "SSE_DEALER_MESSAGE"};
// Sound codes as callers ask for them, mapped to the stored order.
const int kSoundIndexOfCode[10] = {-1, 0, 1, 3, 2, 4, 5, 6, 7, 8};

// Entry i belongs to picture code i + 1, so the order must follow the codes.
const char* const kIconKeys[9] = {"DEAL_ICN", "LIMIT_ICN",   "CLOSE_ICN",      "REP_ICN",      "PROP_ICN",
                                  "ADD_ICN",  "CONNECT_ICN", "DISCONNECT_ICN", "MLCONNECT_ICN"};

// Indexed by picture code, 1 to 20. Entry 0 is never read, because findPixmapInResource refuses
// codes below 1.
const char* const kBuiltIn[21] = {
    nullptr,
    ":/experienced_icon.png",
    ":/qf_limit.png",
    ":/close_deal.png",
    ":/qf_report.png",
    ":/settings.png",
    ":/op_button.png",
    ":/connect.png",
    ":/no_connect.png",
    ":/ml_connect.png",
    ":/w1.png",
    ":/w2.png",
    ":/w3.png",
    ":/w4.png",
    ":/w5.png",
    ":/btn_back.png",
    ":/ids_wizard_icon.png",
    ":/qf_limit1.png",
    ":/qf_deal1.png",
    ":/qf_report1.png",
    ":/qf_settings1.png",
};

// A parameter value can never hold U+0001 (not allowed in XML), so it marks
// a parameter that is absent rather than empty.
const QString kAbsent = QStringLiteral("\x01");

CSkinTerminalData::CommonDataSource& commonSource()
{
    // Created on the first call, so it can be set or read even while other statics are still being
    // initialised.
    static CSkinTerminalData::CommonDataSource source;
    return source;
}

// Without a source of the module's own, the running module asks the main
// window: the picture's size first, then the colours with the picture bytes.
bool askMainWindow(SkinCommonData& data)
{
    CModule* module = GetModule();
    if (!module || !module->SendCallback())
        return false;
    void* mainWindow = module->getInterface(iface::MainWindow, iface::MainWindowObject, iface::OwnerTolmar);
    if (!mainWindow)
        return false;
    mwiSkinImgData size;
    std::memset(&size, 0, sizeof(size));
    if (module->SendCallback()(mainWindow, MWI_GET_SKIN_IMG_DATA, reinterpret_cast<FX_WPARAM>(&size), 0) != 0)
        return false;
    // The answer is another module's: a size no picture can have is refused.
    if (size.size <= 0 || size.size > 64 * 1024 * 1024)
        return false;
    // The request below carries a raw pointer into this array, so it must be neither resized nor
    // released before the call returns.
    QByteArray bytes(size.size, '\0');
    mwiSkinCommonData common;
    std::memset(&common, 0, sizeof(common));
    common.image.element = 0;
    common.image.size = size.size;
    common.image.buffer = bytes.data();
    if (module->SendCallback()(mainWindow, MWI_GET_SKIN_COMMON_DATA, reinterpret_cast<FX_WPARAM>(&common), 0) != 0)
        return false;
    for (int i = 0; i < 4; ++i)
        data.colours[i] = QColor::fromRgb(common.colors[i]);
    // The format is read from the bytes: the main window sends PNG today.
    data.picture.loadFromData(reinterpret_cast<const uchar*>(bytes.constData()), uint(bytes.size()));
    // True even if the picture bytes did not decode: the colours are still good, and
    // ReadCommonData skips a null picture.
    return true;
}

QString joined(const QString& folder, const QString& file)
{
    return folder + QLatin1Char('/') + file;
}
} // namespace

CSkinTerminalData::CSkinTerminalData()
{
    fxkit::ensureResources();
    clearSkin();
}

void CSkinTerminalData::setCommonDataSource(CommonDataSource source)
{
    commonSource() = std::move(source);
}

// With a null callback, LoadSkin takes both handle and callback from the running module instead.
void CSkinTerminalData::setCore(void* core, FX_MESSAGE_CALLBACK send)
{
    m_core = core;
    m_send = send;
}

// Gives the raw slot for loaders to overwrite. It does not fetch a wizard picture that is only
// marked, so such a slot is still null here; read through the const overload.
QPixmap* CSkinTerminalData::codedPicture(SkinElement code)
{
    return const_cast<QPixmap*>(storedPicture(code));
}

const QPixmap* CSkinTerminalData::codedPicture(SkinElement code) const
{
    if (code >= SE_WIZARD_1 && code <= SE_WIZARD_5) {
        // The third wizard picture, for instance, has bit 1 << 2 = 4. Clearing the bit after the
        // fetch means the resource is read once per mark.
        const unsigned bit = 1u << (code - SE_WIZARD_1);
        if (m_wizardBuiltIn & bit) {
            findPixmapInResource(m_wizard[code - SE_WIZARD_1], code);
            m_wizardBuiltIn &= ~bit;
        }
    }
    return storedPicture(code);
}

// Null for a code outside the ranges below; the loaders here dereference the result unchecked
// because they pass only codes from 1 to 20.
const QPixmap* CSkinTerminalData::storedPicture(SkinElement code) const
{
    if (code >= 1 && code <= 5)
        return &m_commandIcons[code - 1];
    if (code >= 6 && code <= 9)
        return &m_moreIcons[code - 6];
    if (code >= 10 && code <= 14)
        return &m_wizard[code - 10];
    if (code == SE_BACKGROUND)
        return &m_background;
    if (code >= 16 && code <= 20)
        return &m_menuIcons[code - 16];
    return nullptr;
}

void CSkinTerminalData::clearSkin()
{
    m_path.clear();
    m_name.clear();
    m_boardComplete = false;
    m_textColour = QColor(Qt::black);
    m_backgroundColour = QColor(246, 246, 246);
    m_buttonTopColour = QColor(40, 52, 157);
    m_refTextColour = QColor(255, 170, 0);
    m_fourthColour = QColor(Qt::black);
    // Must follow the defaults above, since it overwrites three of them when the main window
    // answers. Pictures are not reset here; m_boardComplete is what tells that the board pictures
    // no longer count.
    ReadCommonData();
    for (QString& sound : m_sounds)
        sound.clear();
}

void CSkinTerminalData::ReadCommonData()
{
    const CommonDataSource& source = commonSource();
    SkinCommonData data;
    // The module's own source replaces the main window entirely: if it answers false, the main
    // window is not asked and the current values stay.
    if (!(source ? source(data) : askMainWindow(data)))
        return;
    m_backgroundColour = data.colours[0];
    m_textColour = data.colours[1];
    m_fourthColour = data.colours[3];
    if (!data.picture.isNull())
        m_background = data.picture;
}

void CSkinTerminalData::InitPixmap()
{
    // The background (15) comes after the command icons, so it is the
    // built-in background until the main window's picture is asked again.
    static const int order[20] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 15, 16, 17, 18, 19, 20, 10, 11, 12, 13, 14};
    for (int code : order)
        loadPngFile(*codedPicture(SkinElement(code)), QString(), SkinElement(code));
}

// Answers 1 when no document could be opened, which leaves the built-in skin with empty path and
// name, and 0 once one was, even if its skin section turned out to be broken.
int CSkinTerminalData::LoadSkin(const QString& path, const QString& name)
{
    clearSkin();
    InitPixmap();
    if (path.isEmpty())
        return 1;

    void* core = m_core;
    FX_MESSAGE_CALLBACK send = m_send;
    // Handle and callback are replaced as a pair, so a core is never addressed through another
    // source's callback.
    if (!send) {
        CModule* module = GetModule();
        if (module) {
            core = module->CoreHandle();
            send = module->SendCallback();
        }
    }
    if (!send)
        return 1;

    // A path cut to fit the request would name another file, so a path that
    // does not fit is refused like a missing document.
    coreXmlFile request;
    // The zeroes also terminate the path copied in below and make document null beforehand, which
    // is how a failed open is recognised; the call's own result is not looked at.
    std::memset(&request, 0, sizeof(request));
    // One unit is kept for the terminator: a field of 260 units would take a path of up to 259.
    const int capacity = int(sizeof(request.path) / sizeof(request.path[0])) - 1;
    if (path.size() > capacity)
        return 1;
    std::memcpy(request.path, path.utf16(), size_t(path.size()) * sizeof(request.path[0]));
    send(core, CORE_OPEN_XML, reinterpret_cast<FX_WPARAM>(&request), 0);
    if (!request.document)
        return 1;

    // The node objects live inside this block, so they are gone before the document is closed
    // below, on the exception path too.
    try {
        CXMLWorkData mainWindow(core, request.document, "MainWindow", send);
        // Asked a second time because InitPixmap has put the built-in background over the one that
        // clearSkin fetched.
        ReadCommonData();
        std::unique_ptr<CXMLWorkData> terminal(mainWindow.createNode("TERMINALQUARNE", 0));
        if (terminal)
            ReadSkinData(terminal.get(), QFileInfo(path).path());
    } catch (...) {
        // A broken skin section leaves the built-in skin; the document is closed all the same.
    }
    send(core, CORE_CLOSE_XML, reinterpret_cast<FX_WPARAM>(request.document), 0);

    m_path = path;
    m_name = name;
    return 0;
}

void CSkinTerminalData::ReadSkinData(CXMLWorkData* node, const QString& folder)
{
    if (!node)
        return;
    // Sounds and board are read from this node as well, so without it the sound paths stay empty
    // and the board incomplete.
    std::unique_ptr<CXMLWorkData> pict(node->createNode("PICT", 0));
    if (!pict)
        return;

    QString left, right, deal, close, back, topColour, refColour;
    pict->readString("LEFT_PICT", QString(), left);
    pict->readString("RIGHT_PICT", QString(), right);
    pict->readString("DEAL_BUTTON_PICT", QString(), deal);
    pict->readString("CLOSE_BUTTON_PICT", QString(), close);
    pict->readString("BACK_PICT", QString(), back);
    // GetRgbValue trims each part, so "255, 170, 0" with its spaces reads as well as "40,52,157".
    GetRgbValue(pict->readString("CB_TOP_COLOR", QStringLiteral("40,52,157"), topColour), m_buttonTopColour);
    GetRgbValue(pict->readString("REF_TEXT_COLOR", QStringLiteral("255, 170, 0"), refColour), m_refTextColour);
    QString icons[9];
    for (int i = 0; i < 9; ++i)
        pict->readString(kIconKeys[i], QString(), icons[i]);
    QString wizard[5];
    for (int i = 0; i < 5; ++i)
        pict->readString(QStringLiteral("WZ%1PICT").arg(i + 1).toLatin1().constData(), QString(), wizard[i]);

    // SE_NONE has no built-in picture to fall back on: if the file does not load, the slot keeps
    // what it held.
    loadPngFile(m_leftPicture, joined(folder, left), SE_NONE);
    loadPngFile(m_rightPicture, joined(folder, right), SE_NONE);
    loadPngFile(m_dealButtonPicture, joined(folder, deal), SE_NONE);
    loadPngFile(m_closeButtonPicture, joined(folder, close), SE_NONE);
    loadPngFile(m_backPicture, joined(folder, back), SE_NONE);
    for (int i = 0; i < 9; ++i)
        loadPngFile(*codedPicture(SkinElement(i + 1)), joined(folder, icons[i]), SkinElement(i + 1));
    // The skin has no keys for the menu icons, so they are loaded without a file name.
    for (int code = SE_MENU_DEAL; code <= SE_MENU_PROP; ++code)
        loadPngFile(*codedPicture(SkinElement(code)), QString(), SkinElement(code));
    for (int i = 0; i < 5; ++i)
        loadPngFile(m_wizard[i], joined(folder, wizard[i]), SkinElement(SE_WIZARD_1 + i));

    loadBoardData(pict.get(), folder);

    for (int i = 0; i < 9; ++i) {
        QString value;
        pict->readString(kSoundKeys[i], QString(), value);
        if (value.isEmpty()) {
            m_sounds[i].clear();
            continue;
        }
        // Skins written with a leading slash keep working; a plain file name
        // is a file in the skin's folder like every picture.
        m_sounds[i] = value.startsWith(QLatin1Char('/')) ? folder + value : joined(folder, value);
        // Empties the path if no such file exists, so an entry is either empty or named a real
        // file at load time. In folder "/s", both "/a.wav" and "a.wav" give "/s/a.wav".
        CheckPathSoundFile(m_sounds[i], true);
    }
}

void CSkinTerminalData::loadBoardData(CXMLWorkData* node, const QString& folder)
{
    // Assumed whole until one of IB0 to IB14 is absent or fails to load. Parts loaded before that
    // point stay in m_board, so the flag has to be checked before the pictures are used.
    m_boardComplete = true;
    for (int i = 0; i < 15; ++i) {
        QString value;
        node->readString(QStringLiteral("IB%1").arg(i).toLatin1().constData(), kAbsent, value);
        if (value == kAbsent) {
            m_boardComplete = false;
            return;
        }
        // A board part that does not load keeps what an earlier skin left
        // in it, so the load itself says whether this skin's board is whole.
        if (!loadPngFile(m_board[i], joined(folder, value), SE_NONE) || m_board[i].isNull()) {
            m_boardComplete = false;
            return;
        }
    }
}

bool CSkinTerminalData::loadPngFile(QPixmap& picture, const QString& file, SkinElement code)
{
    // The address test limits late loading to the object's own wizard slot; any other pixmap
    // passed with a wizard code gets its built-in picture at once.
    const bool wizard = code >= SE_WIZARD_1 && code <= SE_WIZARD_5 && &picture == &m_wizard[code - SE_WIZARD_1];
    const unsigned bit = wizard ? 1u << (code - SE_WIZARD_1) : 0u;
    QPixmap loaded;
    if (fx::LoadPictureFile(loaded, file)) {
        picture = loaded;
        // For pictures that are not wizard slots the bit is 0, so the mask stays unchanged.
        m_wizardBuiltIn &= ~bit;
        return true;
    }
    if (wizard) {
        // Drops an earlier skin's picture. True is returned although the slot is null, because the
        // set bit promises the built-in one on request.
        picture = QPixmap();
        m_wizardBuiltIn |= bit;
        return true;
    }
    return findPixmapInResource(picture, code);
}

bool CSkinTerminalData::findPixmapInResource(QPixmap& picture, SkinElement code)
{
    if (code < 1 || code > 20)
        return false;
    // The ":/" paths below resolve only once the resources are registered.
    fxkit::ensureResources();
    picture = QPixmap(QString::fromLatin1(kBuiltIn[code]));
    return true;
}

void CSkinTerminalData::getIconForType(QPixmap& out, SkinElement code) const
{
    // The method is const, so this picks the overload that fetches marked wizard pictures. For a
    // code without a picture, out is left as it was.
    if (const QPixmap* picture = codedPicture(code))
        out = *picture;
}

void CSkinTerminalData::GetRgbValue(const QString& text, QColor& colour) const
{
    const QStringList parts = text.split(QLatin1Char(','));
    // Missing or unreadable parts count as 0 and extra parts are ignored: "40,52" gives 40, 52, 0
    // and "40,x,157" gives 40, 0, 157.
    int rgb[3] = {0, 0, 0};
    for (int i = 0; i < 3 && i < parts.size(); ++i) {
        bool ok = false;
        const int value = parts.at(i).trimmed().toInt(&ok, 10);
        rgb[i] = ok ? value : 0;
    }
    // Out-of-range components leave the colour invalid, as QColor does.
    colour.setRgb(rgb[0], rgb[1], rgb[2], 255);
}

// The path is altered only when the file is missing and clear is set; a folder does not count as a
// file.
bool CSkinTerminalData::CheckPathSoundFile(QString& path, bool clear)
{
    if (QFileInfo(path).isFile())
        return true;
    if (clear)
        path.clear();
    return false;
}

QString& CSkinTerminalData::getPathSoundForType(QString& out, SkinSoundElement code) const
{
    // The range check also keeps code 0 from using the -1 in the index table. The result is the
    // caller's own out, returned for chaining.
    if (code < 1 || code > 9)
        out.clear();
    else
        out = m_sounds[kSoundIndexOfCode[code]];
    return out;
}
