/*
 * Sets up and tears down a chart window and answers look-ups over what it shows. The data is a
 * list of sources, each with its own series; a series knows its layer and area, so the layer
 * queries walk the sources and filter instead of asking the layer. Results follow the list's
 * order, and the single look-ups return the first match. Messages to the core go through
 * SendMessageCore. AddIndicator only enters a source in the list; SubscribeIndicator is a separate
 * step, and the destructor gives the subscriptions back.
 */
#include "modules/chart/window/graphwidget.h"

#include "modkit/records/coremessages.h"
#include "modkit/records/dparecords.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/records/xmlrecords.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/model/visitors.h"
#include "modules/chart/render/customevent.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/window/linestudy.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/window/likewidget.h"

#include "modkit/ui/fontmanager.h"

#include <QPalette>
#include <QPixmap>
#include <QToolButton>

#include <algorithm>
#include <cstring>

namespace {
// The name is looked up in the compiled-in resources, so "zoom_in.png" becomes ":/zoom_in.png". A
// name that is not there gives an empty pixmap and no error.
QPixmap picture(const char* name)
{
    return QPixmap(QStringLiteral(":/") + QLatin1String(name));
}
} // namespace

CVGraphWidget::CVGraphWidget(CVGraphModule* module, void* ownInterface, QWidget* parent, QWidget* toolHost,
                             const char* name, Qt::WindowFlags flags)
    : CSimpleGUIWidget(module, ownInterface, parent, toolHost, name, flags), m_module(module),
      m_ownInterface(ownInterface)
{
    // Without a module the key itself becomes the shown text, so the window can still be built.
    auto text = [module](const char* key) { return module ? module->tr(key) : QString::fromLatin1(key); };
    // The areas' font: the module's font of chart areas at 8 points, scaled by its font table.
    m_fontChart = CFxGraphFont(QFont(module ? module->getFont(font::ChartAreas) : QString(), 8));
    m_fontChart.setPointSize(8);
    m_fontChart.OperationSystemFontCorrection();
    m_fontSecond = CFxGraphFont(QFont());
    m_timeScale.autoScroll = true;

    const QString pageName = text("G0019");
    CORE_OBJECT_SYSTEM owner{ownInterface, this};
    ReInicDatePage(pageName, "<br><b>" + pageName + "</b><br>" + text("G0088Message"), pageName, owner);
    // The group number is kept because the colour and font items added further down are placed in
    // this group.
    m_nGeneralGroup = CreatePropertyGroup(text("C0073General"));

    setFocusPolicy(Qt::ClickFocus);
    setAcceptDrops(true);
    QPalette colours = palette();
    colours.setBrush(backgroundRole(), QBrush(Qt::white));
    setPalette(colours);
    // The bar stands in the window itself, its buttons in one column at the right edge.
    if (CToolBar* bar = toolBar()) {
        bar->setParent(this);
        bar->SetPlacement(3);
        bar->SetButtonSize(QSize(24, 22));
        bar->SetShowEnable(1);
    }
    // Qt no longer erases the background before a paint, so painting has to cover the whole
    // exposed area or old pixels stay.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, mouse moves would arrive only while a button is held.
    setMouseTracking(true);

    CreateScrollBar();

    if (CToolBar* bar = toolBar()) {
        auto add = [bar, this](const char* pictureName, const QString& tip, const char* slot, bool checkable,
                               bool on) {
            // The slot travels as text made by SLOT and is matched at run time: renaming a slot
            // without changing its text here still compiles, but the button then does nothing.
            QToolButton* button = bar->AddButton(picture(pictureName), tip, this, slot, 1, checkable, on);
            // Only the picture shows; the tip stays the tool tip.
            button->setText(QString());
            return button;
        };
        m_pZoomInButton = add("zoom_in.png", text("C0046ZoomIN"), SLOT(OnBnClickedZoomIn()), false, false);
        m_pZoomOutButton = add("zoom_out.png", text("C0047ZoomOut"), SLOT(OnBnClickedZoomOut()), false, false);
        setLSButton();
        m_pSelfTuningButton =
            add("self_tuning.png", text("G0107"), SLOT(OnBnClickedTradeTuning()), true, m_bTradeInSelftuning);
        m_pShowCandlesButton = add("showcandle.png", text("G0139"), SLOT(OnClickShowCandle()), true, m_bShowCandles);
        m_pShowCandlesButton->setVisible(!module || module->showCandle());
    }

    delete m_pViewQuotesButton;
    m_pViewQuotesButton = new CPicButton(this, picture("btn1.png"), QStringLiteral("View Quotes"),
                                         QStringLiteral("View Quotes"), CPicButton::ShowCaption | CPicButton::Underline);
    m_pViewQuotesButton->setVisible(!module || module->showHistory());

    LoadSkinData();
    if (m_module) {
        m_module->trade().CreateProperty(this);
        m_module->trade().LoadDefaultProperties(this);
    }
    CreateFirstArea();
    UpdatePrimitiveCountState();

    if (CToolBar* bar = toolBar()) {
        bar->SetBackgroundColor(QColor(212, 223, 224));
        bar->SetBackgroundImage(QImage());
        // Giving a widget a new parent hides it, so the bar needs this explicit show after the
        // setParent above.
        bar->show();
        bar->OnResize();
    }

    // The pointer leads into the string's own buffer and is valid only while that string lives
    // unchanged. The lambda therefore takes a reference, and the texts are named locals that last
    // through the calls below.
    const auto toUtf16 = [](const QString& value) { return value.utf16(); };
    const QString background = text("C0004BckGrndColor"), backgroundHint = text("G0066Message");
    const QString grid = text("G0021"), gridHint = text("G0074Message");
    const QString fontName = text("C0017Font"), fontHint = text("G0065Message");
    const QString fontColour = text("C0018FontColor"), fontColourHint = text("G0064Message");
    // QColor ignores the alpha byte of a plain QRgb, so a stored value such as 0xffffff, whose
    // alpha is 0, still gives opaque white.
    m_nBackgroundItem = AddPropertyColorItem(m_nGeneralGroup, toUtf16(background), toUtf16(backgroundHint),
                                             QColor(QRgb(m_clrBackground)));
    m_nGridItem = AddPropertyColorItem(m_nGeneralGroup, toUtf16(grid), toUtf16(gridHint), QColor(QRgb(m_clrGrid)));
    m_nFontItem = AddPropertyFontItem(m_nGeneralGroup, toUtf16(fontName), toUtf16(fontHint), m_fontChart.font());
    m_nFontColorItem = AddPropertyColorItem(m_nGeneralGroup, toUtf16(fontColour), toUtf16(fontColourHint),
                                            QColor(QRgb(m_clrFont)));

    // Whatever the setup above did to these flags, the window starts from this fixed state. The
    // two false tuning and candle flags agree with the unchecked buttons made earlier only while
    // those members' initial values are false too.
    m_bDrawTimeScale = m_bDrawValueScale = true;
    m_bLeftScale = false;
    m_bRightScale = true;
    m_bLastCandleIndicator = true;
    m_bTradeInSelftuning = m_bCandleInSelftuning = m_bShowCandles = false;
    m_bNoCandles = true;
    CreateGlobalIndicatorsList();
    if (parent)
        resize(parent->size());
    setFocus(Qt::OtherFocusReason);
    TuneUpGraphToolBar();
    if (m_pScrollBar) {
        // A placeholder of two positions and a page of one point, so that the bar has a nonzero
        // page before any series is there.
        m_pScrollBar->setRange(0, 1);
        m_pScrollBar->m_nScreenDataPoints = 1;
    }
}

