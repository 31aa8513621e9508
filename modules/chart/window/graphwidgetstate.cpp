// What a chart window keeps in the workspace: its options and fonts in the
// node "Graphic", with the nodes of its time axis, areas and trade lines.
#include "modules/chart/window/graphwidget.h"

#include "modkit/records/componentrecords.h"
#include "modkit/records/propertyrecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/xmlrecords.h"
#include "modkit/settings/xmlworkdata.h"
#include "modules/chart/window/autoscrollproperty.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/grapharea.h"

#include <QApplication>
#include <QFileInfo>
#include <QFont>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariant>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {
// Page sizes and scroll values beyond any history a window holds.
constexpr int kMostSlots = 1000000;
// Both ends count as usable: sizes 1 and 200 are accepted, 0 and 201 are refused.
constexpr int kLeastFontSize = 1;
constexpr int kMostFontSize = 200;

// Values out of range become 0 instead of being clamped to the nearest limit: 1000000 passes
// unchanged, while 1000001 and -5 both give 0, the same number LoadState uses as its fallback.
int boundedSlots(int value)
{
    return value < 0 || value > kMostSlots ? 0 : value;
}

// A font read from a saved state: an unusable size keeps the current font.
void readBoundedFont(CXMLWorkData& node, const char* key, CFxGraphFont& font)
{
    // The read goes into a copy, so a refused size leaves the whole current font in place, not
    // just its size.
    CFxGraphFont read = font;
    node.readFont(key, read, font);
    const int size = read.logicalPointSize();
    if (size >= kLeastFontSize && size <= kMostFontSize)
        font = read;
}
} // namespace

// Single entry point for both directions: the flag picks LoadState or SaveState on the "Graphic"
// child of the given node. If the node is null or the child can't be created, it returns early and
// the property page and layers are left as they were.
void CVGraphWidget::Serialize(CXMLWorkData* node, bool load)
{
    if (!node)
        return;
    note(load ? "Serialize load" : "Serialize save");
    if (m_module)
        m_module->logText("CVGraphWidget::Serialize: start");
    std::unique_ptr<CXMLWorkData> graphic(node->createNode("Graphic", 0));
    if (!graphic) {
        if (m_module)
            m_module->logText("GraphWidget: creating CXMLWorkData node \"Graphic\" failed");
        return;
    }
    if (load)
        LoadState(*graphic);
    else
        SaveState(*graphic);
    // Lets go of the node before the page and layers are refreshed, instead of holding it until
    // the function returns.
    graphic.reset();
    UpdatePropertyPage();
    DeleteUnusedLayers();
    if (m_module)
        m_module->logText("CVGraphWidget::Serialize: finish");
}

