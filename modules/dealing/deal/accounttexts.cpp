/*
 * Turns account figures into display texts: money amounts, login and balance lines, deal
 * descriptions, commissions and lot sizes, and also supplies two working folders. The host decides
 * whether the currency sign stands before or after a number, and moneyPosition() passes that
 * choice to the money builders. Functions returning QString& fill the caller's string and return
 * that same string; where they have nothing to show, they leave the old text or put a mask there.
 * The folder functions ask the core for a base path and create their subfolders below it.
 */
#include "modules/dealing/deal/accounttexts.h"

#include "modkit/records/coremessages.h"
#include "modkit/records/corerecords.h"
#include "modules/dealing/dealinghost.h"
#include "modules/dealing/idsproperty.h"
#include "modules/dealing/model/instrument.h"
#include "modules/dealing/model/positions.h"
#include "modules/dealing/session/idsobject.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>

#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

namespace dealing {
QString glDollar()
{
    // A translation that exists but is empty would leave amounts without a sign, so it falls back
    // to the dollar as well.
    const QString sign = Text("EX0043", "$");
    return sign.isEmpty() ? QStringLiteral("$") : sign;
}

VormiMoneyPosition moneyPosition()
{
    IDealingHost* host = Host();
    // Without a module object the module's start value holds: after the number.
    return (host && host->LanguageKind() == 0) ? MoneySignBefore : MoneySignAfter;
}

QString PositionMoneyText(double value, bool withPlus)
{
    QString number;
    GetDecimalValue(number, value, 2);
    if (withPlus && value > 0)
        number.prepend(QLatin1Char('+'));
    const QString sign = QStringLiteral("$");
    return moneyPosition() == MoneySignAfter ? number + QLatin1Char(' ') + sign : sign + QLatin1Char(' ') + number;
}

// Gives the text of PositionMoneyText plus an optional tail character, but formats on the stack
// and writes into the buffer out already has. Both functions must change together, since unusual
// values are handed over to the other one.
void WritePositionMoneyText(QString& out, double value, bool withPlus, QChar tail)
{
    char digits[48];
    int length = -1;
    // Below 1e15 a number has at most 15 whole digits. With sign, four group separators, decimal
    // point and two decimals that makes 23 characters, well within both buffers.
    if (std::isfinite(value) && std::fabs(value) < 1e15) {
        // Exactly rounded, as the locale's own conversion is.
        const std::to_chars_result done =
            std::to_chars(digits, digits + sizeof(digits) - 1, value, std::chars_format::fixed, 2);
        // to_chars writes no terminator, which is why it was given one byte less than the buffer.
        // On failure length stays -1 and the fallback below takes over.
        if (done.ec == std::errc()) {
            *done.ptr = '\0';
            length = int(done.ptr - digits);
        }
    }
    // A negative amount that rounds to zero, or one out of range, keeps the
    // locale's own rules.
    if (length <= 0 || length >= int(sizeof(digits)) || (value < 0 && std::strspn(digits, "-0.") == size_t(length))) {
        // For example, -0.004 becomes "-0.00", whose five characters are all in the set "-0.", so
        // it ends up here.
        out = PositionMoneyText(value, withPlus);
        if (!tail.isNull())
            out += tail;
        return;
    }
    const QLocale locale;
    const bool group = !(locale.numberOptions() & QLocale::OmitGroupSeparator);
    const QChar zero = locale.zeroDigit();
    const char* start = digits[0] == '-' ? digits + 1 : digits;
    const char* point = std::strchr(start, '.');
    const int whole = int(point - start);
    QChar number[96];
    int n = 0;
    if (digits[0] == '-')
        number[n++] = locale.negativeSign();
    else if (withPlus && value > 0)
        number[n++] = QLatin1Char('+');
    // A separator goes in wherever the digits still to come are a multiple of three: 1234567 has
    // seven, so it falls before the second and the fifth digit, giving 1,234,567. Digits are
    // counted up from the locale's zero, so other numeral scripts work too.
    for (int i = 0; i < whole; ++i) {
        if (group && i > 0 && (whole - i) % 3 == 0)
            number[n++] = locale.groupSeparator();
        number[n++] = QChar(zero.unicode() + (start[i] - '0'));
    }
    number[n++] = locale.decimalPoint();
    for (const char* c = point + 1; *c; ++c)
        number[n++] = QChar(zero.unicode() + (*c - '0'));

    const bool after = moneyPosition() == MoneySignAfter;
    // Two more characters for the dollar and its space, one for the tail: "+12.50" has n = 6 and
    // needs 8, or 9 with a tail. The writes below must fill exactly this many.
    const int total = n + 2 + (tail.isNull() ? 0 : 1);
    // resize keeps the buffer when it has room and is not shared.
    out.resize(total);
    // Fetched after the resize, which may move the buffer; data() also detaches a string shared
    // with others.
    QChar* to = out.data();
    if (!after) {
        *to++ = QLatin1Char('$');
        *to++ = QLatin1Char(' ');
    }
    for (int i = 0; i < n; ++i)
        *to++ = number[i];
    if (after) {
        *to++ = QLatin1Char(' ');
        *to++ = QLatin1Char('$');
    }
    if (!tail.isNull())
        *to++ = tail;
}
} // namespace dealing

