/*
 * Fills a chart skin in two layers: built-in defaults first, then whatever a skin document
 * supplies. LoadSkin resets everything, checks the path, has the core open the document through
 * the module's callback, hands its main element to ReadSkinData and closes the document again.
 * Each colour read passes the current value as its fallback, so the reset has to come first or
 * values of the previous skin would show through. Picture names are taken relative to the
 * document's folder, which must be set before the reading starts.
 */
#include "modules/chart/skin/skin.h"

#include "modkit/gui/picturefile.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/xmlrecords.h"
#include "modkit/settings/xmlworkdata.h"
#include "modkit/ui/fontmanager.h"
#include "modules/chart/model/visitors.h"
#include "modules/chart/module/graphmodule.h"

#include <QColor>
#include <QFileInfo>

#include <cstring>
#include <memory>

namespace {

void setFont(CFxGraphFont& target, const CVGraphModule* module, font::elementCode element, int size)
{
    // Without a module the family stays as it was; only the size is set.
    if (module)
        target.setFamily(module->getFont(element));
    target.setPointSize(size);
    target.OperationSystemFontCorrection();
    // The size is read back from the font after the correction, so the stored value is the one
    // that the correction left.
    target.StoreSize(target.font().pointSize());
}

unsigned colour(const CXMLWorkData& node, const char* key, unsigned current)
{
    // rgb() sets the alpha byte, which the mask removes: 0xFFFFB9B9 becomes 0xFFB9B9. Skin colours
    // are held as plain 24-bit values, so a fallback comes back unchanged.
    return node.readColorString(key, QColor(QRgb(current))).rgb() & 0xFFFFFFu;
}

} // namespace

CSkin::CSkin(CVGraphModule* module) : m_module(module)
{
    // These sizes go through the module's getFontSize, whereas InitSkinData uses plain 8 and 7 and
    // takes the chart font from another element. No pictures are loaded here; the pixmaps stay
    // empty until InitSkinData runs.
    setFont(chartFont, module, font::ChartDrawing, module ? module->getFontSize(8) : 8);
    setFont(areaTitleFont, module, font::ChartDrawing, module ? module->getFontSize(7) : 7);
    setColours();
    autoScroll = true;
    backPlacement = 0;
}

void CSkin::setColours()
{
    // The same values stand as initialisers in the class; they are repeated here so that a reset
    // can bring them back. A changed default has to be changed in both places.
    backColor = 0xFFFFFF;
    areaGridColor = 0xECE9D8;
    fontColor = 0x7C7B68;
    timeBackColor = 0xFFFFFF;
    timeGridColor = 0xECE9D8;
    timeFontColor = 0x7C7B68;
    toolBarBackColor = 0xF6F6F6;
    toolBarFrontColor = 0x000000;
    tradeBuyColor = 0x84B9E7;
    tradeSellColor = 0x9DE191;
    tradeActiveColor = 0xF6F6F6;
    tradePendingColor = 0xF6F6F6;
    tradeRemovedColor = 0xF6F6F6;
    tradeDoneColor = 0xF6F6F6;
    corridorLineColor = 0xFFB9B9;
    corridorLineUpColor = 0x00BD00;
    corridorLineDownColor = 0xFF0000;
    corridorFillColor = 0xF0F0D7;
}

void CSkin::InitSkinData()
{
    // Colours, flags and fonts go back first, then the pictures. LoadSkin relies on this for its
    // failures too: a document that cannot be opened leaves the defaults in force.
    setColours();
    autoScroll = true;
    backPlacement = 0;
    setFont(chartFont, m_module, font::ChartAreas, 8);
    setFont(areaTitleFont, m_module, font::ChartDrawing, 7);
    addIcon = Pixmap::fromMimeSource("addgraph.png");
    propertyIcon = Pixmap::fromMimeSource("chart_properties.png");
    zoomInIcon = Pixmap::fromMimeSource("zoom_in.png");
    zoomOutIcon = Pixmap::fromMimeSource("zoom_out.png");
    tradeAutoIcon = Pixmap::fromMimeSource("self_tuning.png");
    dealIcon = Pixmap::fromMimeSource("wizard_icon_16x16.png");
    upDeal = Pixmap::fromMimeSource("deal_overtop.png");
    downDeal = Pixmap::fromMimeSource("deal_below.png");
    upLimit = Pixmap::fromMimeSource("loss_overtop.png");
    downLimit = Pixmap::fromMimeSource("loss_below.png");
    upProfit = Pixmap::fromMimeSource("profit_overtop.png");
    downProfit = Pixmap::fromMimeSource("profit_below.png");
    goodSmile = Pixmap::fromMimeSource("smile2.png");
    badSmile = Pixmap::fromMimeSource("smile1.png");
    showCandle = Pixmap::fromMimeSource("showcandle.png");
}