// Restores in a fixed order: time axis, options, scroll bar, areas, layout, indicators, then trade
// lines. The later steps use what the earlier ones made, for instance the heights of the bar and
// axis. Current values are passed as fallbacks for the options and fonts.
void CVGraphWidget::LoadState(CXMLWorkData& graphic)
{
    m_timeScale.Serialize(&graphic, true);
    // While this is set, ApplyPropertyPage returns at once, so page changes can't overwrite a
    // state that is only partly read.
    m_bLoading = true;
    m_bAutoZoomOut = graphic.readBool("AutoZoomOut", m_bAutoZoomOut != 0) ? 1 : 0;
    readBoundedFont(graphic, "Font", m_fontChart);
    readBoundedFont(graphic, "AreasTitleFont", m_fontSecond);
    m_bTradeInSelftuning = graphic.readBool("TradeInSelftuning", m_bTradeInSelftuning);
    m_bCandleInSelftuning = graphic.readBool("CandleInSelftuning", m_bCandleInSelftuning);
    m_bManualTestMode = graphic.readBool("ManualTestMode", m_bManualTestMode);
    m_bShowCandles = graphic.readBool("ShowCandle", m_bShowCandles);
    // The buttons are optional; when present they have to be set by hand to match the flags just
    // read.
    if (m_pSelfTuningButton)
        m_pSelfTuningButton->setChecked(m_bTradeInSelftuning);
    if (m_pShowCandlesButton)
        m_pShowCandlesButton->setChecked(m_bShowCandles);
    // Takes away the area at index 0 before the saved ones are read; a static window keeps its
    // areas and skips the area loop too.
    if (!m_bStatic)
        DeleteGraphArea(0);
    // Outside values would size the page or move the bar beyond any history: read as none.
    m_nSavedPage = boundedSlots(graphic.readInteger("ScreenDataPoints", 0));
    // The bar has to be created before its page size is set and before its height is taken off the
    // chart rectangle below.
    CreateScrollBar();
    if (m_pScrollBar)
        m_pScrollBar->m_nScreenDataPoints = m_nSavedPage;
    // The scroll position is only remembered in the member at this point; the bar itself isn't
    // moved here.
    m_nSavedScroll = boundedSlots(graphic.readInteger("ScrollBarValue", 0));
    graphic.readInteger("GraphAreaCount", 0);
    const int barHeight = m_pScrollBar ? m_pScrollBar->height() : 0;
    // QRect built from two corner points includes both of them, hence the -1. With a window of 800
    // by 600, a bar of 16 and an axis of 30, the lower right corner is (799, 553), which gives a
    // chart of 800 by 554.
    m_rcGraph = QRect(QPoint(0, 0), QPoint(width() - 1, height() - 1 - barHeight - m_timeScale.height()));
    if (!m_bStatic) {
        int index = 0;
        // The number of GraphArea nodes decides how many areas are read. The node at position n
        // goes into the area already at index n, or into a new one appended at the end.
        for (std::unique_ptr<CXMLWorkData> child(graphic.getFirstNode("GraphArea")); child;
             child.reset(graphic.getNextNode()), ++index) {
            // A failure in one area is logged and the loop moves on to the next node. A new area
            // is added to the window before it is read, so it stays there even if its own
            // Serialize throws.
            try {
                CVGraphArea* area = GetArea(index);
                if (!area) {
                    area = new CVGraphArea(this, 0.0f, QString());
                    AddGraphArea(area, -1);
                }
                area->Serialize(child.get(), true);
            } catch (...) {
                if (m_module)
                    m_module->logText("CVGraphWidget::Serialize: Can't create Area for Serialize operation");
            }
        }
    }
    UpdatePrimitiveCountState();
    SetAreasRects(m_rcGraph);
    // Done after the areas are read, so the defaults replace whatever properties the top area had
    // by then.
    if (CVGraphArea* top = GetArea(0))
        top->properties = areaDefaults();
    if (!m_bStatic)
        for (CVIndicator* indicator : m_indicators) {
            indicator->RequestHLines();
            indicator->RequestLinks();
            indicator->RequestLS();
            SubscribeIndicator(indicator->GetHandle());
        }
    if (m_module) {
        if (std::unique_ptr<CXMLWorkData> trade{graphic.getFirstNode("TradeData")})
            m_module->trade().LoadFromXml(trade.get(), this);
    }
}

// Writes the counterpart of LoadState under the same keys. Each child node gets its own
// writeParameters call, and the parent's comes last, once all values and children are in place.
void CVGraphWidget::SaveState(CXMLWorkData& graphic)
{
    // Must come before the first write, since clearing later would discard what was already put in
    // the node.
    graphic.clearNode();
    m_timeScale.Serialize(&graphic, false);
    graphic.writeBool("AutoZoomOut", m_bAutoZoomOut != 0);
    graphic.writeFont("Font", m_fontChart);
    graphic.writeFont("AreasTitleFont", m_fontSecond);
    graphic.writeBool("TradeInSelftuning", m_bTradeInSelftuning);
    graphic.writeBool("CandleInSelftuning", m_bCandleInSelftuning);
    graphic.writeBool("ManualTestMode", m_bManualTestMode);
    graphic.writeBool("ShowCandle", m_bShowCandles);
    graphic.writeInteger("ScreenDataPoints", m_pScrollBar ? m_pScrollBar->m_nScreenDataPoints : 0);
    // Read once, so that the bar's m_nValue and the stored number agree. Without a bar, both the
    // page size and the position are saved as 0.
    const int value = m_pScrollBar ? m_pScrollBar->value() : 0;
    if (m_pScrollBar)
        m_pScrollBar->m_nValue = value;
    graphic.writeInteger("ScrollBarValue", value);
    for (CVGraphArea* area : m_vAreas) {
        std::unique_ptr<CXMLWorkData> child(graphic.createNode("GraphArea", 1));
        if (!child) {
            // One area lost is logged; the others, the trade lines and the options are still kept.
            if (m_module)
                m_module->logText("CVGraphWidget::Serialize: CXMLWorkData::createNode failed");
            // LoadState matches areas by position, so those after a skipped one move up: if the
            // second of three is lost, the third comes back at index 1.
            continue;
        }
        child->clearNode();
        area->Serialize(child.get(), false);
        child->writeParameters();
    }
    // The TradeData node is written even without a module; it then simply holds no trade lines.
    if (std::unique_ptr<CXMLWorkData> trade{graphic.createNode("TradeData", 1)}) {
        if (m_module)
            m_module->trade().SaveToXml(trade.get(), this);
        trade->writeParameters();
    }
    graphic.writeParameters();
}

