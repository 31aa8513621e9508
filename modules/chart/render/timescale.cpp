/*
 * Keeps a chart's slot times in one list and turns positions into times and back. The lookup by
 * time is a binary search and adding a time checks nothing, so callers have to add times in
 * ascending order. A window point becomes a slot index through the reference layer's rectangle and
 * visible range, then a time, stepped on from the nearest end when it lies outside the list. The
 * colours are copies of the window's area defaults, refreshed on load and on apply; only the
 * auto-scroll flag is saved. The information box's row and its painted form share one text.
 */
#include "modules/chart/render/timescale.h"

#include "modkit/records/mainwindowrecords.h"
#include "modkit/settings/xmlworkdata.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/cursorposition.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/window/graphwidget.h"
#include "modules/chart/window/timescrollbar.h"

#include <QColor>
#include <QDateTime>
#include <QFontMetrics>
#include <QLocale>
#include <QPainter>

#include <algorithm>
#include <cstring>
#include <memory>

// The window's colours are taken when it loads its state or applies its
// page: the scale is built before them.
CVTimeScale::CVTimeScale(CVGraphWidget* window) : m_window(window)
{
    const CVGraphModule* module = GetGraphModule();
    font.setFamily(module ? module->getFont(font::ChartAreas) : QStringLiteral("Tahoma"));
    font.setPointSize(7);
}

CVGraphModule* CVTimeScale::GetModule() const
{
    return GetGraphModule();
}

void CVTimeScale::DelTime(int index)
{
    // An index outside the list is ignored. Slots behind the removed one move down by one, so an
    // index kept elsewhere may then mean a later time.
    if (index >= 0 && index < int(m_times.size()))
        m_times.erase(m_times.begin() + index);
}

long CVTimeScale::GetPosTime(int index) const
{
    if (index < 0 || index >= int(m_times.size()))
        return -1;
    return m_times[size_t(index)];
}

int CVTimeScale::GetTimePos(long time, int) const
{
    const int n = int(m_times.size());
    if (n == 0)
        return 0;
    // The candidates lie strictly between lo and hi, which start just outside the list, and c
    // stays lo + 1. The loop therefore runs only while a candidate is left, and mid cannot reach
    // hi or leave the list.
    int lo = -1, hi = n, c = 0, mid = 0;
    while (c < hi) {
        mid = lo + int((hi - lo) * 0.5 + 0.5);
        const long value = m_times[size_t(mid)];
        if (value == time)
            return mid;
        // Slot 0 has no earlier neighbour, so this has to come before the read at mid - 1 below.
        if (mid == 0)
            return 0;
        // Comparing with the neighbour ends the search as soon as the time lies between two slots.
        // With 100, 200 and 300, a time of 250 probes slot 1 first: 200 is earlier and 300 later,
        // so the answer is 1.
        if (value > time) {
            if (time > m_times[size_t(mid - 1)])
                return mid - 1;
            hi = mid;
        } else {
            if (mid < n - 1 && time < m_times[size_t(mid + 1)])
                return mid;
            c = mid + 1;
            lo = mid;
        }
    }
    // In an ascending list only a time after the last slot gets here: 400 in the list above probes
    // slots 1 and 2, then c reaches 3.
    return mid;
}

int CVTimeScale::GetVirtualTimePos(long time, int dateType, int) const
{
    // A negative time, such as the -1 that GetPosTime gives for an index outside the list, answers
    // slot 0.
    if (m_times.empty() || time < 0)
        return 0;
    return GetTimePos(time, dateType);
}

long CVTimeScale::GetVirtualPosTime(int index, int dateType) const
{
    const int n = int(m_times.size());
    if (n == 0)
        return 0;
    if (index >= 0 && index < n)
        return m_times[size_t(index)];
    const int64_t base = index < 0 ? m_times.front() : m_times.back();
    if (base < 0)
        return -1;
    // Steps are counted from the end slot itself: with 10 slots, index 12 lies 3 steps after slot
    // 9, and index -2 lies 2 steps before slot 0.
    const int64_t steps = index < 0 ? int64_t(index) : int64_t(index) - (n - 1);
    switch (dateType) {
    case 2:
        return long(base + steps * 60);
    case 3:
        return long(base + steps * 86400);
    case 4:
        return long(base + steps * 604800);
    case 5: {
        // Months start on their first day.
        const QDate date = QDateTime::fromSecsSinceEpoch(base, Qt::UTC).date();
        // Stepping from the first day keeps months of unequal length from shifting the result:
        // from 31 January one step gives 1 February. The clamp keeps the 64-bit step count within
        // the int that addMonths takes.
        const QDate month =
            QDate(date.year(), date.month(), 1).addMonths(int(std::clamp<int64_t>(steps, -120000, 120000)));
        return long(QDateTime(month, QTime(0, 0), Qt::UTC).toSecsSinceEpoch());
    }
    case 6: {
        const QDateTime time = QDateTime::fromSecsSinceEpoch(base, Qt::UTC);
        return long(time.addYears(int(std::clamp<int64_t>(steps, -10000, 10000))).toSecsSinceEpoch());
    }
    default:
        return 0;
    }
}

