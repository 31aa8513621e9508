// The look of the dealing module's windows: dialog, menu and wizard pictures,
// command icons, a board of fifteen parts, five colours and nine event
// sounds. Built-in state first; a skin document's section may replace it.
#pragma once

#include "modkit/records/corerecords.h"

#include <QColor>
#include <QPixmap>
#include <QString>

#include <functional>

class CXMLWorkData;

enum SkinElement : int {
    SE_NONE = 0,
    SE_DEAL_ICN = 1,
    SE_LIMIT_ICN = 2,
    SE_CLOSE_ICN = 3,
    SE_REP_ICN = 4,
    SE_PROP_ICN = 5,
    SE_ADD_ICN = 6,
    SE_CONNECT_ICN = 7,
    SE_DISCONNECT_ICN = 8,
    SE_MLCONNECT_ICN = 9,
    SE_WIZARD_1 = 10,
    SE_WIZARD_5 = 14,
    SE_BACKGROUND = 15,
    SE_MENU_DEAL = 16,
    SE_MENU_LIMIT = 17,
    SE_MENU_CLOSE = 18,
    SE_MENU_REPORT = 19,
    SE_MENU_PROP = 20,
};

enum SkinSoundElement : int {
    SSE_LOGIN = 1,
    SSE_LOGOUT = 2,
    SSE_DOING = 3,
    SSE_TAKE_PRICE = 4,
    SSE_CONF_PLUS = 5,
    SSE_CONF_MINUS = 6,
    SSE_SUCCESS = 7,
    SSE_ERROR = 8,
    SSE_DEALER_MESSAGE = 9,
};

// What the main window lends every module's skin: its four common colours
// (background, text, tool bar, fourth) and its common picture.
struct SkinCommonData
{
    QColor colours[4];
    QPixmap picture;
};

class CSkinTerminalData
{
public:
    // Answers false when the main window gave nothing; the skin then keeps
    // its own colours and background picture.
    using CommonDataSource = std::function<bool(SkinCommonData&)>;

    CSkinTerminalData();

    // The module that owns the skin says where the main window's common data
    // comes from; without a source the running module asks the main window
    // (MWI_GET_SKIN_IMG_DATA, then MWI_GET_SKIN_COMMON_DATA), and where that
    // gives nothing the built-in state stays.
    static void setCommonDataSource(CommonDataSource source);
    // The core that opens skin documents; by default the running module's.
    void setCore(void* core, FX_MESSAGE_CALLBACK send);

    int LoadSkin(const QString& path, const QString& name);
    void clearSkin();
    void ReadSkinData(CXMLWorkData* node, const QString& folder);
    bool loadPngFile(QPixmap& picture, const QString& file, SkinElement code);
    static bool findPixmapInResource(QPixmap& picture, SkinElement code);
    void getIconForType(QPixmap& out, SkinElement code) const;
    void GetRgbValue(const QString& text, QColor& colour) const;

    void InitPixmap();
    void ReadCommonData();
    void loadBoardData(CXMLWorkData* node, const QString& folder);
    static bool CheckPathSoundFile(QString& path, bool clear);
    // Codes outside 1 to 9 give an empty path.
    QString& getPathSoundForType(QString& out, SkinSoundElement code) const;

    const QString& skinPath() const { return m_path; }
    const QString& skinName() const { return m_name; }

    QPixmap m_leftPicture;
    QPixmap m_rightPicture;
    QPixmap m_dealButtonPicture;
    QPixmap m_closeButtonPicture;
    QPixmap m_board[15];
    bool m_boardComplete = false;
    QColor m_textColour;
    QColor m_backgroundColour;
    QPixmap m_backPicture;
    QColor m_buttonTopColour;
    QColor m_refTextColour;
    QColor m_fourthColour;

private:
    // The picture of a code as stored, for filling it.
    QPixmap* codedPicture(SkinElement code);
    // The picture of a code for reading: a built-in wizard picture not read
    // yet is read now.
    const QPixmap* codedPicture(SkinElement code) const;
    const QPixmap* storedPicture(SkinElement code) const;

    QString m_path;
    QString m_name;
    QPixmap m_background;
    QPixmap m_commandIcons[5]; // codes 1 to 5
    QPixmap m_menuIcons[5]; // codes 16 to 20
    QPixmap m_moreIcons[4]; // codes 6 to 9
    // The order wizard's pictures are the largest built-in ones and no
    // window shows them at start: a built-in one is read from the resources
    // when first asked for (a bit of m_wizardBuiltIn per picture).
    mutable QPixmap m_wizard[5]; // codes 10 to 14
    mutable unsigned m_wizardBuiltIn = 0;
    QString m_sounds[9]; // in the order of kSoundKeys

    void* m_core = nullptr;
    FX_MESSAGE_CALLBACK m_send = nullptr;
};
