// Built-in tables of currency pairs and currency descriptions.
#pragma once

#include "modkit/records/quoterecords.h"

#include <QString>

#include <functional>

enum { DESC_SYMBOL_COUNT = 8 };

// Splits a server code into its two currencies; 1 only for a null argument.
int FindExName(const char* code, coreExNameInstr* out);
// Rebuilds the descriptions through translate(key) (the current language).
void fillDescSymbol(const std::function<QString(const char* key)>& translate);
// Clears the descriptions, as before the module starts.
void clearDescSymbol();
// 0 and the description for a known code (exact case); 1 otherwise.
int FindDescSymbol(fxtrDescSymbol* record);

QString getTypeLine(int value);
QString getMovCode(int value);
QString getTypeShowLine(int value);
QString getFieldForCode(int value);
