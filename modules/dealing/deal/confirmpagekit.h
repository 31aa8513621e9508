// What the three confirmation pages share: their white look, the labels in
// the confirmation font, the report link and the close button, the window
// title with the game-mode prefix, the position record made of a change,
// and the money and price texts of their rows.
#pragma once

#include "modules/dealing/model/changes.h"
#include "modules/dealing/model/positions.h"

#include <QColor>
#include <QRect>
#include <QString>

class CIdsObject;
class CInstrument;
class LabelAction;
class QDialog;
class QGroupBox;
class QLabel;
class QPushButton;
class QWidget;
namespace deal_data {
class CDealData;
}

namespace dealing {
namespace pages {
enum Align { Left, LeftCentred };

// White background brush in every colour group.
void MakeWhite(QWidget* widget);
// A frameless label in the confirmation font at the nominal size.
QLabel* MakeLabel(QWidget* parent, const QRect& geometry, int nominalSize, Align align, const QColor& color = QColor(),
                  bool bold = false);
QGroupBox* MakeBox(QWidget* parent, const QRect& geometry);
LabelAction* MakeReportLink(QWidget* parent, const QRect& geometry);
QPushButton* MakeCloseButton(QDialog* parent, const QRect& geometry);
void SetTextColor(QLabel* label, const QColor& color);

// "GAME MODE! " before the title in game mode.
QString Caption(const QString& title);
// Asks the dealing window for the transactions report (after the page is gone).
void PostReportRequest(const CIdsObject* session);

// The position record of a change, digits from the change's session.
CPositionNlf PositionOfChange(const CChangePosNlf& change);
// The instrument of the record in the session's list; null when unlisted.
const CInstrument* ListedInstrument(const CIdsObject* session, int instrumentId);
// A take-profit or stop-loss level (account money x 100) as money.
QString LevelText(int64_t level);
// An amount of money with the module's sign and no plus.
QString MoneyText(double value);
// "Price at request 1.2345" with the instrument's digits.
QString RequestPriceText(const deal_data::CDealData& request, const CInstrument& instrument);
} // namespace pages
} // namespace dealing