// Pushes the window's colours and chart font into the property page, the reverse of
// ApplyPropertyPage. A negative group or item index marks a row that doesn't exist and is skipped.
void CVGraphWidget::UpdatePropertyPage()
{
    if (m_nGeneralGroup < 0)
        return;
    // The QRgb constructor of QColor ignores the alpha bits, so a colour stored as 24 bits still
    // shows as opaque.
    if (m_nBackgroundItem >= 0)
        SetProperty(m_nGeneralGroup, m_nBackgroundItem, QColor(QRgb(m_clrBackground)));
    if (m_nGridItem >= 0)
        SetProperty(m_nGeneralGroup, m_nGridItem, QColor(QRgb(m_clrGrid)));
    if (m_nFontColorItem >= 0)
        SetProperty(m_nGeneralGroup, m_nFontColorItem, QColor(QRgb(m_clrFont)));
    if (m_nFontItem >= 0)
        SetProperty(m_nGeneralGroup, m_nFontItem, m_fontChart.font());
}

// Shows the page, or refreshes it if it is already up, then puts the auto-scroll editor into the
// host widget that the time scale's row supplies. The host is looked up only after the show
// message has been sent.
void CVGraphWidget::ShowPropertyPage()
{
    if (!m_module || !m_module->SendCallback() || !mainWindow())
        return;
    // Starts at 0, so a callback that writes nothing through the pointer counts as "not shown".
    int32_t shown = 0;
    m_module->SendCallback()(mainWindow(), PROPERTY_IS_SHOW, reinterpret_cast<FX_WPARAM>(&page()),
                             reinterpret_cast<FX_LPARAM>(&shown));
    m_module->SendCallback()(mainWindow(), shown ? int(PROPERTY_RESHOW_PAGE) : int(PROPERTY_SHOW_PAGE),
                             reinterpret_cast<FX_WPARAM>(&page()), 0);
    // The time scale's group holds the place of the auto-scroll editor.
    const PROPERTY* item =
        m_nAutoscrollGroup >= 0 ? getPropertyItem(m_nAutoscrollGroup, m_nAutoscrollItem) : nullptr;
    if (!item || item->type != PROPERTY_WIDGET || !item->value)
        return;
    // The row carries the host as an integer. The pointer made from it is only compared with the
    // application's widget list, and not dereferenced until it is found there.
    const intptr_t id = static_cast<const PROPERTY_WIDGET_VALUE*>(item->value)->window;
    auto* host = reinterpret_cast<QWidget*>(id);
    // Only a live widget of this process is taken as the host.
    if (id == -1 || !host || !QApplication::allWidgets().contains(host))
        return;
    // Lifts any height limits on the host so that it can grow to fit the editor; 0xFFFFFF is Qt's
    // largest widget size.
    host->setMinimumHeight(0);
    host->setMaximumHeight(0xFFFFFF);
    // A widget can have only one layout, so a new column is made only when the host has none; a
    // host with another kind of layout is left without an editor.
    auto* column = qobject_cast<QVBoxLayout*>(host->layout());
    if (!column && !host->layout())
        column = new QVBoxLayout(host);
    if (!column)
        return;
    const QMargins margins = column->contentsMargins();
    column->setContentsMargins(0, margins.top(), 4, margins.bottom());
    const auto text = [this](const char* key) { return m_module->tr(key); };
    // The host is the parent and so owns the editor; the member only refers to it for later
    // updates.
    auto* editor = new CFxAutoscrollProperty(text("G0086"), text("G0003"), text("G0085"), text("G0070Message"), 0, 1000,
                                             0, host);
    column->addWidget(editor);
    m_pAutoscrollProperty = editor;
    editor->SetChecked(m_timeScale.autoScroll);
    editor->SetValue(m_timeScale.autoScrollPositions);
    editor->setVisible(true);
}

