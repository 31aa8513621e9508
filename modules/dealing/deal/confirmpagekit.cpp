/*
 * Creates and styles the parts of the confirmation pages and formats their texts. Each widget is
 * made as a child of the parent passed in, so Qt deletes it with that parent and the pages may
 * keep plain pointers. Positions are absolute rectangles, with no layouts involved. The functions
 * keep no state of their own between calls: language, game mode and money sign are asked for
 * whenever a text is made.
 */
#include "modules/dealing/deal/confirmpagekit.h"

#include "modules/dealing/deal/accounttexts.h"
#include "modules/dealing/deal/dealdata.h"
#include "modules/dealing/deal/formresources.h"
#include "modules/dealing/dealinghost.h"
#include "modules/dealing/dealingservices.h"
#include "modules/dealing/model/instrument.h"
#include "modules/dealing/session/idsevents.h"
#include "modules/dealing/session/idsobject.h"
#include "modules/dealing/wizard/labelaction.h"

#include "modkit/text/helpers.h"
#include "modkit/ui/desktophelpers.h"

#include <QCoreApplication>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <cmath>

namespace dealing {
namespace pages {

void MakeWhite(QWidget* widget)
{
    // The brush goes to the widget's own background role, which need not be the window role. All
    // colour groups are set, or the widget would change colour when its window becomes inactive or
    // it is disabled.
    QPalette palette = widget->palette();
    for (int group = 0; group < QPalette::NColorGroups; ++group)
        palette.setBrush(QPalette::ColorGroup(group), widget->backgroundRole(), QBrush(Qt::white));
    widget->setPalette(palette);
    // Without this a plain child widget would not paint the palette's background at all.
    widget->setAutoFillBackground(true);
}

// Labels draw their text in the WindowText role by default. It is set for every colour group so
// that the colour stays the same in an inactive window.
void SetTextColor(QLabel* label, const QColor& color)
{
    QPalette palette = label->palette();
    for (int group = 0; group < QPalette::NColorGroups; ++group)
        palette.setColor(QPalette::ColorGroup(group), QPalette::WindowText, color);
    label->setPalette(palette);
}

QLabel* MakeLabel(QWidget* parent, const QRect& geometry, int nominalSize, Align align, const QColor& color, bool bold)
{
    auto* label = new QLabel(parent);
    label->setGeometry(geometry);
    label->setFrameShape(QFrame::NoFrame);
    QFont font = FormFont(font::DealConfirmation, nominalSize);
    // 75 is QFont::Bold on Qt 5's weight scale of 0 to 99.
    if (bold)
        font.setWeight(75);
    label->setFont(font);
    // Left carries no vertical flag, so the text starts at the top of its rectangle; LeftCentred
    // suits a single line in a taller one.
    label->setAlignment(align == LeftCentred ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignLeft);
    // The default QColor is invalid and means that the label keeps the palette's text colour.
    if (color.isValid())
        SetTextColor(label, color);
    return label;
}

QGroupBox* MakeBox(QWidget* parent, const QRect& geometry)
{
    auto* box = new QGroupBox(parent);
    box->setGeometry(geometry);
    SetGroupBoxWithoutFrame(box, Qt::white);
    return box;
}

// Only the look is set here. The page connects the link to its own slot, unlike the close button,
// which comes already connected.
LabelAction* MakeReportLink(QWidget* parent, const QRect& geometry)
{
    auto* link = new LabelAction(parent, Qt::white);
    link->setGeometry(geometry);
    QFont font = FormFont(font::DealConfirmation, 10);
    font.setUnderline(true);
    link->setFont(font);
    link->SetForegroundColor(Qt::blue);
    link->setAlignment(Qt::AlignLeft);
    link->setCursor(Qt::PointingHandCursor);
    return link;
}

QPushButton* MakeCloseButton(QDialog* parent, const QRect& geometry)
{
    auto* button = new QPushButton(parent);
    button->setGeometry(geometry);
    // Being the default button and holding the focus, it lets the trader close the page from the
    // keyboard at once.
    button->setDefault(true);
    button->setFocus();
    // A click ends the dialog with the Accepted result, without any slot in the page itself.
    QObject::connect(button, &QPushButton::clicked, parent, &QDialog::accept);
    return button;
}

QString Caption(const QString& title)
{
    IDealingHost* host = Host();
    // The same translated mark serves for the test and for the prefix, so a second pass adds
    // nothing: "GAME MODE! Report" comes back unchanged, while "Report" gains the mark.
    const QString mark = Text("EX0444", "GAME MODE") + QStringLiteral("! ");
    // A title taken from a window in game mode carries the mark already.
    if (host && host->Mode() == IDealingServices::ModeGame && !title.startsWith(mark))
        return mark + title;
    return title;
}

void PostReportRequest(const CIdsObject* session)
{
    QObject* receiver = session ? session->owner() : nullptr;
    // Qt's event queue takes ownership of a posted event and deletes it after delivery, so it has
    // to be allocated with new. Without a session or an owner, nothing is posted.
    if (receiver)
        QCoreApplication::postEvent(receiver, new events::EventPosition(4, nullptr, nullptr));
}

// Lets code that expects a position record work from a change alone. Fields not assigned here keep
// whatever a new CPositionNlf starts with.
CPositionNlf PositionOfChange(const CChangePosNlf& change)
{
    CPositionNlf position;
    position.instrumentId = change.instrumentId;
    position.amount = change.amount;
    position.openRate = change.rate;
    // The record keeps its digits in one byte, hence the narrowing cast.
    position.digits = uint8_t(change.getPrecision());
    position.takeProfitFlag = change.takeProfitFlag;
    position.takeProfit = change.takeProfit;
    position.stopLossFlag = change.stopLossFlag;
    position.stopLoss = change.stopLoss;
    position.sumValue = change.sumValue;
    return position;
}

const CInstrument* ListedInstrument(const CIdsObject* session, int instrumentId)
{
    // A missing session and an unlisted id give the same null, so callers need only one check.
    return session ? session->Instruments()->getInstrumentForId(instrumentId) : nullptr;
}

QString LevelText(int64_t level)
{
    QString out;
    // Levels are whole hundredths: 12550 is divided to 125.5 and then written with two decimals
    // and the money sign.
    GetDecimalValueMoney(out, roundFloat(double(level) / 100.0, 2), 2, moneyPosition(), glDollar());
    return out;
}

QString MoneyText(double value)
{
    QString number;
    // The value is first written as text with two decimals; the money sign is then added to that
    // text.
    GetDecimalValue(number, value, 2);
    return ConvertToMoneyFormat(number, moneyPosition(), false, glDollar());
}

QString RequestPriceText(const deal_data::CDealData& request, const CInstrument& instrument)
{
    QString price;
    const int digits = instrument.digits();
    // The request holds the price as a whole number: rate 12345 with 4 digits gives 1.2345.
    GetDecimalValue(price, float(double(request.getRate()) / std::pow(10.0, digits)), digits);
    return Text("EX0486", "Price at request") + QLatin1Char(' ') + price;
}

} // namespace pages
} // namespace dealing
