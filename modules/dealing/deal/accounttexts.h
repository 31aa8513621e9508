// How the dealing windows write an account: its caption (login and account
// kind) and its balance, masked when the settings say so.
#pragma once

#include <QString>

class CIdsObject;

// "login (kind)" while the session works and "SHOWNUMACCOUNT" is set; the
// mask otherwise.
QString& ShowNameAccount(const CIdsObject& session, QString& out, const QString& mask);
// The balance as money while the session works and "SHOWSTATEACCOUNT" is
// set; the mask otherwise.
QString& ShowDeposit(const CIdsObject& session, QString& out, const QString& mask);
