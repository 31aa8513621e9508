// The chart skin: fonts, colours and pictures of chart windows, their tool
// bars and the trade overlay, from built-in defaults and a skin document's
// chart section. Readers copy the values when told that the skin changed.
#pragma once

#include "modules/chart/module/graphfont.h"

#include <QImage>
#include <QPixmap>
#include <QString>

class CVGraphModule;
class CXMLWorkData;

class CSkin
{
public:
    explicit CSkin(CVGraphModule* module);

    // Back to the built-in colours, fonts and pictures; the folder and the two images stay.
    void InitSkinData();
    // The sections below the document's "MainWindow" element; 1 when the chart section's "PICT" was there.
    int ReadSkinData(CXMLWorkData& mainWindow);
    // The built-in defaults, then the document at the path; true when it was read.
    bool LoadSkin(const QString& path);
    // LoadSkin as 1 or 0.
    int Load(const QString& path);
    // The last path asked for that was not empty.
    const QString& path() const { return m_path; }

    // Longest file path the core's open request takes.
    static constexpr int kMostPathUnits = 254;

    QString folder;
    CFxGraphFont chartFont;
    CFxGraphFont areaTitleFont;
    unsigned backColor = 0xFFFFFF;
    unsigned areaGridColor = 0xECE9D8;
    unsigned fontColor = 0x7C7B68;
    unsigned timeBackColor = 0xFFFFFF;
    unsigned timeGridColor = 0xECE9D8;
    unsigned timeFontColor = 0x7C7B68;
    unsigned toolBarBackColor = 0xF6F6F6;
    unsigned toolBarFrontColor = 0x000000;
    unsigned tradeBuyColor = 0x84B9E7;
    unsigned tradeSellColor = 0x9DE191;
    unsigned tradeActiveColor = 0xF6F6F6;
    unsigned tradePendingColor = 0xF6F6F6;
    unsigned tradeRemovedColor = 0xF6F6F6;
    unsigned tradeDoneColor = 0xF6F6F6;
    unsigned corridorLineColor = 0xFFB9B9;
    unsigned corridorLineUpColor = 0x00BD00;
    unsigned corridorLineDownColor = 0xFF0000;
    unsigned corridorFillColor = 0xF0F0D7;
    bool autoScroll = true;
    QPixmap addIcon, propertyIcon, zoomInIcon, zoomOutIcon, tradeAutoIcon, dealIcon;
    QImage backImage;
    int backPlacement = 0;
    QPixmap upDeal, downDeal, upLimit, downLimit, upProfit, downProfit, goodSmile, badSmile;
    QImage toolBarImage;
    QPixmap showCandle;

private:
    void setColours();
    void picture(const CXMLWorkData& node, const char* key, QPixmap& target, const char* fallback) const;
    void image(const CXMLWorkData& node, const char* key, QImage& target, const char* fallback) const;

    CVGraphModule* m_module;
    QString m_path;
};
