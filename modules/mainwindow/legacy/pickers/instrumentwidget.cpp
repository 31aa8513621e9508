/*
 * Stacks the boxes of the instrument picker in one column around a grid and ties them to it. The
 * source and filter boxes have the grid as their target, and the button and the Return key trigger
 * the grid's double-click action. A list of chosen data then arrives in createDataForSplithFrame,
 * which sends it to the component in the focused frame. On a resize the boxes keep their height
 * and the grid takes what is left.
 */
#include "modules/mainwindow/legacy/pickers/instrumentwidget.h"

#include "modules/mainwindow/legacy/layout/legacyhost.h"
#include "modules/mainwindow/legacy/layout/legacyseams.h"
#include "modules/mainwindow/legacy/layout/splitframe.h"
#include "modules/mainwindow/legacy/pickers/fastfindbox.h"
#include "modules/mainwindow/legacy/pickers/fxinterval.h"
#include "modules/mainwindow/legacy/pickers/pickerlook.h"
#include "modules/mainwindow/legacy/pickers/selecttypebox.h"
#include "modules/mainwindow/legacy/pickers/sourcecombobox.h"
#include "modules/mainwindow/legacy/pickers/typeshowcombobox.h"

#include "modkit/module/module.h"
#include "modkit/records/componentrecords.h"
#include "modkit/records/mainwindowrecords.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <cstring>

namespace {
void reportThrow(const char* where)
{
    if (CModule* module = GetModule())
        module->ReportUnknownThrow(where);
}

void paleBackground(QWidget* widget)
{
    QPalette palette = widget->palette();
    for (int group = 0; group < QPalette::NColorGroups; ++group)
        palette.setBrush(QPalette::ColorGroup(group), widget->backgroundRole(), QBrush(legacy::pickerBackground()));
    widget->setPalette(palette);
}

// Placed 3 pixels from the left, the column ends at 203 and so fits the 205 pixels of the scroll
// area, which shows no scroll bars.
constexpr int ColumnWidth = 200;
constexpr int GridHeight = 300;
} // namespace

CScrollInstrument::CScrollInstrument(QWidget* parent, const char* name, Qt::WindowFlags flags)
    : QScrollArea(parent)
{
    // The QScrollArea constructor takes no window flags, so they are set afterwards.
    setWindowFlags(flags);
    setObjectName(QString::fromLatin1(name));
    setLineWidth(1);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport is a widget of its own that covers the inside of the area, so it needs the
    // colour as well as the area itself.
    paleBackground(viewport());
    paleBackground(this);
}

instrumentWidget::instrumentWidget(QWidget* mainWindow, QWidget* parent, const char* name, Qt::WindowFlags flags)
    : QFrame(parent, flags)
    , m_mainWindow(mainWindow)
{
    setObjectName(QString::fromLatin1(name));
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setLineWidth(1);
    paleBackground(this);

    m_scroll = new CScrollInstrument(this);
    m_scroll->setFixedWidth(205);
    m_column = new QWidget(m_scroll->viewport());
    paleBackground(m_column);
    m_column->setFixedWidth(ColumnWidth);
    // Created without a parent: the boxes added to it become children of the column only when
    // setLayout is called below.
    m_layout = new QVBoxLayout();
    m_layout->setSpacing(0);
    m_layout->setContentsMargins(3, 0, 0, 0);

    m_source = new sourceComboBox(mainWindow, nullptr);
    m_layout->addWidget(m_source);
    m_filter = new fastFindBox(nullptr);
    m_layout->addWidget(m_filter);
    m_grid = new fxInterval(mainWindow, this);
    // The grid is constructed with the picker as its argument and only then moved into the column,
    // where its coordinates must lie.
    m_grid->setParent(m_column);
    m_layout->addWidget(m_grid);
    m_grid->setFixedHeight(GridHeight);
    m_quoteType = new selectTypeBox();
    m_layout->addWidget(m_quoteType);
    m_viewType = new typeShowComboBox(mainWindow);
    m_layout->addWidget(m_viewType);
    m_add = new QPushButton(legacy::text("M0102"));
    m_layout->addWidget(m_add);
    m_layout->addStretch(1);
    m_column->setLayout(m_layout);

    for (QWidget* widget : {static_cast<QWidget*>(m_source), static_cast<QWidget*>(m_filter),
                            static_cast<QWidget*>(m_quoteType), static_cast<QWidget*>(m_viewType),
                            static_cast<QWidget*>(m_add)})
        paleBackground(widget);

    connect(m_filter, &fastFindBox::changedFilter, m_grid, &fxInterval::setFiltrSignal);
    connect(m_add, &QPushButton::clicked, this, &instrumentWidget::clickedAdd);

    // The grid gets its quote type box, and the other boxes get the grid, before the first source
    // and the empty filter are set.
    m_grid->setTypeDialog(m_quoteType);
    m_source->setTarget(m_grid);
    m_filter->setTarget(m_grid);
    m_grid->setSourceStr(m_source->getStrSource(), false);
    m_grid->setFiltrStr(QString(), true);

    m_grid->setFixedWidth(ColumnWidth);
    // The layout is in place by now; a QScrollArea needs that before it takes over the widget.
    m_scroll->setWidget(m_column);
    m_column->move(3, 0);
    // Measured last, as all five boxes must exist for the full sum. It is not updated later.
    m_boxesHeight = getHeightWOInterval();
}

