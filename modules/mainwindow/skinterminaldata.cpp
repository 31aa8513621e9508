/*
 * Holds the main window's look as pictures, two background images, named colours and a palette.
 * Both constructors register the resources and end in clearSkin, which fills everything with
 * built-in values. Pictures go through loadPngFile or loadImgFile, which try a file first and then
 * the resource for the same code. The two Read methods overlay values from a settings node on what
 * is already held. Painting code asks current(), which gives the skin registered by setCurrent or,
 * without one, a lazily made built-in skin.
 */
#include "modules/mainwindow/skinterminaldata.h"

#include "modkit/gui/picturefile.h"
#include "modkit/settings/xmlworkdata.h"

#include <QApplication>
#include <QFileInfo>
#include <QStringList>

#include <memory>

// Stands outside the namespace because Q_INIT_RESOURCE cannot be used inside one.
void fxInitMainWindowResources()
{
    Q_INIT_RESOURCE(mainwindow);
}

namespace mw {
namespace {
const char* const kColourKeys[SkinColourCount] = {
    "CB_BORDER_COLOR",       "CB_ACTIVE_BORDER_COLOR",  "TAB_ACTIVE_COLOR", "TAB_INACTIVE_COLOR",
    "TAB_ACTIVE_TEXT_COLOR", "TAB_INACTIVE_TEXT_COLOR", "TB_BACK_COLOR",    "TB_FRONT_COLOR",
    "TB_ACTIVE_AREA_COLOR",  "TB_ACTIVE_BORDER_COLOR",  "PR_BACK_COLOR",    "PR_FRONT_COLOR",
    "CMN_FOREGROUND_COLOR",  "CMN_BACKGROUND_COLOR",
};

// The palette roles the skin sets, in the order of its common colours.
const QPalette::ColorRole kRoles[11] = {QPalette::Window, QPalette::WindowText, QPalette::Base,  QPalette::Text,
                                        QPalette::Button, QPalette::ButtonText, QPalette::Light, QPalette::Midlight,
                                        QPalette::Dark,   QPalette::Mid,        QPalette::Shadow};
// Runs parallel to kRoles: entry i is the colour of role i, so both tables must change together.
const QColor kBuiltInRoles[11] = {QColor(243, 243, 247), QColor(0, 0, 0),       QColor(255, 255, 255),
                                  QColor(0, 0, 0),       QColor(243, 243, 247), QColor(0, 0, 0),
                                  QColor(255, 255, 255), QColor(245, 245, 245), QColor(243, 243, 247),
                                  QColor(157, 157, 161), QColor(0, 0, 0)};

// Gives null for a code without a command picture of its own. SkinComboBack is one of these;
// findImageInResource serves it instead.
const char* resourceOf(int code)
{
    switch (code) {
    case SkinDeal:
        return ":/qz_maindeal.png";
    case SkinLimits:
        return ":/qz_limits.png";
    case SkinCloseDeal:
        return ":/qz_closedeal.png";
    case SkinReport:
        return ":/qzm-report.png";
    case SkinLanguage:
        return ":/language.png";
    case SkinSkins:
        return ":/qrn_settings.png";
    case SkinExit:
        return ":/exit.png";
    case SkinProperties:
        return ":/prop.png";
    case SkinToolBarBack:
        return ":/qgm_btn_back.png";
    case SkinAbout:
        return ":/qf_about.png";
    case SkinDepositFunds:
        return ":/qrn_real_money_icon.png";
    default:
        return nullptr;
    }
}

// Not owned. The destructor of the skin it points to resets it.
const CSkinTerminalData* g_current = nullptr;

QString stringOf(const CXMLWorkData& node, const char* key, const char* fallback)
{
    QString value;
    node.readString(key, QString::fromLatin1(fallback), value);
    return value;
}
} // namespace

// The resources must be registered first, because clearSkin loads pictures from them.
CSkinTerminalData::CSkinTerminalData()
{
    fxInitMainWindowResources();
    clearSkin();
}

// Splits the path for LoadSkin: "/skins/blue.v2.xml" gives the folder "/skins" and the name
// "blue.v2".
CSkinTerminalData::CSkinTerminalData(const QString& fileName)
{
    fxInitMainWindowResources();
    const QFileInfo file(fileName);
    LoadSkin(file.absolutePath(), file.completeBaseName());
}

CSkinTerminalData::~CSkinTerminalData()
{
    // Without this, current() would return a dangling reference. The comparison leaves another
    // skin registered in the meantime in place.
    if (g_current == this)
        g_current = nullptr;
}

int CSkinTerminalData::LoadSkin(const QString&, const QString&)
{
    clearSkin();
    return 0;
}

// Maps a code to its place in m_pictures by searching the order table, since codes and places
// differ: SkinDepositFunds is 12 but sits at index 4, SkinAbout is 11 and sits at index 9. The two
// background codes have no slot and give null.
QPixmap* CSkinTerminalData::pictureSlot(int code)
{
    static const int order[] = {SkinDeal,     SkinLimits, SkinCloseDeal, SkinReport,     SkinDepositFunds,
                                SkinLanguage, SkinSkins,  SkinExit,      SkinProperties, SkinAbout};
    for (int i = 0; i < 10; ++i)
        if (order[i] == code)
            return &m_pictures[i];
    return nullptr;
}

const QPixmap* CSkinTerminalData::pictureSlot(int code) const
{
    // The cast is harmless to constness: the search changes nothing, and the result goes out as a
    // pointer to const.
    return const_cast<CSkinTerminalData*>(this)->pictureSlot(code);
}

// Starts from the application's palette, so roles outside kRoles keep their values. The listed
// roles get the same colour in all groups, which makes disabled and active widgets share them.
void CSkinTerminalData::buildPalette(const QColor roles[11])
{
    m_palette = QApplication::palette();
    for (int i = 0; i < 11; ++i)
        m_palette.setBrush(QPalette::All, kRoles[i], QBrush(roles[i]));
}

void CSkinTerminalData::clearSkin()
{
    m_folder.clear();
    m_name.clear();
    m_colours[CB_BORDER_COLOR] = QColor(145, 155, 156);
    // A default QColor is invalid, which is not the same as black; ReadCommonSkinData has "0,0,0"
    // as its fallback for this entry.
    m_colours[CB_ACTIVE_BORDER_COLOR] = QColor();
    m_colours[TAB_ACTIVE_COLOR] = QColor(255, 255, 255);
    m_colours[TAB_INACTIVE_COLOR] = QColor(215, 215, 229);
    m_colours[TAB_ACTIVE_TEXT_COLOR] = QColor(Qt::black);
    m_colours[TAB_INACTIVE_TEXT_COLOR] = QColor(113, 111, 100);
    m_colours[TB_BACK_COLOR] = QColor(215, 215, 229);
    m_colours[TB_FRONT_COLOR] = QColor(Qt::black);
    m_colours[TB_ACTIVE_AREA_COLOR] = QColor(255, 199, 131);
    m_colours[TB_ACTIVE_BORDER_COLOR] = QColor(75, 75, 111);
    m_colours[PR_BACK_COLOR] = QColor(255, 255, 255);
    m_colours[PR_FRONT_COLOR] = QColor(Qt::black);
    m_colours[CMN_FOREGROUND_COLOR] = QColor(Qt::black);
    m_colours[CMN_BACKGROUND_COLOR] = QColor(243, 243, 247);
    // The slot is dereferenced unchecked, so a code in this list must also stand in pictureSlot's
    // order table.
    for (int code : {SkinDeal, SkinLimits, SkinCloseDeal, SkinLanguage, SkinSkins, SkinExit, SkinProperties})
        loadPngFile(*pictureSlot(code), QString(), code);
    loadImgFile(m_toolBarBack, QString(), SkinToolBarBack);
    loadImgFile(m_comboBack, QString(), SkinComboBack);
    for (int code : {SkinAbout, SkinReport, SkinDepositFunds})
        loadPngFile(*pictureSlot(code), QString(), code);
    buildPalette(kBuiltInRoles);
}

void CSkinTerminalData::getIconForType(QPixmap& picture, int code) const
{
    if (code == SkinToolBarBack) {
        // The tool-bar background is held as an image and converted at each call.
        picture = QPixmap::fromImage(m_toolBarBack);
        return;
    }
    if (const QPixmap* slot = pictureSlot(code))
        picture = *slot;
}

void CSkinTerminalData::getImageByType(QImage& image, int code) const
{
    if (code == SkinToolBarBack)
        image = m_toolBarBack;
    else if (code == SkinComboBack)
        image = m_comboBack;
}

// A return of 1 means that the code has a resource name, not that the picture loaded; the pixmap
// may still be null, which loadPngFile checks.
int CSkinTerminalData::findPixmapInResource(QPixmap& picture, int code)
{
    const char* resource = resourceOf(code);
    if (!resource)
        return 0;
    picture = QPixmap(QString::fromLatin1(resource));
    return 1;
}

// Both backgrounds share one built-in picture, so they differ only when a file supplies one of
// them.
int CSkinTerminalData::findImageInResource(QImage& image, int code)
{
    if (code != SkinToolBarBack && code != SkinComboBack)
        return 0;
    image = QImage(":/qgm_btn_back.png");
    return 1;
}

// True means the image is usable, whether it came from the file or from the resource. The resource
// is not touched when the file loads.
bool CSkinTerminalData::loadImgFile(QImage& image, const QString& fileName, int code)
{
    if (fx::LoadPictureFile(image, fileName))
        return true;
    return findImageInResource(image, code) == 1 && !image.isNull();
}

bool CSkinTerminalData::loadPngFile(QPixmap& picture, const QString& fileName, int code)
{
    if (fx::LoadPictureFile(picture, fileName))
        return true;
    return findPixmapInResource(picture, code) == 1 && !picture.isNull();
}

// Spaces around the numbers are accepted, so "243, 243, 247" works, while "1,2" fails on the count
// and "1,2,256" on the range. The colour is assigned after all three parts have passed.
bool CSkinTerminalData::GetRgbValue(const QString& text, QColor& colour)
{
    const QStringList parts = text.split(',');
    if (parts.size() != 3)
        return false;
    int values[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        values[i] = parts.at(i).trimmed().toInt(&ok);
        if (!ok || values[i] < 0 || values[i] > 255)
            return false;
    }
    colour = QColor(values[0], values[1], values[2]);
    return true;
}

// Reads the palette, tool-bar, combo-box and tab values from the first PICT node. Without a node
// or a PICT child the skin stays as it was.
void CSkinTerminalData::ReadCommonSkinData(CXMLWorkData* node, const QString& folder)
{
    if (!node)
        return;
    const std::unique_ptr<CXMLWorkData> pict(node->createNode("PICT", 0));
    if (!pict)
        return;
    // The fallback goes to readString as its default. A text that GetRgbValue refuses, such as
    // "red", gives an invalid colour and not the fallback.
    auto read = [&pict](const char* key, const char* fallback) {
        QColor colour;
        GetRgbValue(stringOf(*pict, key, fallback), colour);
        return colour;
    };
    // The rows follow the order of kRoles, because buildPalette matches them by index. The first
    // two also become the named common colours below.
    static const char* const roleKeys[11][2] = {{"CMN_BACKGROUND_COLOR", "243,243,247"},
                                                {"CMN_FOREGROUND_COLOR", "0,0,0"},
                                                {"CMN_BASE_COLOR", "255,255,255"},
                                                {"CMN_TEXT_COLOR", "0,0,0"},
                                                {"CMN_BUTTON_COLOR", "243,243,247"},
                                                {"CMN_BUTTON_TEXT_COLOR", "0,0,0"},
                                                {"CMN_LIGHT_COLOR", "255,255,255"},
                                                {"CMN_MIDLIGHT_COLOR", "245,245,245"},
                                                {"CMN_DARK_COLOR", "243,243,247"},
                                                {"CMN_MID_COLOR", "157,157,161"},
                                                {"CMN_SHADOW_COLOR", "0,0,0"}};
    QColor roles[11];
    for (int i = 0; i < 11; ++i)
        roles[i] = read(roleKeys[i][0], roleKeys[i][1]);
    m_colours[CMN_BACKGROUND_COLOR] = roles[0];
    m_colours[CMN_FOREGROUND_COLOR] = roles[1];
    buildPalette(roles);
    m_colours[TB_BACK_COLOR] = read("TB_BACK_COLOR", "215,215,229");
    m_colours[TB_FRONT_COLOR] = read("TB_FRONT_COLOR", "0,0,0");
    m_colours[TB_ACTIVE_AREA_COLOR] = read("TB_ACTIVE_AREA_COLOR", "255,199,131");
    m_colours[TB_ACTIVE_BORDER_COLOR] = read("TB_ACTIVE_BORDER_COLOR", "75,75,111");
    const QString toolBar = stringOf(*pict, "TB_PIXMAP", "");
    // An empty name is passed on as a null string; joined with the folder it would name the folder
    // itself.
    loadImgFile(m_toolBarBack, toolBar.isEmpty() ? QString() : folder + "/" + toolBar, SkinToolBarBack);
    const QString combo = stringOf(*pict, "CB_PIXMAP", "");
    loadImgFile(m_comboBack, combo.isEmpty() ? QString() : folder + "/" + combo, SkinComboBack);
    m_colours[CB_BORDER_COLOR] = read("CB_BORDER_COLOR", "145,155,156");
    m_colours[CB_ACTIVE_BORDER_COLOR] = read("CB_ACTIVE_BORDER_COLOR", "0,0,0");
    m_colours[TAB_ACTIVE_COLOR] = read("TAB_ACTIVE_COLOR", "220,220,232");
    m_colours[TAB_INACTIVE_COLOR] = read("TAB_INACTIVE_COLOR", "215,215,229");
    m_colours[TAB_ACTIVE_TEXT_COLOR] = read("TAB_ACTIVE_TEXT_COLOR", "0,0,0");
    m_colours[TAB_INACTIVE_TEXT_COLOR] = read("TAB_INACTIVE_TEXT_COLOR", "113,111,100");
}

// Reads the PR colours and the command pictures. Unlike in ReadCommonSkinData, a malformed colour
// here leaves the one already held.
void CSkinTerminalData::ReadSkinData(CXMLWorkData* node, const QString& folder)
{
    if (!node)
        return;
    const std::unique_ptr<CXMLWorkData> pict(node->createNode("PICT", 0));
    if (!pict)
        return;
    QColor colour;
    if (GetRgbValue(stringOf(*pict, "PR_BACK_COLOR", "255,255,255"), colour))
        m_colours[PR_BACK_COLOR] = colour;
    if (GetRgbValue(stringOf(*pict, "PR_FRONT_COLOR", "0,0,0"), colour))
        m_colours[PR_FRONT_COLOR] = colour;
    static const struct
    {
        const char* key;
        int code;
    } files[] = {{"DEAL_ICN", SkinDeal},       {"LIMIT_ICN", SkinLimits},
                 {"CLOSE_ICN", SkinCloseDeal}, {"LANG_ICN", SkinLanguage},
                 {"SKIN_ICN", SkinSkins},      {"EXIT_ICN", SkinExit},
                 {"PROP_ICN", SkinProperties}, {"ABOUT_ICN", SkinAbout},
                 {"REPORT_ICN", SkinReport},   {"DEPOSIT_FUNDS_ICN", SkinDepositFunds}};
    for (const auto& file : files) {
        const QString value = stringOf(*pict, file.key, "");
        // A code added to the table needs a slot in pictureSlot, as the result is dereferenced
        // unchecked. The code also selects the resource used when the file does not load.
        loadPngFile(*pictureSlot(file.code), value.isEmpty() ? QString() : folder + "/" + value, file.code);
    }
}

// The first call without a registered skin builds the fallback, which creates pixmaps and reads
// the application palette, so the application object must exist by then.
const CSkinTerminalData& CSkinTerminalData::current()
{
    if (g_current)
        return *g_current;
    // Never freed: its pictures must not outlive the application object in
    // a destructor that runs at exit.
    static const CSkinTerminalData* builtIn = new CSkinTerminalData();
    return *builtIn;
}

// Keeps the pointer without taking ownership. Null returns current() to the built-in skin.
void CSkinTerminalData::setCurrent(const CSkinTerminalData* skin)
{
    g_current = skin;
}

} // namespace mw
