// The main window's skin: the pictures of its commands, the tool-bar and
// combo-box backgrounds, a palette and named colours. It is built in:
// loading a skin resets it to the compiled-in pictures and fixed colours.
// The dealing window has a skin class of the same name; this one lives in
// its own namespace so the two never meet in one binary.
#pragma once

#include <QColor>
#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QString>

class CXMLWorkData;

// Makes the module's compiled-in pictures available (a static library's
// resources are only registered when asked for).
void fxInitMainWindowResources();

namespace mw {

enum SkinElement : int {
    SkinDeal = 1,
    SkinLimits = 2,
    SkinCloseDeal = 3,
    SkinReport = 4,
    SkinLanguage = 5,
    SkinSkins = 6,
    SkinExit = 7,
    SkinProperties = 8,
    SkinToolBarBack = 9,
    SkinComboBack = 10,
    SkinAbout = 11,
    SkinDepositFunds = 12,
};

enum SkinColour : int {
    CB_BORDER_COLOR,
    CB_ACTIVE_BORDER_COLOR,
    TAB_ACTIVE_COLOR,
    TAB_INACTIVE_COLOR,
    TAB_ACTIVE_TEXT_COLOR,
    TAB_INACTIVE_TEXT_COLOR,
    TB_BACK_COLOR,
    TB_FRONT_COLOR,
    TB_ACTIVE_AREA_COLOR,
    TB_ACTIVE_BORDER_COLOR,
    PR_BACK_COLOR,
    PR_FRONT_COLOR,
    CMN_FOREGROUND_COLOR,
    CMN_BACKGROUND_COLOR,
    SkinColourCount
};

class CSkinTerminalData
{
public:
    CSkinTerminalData();
    explicit CSkinTerminalData(const QString& fileName);
    ~CSkinTerminalData();
    CSkinTerminalData(const CSkinTerminalData&) = delete;
    CSkinTerminalData& operator=(const CSkinTerminalData&) = delete;

    // Both arguments are ignored: every load returns to the built-in skin.
    int LoadSkin(const QString& folder, const QString& name);
    void clearSkin();

    // Codes without a picture leave the caller's picture or image as it was.
    void getIconForType(QPixmap& picture, int code) const;
    void getImageByType(QImage& image, int code) const;
    static int findPixmapInResource(QPixmap& picture, int code);
    static int findImageInResource(QImage& image, int code);
    static bool loadImgFile(QImage& image, const QString& fileName, int code);
    static bool loadPngFile(QPixmap& picture, const QString& fileName, int code);
    // "r,g,b" in decimal; false (colour unchanged) for anything else.
    static bool GetRgbValue(const QString& text, QColor& colour);

    // Readers of a skin document; the running terminal never calls them.
    void ReadCommonSkinData(CXMLWorkData* node, const QString& folder);
    void ReadSkinData(CXMLWorkData* node, const QString& folder);

    const QPalette& palette() const { return m_palette; }
    QColor colour(SkinColour which) const { return m_colours[which]; }
    const QString& folder() const { return m_folder; }
    const QString& name() const { return m_name; }

    // The skin the application style paints with: the main-window module's
    // while it runs, else one with the built-in values.
    static const CSkinTerminalData& current();
    static void setCurrent(const CSkinTerminalData* skin);

private:
    QPixmap* pictureSlot(int code);
    const QPixmap* pictureSlot(int code) const;
    void buildPalette(const QColor roles[11]);

    QString m_folder;
    QString m_name;
    QPalette m_palette;
    QPixmap m_pictures[10]; // codes 1, 2, 3, 4, 12, 5, 6, 7, 8, 11
    QImage m_comboBack;
    QColor m_colours[SkinColourCount];
    QImage m_toolBarBack;
};

} // namespace mw
