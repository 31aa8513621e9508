// The window's context menu and the history-span menu of the picture button.
// Menus pop up without blocking; their entries call the window's slots.
#include "modules/chart/window/graphwidget.h"

#include "modkit/gui/fxmessagebox.h"
#include "modkit/records/componentrecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/corerecords.h"
#include "modkit/records/dparecords.h"
#include "modkit/records/linestudyrecords.h"
#include "modkit/records/quoterecords.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/module/interfacecore.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/trade/trademodule.h"
#include "modules/chart/window/linestudy.h"
#include "modules/chart/window/likewidget.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QVariant>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {
// Builds the chart window's popup menus and carries out what their entries choose, from deals and
// orders to copying, properties, alerts and base data. RightMouseMenu stores the clicked point and
// has AddTradingBlock fill m_vAccountActions; a trading entry carries only an index into that
// list, which activatedComponentMenu turns back into account, instrument and kind. The point in
// m_ptContextMenu is shared state: the order price, the series whose properties are wanted and the
// alert price are all read from it after the menu was shown. Accounts and instruments are passed
// on by name, so no entry holds a pointer into the trade module's lists.
QIcon icon(const char* name)
{
    return QIcon(QStringLiteral(":/") + QLatin1String(name));
}
} // namespace

// Hands the caller an empty menu to fill. Deletion is left to the event loop, so a handler still
// running from the old menu does not lose it in mid-call. The window is the new menu's parent and
// frees it at the latest with itself.
QMenu* CVGraphWidget::NewContextMenu()
{
    // The last menu goes when the next one comes; a shown one closes with it.
    if (m_pContextMenu)
        m_pContextMenu->deleteLater();
    m_pContextMenu = new QMenu(this);
    return m_pContextMenu;
}

// Fills the menu from top to bottom: trading, zoom, then picture entries. The point is in window
// coordinates; mapToGlobal converts it just for the popup.
void CVGraphWidget::RightMouseMenu(QMenu* menu, const QPoint& point)
{
    // While the window is loading, no menu is shown at all, so no entry can act on a half-built
    // chart.
    if (m_bLoading || !menu)
        return;
    auto text = [this](const char* key) { return m_module ? m_module->tr(key) : QString::fromLatin1(key); };
    // A static chart never trades.
    if (m_module && !m_bStatic && !m_module->trade().dealingInterfaces().empty())
        AddTradingBlock(menu);
    // Called right before the count is read, because the zoom entries depend on it: a chart
    // without primitives gets neither them nor their separator.
    UpdatePrimitiveCount();
    if (m_nPrimitiveCount > 0) {
        menu->addAction(icon("zoom_in.png"), text("C0046ZoomIN"), this, SLOT(OnBnClickedZoomIn()));
        menu->addAction(icon("zoom_out.png"), text("C0047ZoomOut"), this, SLOT(OnBnClickedZoomOut()));
        menu->addSeparator();
    }
    m_ptMenu = point;
    // Kept in window coordinates, since the slots later compare it with area and layer rectangles.
    // It has to be a member: the slots run after this method has returned.
    m_ptContextMenu = point;
    menu->addAction(icon("foto.png"), text("C0010CopyToClip"), this, SLOT(OnBnClickedClipboard()));
    menu->addAction(icon("save_img.png"), text("G0151"), this, SLOT(OnSaveImgToFile()));
    menu->popup(mapToGlobal(point));
    m_ptContextMenu = point;
}