CVGraphWidget::~CVGraphWidget()
{
    // A source leaves with its subscription, so the core neither keeps the
    // array for nobody nor sends its updates to a window that is gone.
    std::vector<CVIndicator*> sources;
    // The member list is emptied first, so code that runs during the deletions and walks
    // m_indicators finds no source that is already deleted.
    sources.swap(m_indicators);
    for (CVIndicator* indicator : sources) {
        // The handle is read before the delete, since the object that holds it is gone when the
        // subscription is given back.
        void* handle = indicator->GetHandle();
        delete indicator;
        if (handle)
            UnsubscribeIndicator(handle);
    }
    // Their series are gone, so the areas' layers are dropped without touching them.
    for (auto it = m_vAreas.rbegin(); it != m_vAreas.rend(); ++it)
        delete *it;
    m_vAreas.clear();
    delete m_pViewQuotesButton;
    m_pViewQuotesButton = nullptr;
    // A window deleted with its host must not stay in the module's list.
    if (m_module) {
        m_module->trade().RemoveProperty(this);
        m_module->DeleteFromWidgetList(this);
    }
}




// Finds the other shown series in the same area whose arrays have the same root and anchor. The
// given series is never in the result, and its own visibility is not checked. A null series, or
// one without an array, gives an empty list.
std::vector<CVPrimitive*> CVGraphWidget::FindSimilarPrimitives(const CVPrimitive* primitive) const
{
    std::vector<CVPrimitive*> found;
    if (!primitive || !primitive->array())
        return found;
    const coreSystemCoord& coord = primitive->array()->coord;
    for (CVIndicator* indicator : m_indicators)
        for (CVPrimitive* other : indicator->primitives())
            if (other != primitive && other->visible && other->array() && other->GetArea() == primitive->GetArea() &&
                other->array()->coord.root == coord.root && other->array()->coord.anchor == coord.anchor)
                found.push_back(other);
    return found;
}

