// Small free functions every module uses: calendar arithmetic and time
// conversions, rounding of prices and amounts, CRC-32 of texts, hexadecimal
// conversions, bounded C-string copies, decimal and money texts. Their
// arguments often come from a server or a file, so every input has a
// defined answer: out-of-range numbers are clamped, never wrapped.
#pragma once

#include <QByteArray>
#include <QChar>
#include <QDateTime>
#include <QString>

#include <sys/time.h>
#include <ctime>
#include <vector>

class QFontMetrics;
class QLocale;
struct alertItem;

enum DecimalSeparator { DecimalPoint = 0, DecimalComma = 1 };
// 1: the currency sign goes after the number; anything else before it.
enum VormiMoneyPosition { MoneySignBefore = 0, MoneySignAfter = 1 };

// ---- calendar and time --------------------------------------------------------------
bool IsLeapYear(int year);
int DayPerMonth(int year, int month);
int geyAllDay(int year, int months);
// Dates beyond the 32-bit range give INT_MIN or INT_MAX; no number gives 0.
int DateTimeToUnix(double dayNumber);
double UnixToDateTime(long seconds);
int conv_To_time_t(const QDateTime& moment);
// The moment (seconds since 1970, broken down as universal time) in the
// system locale's short date and time, widened to a four-digit year
// and to seconds where that form leaves them out: statement rows of one
// minute must be told apart and matched to their confirmations.
QString& GetLocalTimeFormat(QString& out, long seconds);
// The format GetLocalTimeFormat writes in the locale (Qt's date-time format).
QString LocalTimeFormatPattern(const QLocale& locale);
void NormalizeTimeval(timeval& value);
void NormalizeTimespec(timespec& value);
// Seconds stop at the ends of their range; a unit of 0 or less changes nothing.
void NormalizeTimeStruct(long& seconds, long& fraction, int unit);
int yield();

// ---- rounding and amounts ------------------------------------------------------------
// Values beyond the int range give INT_MIN or INT_MAX; no number gives 0.
int fxFloatToInt(float value);
double round_eps(double x, double eps);
double round_nth(double x, int n);
// A value too large to carry n decimals is its own rounding.
double roundFloat(double x, int n);
// Beyond the float range the coefficient stops at the largest float.
float CreatePowCoeff(double base, int power, int n);
int GetLotPower(long long value);
// Selectable amounts, growing by decades. Empty when min or step is not
// positive or max is 0; never longer than FillListMaxValues (the last entry
// is max).
enum { FillListMaxValues = 10000 };
std::vector<long long> FillListMinMaxStep(long long min, long long max, long long step);

// ---- numbers from texts -------------------------------------------------------------
// A number in the application locale's form (decimal comma where the
// locale has one), else in the C form. Group separators are refused in both,
// so that the C text 1.234 never reads as 1234 where the point groups
// thousands. ok, when given, tells whether either form read the text; the
// result is then 0.
double TextToDouble(const QString& text, bool* ok = nullptr);
// The same for a float; a value beyond the float range reads as the nearest
// limit (-FLT_MAX or FLT_MAX).
float TextToFloat(const QString& text, bool* ok = nullptr);

// ---- checksum and hexadecimal ---------------------------------------------------------
// Leaves the complement of the standard CRC-32 in crc; 1 for a null text.
int getCRC32Code(unsigned& crc, const char* text, int n);
void hex2bin(unsigned char* data, unsigned length, const QString& hex);
QByteArray hex2bin(const QString& hex);
QString bin2hex(const unsigned char* data, unsigned length);
QString bin2hex(const QByteArray& data);

// ---- C strings ---------------------------------------------------------------------------
char* eStrCpy(char* destination, int size, const char* source);
char* eStrCat(char* destination, int size, const char* source);
char* Strupr(char* text);
// The upper-cased text, terminated: in place when it keeps its length, else in
// a buffer of this thread that stays valid until the next call. Unpaired
// surrogates are kept as they are.
unsigned short* Strupr(unsigned short* text);
bool IsIdenticalStr(const char* a, const char* b);
char* copyFromQStr(const QString& text, char* destination, int size);
char* GetNameAscii(const QString& text, char* destination, int size);
unsigned short* uscpy(unsigned short* destination, const QString& text);
int ConvertQStringToUnicode(const QString& text, unsigned short** out, int& count);

// ---- texts -----------------------------------------------------------------------------------
QString& TruncateCh(QString& text, QChar c);
QString& TruncateLot(QString& text, DecimalSeparator separator);
int GetLenPrecis(const QString& text, QChar c);
QString& CutForPrecis(QString& text, int n);
QString CutString(const QString& text, int width, const QFontMetrics& metrics);
QString& ToUnicodeHtlStr(const QString& text, QString& out);
int getWidthForName(const QString& name);

// ---- decimal and money texts in the application's locale ---------------------------
QString& GetDecimalValue(QString& out, int value);
QString& GetDecimalValue(QString& out, double value, int n);
QString& GetDecimalValue(QString& out, float value, int n);
QString ConvertToMoneyFormat(const QString& number, VormiMoneyPosition position, bool blank, const QString& sign);
QString& GetDecimalValueMoney(QString& out, double value, int n, VormiMoneyPosition position, const QString& sign);
// The attributes (with a leading blank) by which a spreadsheet reading an
// HTML table takes a cell for the number it shows, whatever the locale of
// the terminal or of the spreadsheet: the office suites' "sdval" (read in
// the number form of the first language "sdnum" names, English (US), so
// the value is written in the C form) with "sdnum" for its display format,
// and the other suite's "x:num". The value is rounded to n decimals as the
// text shows it; no attributes for a value that is no number.
QString SpreadsheetNumberAttributes(double value, int n);

// ---- alerts ----------------------------------------------------------------------------------
// True when the record holds at least one alert that is switched on (its
// state word is 1); false for no record, no entries or a count below 1.
bool existEnableAlert(const alertItem* record);