long CVTimeScale::GetVirtualPointTime(const QPoint& point, int dateType) const
{
    const CVGraphLayer* layer = m_window ? m_window->GetAnyPrimitiveLayer() : nullptr;
    if (!layer)
        return 0;
    const QRect& r = layer->rcLayer;
    const int count = layer->visibleSlots;
    // QRect::right() is the last column inside the rectangle, so the width needs the extra 1.
    const double width = r.right() - r.left() + 1;
    if (count <= 0 || width <= 0)
        return -1;
    const double slotWidth = width / count;
    // Taking off half a slot and then rounding gives the slot that holds the point. With 10 slots
    // over 600 pixels, an offset of 59 gives 0.98 and so slot 0, while 60 gives exactly 1.
    const int index = layer->firstSlot + int(count * (point.x() - r.left() - slotWidth / 2) / width + 0.5);
    return GetVirtualPosTime(index, dateType);
}

void CVTimeScale::Serialize(CXMLWorkData* node, bool load)
{
    if (!node)
        return;
    // Found, or made when the state has none.
    std::unique_ptr<CXMLWorkData> child(node->createNode("TimeScale", 0));
    if (!child)
        return;
    if (!load) {
        child->writeBool("AutoScroll", autoScroll);
        child->writeParameters();
        return;
    }
    // The colours are not in the node, so the window's area defaults must already be loaded when
    // this runs.
    if (m_window) {
        backgroundColour = m_window->areaDefaults().BackgroundColor;
        gridColour = m_window->areaDefaults().GridColor;
        fontColour = m_window->areaDefaults().FontColor;
    }
    autoScroll = child->readBool("AutoScroll", true);
    if (m_window && m_window->GetScrollBar())
        m_window->GetScrollBar()->SetRBtnState(autoScroll);
    UpdatePropertyPage();
}

void CVTimeScale::CreatePropertyPage()
{
    if (!m_window)
        return;
    const CVGraphModule* module = GetModule();
    const auto text = [module](const char* key, const char* english) {
        return module ? module->tr(key) : QString::fromLatin1(english);
    };
    // The pointer leads into the string's own buffer, so each text is held in a named local that
    // outlives the call using it.
    const auto units = [](const QString& value) { return value.utf16(); };
    propertyGroup = m_window->CreatePropertyGroup(text("G0078", "Time scale"));
    m_window->m_nAutoscrollGroup = propertyGroup;
    const QString background = text("C0004BckGrndColor", "Background color");
    const QString backgroundHint = text("G0067Message", "Sets backcolor of  time scale");
    backgroundItem = m_window->AddPropertyColorItem(propertyGroup, units(background), units(backgroundHint),
                                                    QColor(QRgb(backgroundColour)));
    const QString grid = text("G0021", "Grid color");
    const QString gridHint = text("G0075Message", "Sets grid color of time scale");
    gridItem = m_window->AddPropertyColorItem(propertyGroup, units(grid), units(gridHint), QColor(QRgb(gridColour)));
    const QString empty;
    m_window->m_nAutoscrollItem = m_window->AddPropertyWidget(propertyGroup, units(empty), units(empty), 201, 70);
}

void CVTimeScale::ApplyPropertyPage()
{
    if (!m_window)
        return;
    backgroundColour = m_window->areaDefaults().BackgroundColor;
    gridColour = m_window->areaDefaults().GridColor;
    fontColour = m_window->areaDefaults().FontColor;
    if (m_window->GetScrollBar())
        m_window->GetScrollBar()->SetRBtnState(autoScroll);
    // Comes last because it may repaint, and that paint has to find the new colours.
    followNewest();
}

QString CVTimeScale::locatorText() const
{
    const long time = GetPointTime(ChartCursor::PositionIn(m_window));
    // Both answers mean that no slot lies under the pointer, so there is no text and neither
    // caller adds a row.
    if (time == 0 || time == -1)
        return QString();
    const CVGraphModule* module = GetModule();
    QString form = module ? module->tr("G0ddMMyyyyhhmmss") : QString();
    // A translation that gives back its own key counts as missing, since the key is not a usable
    // date format.
    if (form.isEmpty() || form == QLatin1String("G0ddMMyyyyhhmmss"))
        form = QStringLiteral("M/d/yyyy h:mm:ss");
    return QLocale::c().toString(QDateTime::fromSecsSinceEpoch(time, Qt::UTC), form);
}

int CVTimeScale::FormLocatorMessage(std::vector<mwiLocatorMessageItem>& rows) const
{
    const QString text = locatorText();
    if (text.isEmpty())
        return 0;
    mwiLocatorMessageItem row;
    // Zeroing the whole row also supplies the terminator behind the copied text.
    std::memset(&row, 0, sizeof(row));
    // At most 1,023 units and the terminating zero.
    const int units = std::min(int(text.size()), 1023);
    std::memcpy(row.text, text.utf16(), size_t(units) * 2);
    row.colour = QColor::fromRgb(QRgb(fontColour)).rgb();
    row.pointSize = font.logicalPointSize();
    rows.push_back(row);
    return int(rows.size());
}

void CVTimeScale::DrawLocator(QPainter& painter, const QRect& box, int& y) const
{
    const QString text = locatorText();
    if (text.isEmpty())
        return;
    // The font has to be set before measuring, because boundingRect uses the painter's current
    // one.
    painter.setFont(font.font());
    painter.setPen(QColor::fromRgb(QRgb(fontColour)));
    const QRect measured = painter.boundingRect(QRect(QPoint(0, 0), box.size()), Qt::AlignLeft | Qt::AlignTop, text);
    painter.drawText(QRect(box.left() + 2, y, measured.width(), measured.height()), Qt::AlignCenter, text);
    y += measured.height();
}