// Offers six spans and ticks the one in force. An entry's position is also its time frame number,
// which is how the tick is found.
void CVGraphWidget::OnBnClickedTimeFrameMenu()
{
    // Qt does not support exceptions that pass through its signal delivery, so the slot catches
    // and logs them here.
    try {
        if (m_vAreas.empty())
            return;
        auto text = [this](const char* key) { return m_module ? m_module->tr(key) : QString::fromLatin1(key); };
        if (m_pTimeFrameMenu)
            m_pTimeFrameMenu->deleteLater();
        QWidget* parent = toolBar() ? static_cast<QWidget*>(toolBar()) : this;
        m_pTimeFrameMenu = new QMenu(parent);
        // Paired by index with handlers, and the same index is compared with timeFrame, so both
        // arrays must keep their order. With timeFrame 2, i == 2 ticks "G0130", whose slot is
        // OnSwitchToWeek; a value outside 0 to 5 leaves all six unticked.
        static const char* const keys[] = {"G0128", "G0129", "G0130", "G0131", "G0132", "G0133"};
        static const char* const handlers[] = {SLOT(OnSwitchToHour()),  SLOT(OnSwitchToDay()),  SLOT(OnSwitchToWeek()),
                                            SLOT(OnSwitchToMonth()), SLOT(OnSwitchToYear()), SLOT(OnSwitchToWhole())};
        // The first area speaks for the whole window; the emptiness test above makes front()
        // valid.
        const int frame = m_vAreas.front()->timeFrame;
        for (int i = 0; i < 6; ++i) {
            QAction* action = m_pTimeFrameMenu->addAction(text(keys[i]), this, handlers[i]);
            action->setCheckable(true);
            action->setChecked(i == frame);
        }
        // Without the button the menu opens at the window's top left corner.
        QPoint at(0, 0);
        if (m_pViewQuotesButton) {
            const QRect& button = m_pViewQuotesButton->rect();
            at = QPoint(button.left() + 4, button.bottom() + 1);
        }
        m_pTimeFrameMenu->popup(mapToGlobal(at));
    } catch (...) {
        if (m_module)
            m_module->logText("Unknown throw in <CVGraphWidget::OnBnClickedTimeFrameMenu");
    }
}

void CVGraphWidget::OnBnClickedClipboard()
{
    try {
        if (m_module)
            m_module->logText("CVGraphWidget::OnBnClickedClipboard start");
        // grab() renders the window with its child widgets instead of copying the screen, so the
        // popup menu the command came from, a window of its own, is not in the picture.
        QApplication::clipboard()->setPixmap(grab());
    } catch (...) {
        if (m_module)
            m_module->logText("Unknown throw in <CVGraphWidget::OnBnClickedClipboard");
    }
}

// ---- trading entries and the slots nothing connects ---------------------------------

namespace {
#pragma pack(push, 1)
// What an alerts component would get for a chart's alert command (message 15016).
struct chartAlertRecord
{
    // Room for 254 units and the closing zero.
    unsigned short name[255]; // UTF-16, zero-terminated
    char quoteType[258]; // 8-bit, zero-terminated
    float price; // at the context-menu point
    float close; // of the last data point
};
#pragma pack(pop)
// With packing 1 there is no padding: 255 * 2 + 258 + 4 + 4 = 776 bytes. A receiver reads the
// record by these offsets, so a changed field must not slip through unnoticed.
static_assert(sizeof(chartAlertRecord) == 776, "chartAlertRecord");

// Copies at most capacity - 1 units, never ending inside a surrogate pair.
void copyUnits(unsigned short* target, int capacity, const unsigned short* source, int available)
{
    int n = 0;
    while (n < available && n < capacity - 1 && source[n])
        ++n;
    // Applies only when the copy stopped at the limit. With capacity 255, n is 254; if source[253]
    // is a high surrogate, its other half did not fit, so n drops to 253.
    if (n > 0 && n == capacity - 1 && QChar::isHighSurrogate(source[n - 1]))
        --n;
    std::memcpy(target, source, size_t(n) * 2);
    // The zero fits because n is at most capacity - 1; this needs a capacity of at least 1.
    target[n] = 0;
}
} // namespace

// With one account and one instrument the trading entries sit directly in the context menu, so
// this slot also hears zoom, copy and save. Those carry no data, toInt reports failure, and they
// are ignored here.
void CVGraphWidget::activatedComponentMenu(QAction* action)
{
    if (!action)
        return;
    bool number = false;
    const int index = action->data().toInt(&number);
    if (number && action->data().isValid())
        activatedComponentMenu(index);
}

