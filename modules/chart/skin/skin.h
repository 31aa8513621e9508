// The chart skin: fonts, colours and pictures of chart windows from a skin
// document's chart section. Least form with its members and their defaults;
// "Chart module B" reads the document.
#pragma once

#include "modules/chart/module/graphfont.h"

#include <QImage>
#include <QPixmap>
#include <QString>

class CVGraphModule;

class CSkin
{
public:
    explicit CSkin(CVGraphModule* module);

    // Reads the skin document at the path; an empty path keeps the skin. 0 on success.
    int Load(const QString& path);
    const QString& path() const { return m_path; }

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
    CVGraphModule* m_module;
    QString m_path;
};
