// Small free functions every module uses: calendar arithmetic and time
// conversions, rounding of prices and amounts, CRC-32 of texts, hexadecimal
// conversions, bounded C-string copies, decimal and money texts.
#pragma once

#include <QByteArray>
#include <QChar>
#include <QDateTime>
#include <QString>

#include <sys/time.h>
#include <ctime>
#include <vector>

class QFontMetrics;

enum DecimalSeparator { DecimalPoint = 0, DecimalComma = 1 };
// 1: the currency sign goes after the number; anything else before it.
enum VormiMoneyPosition { MoneySignBefore = 0, MoneySignAfter = 1 };

// ---- calendar and time --------------------------------------------------------------
bool IsLeapYear(int year);
int DayPerMonth(int year, int month);
int geyAllDay(int year, int months);
int DateTimeToUnix(double dayNumber);
double UnixToDateTime(long seconds);
int conv_To_time_t(const QDateTime& moment);
QString& GetLocalTimeFormat(QString& out, long seconds);
void NormalizeTimeval(timeval& value);
void NormalizeTimespec(timespec& value);
void NormalizeTimeStruct(long& seconds, long& fraction, int unit);
int yield();

// ---- rounding and amounts ------------------------------------------------------------
int fxFloatToInt(float value);
double round_eps(double x, double eps);
double round_nth(double x, int n);
double roundFloat(double x, int n);
float CreatePowCoeff(double base, int power, int n);
int GetLotPower(long long value);
std::vector<long long> FillListMinMaxStep(long long min, long long max, long long step);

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
