// The jump to a date: the go-to-date dialog, then the page around that date.
#include "modules/chart/window/graphwidget.h"

#include "modkit/gui/dialogprovider.h"
#include "modkit/gui/fxmessagebox.h"
#include "modules/chart/dialogs/datetimedlg.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/graphlayer.h"

#include <QDateTime>
#include <QPointer>

#include <cstdint>
#include <limits>
#include <memory>

namespace {
// Chart times are 32-bit seconds from 1970.
bool chartTime(const QDateTime& when)
{
    if (!when.isValid())
        return false;
    const qint64 seconds = when.toSecsSinceEpoch();
    return seconds >= 0 && seconds <= std::numeric_limits<int32_t>::max();
}
} // namespace

void CVGraphWidget::OnJumpToDate()
{
    try {
        if (!m_module)
            return;
        // On the heap, the window watched: a window deleted during the dialog's
        // loop deletes its child dialog (a stack object would be deleted twice).
        const QPointer<CVGraphWidget> alive(this);
        QPointer<DateTimeDlg> asked(new DateTimeDlg(this));
        std::unique_ptr<DateTimeDlg> owned(asked.data());
        DateTimeDlg& dialog = *owned;
        GraphModule::CFindDateData settings = m_module->GetFindDateData();
        if (settings.GetSavedDateTime().isNull()) {
            const qint64 last = GetCandlesLastTime();
            settings.SetSavedDateTime(QDateTime::fromSecsSinceEpoch(last - last % 60, Qt::UTC));
        }
        CVPrimitive* first = nullptr;
        for (CVIndicator* indicator : m_indicators)
            if (!indicator->primitives().empty()) {
                first = indicator->primitives().front();
                break;
            }
        int count = 0;
        const bool minutes = first && first->GetTimeInterval(count) == 2;
        dialog.SetData(settings, minutes);
        const int result = fx::Dialogs().execDialog(dialog);
        if (!asked || !alive) {
            // Deleted with the window: nothing of either is touched.
            (void)owned.release();
            return;
        }
        if (result != QDialog::Accepted)
            return;
        // The series may have gone while the dialog was open.
        first = nullptr;
        for (CVIndicator* indicator : m_indicators)
            if (!indicator->primitives().empty()) {
                first = indicator->primitives().front();
                break;
            }
        const GraphModule::CFindDateData chosen = dialog.GetData();
        const QDateTime when = chosen.GetSavedDateTime();
        if (!chartTime(when)) {
            const QString text = m_module->tr("Invalid date/time");
            m_module->logText(text);
            CFxMessageBox::warning(this, m_module->tr("C0071Warn"), text, QMessageBox::Ok, QMessageBox::NoButton);
            return;
        }
        m_module->SetFindDateData(chosen);
        const CVGraphLayer* layer = first ? first->GetLayer() : nullptr;
        if (layer && layer->visibleSlots > 100)
            ChangeZoom(-10);
        if (!m_pScrollBar)
            return;
        const long time = long(when.toSecsSinceEpoch());
        const int slot = m_timeScale.GetVirtualTimePos(time);
        const int value = slot + m_pScrollBar->m_nScreenDataPoints / 2 + 1;
        ApplyScrollValue(value);
        // The layers take the new range; auto-scroll would bring the last candle back.
        const bool autoScroll = m_timeScale.autoScroll;
        m_timeScale.autoScroll = false;
        UpdatePrimitivePositions(ScreenDataPointsNotUpdate());
        ApplyScrollValue(value);
        m_timeScale.autoScroll = autoScroll;
        // The pointer goes onto the candle of that date.
        if (layer && layer->visibleSlots > 0 && first) {
            const int index = first->GetTimeNearestIndex(int(time));
            const QRect& rect = layer->rcLayer;
            const int column = slot - layer->firstSlot;
            const int x = int(rect.left() + 0.5f * layer->slotWidth +
                              qint64(rect.right() - rect.left() + 1) * column / layer->visibleSlots);
            const double value = index >= 0 ? (first->IsType2() ? first->GetValue(index) : first->GetClose(index)) : 0;
            MovePointer(QPoint(x, layer->CalcY(float(value))));
        }
        UndoMilestone(m_module->tr("Go to Candle by time"));
        trace("update", __LINE__);
        update();
    } catch (...) {
        if (m_module)
            m_module->logText("Unknown throw in <CVGraphWidget::OnJumpToDate");
    }
}
