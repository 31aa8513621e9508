// The chart window's side of templates: which instrument and which
// indicators go into a new template file, how the file is named, and how a
// template file is laid over one instrument of the window.
#include "modkit/gui/dialogprovider.h"
#include "modkit/gui/savefilename.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/corerecords.h"
#include "modkit/ui/desktophelpers.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/model/template.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/render/sign.h"
#include "modules/chart/window/graphwidget.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>

#include <algorithm>
#include <cstring>
#include <exception>
#include <vector>

namespace {

// Tells price series from the rest by view type alone. FindTemplateInstrument picks from the
// series that pass here, and IsTemplateIndicator turns the same ones away, so a view type added
// here moves from one side to the other.
bool IsPriceView(int view)
{
    return view == PT_CLOSE_LINE || view == PT_CLOSE_DOTS || view == PT_BARS || view == PT_CANDLES || view == PT_HLC;
}

// Decides what may be saved into a template as an indicator: no price view, no sign and neither of
// the two St kinds. The pointer must not be null; AreaPrimitives drops null entries beforehand.
bool IsTemplateIndicator(const CVPrimitive* primitive)
{
    return !IsPriceView(primitive->viewType) && !CVSign::IsSign(primitive) && !CVSign::IsSt(primitive) &&
           !CVSign::IsStDeal(primitive);
}

// Every series of every layer of every area, in that order.
std::vector<CVPrimitive*> AreaPrimitives(const CVGraphWidget* window)
{
    // The result is a snapshot of bare pointers. It owns nothing and goes stale as soon as a
    // series is deleted, so callers build it afresh for each use.
    std::vector<CVPrimitive*> out;
    for (int a = 0; a < window->GetAreaCount(); ++a) {
        const CVGraphArea* area = window->GetArea(a);
        for (int l = 0; area && l < area->GetLayerCount(); ++l)
            if (const CVGraphLayer* layer = area->LayerAt(l))
                for (CVPrimitive* primitive : layer->primitives())
                    if (primitive)
                        out.push_back(primitive);
    }
    return out;
}

} // namespace

QString CVGraphWidget::TemplateText(const char* key) const
{
    // Without a module there is no translation, and the key itself is shown, for example "G0168".
    return m_module ? m_module->tr(key) : QString::fromLatin1(key);
}

// Writes the text to the log, then blocks in a modal box. The window can be deleted while the box
// is open, so a caller that goes on using the window afterwards has to watch it through a
// QPointer.
void CVGraphWidget::TemplateWarning(const char* titleKey, const QString& text)
{
    if (m_module)
        m_module->logText(text);
    // On the heap: a window deleted during the box's loop deletes it as its child.
    const QPointer<QMessageBox> box(new QMessageBox(QMessageBox::Warning, TemplateText(titleKey), text, QMessageBox::Ok, this));
    fx::Dialogs().execMessageBox(*box);
    // If the window went and took the box along, the pointer is null by now and the delete does
    // nothing. No member is touched after the box closes.
    delete box.data();
}

QString CVGraphWidget::TemplateFilter() const
{
    return TemplateText("G0168") + " (*.tpl)";
}

// Completes a typed name: "a" and "a." both become "a.tpl", "a.tpl" stays, and "a.txt" becomes
// "a.txt.tpl". The comparison is case sensitive, so "a.TPL" becomes "a.TPL.tpl".
QString CVGraphWidget::TemplateFileName(const QString& path)
{
    if (QFileInfo(path).suffix() == QLatin1String("tpl"))
        return path;
    return path.endsWith('.') ? path + "tpl" : path + ".tpl";
}

// Finds the price series a template command is meant for. A lone price series is taken whether
// selected or not; among several, the selection decides. With warn false the same choice is made
// without any box.
CVPrimitive* CVGraphWidget::FindTemplateInstrument(bool warn)
{
    std::vector<CVPrimitive*> prices;
    for (CVPrimitive* primitive : AreaPrimitives(this))
        if (IsPriceView(primitive->viewType))
            prices.push_back(primitive);
    if (prices.size() == 1)
        return prices.front();
    std::vector<CVPrimitive*> selected;
    std::copy_if(prices.begin(), prices.end(), std::back_inserter(selected),
                 [](const CVPrimitive* p) { return p->selected; });
    // Reached with no price series at all as well as with several of which none is selected.
    if (selected.empty()) {
        if (warn)
            TemplateWarning("C0071Warn", TemplateText("G0173"));
        return nullptr;
    }
    // More than one selected series is no failure: the user is warned, and the first in area,
    // layer and series order is still returned.
    if (selected.size() > 1 && warn) {
        // The window may go while the box is open: then no series of it is handed out.
        const QPointer<CVGraphWidget> alive(this);
        TemplateWarning("C0071Warn", TemplateText("G0174"));
        if (!alive)
            return nullptr;
    }
    return selected.front();
}