int CVGraphWidget::CountDpaByType(const QString& type) const
{
    const QByteArray wanted = type.toLatin1();
    int count = 0;
    for (CVIndicator* indicator : m_indicators) {
        const CVPrimitive* first = indicator->primitives().empty() ? nullptr : indicator->primitives().front();
        if (first && first->array() &&
            wanted == QByteArray(first->array()->instrument.symbol,
                                 int(strnlen(first->array()->instrument.symbol, sizeof(first->array()->instrument.symbol)))))
            ++count;
    }
    return count;
}

bool CVGraphWidget::ShowsObject(void* object) const
{
    Visitors::FindObject find;
    find.handle = object;
    // Hidden series are visited too, and the walk does not stop at a hit, so the visitor must keep
    // its found flag once it is set.
    for (CVIndicator* indicator : m_indicators)
        for (CVPrimitive* primitive : indicator->primitives())
            find.Visit(primitive);
    return find.found;
}

CVLineStudy* CVGraphWidget::FindLS(void* object) const
{
    // Without this test a null object would match the first tool whose lsObject is null.
    if (!object)
        return nullptr;
    for (CVIndicator* indicator : m_indicators)
        for (CVPrimitive* primitive : indicator->primitives())
            for (CVLineStudy* tool : primitive->lineStudies())
                if (tool->lsObject == object)
                    return tool;
    return nullptr;
}

// Unlike FindLS this has no null test: a null handle finds the first source that has no handle, if
// there is one.
CVIndicator* CVGraphWidget::FindIndicator(void* handle) const
{
    for (CVIndicator* indicator : m_indicators)
        if (indicator->GetHandle() == handle)
            return indicator;
    return nullptr;
}

// The window owns the new source and deletes it in its destructor. Handles are not checked for
// duplicates; with two equal ones FindIndicator returns the earlier source.
CVIndicator* CVGraphWidget::AddIndicator(void* handle)
{
    auto* indicator = new CVIndicator(this, handle);
    m_indicators.push_back(indicator);
    return indicator;
}