void instrumentWidget::clickedAdd()
{
    try {
        if (m_grid)
            m_grid->doubleClickForItem();
    } catch (...) {
        reportThrow("instrumentWidget::clickedAdd");
    }
}

void instrumentWidget::keyPressEvent(QKeyEvent* event)
{
    try {
        if (event->key() == Qt::Key_Enter || event->key() == Qt::Key_Return)
            clickedAdd();
        // Every key ends here: none reaches the picker's parent.
        event->accept();
    } catch (...) {
        reportThrow("instrumentWidget::keyPressEvent");
    }
}

void instrumentWidget::resizeEvent(QResizeEvent* event)
{
    try {
        const QSize size = event->size();
        // A picker lower than the grid's first height keeps its earlier sizes. At 600 with boxes
        // of 120, the scroll area gets 575 and the grid 600 - 120 - 40 = 440.
        if (size.height() < GridHeight)
            return;
        QWidget::resizeEvent(event);
        m_scroll->resize(size.width(), size.height() - 25);
        m_column->resize(size.width(), size.height() - 25);
        // Boxes taller than the picker leave the grid no room, not a negative one.
        m_grid->setFixedHeight(qMax(0, size.height() - m_boxesHeight - 40));
    } catch (...) {
        reportThrow("instrumentWidget::resizeEvent");
    }
}

void instrumentWidget::createDataForSplithFrame(INDICATOR_DESCRIPTION_LIST& list)
{
    CSplitFrame* frame = legacy::Host().getFocusFrame();
    if (!frame)
        return;
    // Must come before hosted() is read, so that the message goes to the component the frame holds
    // after this call.
    frame->createDefaultComponent();
    const CORE_OBJECT_SYSTEM hosted = frame->hosted();
    legacy::send(hosted.handle, FX_WINDOWCOMPONENT_ADD_QNPA, reinterpret_cast<intptr_t>(hosted.object),
                 reinterpret_cast<intptr_t>(&list));
}

void instrumentWidget::UpdateCandleType(const void* candle)
{
    if (!m_viewType || !candle)
        return;
    int32_t viewType = 0;
    // Copies just the first four bytes, which needs neither the record's type nor an aligned
    // pointer.
    std::memcpy(&viewType, candle, sizeof(viewType));
    m_viewType->UpdateCandleType(viewType);
}

void instrumentWidget::changeListData(void* provider)
{
    // A change in a provider other than the one the grid shows needs no rebuild.
    if (m_grid && provider == m_grid->sourceHandle())
        m_grid->reBuildList();
}

void instrumentWidget::refreshListSymbol()
{
    if (!m_grid)
        return;
    m_grid->refreshListSymbol();
    m_source->createListSource();
}

// Adds up size hints, not current heights, so it works before the picker is shown. Hints of 22,
// 22, 24, 24 and 25 give 117; the layout has no spacing to add. The boxes are listed in the order
// of their creation, so the first null one ends the sum.
int instrumentWidget::getHeightWOInterval() const
{
    int height = 0;
    for (const QWidget* widget : {static_cast<const QWidget*>(m_source), static_cast<const QWidget*>(m_filter),
                                  static_cast<const QWidget*>(m_quoteType), static_cast<const QWidget*>(m_viewType),
                                  static_cast<const QWidget*>(m_add)}) {
        if (!widget)
            break;
        height += widget->sizeHint().height();
    }
    return height;
}