namespace {
// Unlike the position texts, this one uses the translated sign from glDollar().
QString moneyText(double value)
{
    QString number;
    GetDecimalValue(number, value, 2);
    return ConvertToMoneyFormat(number, dealing::moneyPosition(), false, dealing::glDollar());
}

// The path of a folder code from the core; the program's folder when the
// core has none.
QString corePath(int code)
{
    IDealingHost* host = dealing::Host();
    FX_MESSAGE_CALLBACK send = host ? host->SendCallback() : nullptr;
    if (send) {
        coreFolderPath request;
        // A zeroed record reads as an empty path if the core leaves it unfilled, so that case also
        // reaches the fallback.
        std::memset(&request, 0, sizeof(request));
        request.type = code;
        if (send(host->CoreInterface(), CORE_GET_FOLDER_PATH, reinterpret_cast<FX_WPARAM>(&request), 0) != 1) {
            // The answer is read within the record, terminated or not.
            int length = 0;
            const int capacity = int(sizeof(request.path) / sizeof(request.path[0]));
            while (length < capacity && request.path[length] != 0)
                ++length;
            // An empty answer would put the folders at the file system's root.
            if (length > 0)
                return QString::fromUtf16(request.path, length);
        }
    }
    return QCoreApplication::applicationDirPath();
}
} // namespace

// Shows the mask unless the session works and its settings allow the number. With the default
// texts, login 1001 of kind 1 gives "1001 (Demo account)".
QString& ShowNameAccount(const CIdsObject& session, QString& out, const QString& mask)
{
    const CIdsProperty* settings = session.settings();
    if (session.GetStateIds() != CIdsObject::StateWorking || !settings || !settings->showNumAccount) {
        out = mask;
        return out;
    }
    out = session.login() + QLatin1Char(' ');
    static const char* const keys[4][2] = {{"EX0024", "Live account"},
                                           {"EX0023", "Demo account"},
                                           {"EX0025", "Contest account"},
                                           {"EX0026", "Incentive account"}};
    // The range check guards the table lookup. For a kind outside 0 to 3 the text is the login
    // with its trailing space.
    const int kind = session.GetTypeAccount();
    if (kind >= 0 && kind < 4)
        out += QLatin1Char('(') + dealing::Text(keys[kind][0], keys[kind][1]) + QLatin1Char(')');
    return out;
}

// Without a session out keeps its old text; the mask is not used either.
QString& ShowNameAccount(const CIdsObject* session, QString& out, const QString& mask)
{
    return session ? ShowNameAccount(*session, out, mask) : out;
}

// Follows the same rule as ShowNameAccount but has a switch of its own, showStateAccount, so login
// and balance can be hidden separately.
QString& ShowDeposit(const CIdsObject& session, QString& out, const QString& mask)
{
    const CIdsProperty* settings = session.settings();
    if (session.GetStateIds() != CIdsObject::StateWorking || !settings || !settings->showStateAccount) {
        out = mask;
        return out;
    }
    // The sign goes straight before or after the number, a minus included ("$-12.50").
    QString number;
    GetDecimalValue(number, session.userInfo().balance, 2);
    const QString sign = dealing::glDollar();
    out = dealing::moneyPosition() == MoneySignAfter ? number + sign : sign + number;
    return out;
}

