// What every dealing dialog does and says about its line to the dealer: the
// one question asked before a request goes out, and the notices about a
// connection lost or back, shown so that they never hold the connection.
#pragma once

#include <QString>

#include <functional>

class CIdsObject;
class QObject;
class QWidget;

namespace dealing {
// Whether a request can reach the dealer now: the session works, both of its
// connections are up and each has logged in again since it last came up.
// The one answer every dialog and the instant controller go by: a request
// handed to a connection that is down would wait in its slot and be
// replaced, unsent, by the next login.
bool DealerReachable(CIdsObject* session);

// Before a request goes out: true when the dealer cannot be reached now; the
// trader is then told, over parent, that nothing was sent, and the caller
// sends nothing.
bool RefuseUnreachable(CIdsObject* session, QWidget* parent);

// The press found a deal of the dealing window really under way (the
// instant controller holds one): nothing was sent.
void TellDealUnderWay(CIdsObject* session, QWidget* parent);

// A notice about a connection change, shown after the signal that reported
// the change has returned: the connection's restart and the next login go
// on while the box stands, so positions, the balance and fired limits keep
// arriving. At most one such notice stands or waits per owner: a line that
// drops and comes back again meanwhile adds none. A notice whose owner is
// gone before its turn is not shown.
void TellConnectionLater(QObject* owner, std::function<void()> show);

// The connection-lost form over parent (code 400), run to its end: the fate
// of what was sent is unknown and the text sends the trader to the report.
void ShowConnectionLost(CIdsObject* session, QWidget* parent, const QString& text);
// The deal dialogs' text of that form.
QString ConnectionLostText();
} // namespace dealing
