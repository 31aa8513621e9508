// The main window's texts: every key it shows with its English text,
// registered with the core's translator in one fixed order.
#pragma once

class CModule;

// Registers the whole table in the translation context.
void registerMainWindowTexts(CModule& module, const char* context);

// The table, for those who list it.
int mainWindowTextCount();
const char* mainWindowTextKey(int index);
const char* mainWindowText(int index);
