// The quick-add commands: an instrument of one of four currencies added in a
// chosen period, or a well-known indicator asked of the first indicator
// provider. The window declares them; nothing in the terminal connects them.
#include "modkit/records/chartrecords.h"
#include "modkit/records/componentrecords.h"
#include "modkit/records/corerecords.h"
#include "modkit/records/interfacenames.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/window/graphwidget.h"

#include <QAction>
#include <QByteArray>

#include <cstdint>
#include <cstring>

namespace {
// The order matters: OnQUARNEQuickAddGraphPressed uses its index as the position here, while
// OnQuickAddGraphSelected compares the menu text with these codes.
const char* const kQuickCurrencies[] = {"CHF", "EUR", "GBP", "JPY"};
} // namespace

// Asks one provider, found by interface type and owner, for an indicator by name, then adds it in
// one of two ways depending on the answer. Without a module, callback or provider nothing happens.
void CVGraphWidget::AddBrixhavenIndicator(const QByteArray& name)
{
    try {
        note("AddBrixhavenIndicator " + QString::fromLatin1(name));
        if (!m_module || !m_module->SendCallback())
            return;
        void* provider = m_module->GetInterfaceByName(iface::Indicators, iface::OwnerTolmar, "");
        if (!provider)
            return;
        indAddIndicator request;
        std::memset(&request, 0, sizeof(request));
        // Latin-1 gives one 16-bit unit per byte, so at most 254 units, 508 bytes, are copied over
        // the zeroed name below.
        const QString latin = QString::fromLatin1(name.left(254));
        std::memcpy(request.name, latin.utf16(), size_t(latin.size()) * 2);
        // Starts at 1, so a provider that writes no answer is treated as needing a source series.
        int32_t wantsSource = 1;
        m_module->SendCallback()(provider, IND_ADD_INDICATOR, reinterpret_cast<FX_WPARAM>(&request),
                                 reinterpret_cast<FX_LPARAM>(&wantsSource));
        // A nonzero answer takes the menu route, which may open the picker; zero attaches the
        // indicator without asking.
        if (wantsSource != 0)
            CreateIndicatorFromMenu(QString::fromLocal8Bit(name), provider);
        else
            AddSecondaryPrimitive(latin, provider);
    } catch (...) {
        if (m_module)
            m_module->logText("Unknown throw in <CVGraphWidget::AddBrixhavenIndicator");
    }
}

// Only remembers the currency; the series is added later by OnQuickAddGraphSelectedPeriod. A text
// that is not one of the four codes keeps the earlier choice.
void CVGraphWidget::OnQuickAddGraphSelected(QAction* action)
{
    if (!action)
        return;
    for (const char* code : kQuickCurrencies)
        if (action->text() == QLatin1String(code))
            m_quickAdd.currency = action->text();
}

// Adds the series for the currency remembered before, so a currency must have been chosen first.
void CVGraphWidget::OnQuickAddGraphSelectedPeriod(QAction* action)
{
    try {
        // Stays all zero for a null action or an unlisted number, and the series is still
        // requested with it.
        namePeriod period{0, 0, 0};
        switch (action ? action->data().toInt() : -1) {
        case 0: period = {'I', 60, 0}; break;
        case 1: period = {'I', 180, 0}; break;
        case 2: period = {'D', 0, 0}; break;
        case 3: period = {'M', 0, 0}; break;
        case 4: period = {'Y', 0, 0}; break;
        default: break;
        }
        m_quickAdd.quoteType = QStringLiteral("Bid");
        m_quickAdd.period = period;
        m_quickAdd.owner = QString::fromLatin1(iface::OwnerTolmar);
        AddPrimaryPrimitive(m_quickAdd.currency, m_quickAdd.quoteType, m_quickAdd.period, m_quickAdd.owner, 0,
                            nullptr);
    } catch (...) {
        if (m_module)
            m_module->logText("Unknown throw in <CVGraphWidget::OnQuickAddGraphSelectedPeriod");
    }
}

void CVGraphWidget::OnQUARNEQuickAddGraphPressed(int index)
{
    try {
        // An index outside 0 to 3 keeps the currency from the last quick-add, and the command goes
        // on with it.
        if (index >= 0 && index < int(sizeof(kQuickCurrencies) / sizeof(kQuickCurrencies[0])))
            m_quickAdd.currency = QString::fromLatin1(kQuickCurrencies[index]);
        m_quickAdd.quoteType = QStringLiteral("Middle");
        // The same letter and count as the tick entry of the period panel.
        m_quickAdd.period = {'I', 0, 0};
        m_quickAdd.owner = QString::fromLatin1(iface::OwnerTolmar);
        AddPrimaryPrimitive(m_quickAdd.currency, m_quickAdd.quoteType, m_quickAdd.period, m_quickAdd.owner, 0,
                            nullptr);
    } catch (...) {
        if (m_module)
            m_module->logText("Unknown throw in <CVGraphWidget::OnQUARNEQuickAddGraphPressed");
    }
}

// Dispatches on the number stored in the action's data; numbers without a case are ignored.
void CVGraphWidget::OnQuickAddGraphPressed(QAction* action)
{
    if (!action)
        return;
    switch (action->data().toInt()) {
    case 4:
        if (m_module)
            m_module->SendToMainWindow(PROPERTY_SHOW_TASKBAR_TAB, reinterpret_cast<void*>(intptr_t(1)));
        break;
    case 12:
        if (m_module)
            m_module->SendToMainWindow(PROPERTY_SHOW_TASKBAR_TAB, reinterpret_cast<void*>(intptr_t(2)));
        break;
    case 5: AddBrixhavenIndicator("MA"); break;
    case 8: AddBrixhavenIndicator("MACD"); break;
    case 10: AddBrixhavenIndicator("Ichimoku"); break;
    case 11: AddBrixhavenIndicator("Bollinger"); break;
    default: break;
    }
}
