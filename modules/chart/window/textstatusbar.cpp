/*
 * Shows the price and time under a chart position in two status bar labels. Construction looks up
 * the status bar through the module's callback and registers two text fields with it, and the
 * labels come back as window handles in those fields. After that, setTextStatusBar turns a point
 * into a price through the layer and a time through the window's time scale. The labels belong to
 * widgets that can disappear, so forgetTexts looks for them among the live ones before clearing
 * them.
 */
#include "modules/chart/window/textstatusbar.h"

#include "modkit/module/module.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/corerecords.h"
#include "modkit/records/interfacenames.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/model/pricedigits.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/window/graphwidget.h"

#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QLocale>
#include <QPoint>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace {
// A label the status bar made: checked against the live widgets before use.
QLabel* labelOf(intptr_t window)
{
    if (!window)
        return nullptr;
    auto* widget = reinterpret_cast<QWidget*>(window);
    // The pointer is only compared until it is found among the live widgets; the cast after it
    // reads the object and gives null for a widget of another class.
    if (!QApplication::allWidgets().contains(widget))
        return nullptr;
    return qobject_cast<QLabel*>(widget);
}
} // namespace

CTextStatusBar::CTextStatusBar(CModule* module, void* core) : m_module(module), m_core(core)
{
    std::memset(&m_timeField, 0, sizeof(m_timeField));
    std::memset(&m_valueField, 0, sizeof(m_valueField));
    initTextStatusBar();
}

QLabel* CTextStatusBar::Register(msb_text& field, void* statusBar, int orderKey, int width)
{
    std::memset(&field, 0, sizeof(field));
    field.ownerModule = m_module ? m_module->OwnInterface() : nullptr;
    field.ownerObject = this;
    field.placement = 2;
    field.orderKey = orderKey;
    field.width = width;
    // The call fills in field.window. The field was zeroed first, so if nothing answers, the
    // handle stays 0 and the label is null.
    m_module->SendCallback()(statusBar, MSB_ADD_TEXT, reinterpret_cast<FX_WPARAM>(&field), 0);
    return labelOf(field.window);
}

QLabel* CTextStatusBar::initTextStatusBar()
{
    if (!m_module || !m_module->SendCallback())
        return nullptr;
    coreNameInterface query;
    std::memset(&query, 0, sizeof(query));
    std::strcpy(query.type, iface::StatusBar);
    std::strcpy(query.owner, iface::OwnerTolmar);
    std::strcpy(query.name, iface::StatusBarObject);
    void* found[1] = {nullptr};
    query.word = 1;
    query.pointer = found;
    m_module->SendCallback()(m_core, CORE_GET_INTERFACE, reinterpret_cast<FX_WPARAM>(&query), 0);
    // The reply is written through query.pointer into this one-element array; null means no status
    // bar was found, and no field is registered.
    if (!found[0])
        return nullptr;
    m_pTimeLabel = Register(m_timeField, found[0], 98, 120);
    m_pValueLabel = Register(m_valueField, found[0], 99, 50);
    return m_pValueLabel;
}

void CTextStatusBar::setTextStatusBar(const CVGraphWidget* window, CVGraphLayer* layer, const QPoint& point)
{
    if (!m_bMainWindowUp || !window || !layer)
        return;
    // The layer's list is reloaded only when it changed: a move allocates nothing for it.
    if (layer->changed)
        layer->UpdatePrimitivesData();
    if (layer->primitives().empty()) {
        clearTextStatusBar();
        return;
    }
    // A layer with zero scale shows price 0 without asking CalcPrice.
    const float value = layer->pixelsPerUnit == 0 ? 0.0f : layer->CalcPrice(point.y());
    const CVPrimitive* first = layer->primitives().front();
    // A point size that gives no digit count: the series' own precision word.
    int digits = 0;
    if (first->pointSize > 0 && std::isfinite(first->pointSize))
        digits = PriceDecimals(first->pointSize);
    else if (first->array()) {
        const int precision = first->array()->precision; // a packed record: read by value
        // Kept between 0 and 10 digits: a precision of 12 gives 10, and -1 gives 0.
        digits = std::max(0, std::min(precision, 10));
    }
    if (m_pValueLabel) {
        const QString text = QString::asprintf("%0.*f", digits, double(value));
        // The test uses the rounded text, not the value: -0.004 with two digits prints as -0.00
        // and is shown as 0.0. The two FLT_MAX extremes are shown as 0.0 as well.
        const bool shown = text.toDouble() != 0 && value != FLT_MAX && value != -FLT_MAX;
        m_pValueLabel->setText(shown ? text : QStringLiteral("0.0"));
    }
    const long time = window->GetTimeScale()->GetPointTime(point);
    // The price has been updated by now; a position without a time leaves the old time text
    // standing.
    if (time == -1 || !m_pTimeLabel)
        return;
    QString form = m_module ? m_module->tr("G0ddMMyyyyhhmmss") : QString();
    // A result that is empty or equal to the key counts as no translation, and a fixed format
    // takes its place.
    if (form.isEmpty() || form == QLatin1String("G0ddMMyyyyhhmmss"))
        form = QStringLiteral("M/d/yyyy h:mm:ss");
    // UTC and the C locale keep the text independent of the computer's time zone and language.
    m_pTimeLabel->setText(QLocale::c().toString(QDateTime::fromSecsSinceEpoch(time, Qt::UTC), form));
}

void CTextStatusBar::forgetTexts()
{
    if (m_pTimeLabel && QApplication::allWidgets().contains(m_pTimeLabel))
        m_pTimeLabel->clear();
    if (m_pValueLabel && QApplication::allWidgets().contains(m_pValueLabel))
        m_pValueLabel->clear();
}
