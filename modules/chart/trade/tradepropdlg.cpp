/*
 * Builds a form of fixed-position Qt controls for trade display options and leaves their meaning
 * to a derived class. The constructor creates the controls with small local helpers, sets their
 * texts through languageChange, sizes the window and connects the orders check box. Later, a
 * language change event makes changeEvent set the texts again. No setting is read or stored here:
 * a derived widget fills the public controls and overrides the virtual slots.
 */
#include "modules/chart/trade/tradepropdlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPalette>
#include <QtGlobal>

#include <algorithm>

namespace {
struct RoleColours
{
    QPalette::ColorRole role;
    QRgb active, inactive, disabled;
};

// QRgb values are 0xAARRGGBB, so the leading FF makes these colours opaque.
constexpr QRgb kBlack = 0xFF000000u;
constexpr QRgb kWhite = 0xFFFFFFFFu;
constexpr QRgb kGrey = 0xFF808080u;
constexpr QRgb kButton = 0xFFE0DFE3u;
constexpr QRgb kMidlight = 0xFFEFEFF1u;
constexpr QRgb kDark = 0xFF706F71u;
constexpr QRgb kMid = 0xFF959597u;
constexpr QRgb kHighlight = 0xFF000080u;
constexpr QRgb kLink = 0xFF0000FFu;
constexpr QRgb kVisited = 0xFFFF00FFu;

// The roles both palettes share; the first five entries differ per palette.
QPalette makePalette(QRgb text, QRgb base, QRgb window)
{
    // The arguments reach five rows: text goes to WindowText, Text and ButtonText, whose disabled
    // colour stays grey, base goes to Base and window to Window. The other rows are the same in
    // both palettes.
    const RoleColours roles[] = {
        {QPalette::WindowText, text, text, kGrey},
        {QPalette::Button, kButton, kButton, kButton},
        {QPalette::Light, kWhite, kWhite, kWhite},
        {QPalette::Midlight, kMidlight, kWhite, kWhite},
        {QPalette::Dark, kDark, kDark, kDark},
        {QPalette::Mid, kMid, kMid, kMid},
        {QPalette::Text, text, text, kGrey},
        {QPalette::BrightText, kWhite, kWhite, kWhite},
        {QPalette::ButtonText, text, text, kGrey},
        {QPalette::Base, base, base, base},
        {QPalette::Window, window, window, window},
        {QPalette::Shadow, kBlack, kBlack, kBlack},
        {QPalette::Highlight, kHighlight, kHighlight, kHighlight},
        {QPalette::HighlightedText, kWhite, kWhite, kWhite},
        {QPalette::Link, kBlack, kLink, kLink},
        {QPalette::LinkVisited, kBlack, kVisited, kVisited},
    };
    QPalette palette;
    for (const RoleColours& entry : roles) {
        palette.setColor(QPalette::Active, entry.role, QColor::fromRgb(entry.active));
        palette.setColor(QPalette::Inactive, entry.role, QColor::fromRgb(entry.inactive));
        palette.setColor(QPalette::Disabled, entry.role, QColor::fromRgb(entry.disabled));
    }
    return palette;
}

// Places a control by x, y, width and height in its parent's coordinates. The parent owns the
// control, so the returned pointer must not outlive it.
template <class Control> Control* make(QWidget* parent, int x, int y, int w, int h)
{
    auto* control = new Control(parent);
    control->setGeometry(x, y, w, h);
    return control;
}

// A 50 by 15 frame with a flat border. CTradePropWidget puts its clickable samples on the same
// spots as the buy, sell and four order boxes, so a box moved here has to be moved there too.
QFrame* colourBox(QWidget* parent, int x, int y, const QPalette& palette)
{
    auto* box = make<QFrame>(parent, x, y, 50, 15);
    box->setPalette(palette);
    box->setFrameShape(QFrame::StyledPanel);
    box->setFrameShadow(QFrame::Plain);
    return box;
}

// Writes a warning to Qt's message log and changes nothing, so a placeholder slot that calls it
// leaves a trace when it runs.
void notYet(const char* slot)
{
    qWarning("TradePropDlg::%s(): Not implemented yet", slot);
}
} // namespace