void CSkin::picture(const CXMLWorkData& node, const char* key, QPixmap& target, const char* fallback) const
{
    QString name;
    node.readString(key, QString(), name);
    // The built-in picture replaces the target whenever the file does not load, so no icon of an
    // earlier skin survives.
    if (!fx::LoadPictureFile(target, folder + "/" + name))
        target = Pixmap::fromMimeSource(fallback);
}

void CSkin::image(const CXMLWorkData& node, const char* key, QImage& target, const char* fallback) const
{
    QString name;
    node.readString(key, QString(), name);
    // Loading into a local keeps the target intact on failure. With a null fallback, as for
    // BACK_IMG, the image held before then stays.
    QImage loaded;
    if (fx::LoadPictureFile(loaded, folder + "/" + name))
        target = loaded;
    else if (fallback)
        target = Image::fromMimeSource(fallback);
}

int CSkin::ReadSkinData(CXMLWorkData& mainWindow)
{
    if (m_module)
        m_module->traceText("CVGraphWidget::ReadSkinData: start");
    std::unique_ptr<CXMLWorkData> chart(mainWindow.createNode("CHARTQUARNE", 0));
    if (!chart)
        return 0;
    mainWindow.readParameters();
    // The copy serves as the fallback, so that readFont does not get the same object as both
    // source and target.
    const CFxGraphFont current = chartFont;
    chart->readFont("FONT", chartFont, current);
    chartFont.StoreSize(chartFont.logicalPointSize());

    std::unique_ptr<CXMLWorkData> pict(chart->createNode("PICT", 0));
    // By now the chart font has already been read, so an answer of 0 does not mean that nothing
    // has changed.
    if (!pict)
        return 0;
    backColor = colour(*pict, "BACK_COLOR", backColor);
    areaGridColor = colour(*pict, "AREA_GRID_COLOR", areaGridColor);
    fontColor = colour(*pict, "FONT_COLOR", fontColor);
    timeBackColor = colour(*pict, "TIME_BACK_COLOR", timeBackColor);
    timeGridColor = colour(*pict, "TIME_GRID_COLOR", timeGridColor);
    timeFontColor = colour(*pict, "TIME_FONT_COLOR", timeFontColor);
    // The button background follows the time scale's text colour unless the skin names its own.
    toolBarBackColor = colour(*pict, "TB_BACK_COLOR", timeFontColor);
    tradeBuyColor = colour(*pict, "TRADE_BUY_COLOR", tradeBuyColor);
    tradeSellColor = colour(*pict, "TRADE_SELL_COLOR", tradeSellColor);
    tradeActiveColor = colour(*pict, "TRADE_ACTIVE_COLOR", tradeActiveColor);
    tradePendingColor = colour(*pict, "TRADE_PENDING_COLOR", tradePendingColor);
    tradeRemovedColor = colour(*pict, "TRADE_REMOVED_COLOR", tradeRemovedColor);
    tradeDoneColor = colour(*pict, "TRADE_DONE_COLOR", tradeDoneColor);
    corridorLineColor = colour(*pict, "TRADE_CORRIDOR_LINE_COLOR", corridorLineColor);
    corridorLineUpColor = colour(*pict, "TRADE_CORRIDOR_LINE_UP_COLOR", corridorLineUpColor);
    corridorLineDownColor = colour(*pict, "TRADE_CORRIDOR_LINE_DOWN_COLOR", corridorLineDownColor);
    corridorFillColor = colour(*pict, "TRADE_CORRIDOR_FILL_COLOR", corridorFillColor);
    autoScroll = pict->readBool("AUTOSCROLL", true);
    backPlacement = pict->readInteger("BACK_POS", 0);

    // Some fallbacks differ from the pictures that InitSkinData sets, such as prop.png in place of
    // chart_properties.png, so a loaded skin without its own icon can look different from the
    // plain defaults.
    picture(*pict, "ADD_ICN", addIcon, "addgraph.png");
    picture(*pict, "PROP_ICN", propertyIcon, "prop.png");
    picture(*pict, "ZOOM_IN_ICN", zoomInIcon, "zm1.png");
    picture(*pict, "ZOOM_OUT_ICN", zoomOutIcon, "zm2.png");
    picture(*pict, "TRADE_AUTO_ICN", tradeAutoIcon, "tradein.png");
    picture(*pict, "SHOW_CANDLE", showCandle, "showcandle.png");
    picture(*pict, "DEAL_ICN", dealIcon, "wizard_icon_16x16.png");
    image(*pict, "BACK_IMG", backImage, nullptr);
    picture(*pict, "UP_DEAL", upDeal, "deal_overtop.png");
    picture(*pict, "DOWN_DEAL", downDeal, "deal_below.png");
    picture(*pict, "UP_LIMIT", upLimit, "loss_overtop.png");
    picture(*pict, "DOWN_LIMIT", downLimit, "loss_below.png");
    picture(*pict, "UP_PROFIT", upProfit, "profit_overtop.png");
    picture(*pict, "DOWN_PROFIT", downProfit, "profit_below.png");
    picture(*pict, "BAD_SMILE", badSmile, "smile1.png");
    picture(*pict, "GOOD_SMILE", goodSmile, "smile2.png");

    std::unique_ptr<CXMLWorkData> common(mainWindow.createNode("COMMON", 0));
    std::unique_ptr<CXMLWorkData> commonPict(common ? common->createNode("PICT", 0) : nullptr);
    // The common section is optional: without it the tool bar keeps its image and front colour,
    // and the answer is still 1.
    if (commonPict) {
        image(*commonPict, "TB_PIXMAP", toolBarImage, "down_limit.png");
        toolBarFrontColor = colour(*commonPict, "TB_FRONT_COLOR", toolBarFrontColor);
    }
    if (m_module)
        m_module->traceText("CVGraphWidget::ReadSkinData: finish");
    return 1;
}