// Kind 0 opens a position; the other kind places an order at the price under the context-menu
// point.
void CVGraphWidget::activatedComponentMenu(int index)
{
    try {
        // The index refers to the list as it is now, not as it was when the menu was built, hence
        // the range check.
        if (index < 0 || index >= int(m_vAccountActions.size()) || !m_module)
            return;
        CTradeModule& trade = m_module->trade();
        // AddTradingBlock offers entries even without an account, under an empty name; this is
        // where the user is told that one is needed.
        if (trade.accounts().empty()) {
            const QString text = m_module->tr("Tr0177");
            CFxMessageBox::information(this, m_module->tr("C0071Warn"), text, QMessageBox::Ok, QMessageBox::NoButton);
            m_module->logText(text);
            return;
        }
        // A copy: the dealing module's dialog runs its own loop, and a next
        // menu or double click may refill the entries meanwhile.
        const AccountAction entry = m_vAccountActions[size_t(index)];
        // These arrays must live until the calls below return, as only pointers to their bytes are
        // passed.
        const QByteArray account = entry.account.toLocal8Bit();
        const QByteArray instrument = entry.instrument.toLocal8Bit();
        if (entry.kind == 0) {
            fxdChangePos record;
            trade.AddPosition(account.constData(), instrument.constData(), true, record);
            return;
        }
        // Stays 0 when no layer under the point shows the instrument; the order dialog is then
        // still asked for, with that price.
        float price = 0;
        bool found = false;
        for (CVGraphArea* area : m_vAreas) {
            if (!area->rect.contains(m_ptContextMenu))
                continue;
            for (CVGraphLayer* layer : area->layers()) {
                if (!layer->rcLayer.contains(m_ptContextMenu))
                    continue;
                // Lying under the point is not enough: the layer must also show the chosen
                // instrument, otherwise the price would be read off another instrument's scale.
                // Both names are compared in the local 8-bit encoding.
                const bool shows = std::any_of(layer->primitives().begin(), layer->primitives().end(),
                                               [&](const CVPrimitive* p) { return TradeInstrumentName(p) == instrument; });
                if (shows) {
                    price = layer->GetValueByPoint(m_ptContextMenu);
                    found = true;
                    break;
                }
            }
            // The break above leaves just the layer loop; this one ends the search through the
            // areas.
            if (found)
                break;
        }
        fxdChangeOrder record;
        trade.AddOrder(account.constData(), instrument.constData(), price, true, record);
    } catch (...) {
        if (m_module)
            m_module->logText("Unknown throw in <CVGraphWidget::activatedComponentMenu");
    }
}

// An empty result means "no instrument to trade", and the callers test for it. It comes from a
// null primitive, one whose indicator is missing or not primary, and one without a data array.
QByteArray CVGraphWidget::TradeInstrumentName(const CVPrimitive* primitive)
{
    // Only an instrument's series carry trade lines.
    if (!primitive || !primitive->indicator || !primitive->indicator->primary() || !primitive->array())
        return QByteArray();
    const unsigned short* units = primitive->array()->instrument.name;
    // Without a zero in the field, find returns units + 255, so the length never exceeds the
    // array.
    const int length = int(std::find(units, units + 255, 0) - units);
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(units), length).toLocal8Bit();
}

// Looks at nothing but the first primitive of the first indicator. If that indicator is not
// primary, the result is empty even when a later one could be traded, and AddTradingBlock then
// disables the order entries.
QByteArray CVGraphWidget::FirstTradeInstrument() const
{
    if (m_indicators.empty() || m_indicators.front()->primitives().empty())
        return QByteArray();
    return TradeInstrumentName(m_indicators.front()->primitives().front());
}