TradePropDlg::TradePropDlg(QWidget* parent, const char* name, Qt::WindowFlags) : QScrollArea(parent)
{
    if (!name)
        setObjectName(QStringLiteral("TradePropDlg"));
    setPalette(makePalette(kBlack, kWhite, kWhite));
    const QPalette boxes = makePalette(kWhite, kBlack, 0xFF040404u);

    // The style lists and status check boxes are children of this group, so their positions count
    // from its corner and disabling it disables them. For example, the active style list at (99,
    // 16) lies at (104, 66) on the form.
    ordersGroupBox = make<QGroupBox>(this, 5, 50, 190, 100);
    activeStyleComboBox = make<QComboBox>(ordersGroupBox, 99, 16, 85, 17);
    pendingStyleComboBox = make<QComboBox>(ordersGroupBox, 99, 35, 85, 17);
    removedStyleComboBox = make<QComboBox>(ordersGroupBox, 99, 55, 85, 17);
    doneStyleComboBox = make<QComboBox>(ordersGroupBox, 99, 73, 85, 17);
    pendingCheckBox = make<QCheckBox>(ordersGroupBox, 6, 35, 80, 20);
    removedCheckBox = make<QCheckBox>(ordersGroupBox, 6, 53, 80, 20);
    doneCheckBox = make<QCheckBox>(ordersGroupBox, 6, 72, 80, 20);
    activeCheckBox = make<QCheckBox>(ordersGroupBox, 6, 15, 80, 20);
    showOrdersCheckBox = make<QCheckBox>(this, 4, 24, 190, 20);
    sellColorLabel = make<QLabel>(this, 8, 192, 130, 16);
    showPositionsCheckBox = make<QCheckBox>(this, 4, 5, 190, 20);
    buyColorBox = colourBox(this, 140, 172, boxes);
    sellColorBox = colourBox(this, 140, 192, boxes);
    // The controls seen inside this group are its siblings, placed in form coordinates, so
    // disabling the group would not disable them. Siblings created later lie on top, which is why
    // the group comes before them.
    orderColorsGroupBox = make<QGroupBox>(this, 5, 215, 190, 100);
    activeColorLabel = make<QLabel>(this, 8, 235, 130, 16);
    pendingColorLabel = make<QLabel>(this, 8, 255, 130, 16);
    removedColorLabel = make<QLabel>(this, 8, 275, 130, 16);
    doneColorLabel = make<QLabel>(this, 8, 295, 130, 16);
    doneColorBox = colourBox(this, 140, 295, boxes);
    removedColorBox = colourBox(this, 140, 275, boxes);
    pendingColorBox = colourBox(this, 140, 255, boxes);
    activeColorBox = colourBox(this, 140, 235, boxes);
    titlesGroupBox = make<QGroupBox>(this, 5, 320, 190, 104);
    accountCheckBox = make<QCheckBox>(this, 9, 340, 190, 20);
    instrumentCheckBox = make<QCheckBox>(this, 9, 360, 190, 20);
    lotCheckBox = make<QCheckBox>(this, 9, 380, 190, 20);
    priceCheckBox = make<QCheckBox>(this, 9, 400, 190, 20);
    corridorColorBox1 = colourBox(this, 144, 514, boxes);
    corridorColorBox2 = colourBox(this, 144, 534, boxes);
    corridorColorBox3 = colourBox(this, 144, 554, boxes);
    corridorColorBox4 = colourBox(this, 144, 574, boxes);
    buySellGroupBox = make<QGroupBox>(this, 5, 153, 190, 60);
    buyColorLabel = make<QLabel>(this, 8, 172, 130, 16);

    // A virtual call in a constructor runs this class's own version, so a derived override does
    // not take part here.
    languageChange();
    const QSize hint = minimumSizeHint();
    // The controls reach to x = 199 (9 + 190) and y = 589 (574 + 15), so 205 by 600 has room for
    // them even when the size hint is smaller.
    resize(std::max(205, hint.width()), std::max(600, hint.height()));
    // clicked() is sent for a click but not for setChecked, so code that sets the box has to call
    // the slot itself. The slot is virtual, so an override in a derived class runs.
    connect(showOrdersCheckBox, SIGNAL(clicked()), this, SLOT(changeOrdersGroupState()));
}

TradePropDlg::~TradePropDlg() = default;

// A text without a translation under the context TradePropDlg is shown as written here.
void TradePropDlg::languageChange()
{
    auto tr = [](const char* text) { return QCoreApplication::translate("TradePropDlg", text); };
    setWindowTitle(tr("TradePropDlg"));
    ordersGroupBox->setTitle(tr("Orders statuses/styles"));
    pendingCheckBox->setText(tr("checkBox9"));
    removedCheckBox->setText(tr("checkBox9"));
    doneCheckBox->setText(tr("checkBox9"));
    activeCheckBox->setText(tr("checkBox9"));
    showOrdersCheckBox->setText(tr("Show orders"));
    sellColorLabel->setText(tr("\"Sell\" line color"));
    showPositionsCheckBox->setText(tr("Show positions"));
    orderColorsGroupBox->setTitle(tr("Order colors"));
    activeColorLabel->setText(tr("\"Active\" line color"));
    pendingColorLabel->setText(tr("\"Pending\" line color"));
    removedColorLabel->setText(tr("\"Removed\" line color"));
    doneColorLabel->setText(tr("\"Done\" line color"));
    titlesGroupBox->setTitle(tr("Tittles"));
    instrumentCheckBox->setText(tr("Instrument"));
    lotCheckBox->setText(tr("Lot"));
    priceCheckBox->setText(tr("Price"));
    buySellGroupBox->setTitle(tr("Tittles"));
    buyColorLabel->setText(tr("\"Buy\" line color"));
}

// The base class handles the event first; the texts are set again only for LanguageChange, which
// Qt sends when a translator is installed or removed.
void TradePropDlg::changeEvent(QEvent* event)
{
    QScrollArea::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        languageChange();
}

// Runs on a click of the orders check box unless a derived class overrides it.
void TradePropDlg::changeOrdersGroupState()
{
    notYet("changeOrdersGroupState");
}

void TradePropDlg::changeBuyColor()
{
    notYet("changeBuyColor");
}

void TradePropDlg::changeSellColor()
{
}

void TradePropDlg::changeCorridorFillColor()
{
    notYet("changeCorridorFillColor");
}

void TradePropDlg::changeCorridorLineColor()
{
    notYet("changeCorridorLineColor");
}

void TradePropDlg::changeCorridorLineUpColor()
{
    notYet("changeCorridorLineUpColor");
}

void TradePropDlg::changeCorridorLineDownColor()
{
    notYet("changeCorridorLineDownColor");
}

void TradePropDlg::changeActiveColor()
{
    notYet("changeActiveColor");
}

void TradePropDlg::changePendingColor()
{
    notYet("changePendingColor");
}

void TradePropDlg::changeRemoveColor()
{
    notYet("changeRemoveColor");
}

void TradePropDlg::changeDoneColor()
{
    notYet("changeDoneColor");
}
