/*
 * Fills the trade settings form from a TradeProp record and writes the edited values back. The
 * constructor copies texts, check states, line types and colours into the controls and does not
 * keep the record. From then on the controls hold the state: a press on a colour sample goes
 * through its mousePressed signal and a change slot to pick, which changes only that sample.
 * Nothing reaches a record until Get is called, which reverses the constructor's conversions and
 * raises the revision.
 */
#include "modules/chart/trade/tradepropwidget.h"

#include "modkit/gui/dialogprovider.h"
#include "modkit/ui/desktophelpers.h"
#include "modules/chart/model/visitors.h"
#include "modules/chart/trade/tradeprop.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>
#include <QPointer>

namespace {
// (colour group, red, green, blue): the group numbers of the sample palette.
QPalette samplePalette()
{
    struct Entry
    {
        QPalette::ColorRole role;
        QRgb active, inactive, disabled;
    };
    const QRgb black = 0xFF000000u, white = 0xFFFFFFFFu, grey = 0xFF808080u;
    // The same colours as the form's black-on-white palette except for Window, which is only a
    // starting value: setColour replaces it with the colour from the settings.
    const Entry entries[] = {
        {QPalette::WindowText, black, black, grey},
        {QPalette::Button, 0xFFE0DFE3u, 0xFFE0DFE3u, 0xFFE0DFE3u},
        {QPalette::Light, white, white, white},
        {QPalette::Midlight, 0xFFEFEFF1u, white, white},
        {QPalette::Dark, 0xFF706F71u, 0xFF706F71u, 0xFF706F71u},
        {QPalette::Mid, 0xFF959597u, 0xFF959597u, 0xFF959597u},
        {QPalette::Text, black, black, grey},
        {QPalette::BrightText, white, white, white},
        {QPalette::ButtonText, black, black, grey},
        {QPalette::Base, white, white, white},
        {QPalette::Window, 0xFF1300E3u, 0xFF1300E3u, 0xFF1300E3u},
        {QPalette::Shadow, black, black, black},
        {QPalette::Highlight, 0xFF000080u, 0xFF000080u, 0xFF000080u},
        {QPalette::HighlightedText, white, white, white},
        {QPalette::Link, black, 0xFF0000FFu, 0xFF0000FFu},
        {QPalette::LinkVisited, black, 0xFFFF00FFu, 0xFFFF00FFu},
    };
    QPalette palette;
    for (const Entry& entry : entries) {
        palette.setColor(QPalette::Active, entry.role, QColor::fromRgb(entry.active));
        palette.setColor(QPalette::Inactive, entry.role, QColor::fromRgb(entry.inactive));
        palette.setColor(QPalette::Disabled, entry.role, QColor::fromRgb(entry.disabled));
    }
    return palette;
}

// The settings hold 24-bit values without alpha: 0x84B9E7 becomes 0xFF84B9E7 here, and Get masks
// the top byte off again.
QColor opaque(uint32_t rgb)
{
    return QColor::fromRgb(QRgb(rgb | 0xFF000000u));
}
} // namespace

CMyFrame::CMyFrame(QWidget* parent, const char*) : QFrame(parent)
{
    setFrameShape(QFrame::Box);
    setFrameShadow(QFrame::Raised);
    setPalette(samplePalette());
    // A plain frame does not fill itself with its Window colour; without this the sample would not
    // show the colour it holds.
    setAutoFillBackground(true);
}

CMyFrame::~CMyFrame() = default;

QColor CMyFrame::colour() const
{
    return palette().brush(QPalette::Window).color();
}

void CMyFrame::setColour(const QColor& colour)
{
    QPalette shown = palette();
    // Without a colour group, setColor changes the active, inactive and disabled groups together,
    // so colour() gives the same answer whether or not the window has focus.
    shown.setColor(QPalette::Window, colour);
    setPalette(shown);
}

void CMyFrame::mousePressEvent(QMouseEvent* event)
{
    // The connected slot runs inside the emit, so accept() comes after pick has returned and its
    // colour dialog has closed. It touches only the event, not the frame, which may be gone by
    // then.
    emit mousePressed();
    event->accept();
}