// Works in two passes: names of primary series in the current area first, then the instruments
// behind its other indicators. A series on X with indicators computed from X and Y gives X, Y,
// since empty and repeated names are dropped.
QStringList CVGraphWidget::TradeInstrumentsOfArea() const
{
    QStringList names;
    auto firstInArea = [this](const CVIndicator* indicator) -> const CVPrimitive* {
        if (indicator->primitives().empty())
            return nullptr;
        const CVPrimitive* first = indicator->primitives().front();
        // The first primitive alone decides which area an indicator belongs to; an indicator
        // without primitives belongs to none.
        return GetPrimitiveArea(first) == m_nCurrentArea ? first : nullptr;
    };
    for (const CVIndicator* indicator : m_indicators)
        if (indicator->primary())
            if (const CVPrimitive* first = firstInArea(indicator)) {
                const QString name = QString::fromLocal8Bit(TradeInstrumentName(first));
                if (!name.isEmpty() && !names.contains(name))
                    names << name;
            }
    for (const CVIndicator* indicator : m_indicators) {
        if (indicator->primary() || !firstInArea(indicator) || !m_module)
            continue;
        const coreDpaPath* path = m_module->core().GetFullPathHandleDpa(indicator->GetHandle());
        if (!path || path->count < 1 || !path->list)
            continue;
        // The last element of the path is taken as the source to name, so count must be at least
        // 1, as tested above.
        void* root = path->list[path->count - 1];
        auto named = std::make_unique<coreNameDpa>();
        std::memset(named.get(), 0, sizeof(coreNameDpa));
        // A non-zero answer means the name was not obtained, and the indicator adds nothing to the
        // list.
        if (SendMessageCore(CORE_GET_NAME_DPA, root, named.get()) != 0)
            continue;
        const unsigned short* units = named->instrument.name;
        const QString name = QString::fromUtf16(reinterpret_cast<const char16_t*>(units),
                                                int(std::find(units, units + 255, 0) - units));
        if (!name.isEmpty() && !names.contains(name))
            names << name;
    }
    return names;
}

// Needs a module; RightMouseMenu tests for it before calling. Submenus are made only where there
// is a choice: two accounts with one instrument give two account submenus, with entries 0 and 1 in
// the first and 2 and 3 in the second.
void CVGraphWidget::AddTradingBlock(QMenu* menu)
{
    auto text = [this](const char* key) { return m_module->tr(key); };
    CTradeModule& trade = m_module->trade();
    // Indexes start again at 0 for the new menu, so those stored in an older menu's actions no
    // longer stand for its own entries.
    m_vAccountActions.clear();
    QStringList accounts;
    for (int i = 0; i < int(trade.accounts().size()); ++i)
        accounts << trade.GetAccName(i);
    // One empty name keeps the loop below running once, so the entries appear even without an
    // account.
    if (accounts.isEmpty())
        accounts << QString();
    const QStringList instruments = TradeInstrumentsOfArea();
    // "Place order" needs an open position on the window's first instrument.
    const QByteArray first = FirstTradeInstrument();
    // A single answer for the whole block: it enables or disables the order entry of every account
    // and instrument alike.
    bool canOrder = false;
    for (const auto& position : trade.positions())
        canOrder = canOrder || (!first.isEmpty() && position->NameIs(first.constData()));
    for (const QString& account : accounts) {
        QMenu* accountMenu = accounts.size() > 1 ? menu->addMenu(account) : menu;
        for (const QString& instrument : instruments) {
            QMenu* target = instruments.size() > 1 ? accountMenu->addMenu(instrument) : accountMenu;
            QAction* deal = target->addAction(icon("wizard_icon_16x16.png"), text("Tr0038Deal"));
            m_vAccountActions.push_back({account, instrument, 0});
            // The list entry is pushed first, so its index is size - 1. Pushing and setData must
            // stay paired, or an action would run another entry's deal.
            deal->setData(int(m_vAccountActions.size()) - 1);
            QAction* order = target->addAction(icon("limitation_16x16.png"), text("Tr0178"));
            order->setEnabled(canOrder);
            m_vAccountActions.push_back({account, instrument, 1});
            order->setData(int(m_vAccountActions.size()) - 1);
            // Only the menu holding the entries: a parent menu also hears its
            // submenus' actions, and one entry must run once.
            connect(target, SIGNAL(triggered(QAction*)), this, SLOT(activatedComponentMenu(QAction*)),
                    Qt::UniqueConnection);
        }
    }
    menu->addSeparator();
}