// Saves the indicators built on one instrument. The steps run from cheap checks to the file: find
// the instrument, collect what hangs on it, ask for a name, check the name, write, then tell the
// core.
void CVGraphWidget::OnTemplateCreate(CVPrimitive* instrument)
{
    note("OnTemplateCreate");
    try {
        if (!instrument)
            instrument = FindTemplateInstrument(true);
        if (!instrument)
            return;
        // The instrument's data handle is the key: an indicator belongs to it when the core names
        // this same handle as its root.
        void* own = instrument->array() ? instrument->array()->dpa : nullptr;
        std::vector<CVPrimitive*> kept;
        for (CVPrimitive* primitive : AreaPrimitives(this)) {
            if (!IsTemplateIndicator(primitive))
                continue;
            void* root = nullptr;
            SendMessageCore(CORE_GET_ROOT_DPA, primitive->array() ? primitive->array()->dpa : nullptr, &root);
            // The root is tested for null first. Otherwise an indicator without a root would match
            // an instrument that has no data, since both pointers would be null.
            if (root && root == own)
                kept.push_back(primitive);
        }
        // Checked before the file dialog, so nobody is asked to name a template that would hold no
        // indicator.
        if (kept.empty()) {
            TemplateWarning("C0071Warn", TemplateText("G0167"));
            return;
        }
        // The name is completed before anything asks about a file there.
        const QString path = fx::AskSaveFileName(this, TemplateText("G0169"), Template::GetDirectory(m_module),
                                                 TemplateFilter(), &CVGraphWidget::TemplateFileName);
        if (path.isEmpty())
            return;
        if (!CheckFileNameForm(path)) {
            TemplateWarning("C0071Warn", TemplateText("G0175") + "\n" + GetForbiddenFileNameSymbols());
            return;
        }
        std::sort(kept.begin(), kept.end());
        // A template that is not on disk is no template: the user hears of it and nobody is told of a new one.
        if (!Template::Create(this, path, instrument, kept)) {
            TemplateWarning("C0071Warn", TemplateText("G0152"));
            return;
        }
        // Sent only after the file was written. The event record carries nothing but zeroes; the
        // event handle tells the receiver what happened.
        if (m_module && m_module->templateEvent() && m_module->SendCallback()) {
            FXEvent event;
            std::memset(&event, 0, sizeof(event));
            m_module->SendCallback()(m_module->CoreHandle(), CORE_EMIT_EVENT,
                                     reinterpret_cast<FX_WPARAM>(m_module->templateEvent()),
                                     reinterpret_cast<FX_LPARAM>(&event));
        }
    } catch (const std::exception& error) {
        TemplateWarning("C0071Warn", QString::fromLocal8Bit(error.what()));
    } catch (...) {
        TemplateWarning("C0071Warn", TemplateText("G0166"));
    }
}

void CVGraphWidget::OnTemplateApply(CVPrimitive* instrument)
{
    note("OnTemplateApply");
    if (!instrument && !FindTemplateInstrument(true))
        return;
    const QString path = fx::Dialogs().getOpenFileName(this, TemplateText("G0171"), Template::GetDirectory(m_module),
                                                       TemplateFilter());
    if (path.isEmpty())
        return;
    if (!CheckFileNameForm(path)) {
        TemplateWarning("C0071Warn", TemplateText("G0175") + "\n" + GetForbiddenFileNameSymbols());
        return;
    }
    TemplateApply(path, instrument);
}

// Lays the file over the instrument and returns true only when that was done in this call. Without
// an instrument it takes the window's only series or opens the picker.
bool CVGraphWidget::TemplateApply(const QString& path, CVPrimitive* instrument)
{
    note("TemplateApply " + path);
    try {
        if (!instrument) {
            if (m_pSelectPrimitive)
                return false;
            const std::vector<CVPrimitive*> all = AreaPrimitives(this);
            // The call repeats itself once at most, because the series passed on is never null.
            if (all.size() == 1)
                return TemplateApply(path, all.front());
            coreNameInstrument none;
            std::memset(&none, 0, sizeof(none));
            OpenPicker(TemplateText("G0056"), path, nullptr, QString(), &none, true);
            // False here means not applied yet: the path went along to the picker.
            return false;
        }
        const fxDataPointArray* header = instrument->array();
        // A series whose period has the letter 'I' and count 0 takes no template;
        // CreateIndicatorPasteFromUndo refuses such a base too.
        if (header && header->instrument.period.letter == 'I' && header->instrument.period.count == 0) {
            TemplateWarning("C0071Warn", TemplateText("G0212"));
            return false;
        }
        // The isFile test turns away a folder as well as a missing file, and the message names the
        // path.
        if (path.isEmpty() || !QFileInfo(path).isFile()) {
            TemplateWarning("G0204", TemplateText("G0203").arg(path));
            return false;
        }
        // Cleared before the template is applied, so that a value left from earlier work cannot
        // raise the provider warning below.
        m_bProviderMissing = false;
        Template::Apply(this, path, instrument);
        if (m_bProviderMissing) {
            // The window may go while the box is open.
            const QPointer<CVGraphWidget> alive(this);
            TemplateWarning("C0071Warn", TemplateText("G0211"));
            if (!alive)
                return false;
            m_bProviderMissing = false;
        }
        // Unused layers go first, then the areas left without any series.
        DeleteUnusedLayers();
        // Walks backwards, so removing an area does not shift the indexes still to be visited.
        // With areas 0, 1 and 2, removing 1 leaves 0 where it was.
        for (int a = GetAreaCount() - 1; a >= 0; --a) {
            const CVGraphArea* area = GetArea(a);
            // Stays true for an area without layers; the first layer that holds a series ends the
            // search.
            bool empty = true;
            for (int l = 0; area && empty && l < area->GetLayerCount(); ++l)
                if (const CVGraphLayer* layer = area->LayerAt(l))
                    empty = layer->primitives().empty();
            if (empty)
                DeleteGraphArea(a);
        }
        if (m_module)
            m_module->logText(QStringLiteral("update"));
        update();
        UpdatePropertyPage();
        GetTimeScale()->UpdatePropertyPage();
        ShowPropertyPage();
        return true;
    } catch (const std::exception& error) {
        // An exception skips the normal reset above, so the flag is cleared here as well.
        m_bProviderMissing = false;
        TemplateWarning("C0071Warn", QString::fromLocal8Bit(error.what()));
    } catch (...) {
        m_bProviderMissing = false;
        TemplateWarning("C0071Warn", TemplateText("G0166"));
    }
    return false;
}