CTradePropWidget::CTradePropWidget(QWidget* parent, void* window, TradeProp* settings, const QColor& background)
    : TradePropDlg(parent), m_window(window)
{
    // Without settings only the bare form exists: the sample pointers stay null, which pick, Get
    // and the destructor allow for.
    if (!settings)
        return;
    const TradeTexts& texts = settings->texts;
    // The same size and places as the form's own colour boxes; being created later, the samples
    // lie on top of them and receive the presses.
    auto sample = [this](int y) {
        auto* frame = new CMyFrame(this);
        frame->setGeometry(140, y, 50, 15);
        return frame;
    };
    buyColorFrame = sample(172);
    sellColorFrame = sample(192);
    ActiveFrame = sample(235);
    PendingFrame = sample(255);
    RemovedFrame = sample(275);
    DoneFrame = sample(295);
    buyColorFrame->setObjectName(QStringLiteral("buyColorFrame"));
    sellColorFrame->setObjectName(QStringLiteral("sellColorFrame"));
    ActiveFrame->setObjectName(QStringLiteral("ActiveFrame"));
    PendingFrame->setObjectName(QStringLiteral("PendingFrame"));
    RemovedFrame->setObjectName(QStringLiteral("RemovedFrame"));
    DoneFrame->setObjectName(QStringLiteral("DoneFrame"));

    auto check = [](QCheckBox* box, const QString& label, const QString& tip, bool on) {
        box->setText(label);
        box->setToolTip(tip);
        box->setChecked(on);
    };
    check(showPositionsCheckBox, texts.positions, texts.positionsTip, settings->ShowPositionsOnChart);
    check(showOrdersCheckBox, texts.orders, texts.ordersTip, settings->ShowOrdersOnChart);
    ordersGroupBox->setTitle(texts.statusGroup);
    check(activeCheckBox, texts.active, texts.activeTip, settings->ShowOrderActive);
    check(pendingCheckBox, texts.pending, texts.pendingTip, settings->ShowOrderStandby);
    check(removedCheckBox, texts.removed, texts.removedTip, settings->ShowOrderCancelled);
    check(doneCheckBox, texts.done, texts.doneTip, settings->ShowOrderDone);
    // The arrays lists, types and tips run in the same order, active, pending, removed, done, so
    // one index picks a list with its type and tip.
    QComboBox* lists[] = {activeStyleComboBox, pendingStyleComboBox, removedStyleComboBox, doneStyleComboBox};
    for (const QString& style : texts.styles)
        for (QComboBox* list : lists)
            list->addItem(style);
    // Line types count from 1 and list rows from 0: the default active type 2 selects row 1, Dash,
    // while 0 or 6 selects none of the five. The lists must be filled first, since the range check
    // uses their count.
    const int types[] = {settings->ActiveOrderLineType, settings->StandbyLineType, settings->CancelledLineType,
                         settings->DoneLineType};
    const QString* tips[] = {&texts.activeTypeTip, &texts.pendingTypeTip, &texts.removedTypeTip, &texts.doneTypeTip};
    for (int i = 0; i < 4; ++i) {
        // A type outside the list shows no entry.
        lists[i]->setCurrentIndex(types[i] >= 1 && types[i] <= lists[i]->count() ? types[i] - 1 : -1);
        lists[i]->setToolTip(*tips[i]);
    }
    buySellGroupBox->setTitle(texts.lineColorGroup);
    buyColorLabel->setText(texts.buy);
    buyColorFrame->setColour(opaque(settings->BuyColor));
    buyColorFrame->setToolTip(texts.buyTip);
    sellColorLabel->setText(texts.sell);
    sellColorFrame->setColour(opaque(settings->SellColor));
    sellColorFrame->setToolTip(texts.sellTip);
    orderColorsGroupBox->setTitle(texts.orderColorGroup);
    activeColorLabel->setText(texts.activeColor);
    ActiveFrame->setColour(opaque(settings->ActiveColor));
    ActiveFrame->setToolTip(texts.activeColorTip);
    pendingColorLabel->setText(texts.pendingColor);
    PendingFrame->setColour(opaque(settings->PendingColor));
    PendingFrame->setToolTip(texts.pendingColorTip);
    removedColorLabel->setText(texts.removedColor);
    RemovedFrame->setColour(opaque(settings->RemovedColor));
    RemovedFrame->setToolTip(texts.removedColorTip);
    doneColorLabel->setText(texts.doneColor);
    DoneFrame->setColour(opaque(settings->DoneColor));
    DoneFrame->setToolTip(texts.doneColorTip);
    titlesGroupBox->setTitle(texts.infoGroup);
    check(accountCheckBox, texts.account, texts.accountTip, settings->ShowAccount);
    check(instrumentCheckBox, texts.instrument, texts.instrumentTip, settings->ShowInstr);
    check(lotCheckBox, texts.lot, texts.lotTip, settings->ShowLot);
    check(priceCheckBox, texts.price, texts.priceTip, settings->ShowPrice);

    connect(buyColorFrame, &CMyFrame::mousePressed, this, &CTradePropWidget::changeBuyColor);
    connect(sellColorFrame, &CMyFrame::mousePressed, this, &CTradePropWidget::changeSellColor);
    connect(ActiveFrame, &CMyFrame::mousePressed, this, &CTradePropWidget::changeActiveColor);
    connect(PendingFrame, &CMyFrame::mousePressed, this, &CTradePropWidget::changePendingColor);
    connect(RemovedFrame, &CMyFrame::mousePressed, this, &CTradePropWidget::changeRemoveColor);
    connect(DoneFrame, &CMyFrame::mousePressed, this, &CTradePropWidget::changeDoneColor);
    // setChecked above sends no clicked(), so the group's enabled state has to be matched to the
    // orders box once by hand.
    changeOrdersGroupState();

    // The viewport is a separate widget inside the scroll area, so it is given the background as
    // well as the form itself.
    SetBackgroundColor(viewport(), background);
    SetBackgroundColor(this, background);
    if (parent)
        SetBackgroundColor(parent, background);
    // The colour samples are left out, because their background is the value that Get reads back.
    for (QWidget* control : std::initializer_list<QWidget*>{
             showPositionsCheckBox, showOrdersCheckBox, activeCheckBox,      pendingCheckBox,   removedCheckBox,
             doneCheckBox,          accountCheckBox,    instrumentCheckBox,  lotCheckBox,       priceCheckBox,
             ordersGroupBox,        buySellGroupBox,    orderColorsGroupBox, titlesGroupBox,    buyColorLabel,
             sellColorLabel,        activeColorLabel,   pendingColorLabel,   removedColorLabel, doneColorLabel})
        SetBackgroundColor(control, background);
    for (QComboBox* list : lists)
        ComputeMinmimumDropDown(list, 10, -1, -1);
}