// Takes the edited values from the page into the window, then lays out and repaints. The font
// comes first because the axis height depends on it, and the chart rectangle depends on that
// height.
void CVGraphWidget::ApplyPropertyPage(PROPERTY_CHANGE* change)
{
    note("ApplyPropertyPage");
    if (m_bLoading || !change || !change->page || !change->apply)
        return;
    // The reads below go through this window's own page, so values that arrive in another page
    // object are copied in first.
    if (change->page != &page())
        CopyPage(*change->page);
    // Drops the alpha byte: 0xff336699 becomes 0x336699. A value that isn't a colour yields black,
    // because an invalid QColor has rgb parts of 0.
    const auto colour = [this](int item) {
        const QVariant value = GetPropertyItem(m_nGeneralGroup, item);
        return value.canConvert<QColor>() ? value.value<QColor>().rgb() & 0xffffff : QColor().rgb() & 0xffffff;
    };
    m_clrBackground = colour(m_nBackgroundItem);
    m_clrGrid = colour(m_nGridItem);
    const QVariant font = GetPropertyItem(m_nGeneralGroup, m_nFontItem);
    const QFont chosen = font.canConvert<QFont>() ? font.value<QFont>() : QFont();
    CFxGraphFont applied(chosen);
    // QFont reports a point size of -1 when it was set in pixels; the present chart font's size is
    // then kept. This has to be read before m_fontChart is replaced.
    applied.StoreSize(chosen.pointSize() > 0 ? chosen.pointSize() : m_fontChart.logicalPointSize());
    m_fontChart = applied;
    m_clrFont = colour(m_nFontColorItem);
    // Leaves room for two lines of text plus 10: a font size of 9 gives a height of 28.
    m_timeScale.setHeight(2 * m_fontChart.logicalPointSize() + 10);
    // The areas get the new defaults before their own ApplyPropertyPage runs further down.
    for (CVGraphArea* area : m_vAreas)
        area->properties = areaDefaults();
    UpdateScaleWidth();
    m_timeScale.ApplyPropertyPage();
    const int barHeight = m_pScrollBar ? m_pScrollBar->height() : 0;
    // Recomputed because the axis height may have just changed with the font.
    m_rcGraph = QRect(QPoint(0, 0), QPoint(width() - 1, height() - 1 - barHeight - m_timeScale.height()));
    UpdatePrimitivePositions(ScreenDataPointsUpdate());
    for (CVGraphArea* area : m_vAreas)
        area->ApplyPropertyPage();
    trace("update", __LINE__);
    update();
    // Recorded last, when the new settings are already in force.
    UndoMilestone(m_module ? m_module->tr("Apply property page") : QStringLiteral("Apply property page"));
}

// ---- the defaults document ------------------------------------------------------------

QString CVGraphWidget::DefaultsPath() const
{
    const QString folder = m_module ? m_module->GetWorkFolderFromMain() : QString();
    // Without a work folder there is no document: never one at the root of the file system.
    if (folder.isEmpty())
        return QString();
    return folder + "/etc/graphm.vdd";
}

// Opens the document at the path and returns its handle, or null when the path is refused or no
// document comes back. The caller must hand the handle to CORE_CLOSE_XML.
void* CVGraphWidget::OpenDefaults(const QString& path, bool mustExist) const
{
    if (path.isEmpty() || path.size() > 254 || (mustExist && !QFileInfo::exists(path)))
        return nullptr;
    coreXmlFile file;
    std::memset(&file, 0, sizeof(file));
    // Copies two bytes per UTF-16 unit and no terminator; the zeroed structure provides that. The
    // length check above has to stay ahead of this copy, which has no limit of its own.
    std::memcpy(file.path, path.utf16(), size_t(path.size()) * 2);
    SendMessageCore(CORE_OPEN_XML, &file, nullptr);
    return file.document;
}

