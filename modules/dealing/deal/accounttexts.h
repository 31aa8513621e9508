// The texts the dealing windows and deal dialogs build: an account's caption
// and balance (masked when the settings say so), the sentence describing a
// position, the commission sentences, lot texts, and the work folders for
// temporary and advert files. Each fills the text it is given and returns it.
#pragma once

#include "modkit/text/helpers.h"

#include <QString>

class CIdsObject;
class CInstrument;
class CPositionNlf;

namespace dealing {
// The currency sign of money texts: the module's text of "EX0043", "$" when
// that is empty.
QString glDollar();
// Where the sign goes: before the number in English, after it otherwise.
VormiMoneyPosition moneyPosition();
// The money text of a position: 2 decimals in the default locale and the
// sign "$": "$ 12.50" in English, "12.50 $" in every other language;
// withPlus puts "+" before a positive number.
QString PositionMoneyText(double value, bool withPlus = false);
// The same text followed by tail, written into out in place: no allocation
// once out has room and is not shared.
void WritePositionMoneyText(QString& out, double value, bool withPlus, QChar tail);
} // namespace dealing

// "login (kind)" while the session works and "SHOWNUMACCOUNT" is set; the
// mask otherwise. A null session leaves the text as it was.
QString& ShowNameAccount(const CIdsObject& session, QString& out, const QString& mask);
QString& ShowNameAccount(const CIdsObject* session, QString& out, const QString& mask);
// The balance as money while the session works and "SHOWSTATEACCOUNT" is
// set; the mask otherwise. A null session leaves the text as it was.
QString& ShowDeposit(const CIdsObject& session, QString& out, const QString& mask);
QString& ShowDeposit(const CIdsObject* session, QString& out, const QString& mask);

// "Bought 100,000 EUR vs. USD at the price 1.2345" with the caller's words;
// the text is left as it was without an instrument or for an amount that
// rounds to no hundredth of a lot.
QString& createOpertionStr(QString& out, const CInstrument* instrument, const CPositionNlf& position, QString buyWord,
                           QString sellWord, QString versusWord, QString priceWord);
// "<first> $0.50 <second> 1000".
QString& CreateStrComission(QString& out, const QString& first, const QString& second, double amount, double count);
// The commission per count units of an amount over divisor units.
QString& CreateStrComission1(QString& out, float count, float divisor, double& amount);
// A lot in units with group separators ("1,500" for 0.15), or in lots
// without trailing zeros ("1.5" for 150).
QString& GetStrForLot(QString& out, float lot, int asUnits, bool absolute);

// The module's "Action" folder under the user's settings, created.
QString& getTempFolder(QString& out);
// "Temp/Action" under the user's folder, both levels created; the advert
// banner keeps its files there.
QString& getTempBanerFolder(QString& out);