// The samples are also children of this widget. Deleting them here takes them off its child list,
// so the base destructor does not delete them again. After a construction without settings the
// pointers are null and the deletes do nothing.
CTradePropWidget::~CTradePropWidget()
{
    delete buyColorFrame;
    delete sellColorFrame;
    delete DoneFrame;
    delete RemovedFrame;
    delete PendingFrame;
    delete ActiveFrame;
}

// The status boxes and style lists are children of the group and follow its state. Disabled
// controls keep their values, so Get still stores them while orders are switched off.
void CTradePropWidget::changeOrdersGroupState()
{
    ordersGroupBox->setEnabled(showOrdersCheckBox->isChecked());
}

// Starts the colour dialog from the sample's present colour. The corridor frames stay null, so the
// corridor slots end at the first check.
void CTradePropWidget::pick(CMyFrame* sample)
{
    if (!sample)
        return;
    // The page may go while the dialog's loop runs, this widget and the sample
    // with it: the dialog has no parent here (it would go too, and be deleted
    // twice) and the sample is looked at again afterwards.
    const QPointer<CMyFrame> watched(sample);
    const QColor chosen = fx::Dialogs().getColor(sample->colour(), nullptr, QStringLiteral("Color dialog"));
    // An invalid colour counts as no choice and leaves the sample as it was; watched turns null if
    // the sample was deleted in the meantime.
    if (chosen.isValid() && watched)
        watched->setColour(chosen);
}

// The corridor fields and the texts are not written, so they keep what the record already holds.
void CTradePropWidget::Get(TradeProp* settings) const
{
    if (!settings)
        return;
    settings->ShowPositionsOnChart = showPositionsCheckBox->isChecked();
    settings->ShowOrdersOnChart = showOrdersCheckBox->isChecked();
    settings->ShowOrderActive = activeCheckBox->isChecked();
    settings->ShowOrderStandby = pendingCheckBox->isChecked();
    settings->ShowOrderCancelled = removedCheckBox->isChecked();
    settings->ShowOrderDone = doneCheckBox->isChecked();
    // Row 0 is type 1, so Dash in row 1 is stored as 2. A list that shows no entry has index -1
    // and gives 0.
    settings->ActiveOrderLineType = activeStyleComboBox->currentIndex() + 1;
    settings->StandbyLineType = pendingStyleComboBox->currentIndex() + 1;
    settings->CancelledLineType = removedStyleComboBox->currentIndex() + 1;
    settings->DoneLineType = doneStyleComboBox->currentIndex() + 1;
    // Drops the alpha byte, 0xFF84B9E7 to 0x84B9E7. With no sample the record's own colour is
    // passed back unchanged.
    auto rgb = [](const CMyFrame* sample, uint32_t kept) {
        return sample ? uint32_t(sample->colour().rgb()) & 0xFFFFFFu : kept;
    };
    settings->BuyColor = rgb(buyColorFrame, settings->BuyColor);
    settings->SellColor = rgb(sellColorFrame, settings->SellColor);
    settings->ActiveColor = rgb(ActiveFrame, settings->ActiveColor);
    settings->PendingColor = rgb(PendingFrame, settings->PendingColor);
    settings->RemovedColor = rgb(RemovedFrame, settings->RemovedColor);
    settings->DoneColor = rgb(DoneFrame, settings->DoneColor);
    settings->ShowAccount = accountCheckBox->isChecked();
    settings->ShowInstr = instrumentCheckBox->isChecked();
    settings->ShowLot = lotCheckBox->isChecked();
    settings->ShowPrice = priceCheckBox->isChecked();
    // Raised on each call with a record, even when no value differs from before.
    ++settings->revision;
}