bool CSkin::LoadSkin(const QString& path)
{
    InitSkinData();
    // The open request holds 254 units and the terminator: a longer path is refused, never cut.
    if (path.isEmpty() || path.size() > kMostPathUnits || !QFileInfo(path).isFile())
        return false;
    // Set ahead of the reading because picture and image build their file names from it. A refused
    // path leaves the earlier folder in place.
    folder = QFileInfo(path).absolutePath();
    if (!m_module || !m_module->SendCallback())
        return false;
    coreXmlFile open;
    // Zeroing terminates the copied path and makes document null, which is how a failed open is
    // recognised afterwards.
    std::memset(&open, 0, sizeof(open));
    std::memcpy(open.path, path.utf16(), size_t(path.size()) * sizeof(unsigned short));
    m_module->SendCallback()(m_module->CoreHandle(), CORE_OPEN_XML, reinterpret_cast<FX_WPARAM>(&open), 0);
    if (!open.document)
        return false;
    bool done = false;
    // An exception must not skip the close request below. The node object lives inside the try
    // block, so it is gone before its document is closed. Values read before a throw stay in the
    // skin, although the answer is false.
    try {
        CXMLWorkData mainWindow(m_module->CoreHandle(), open.document, "MainWindow", m_module->SendCallback());
        done = ReadSkinData(mainWindow) == 1;
    } catch (...) {
        m_module->logText("Unknown throw in <CSkin::LoadSkin");
        done = false;
    }
    m_module->SendCallback()(m_module->CoreHandle(), CORE_CLOSE_XML, reinterpret_cast<FX_WPARAM>(open.document), 0);
    m_module->traceText("CVGraphWidget::LoadSkin: finish");
    return done;
}

int CSkin::Load(const QString& path)
{
    // The path is remembered even if loading it then fails. An empty path keeps the remembered
    // one, but still resets the skin to its defaults and answers 0.
    if (!path.isEmpty())
        m_path = path;
    return LoadSkin(path) ? 1 : 0;
}