int CVGraphWidget::SendMessageCore(int message, const void* wparam, const void* lparam) const
{
    if (!m_module || !m_module->SendCallback())
        return -1;
    return m_module->SendCallback()(m_module->CoreHandle(), message, reinterpret_cast<FX_WPARAM>(wparam),
                                    reinterpret_cast<FX_LPARAM>(lparam));
}

int CVGraphWidget::SubscribeIndicator(void* handle)
{
    // The record names the receiver as the module's interface plus this window. It is a local, so
    // its address is good only during the call.
    CORE_OBJECT_SYSTEM subscriber{m_ownInterface, this};
    return SendMessageCore(CORE_SUBSCRIBE_DPA, handle, &subscriber);
}

int CVGraphWidget::GetPrimitiveArea(const CVPrimitive* primitive) const
{
    return primitive ? FindArea(primitive->GetArea()) : -1;
}

// A null series and a series that lies on no layer both give -1, so callers must test before using
// the result as an index.
int CVGraphWidget::GetPrimitiveLayer(const CVPrimitive* primitive) const
{
    const CVGraphLayer* layer = primitive ? primitive->GetLayer() : nullptr;
    return layer ? layer->GetIndex() : -1;
}

// A null layer is a usable filter: it collects the series that lie on no layer. With all false,
// hidden series are left out.
int CVGraphWidget::GetLayerPrimitives(const CVGraphLayer* layer, std::vector<CVPrimitive*>& out, bool all) const
{
    // clear() keeps the capacity: a paint refills the same list without allocating.
    out.clear();
    for (CVIndicator* indicator : m_indicators)
        for (CVPrimitive* primitive : indicator->primitives())
            if ((all || primitive->visible) && primitive->GetLayer() == layer)
                out.push_back(primitive);
    return int(out.size());
}

int CVGraphWidget::GetLayerPrimitiveLinks(const CVGraphLayer* layer, std::vector<CPrimitiveLink>& out) const
{
    // The list is emptied once here because every source receives the same vector; a source has to
    // append its links, or those of the sources before it would be lost.
    out.clear();
    for (const CVIndicator* indicator : m_indicators)
        indicator->GetPrimitiveLinks(layer, out);
    return int(out.size());
}

CVGraphLayer* CVGraphWidget::GetAnyPrimitiveLayer() const
{
    for (const CVIndicator* indicator : m_indicators) {
        const auto& list = indicator->primitives();
        // A source whose first series is hidden is passed over even when a later one shows.
        if (list.empty() || indicator->IsInvisible() || !list.front()->visible)
            continue;
        // The search ends at this source even if its series has no layer, so null can also be
        // returned while a later source has one.
        return list.front()->GetLayer();
    }
    return nullptr;
}

long CVGraphWidget::GetCandlesLastTime() const
{
    long last = 0;
    for (const CVIndicator* indicator : m_indicators)
        for (const CVPrimitive* primitive : indicator->primitives()) {
            const int type = primitive->viewType;
            // View type 2 and those outside 1 to 7 do not count as price. If a shown series of
            // type 1 ends at 1000 and one of type 2 at 1200, the answer is 1000.
            const bool price = type == 1 || type == 3 || type == 4 || type == 5 || type == 6 || type == 7;
            const int count = primitive->GetDataPointCount();
            // The count test comes before GetTime because an empty series would otherwise be asked
            // for the point at index -1.
            if (primitive->visible && price && count > 0)
                last = std::max(last, long(primitive->GetTime(count - 1)));
        }
    return last;
}

// Uses the same filter as GetLayerPrimitives without filling a list; the two conditions must
// change together, or the counts will differ.
int CVGraphWidget::GetLayerPrimitivesCount(const CVGraphLayer* layer, bool all) const
{
    int count = 0;
    for (CVIndicator* indicator : m_indicators)
        for (CVPrimitive* primitive : indicator->primitives())
            if ((all || primitive->visible) && primitive->GetLayer() == layer)
                ++count;
    return count;
}