QString& ShowDeposit(const CIdsObject* session, QString& out, const QString& mask)
{
    return session ? ShowDeposit(*session, out, mask) : out;
}

QString& createOpertionStr(QString& out, const CInstrument* instrument, const CPositionNlf& position, QString buyWord,
                           QString sellWord, QString versusWord, QString priceWord)
{
    if (!instrument)
        return out;
    // 10000 units make one lot. If the rounded lots come to zero, out keeps its old text, as it
    // does without an instrument.
    const double lots = roundFloat(double(position.amount) / 10000.0, 1);
    if (lots == 0)
        return out;
    // Zero was ruled out above, so the sign alone tells the side. The amount is then printed
    // without a minus.
    const QString& word = lots < 0 ? sellWord : buyWord;
    // The whole 64-bit amount: positions of 2^31 units and more print in full.
    const qlonglong amount = position.amount < 0 ? -qlonglong(position.amount) : qlonglong(position.amount);
    const QString amountText = QLocale().toString(amount);
    QString first;
    QString second;
    instrument->GetFullTwoName(first, second);
    QString rate;
    GetDecimalValue(rate, position.getRateBySumVal(), instrument->digits());
    out = word + QLatin1Char(' ') + amountText + QLatin1Char(' ') + first + QLatin1Char(' ') + versusWord +
        QLatin1Char(' ') + second + QLatin1Char(' ') + priceWord + QLatin1Char(' ') + rate;
    return out;
}

QString& CreateStrComission(QString& out, const QString& first, const QString& second, double amount, double count)
{
    // The count is printed without decimals, so 2.6 shows as 3.
    out = first + QLatin1Char(' ') + moneyText(amount) + QLatin1Char(' ') + second + QString::asprintf(" %.0f", count);
    return out;
}

QString& CreateStrComission1(QString& out, float count, float divisor, double& amount)
{
    const QString countText = QString::asprintf(" %.0f", double(count));
    // Scales the amount from |divisor| units to count units: 5 for a divisor of 20000 and a count
    // of 10000 is 5 / (20000 / 10000) = 2.5. The arithmetic is in float, so about seven digits are
    // exact. amount comes in by reference but is only read.
    const float value = float(amount) / (std::fabs(divisor) / count);
    out = dealing::Text("QF0214", "Commission") + QLatin1Char(' ') + moneyText(double(value)) + QLatin1Char(' ') +
        dealing::Text("EX0153", "per") + countText;
    return out;
}

// The two forms scale the lot differently: as units, 0.5 becomes 5000; otherwise the value is
// divided by 100, so 250 becomes 2.5.
QString& GetStrForLot(QString& out, float lot, int asUnits, bool absolute)
{
    if (asUnits) {
        int units = fxFloatToInt(lot * 10000.0f);
        // INT_MIN has no positive counterpart in an int and std::abs of it is undefined, so it
        // keeps its sign.
        if (absolute && units != INT_MIN)
            units = std::abs(units);
        GetDecimalValue(out, units);
        return out;
    }
    float value = lot / 100.0f;
    if (absolute)
        value = std::fabs(value);
    out = QString::asprintf("%f", double(value));
    // The zeros that %f pads with must go first, because the point is last only once they are
    // gone: "2.000000" becomes "2." and then "2".
    TruncateCh(out, QLatin1Char('0'));
    TruncateCh(out, QLatin1Char('.'));
    return out;
}

QString& getTempFolder(QString& out)
{
    out = corePath(FX_FOLDER_USER_SETTINGS) + QStringLiteral("/Action");
    // mkdir makes one level only and its result is ignored: an existing folder does no harm, but
    // the path is returned even if it could not be created.
    QDir().mkdir(out);
    return out;
}

QString& getTempBanerFolder(QString& out)
{
    const QString base = corePath(FX_FOLDER_USER);
    out = base + QStringLiteral("/Temp");
    QDir folder(base);
    // Temp has to exist before Action can be made inside it, since mkdir does not create missing
    // parents.
    if (!folder.exists(QStringLiteral("Temp")))
        folder.mkdir(QStringLiteral("Temp"));
    out += QStringLiteral("/Action");
    if (!QDir(base + QStringLiteral("/Temp")).exists(QStringLiteral("Action")))
        QDir(base + QStringLiteral("/Temp")).mkdir(QStringLiteral("Action"));
    return out;
}