void CVGraphWidget::SaveDefaultProperties()
{
    if (!m_module || !m_module->SendCallback())
        return;
    // Saving may start a new document, so the file needn't exist yet.
    void* document = OpenDefaults(DefaultsPath(), false);
    if (!document)
        return;
    {
        // The inner block makes sure the node object is destroyed before its document is closed.
        CXMLWorkData root(m_module->CoreHandle(), document, "GraphModuleDefaultParameters", m_module->SendCallback());
        root.clearNode();
        root.writeInteger("AreasBackgroundColor", int(m_clrBackground));
        root.writeInteger("AreasGridColor", int(m_clrGrid));
        root.writeInteger("AreasFontColor", int(m_clrFont));
        root.writeFont("AreasFont", m_fontChart);
        root.writeFont("AreasTitleFont", m_fontSecond);
        root.writeParameters();
    }
    // A result other than 0 from the close is logged as a failed write.
    if (SendMessageCore(CORE_CLOSE_XML, document, nullptr) != 0)
        m_module->logText("CVGraphWidget::SaveDefaultProperties: graphm.vdd was not written");
}

// Reads the stored defaults over the current values; with no document, everything stays as it was.
void CVGraphWidget::LoadDefaultProperties()
{
    if (!m_module || !m_module->SendCallback())
        return;
    // Read only when it is there: opening a missing document would make one.
    void* document = OpenDefaults(DefaultsPath(), true);
    if (!document)
        return;
    {
        CXMLWorkData root(m_module->CoreHandle(), document, "GraphModuleDefaultParameters", m_module->SendCallback());
        root.readParameters();
        // The current colour is the fallback, and the mask keeps only the 24 colour bits.
        m_clrBackground = uint32_t(root.readInteger("AreasBackgroundColor", int(m_clrBackground))) & 0xffffff;
        m_clrGrid = uint32_t(root.readInteger("AreasGridColor", int(m_clrGrid))) & 0xffffff;
        m_clrFont = uint32_t(root.readInteger("AreasFontColor", int(m_clrFont))) & 0xffffff;
        readBoundedFont(root, "AreasFont", m_fontChart);
        readBoundedFont(root, "AreasTitleFont", m_fontSecond);
        // The time scale holds its own copies of the colours, so they are passed on after all
        // three have been read.
        m_timeScale.backgroundColour = m_clrBackground;
        m_timeScale.gridColour = m_clrGrid;
        m_timeScale.fontColour = m_clrFont;
        if (m_pScrollBar)
            m_pScrollBar->SetRBtnState(m_timeScale.autoScroll);
        // Falls back to 3 and is clamped to 0 through 1000: 5000 becomes 1000 and -2 becomes 0.
        m_timeScale.autoScrollPositions = std::max(0, std::min(root.readInteger("AutoScrollPositions", 3), 1000));
        m_bTradeInSelftuning = root.readBool("TradeInSelfTuning", m_bTradeInSelftuning);
        m_bCandleInSelftuning = root.readBool("CandleInSelfTuning", m_bCandleInSelftuning);
        m_bManualTestMode = root.readBool("ManualTestMode", m_bManualTestMode);
        m_bShowCandles = root.readBool("ShowCandle", m_bShowCandles);
    }
    SendMessageCore(CORE_CLOSE_XML, document, nullptr);
}

// Asks the main window whether this page is on display and touches the editor only if the answer
// is exactly 1; the time scale's own setting isn't changed here.
void CVGraphWidget::SetAutoscrollPropertyChecked(bool on)
{
    if (!m_module || !m_module->SendCallback() || !mainWindow())
        return;
    int32_t shown = 0;
    m_module->SendCallback()(mainWindow(), PROPERTY_IS_SHOW, reinterpret_cast<FX_WPARAM>(&page()),
                             reinterpret_cast<FX_LPARAM>(&shown));
    if (m_pAutoscrollProperty && shown == 1)
        m_pAutoscrollProperty->SetChecked(on);
}

// Works like SetAutoscrollPropertyChecked, but for the number; the value is handed to the editor
// without being bounded here.
void CVGraphWidget::SetAutoscrollPropertyValue(int value)
{
    if (!m_module || !m_module->SendCallback() || !mainWindow())
        return;
    int32_t shown = 0;
    m_module->SendCallback()(mainWindow(), PROPERTY_IS_SHOW, reinterpret_cast<FX_WPARAM>(&page()),
                             reinterpret_cast<FX_LPARAM>(&shown));
    if (m_pAutoscrollProperty && shown == 1)
        m_pAutoscrollProperty->SetValue(value);
}