// Lists the window itself, then each primitive followed by its drawing tools. Primitives and tools
// are the receivers of their own entries, so Qt drops the connection if one is destroyed while the
// menu is open.
void CVGraphWidget::OnBnClickedPropertiesMenu()
{
    auto text = [this](const char* key) { return m_module ? m_module->tr(key) : QString::fromLatin1(key); };
    QMenu* menu = new QMenu(toolBar() ? static_cast<QWidget*>(toolBar()) : this);
    // The menu frees itself when it closes; its parent covers the case where it is never closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(text("G0019"), this, SLOT(OnShowProperties()));
    if (!m_indicators.empty())
        menu->addSeparator();
    for (CVIndicator* indicator : m_indicators)
        for (CVPrimitive* primitive : indicator->primitives()) {
            menu->addAction(primitive->name, primitive, SLOT(OnShowProperty()));
            for (CVLineStudy* tool : primitive->lineStudies())
                menu->addAction(tool->displayName, tool, SLOT(OnShowProperties()));
        }
    m_pLastToolMenu = menu;
    // The window's lower left corner, just below its last row of pixels.
    menu->popup(mapToGlobal(QPoint(0, height())));
}

// Built like the properties menu, but the entries change the selection. "Select all" concerns
// drawing tools alone, so it is added only when at least one was listed.
void CVGraphWidget::OnBnClickedSelectMenu()
{
    auto text = [this](const char* key) { return m_module ? m_module->tr(key) : QString::fromLatin1(key); };
    QMenu* menu = new QMenu(toolBar() ? static_cast<QWidget*>(toolBar()) : this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    bool tools = false;
    for (CVIndicator* indicator : m_indicators)
        for (CVPrimitive* primitive : indicator->primitives()) {
            menu->addAction(primitive->name, primitive, SLOT(OnSelectChange()));
            for (CVLineStudy* tool : primitive->lineStudies()) {
                menu->addAction(tool->displayName, tool, SLOT(OnChangeSelected()));
                tools = true;
            }
        }
    if (tools) {
        menu->addSeparator();
        menu->addAction(text("M0147"), this, SLOT(OnSelectAllLS()));
    }
    m_pLastToolMenu = menu;
    menu->popup(mapToGlobal(QPoint(0, height())));
}

// Asks for a deal in each account in turn, so three accounts mean three AddPosition calls, all for
// the same instrument.
void CVGraphWidget::OnBnClickedDealButtonMenu()
{
    if (!m_module)
        return;
    CTradeModule& trade = m_module->trade();
    if (trade.accounts().empty()) {
        const QString text = m_module->tr("Tr0177");
        CFxMessageBox::information(this, m_module->tr("C0071Warn"), text, QMessageBox::Ok, QMessageBox::NoButton);
        m_module->logText(text);
        return;
    }
    QByteArray instrument;
    // Takes the first indicator whose leading primitive has a name, primary or not. If none has
    // one, the instrument is passed on as an empty string.
    for (const CVIndicator* indicator : m_indicators)
        if (!indicator->primitives().empty() && indicator->primitives().front()->exName.name[0]) {
            const unsigned short* units = indicator->primitives().front()->exName.name;
            instrument = QString::fromUtf16(reinterpret_cast<const char16_t*>(units),
                                            int(std::find(units, units + 255, 0) - units))
                             .toLocal8Bit();
            break;
        }
    // Names first: a dealing dialog's loop may change the account list.
    QList<QByteArray> accounts;
    for (int i = 0; i < int(trade.accounts().size()); ++i)
        accounts << trade.GetAccName(i).toLocal8Bit();
    for (const QByteArray& account : accounts) {
        fxdChangePos record;
        trade.AddPosition(account.constData(), instrument.constData(), true, record);
    }
}

void CVGraphWidget::OnBnClickedLastCandleIndicator()
{
    // The window has no last-candle button and its page no item for the option.
    UpdateScaleWidth();
    trace("update", __LINE__);
    update();
    UndoMilestone(m_module ? m_module->tr("G0033") : QStringLiteral("Last candle indicator"));
}

void CVGraphWidget::OnShowProperties()
{
    if (m_module)
        m_module->SendToMainWindow(PROPERTY_SHOW_TASKBAR_TAB, nullptr);
    ShowPropertyPage();
}

// Looks for a visible series under the context-menu point, then for a selected one; only when both
// fail does the window's own page open.
void CVGraphWidget::OnBnClickedProperties()
{
    if (m_module)
        m_module->SendToMainWindow(PROPERTY_SHOW_TASKBAR_TAB, nullptr);
    // The series the menu was opened on comes first, then a selected one.
    CVPrimitive* target = nullptr;
    for (CVGraphArea* area : m_vAreas)
        for (CVGraphLayer* layer : area->layers()) {
            // Testing target here keeps the first hit: the inner break leaves just the primitive
            // loop, while the outer loops run on without effect.
            if (target || !layer || !layer->rcLayer.contains(m_ptContextMenu))
                continue;
            for (CVPrimitive* primitive : layer->primitives())
                if (primitive && primitive->visible && layer->IsPrimitiveUnderMouse(primitive, m_ptContextMenu)) {
                    target = primitive;
                    break;
                }
        }
    std::vector<CVPrimitive*> selected;
    if (!target && GetSelectedPrimitives(selected, false) > 0)
        target = selected.front();
    if (target) {
        void* found = nullptr;
        SendMessageCore(CORE_GET_INTERFACE_BY_DPA, target->indicator ? target->indicator->GetHandle() : nullptr, &found);
        return;
    }
    ShowPropertyPage();
}

void CVGraphWidget::OnShowTradeProperties()
{
    if (m_module)
        m_module->trade().ShowPropertyPage(this);
}

void CVGraphWidget::OnUndo()
{
    SendMessageCore(CORE_DO_UNDO, nullptr, nullptr);
}

// The action's number counts the primary indicators of the current area, not positions in
// m_indicators. If the list holds a primary one here, a secondary one, a primary one in another
// area and another primary one here, number 1 means the fourth.
void CVGraphWidget::OnMenuAlertActivated(QAction* action)
{
    try {
        if (!action || !m_module)
            return;
        const int wanted = action->data().toInt();
        int k = 0;
        CVPrimitive* chosen = nullptr;
        for (CVIndicator* indicator : m_indicators) {
            if (!indicator->primary() || indicator->primitives().empty())
                continue;
            CVPrimitive* first = indicator->primitives().front();
            if (GetPrimitiveArea(first) != m_nCurrentArea)
                continue;
            // k advances only for indicators that passed both tests above, which keeps the
            // numbering free of gaps.
            if (k++ == wanted) {
                chosen = first;
                break;
            }
        }
        if (!chosen || !chosen->array())
            return;
        // Lives for the broadcast only: the core delivers it before returning.
        chartAlertRecord record;
        // Zeroing also supplies the end of quoteType: the copy below writes at most 257 of its 258
        // bytes and adds no terminator.
        std::memset(&record, 0, sizeof(record));
        const coreNameInstrument& instrument = chosen->array()->instrument;
        copyUnits(record.name, 255, instrument.name, 255);
        // The length is bounded by the array, so a symbol that fills it without a zero is not read
        // past its end.
        const size_t symbol = strnlen(instrument.symbol, sizeof(instrument.symbol));
        std::memcpy(record.quoteType, instrument.symbol, std::min(symbol, sizeof(record.quoteType) - 1));
        CVGraphLayer* layer = chosen->GetLayer();
        // Only the height of the clicked point matters for the price. Without a layer, or with an
        // empty one, there is no scale to read and 1 is sent.
        record.price = layer && layer->GetPrimitiveCount() > 0 ? layer->CalcPrice(m_ptContextMenu.y()) : 1.0f;
        const int points = chosen->GetDataPointCount();
        // Data points count from 0, so the last is points - 1; a series without data sends 0.
        record.close = points > 0 ? float(chosen->GetClose(points - 1)) : 0.0f;
        coreBroadcastMessage broadcast{m_module->OwnInterface(), ALERT_LAST, reinterpret_cast<FX_WPARAM>(&record), 0};
        SendMessageCore(CORE_BROADCAST_MESSAGE, &broadcast, nullptr);
    } catch (...) {
        if (m_module)
            m_module->logText("Unknown throw in <CVGraphWidget::OnMenuAlertActivated");
    }
}

// Adds one entry per distinct data source, labelled "first/second", with the source's handle as
// its data. Call it once per menu: a second call would repeat the entries and connect the handler
// again.
void CVGraphWidget::GetBaseData(QMenu* menu)
{
    if (!menu)
        return;
    std::vector<void*> roots;
    for (CVIndicator* indicator : m_indicators) {
        void* root = nullptr;
        SendMessageCore(CORE_GET_ROOT_DPA, indicator->GetHandle(), &root);
        // Several indicators can rest on the same source, which is then listed once; a source the
        // core did not give is left out.
        if (root && std::find(roots.begin(), roots.end(), root) == roots.end())
            roots.push_back(root);
    }
    // Entries are ordered by handle value, not by name or by the indicators' order in the window.
    std::sort(roots.begin(), roots.end());
    for (void* root : roots) {
        coreNameDpa named;
        std::memset(&named, 0, sizeof(named));
        SendMessageCore(CORE_GET_NAME_DPA, root, &named);
        coreQuestExData names;
        std::memset(&names, 0, sizeof(names));
        // The second request takes the name found by the first as its input, so the two messages
        // cannot change places.
        std::memcpy(names.name, named.instrument.name, sizeof(names.name));
        SendMessageCore(CORE_GET_EX_NAME_DPA, root, &names);
        const auto text = [](const unsigned short* units) {
            return QString::fromUtf16(reinterpret_cast<const char16_t*>(units),
                                      int(std::find(units, units + 255, 0) - units));
        };
        const QString first = text(names.names.first);
        const QString second = text(names.names.second);
        QAction* action = menu->addAction(first + "/" + second);
        // The handle travels as a 64-bit integer and is turned back into a pointer when the entry
        // is chosen.
        action->setData(QVariant::fromValue(reinterpret_cast<qulonglong>(root)));
    }
    // This hears other entries of the same menu too; one without data yields a null handle, which
    // OnShowBaseData ignores.
    connect(menu, &QMenu::triggered, this, [this](QAction* action) {
        OnShowBaseData(reinterpret_cast<void*>(action->data().toULongLong()));
    });
}

// Brings a source into view: if the window already has it, its primitives are made visible again,
// so no second copy arises; otherwise it is added in an area of its own.
void CVGraphWidget::OnShowBaseData(void* handle)
{
    try {
        if (!handle)
            return;
        if (CVIndicator* shown = FindIndicator(handle)) {
            for (CVPrimitive* primitive : shown->primitives())
                primitive->visible = true;
        } else {
            // The new area becomes the current one before the series is added, so the order of
            // these two lines matters.
            m_nCurrentArea = CreateArea(-1);
            AddPrimaryPrimitive(QString(), QString(), namePeriod{0, 0, 0}, QString(), 0, handle);
            // Searched for again because adding may not have produced an indicator; in that case
            // there is nothing to make visible.
            if (CVIndicator* added = FindIndicator(handle))
                for (CVPrimitive* primitive : added->primitives())
                    primitive->visible = true;
        }
        trace("update", __LINE__);
        update();
    } catch (...) {
        if (m_module)
            m_module->logText("Unknown throw in <CVGraphWidget::OnShowBaseData");
    }
}
