/*
 * Builds the row of instrument buttons and switches the chart below it. The constructor makes the
 * buttons and ends with a push of the first one, and ButtonPush handles later switches too. A push
 * walks the row with CSwitchButton, hides the chart that was up, stores the new one in m_shown,
 * fits it and then shows it. Later resizes act on m_shown alone, so hidden charts keep their old
 * size until their button is pushed.
 */
#include "modules/dealing/window/listgrapharea.h"

#include "modkit/ui/desktophelpers.h"
#include "modules/dealing/deal/formresources.h"
#include "modules/dealing/protocol/idslog.h"
#include "modules/dealing/window/graphbutton.h"
#include "modules/dealing/window/graphdata.h"
#include "modules/dealing/widgets/guarded.h"
#include "modules/dealing/window/widgetidsstandart.h"

#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cstring>
#include <new>

namespace {
// The strip's instruments, one per button in this order; each chart shows
// the middle price tick by tick.
constexpr const char* StripInstruments[] = {"EUR", "GBP",    "JPY",    "CHF",    "AUD",   "NZD",
                                            "CAD", "CADJPY", "CHFJPY", "EURCHF", "EURJPY"};

// The record is cleared first, so the copied name ends in a zero without one being written. The
// copy stops after 254 characters, and the cast through unsigned char keeps bytes above 127 from
// turning negative.
coreNameInstrument stripInstrument(const char* name)
{
    coreNameInstrument instrument;
    std::memset(&instrument, 0, sizeof(instrument));
    for (int i = 0; name[i] && i < 254; ++i)
        instrument.name[i] = static_cast<unsigned char>(name[i]);
    // strncpy may leave a full buffer unterminated; the last byte is held back and stays zero from
    // the memset.
    std::strncpy(instrument.symbol, "Middle", sizeof(instrument.symbol) - 1);
    instrument.period.letter = 'I';
    instrument.period.count = 0;
    return instrument;
}

// Walks the buttons once: the pressed one goes down, any other that was
// down goes up; remembers whose chart to hide and whose to show.
struct CSwitchButton
{
    QWidget* pressed;
    QWidget* oldChart = nullptr;
    QWidget* newChart = nullptr;

    // With EUR down and GBP pressed, EUR goes up and its chart becomes oldChart, then GBP goes
    // down and its chart becomes newChart. A pressed button that is already down matches neither
    // branch, so newChart stays null.
    void operator()(CGraphButton* button)
    {
        if (!button)
            return;
        if (button != pressed) {
            if (!button->isUp()) {
                button->setUp(1);
                oldChart = button->graphData();
            }
        } else if (button->isUp()) {
            button->setUp(0);
            newChart = button->graphData();
        }
    }
};

struct CFindName
{
    const QString& name;
    bool operator()(const CGraphButton* button) const
    {
        return button && button->graphData() && button->graphData()->caption() == name;
    }
};
} // namespace

CListGraphArea::CListGraphArea(QWidget* parent, CIdsObject* session)
    : QWidget(parent), m_session(session), m_parent(parent)
{
    dealing::InitFormResources();
    m_background = QPixmap(QStringLiteral(":/ids_wizard_bg.png"));
    setObjectName(QStringLiteral("CListGraphArea"));
    CreateListButton();
}

CListGraphArea::~CListGraphArea() = default;

void CListGraphArea::CreateListButton()
{
    int index = 0;
    for (const char* name : StripInstruments) {
        try {
            auto* button = new CGraphButton(this, stripInstrument(name));
            // The third button (index 2) starts at 10 + 79 * 2 = 168, which leaves 6 pixels
            // between neighbours of width 73.
            button->setGeometry(ButtonLeft + ButtonStep * index, ButtonTop, ButtonWidth, ButtonHeight);
            m_buttons.push_back(button);
        } catch (const std::bad_alloc&) {
            dealproto::LogMessage(QStringLiteral("CListGraphArea: no memory for the button of ") + QLatin1String(name),
                                  0);
        }
        // Counted after a failed allocation too: the missing button leaves a gap and the others
        // keep their places.
        ++index;
    }
    ButtonPush(nullptr);
}

void CListGraphArea::ButtonPush(QWidget* button)
{
    if (m_buttons.empty())
        return;
    CSwitchButton change{button ? button : m_buttons.front()};
    // for_each works on a copy of the functor and returns it; without the assignment both chart
    // pointers would be lost.
    change = std::for_each(m_buttons.begin(), m_buttons.end(), change);
    if (change.oldChart)
        change.oldChart->hide();
    // A null newChart leaves m_shown as it was, so pushing the button that is down just fits the
    // current chart again. The fit comes before show(), so the chart appears at its final size.
    setResizeWidget(change.newChart);
    ResizeChildData();
    if (change.newChart)
        change.newChart->show();
}

void CListGraphArea::ButtonPushForName(const QString& name)
{
    // Buttons without a chart are passed over, and a name that matches no caption changes nothing.
    const auto found = std::find_if(m_buttons.begin(), m_buttons.end(), CFindName{name});
    if (found != m_buttons.end())
        ButtonPush(*found);
}

CListGraphArea* CListGraphArea::ofOwner(QObject* owner)
{
    auto* widget = qobject_cast<CWidgetIdsStandart*>(owner);
    // findChild searches the whole tree below the widget, so the strip need not be its direct
    // child.
    return widget ? widget->findChild<CListGraphArea*>() : nullptr;
}

void CListGraphArea::setResizeWidget(QWidget* widget)
{
    if (widget)
        m_shown = widget;
}

void CListGraphArea::ResizeChildData()
{
    // A strip 200 high gives the chart 200 - 31 = 169 pixels.
    if (m_shown)
        m_shown->setGeometry(0, ChartTop, width(), height() - ChartTop);
}

void CListGraphArea::paintEvent(QPaintEvent*)
{
    dealing::Guarded("CListGraphArea::paintEvent", [&] {
        QPainter painter(this);
        TileBackData(painter, QRect(0, 0, width(), 32), m_background);
        const QPen previous = painter.pen();
        painter.setPen(QColor(135, 146, 155));
        painter.drawLine(0, 30, width(), 30);
        painter.setPen(previous);
    });
}

void CListGraphArea::resizeEvent(QResizeEvent* event)
{
    dealing::Guarded("CListGraphArea::resizeEvent", [&] {
        // The limit holds for resizes alone; ButtonPush fits the new chart at any height.
        if (event->size().height() >= MinFitHeight)
            ResizeChildData();
    });
}
