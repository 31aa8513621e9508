/*
 * Decides whether a request may go to the dealer now and tells the trader when it may not. Senders
 * call RefuseUnreachable first and stop when it returns true, since the notice has then been
 * given. Notices about the connection itself go through TellConnectionLater, which queues them on
 * the event loop and uses a property of the owner to hold back a second one.
 */
#include "modules/dealing/deal/dealerline.h"

#include "modules/dealing/connection/connectsession.h"
#include "modules/dealing/deal/formmessage.h"
#include "modules/dealing/dealinghost.h"
#include "modules/dealing/modalseam.h"
#include "modules/dealing/protocol/idslog.h"
#include "modules/dealing/session/idsobject.h"

#include <QMetaObject>
#include <QPointer>
#include <QVariant>
#include <QWidget>

namespace dealing {
namespace {
// Set on an owner while its connection notice waits or stands.
const char NoticeMark[] = "dealingConnectionNotice";

// A notice takes the title of the top-level window it stands over, or an empty one without a
// parent.
QString titleOver(QWidget* parent)
{
    return parent ? parent->window()->windowTitle() : QString();
}
} // namespace

bool DealerReachable(CIdsObject* session)
{
    // The connection is looked at only once the session is known to exist and to be working.
    if (!session || session->GetStateIds() != CIdsObject::StateWorking)
        return false;
    CConnectSession& connection = session->connection();
    return connection.ServerIsConnect(tcData) && connection.ServerIsConnect(tcDealer) &&
        session->initState().IsInit();
}

bool RefuseUnreachable(CIdsObject* session, QWidget* parent)
{
    if (DealerReachable(session))
        return false;
    TellOwnNotice(session, parent, titleOver(parent),
                  Text("EXD001", "No connection with the dealer: nothing was sent. Try again when the connection "
                                 "is back."));
    return true;
}

void TellDealUnderWay(CIdsObject* session, QWidget* parent)
{
    TellOwnNotice(session, parent, titleOver(parent),
                  Text("EXW001", "A deal is still being processed. Wait for its result before you start another "
                                 "one.") +
                      QLatin1Char(' ') + Text("EXL008", "Nothing was sent."));
}

void TellConnectionLater(QObject* owner, std::function<void()> show)
{
    // With no owner, or while the mark is set, the new notice is dropped and its show function is
    // not called.
    if (!owner || owner->property(NoticeMark).toBool())
        return;
    // Marked before queuing, so that a second call made before the event loop runs already finds
    // the mark.
    owner->setProperty(NoticeMark, true);
    // Qt drops the queued call if the owner dies first. The guard covers the other case, an owner
    // destroyed while show is still running, so that the mark is not written to a dead object.
    QPointer<QObject> guard(owner);
    QMetaObject::invokeMethod(
        owner,
        [guard, show = std::move(show)] {
            // The mark is cleared however the notice ends.
            struct Clear
            {
                QPointer<QObject> owner;
                ~Clear()
                {
                    if (owner)
                        owner->setProperty(NoticeMark, false);
                }
            } clear{guard};
            // The clearing object stands outside this block, so the mark goes only after show has
            // returned or its exception has been logged.
            try {
                if (show)
                    show();
            } catch (...) {
                dealproto::LogMessage(QStringLiteral("Unknown throw in <dealing::TellConnectionLater>"), 0);
            }
        },
        Qt::QueuedConnection);
}

QString ConnectionLostText()
{
    return Text("EX0392", "While processing the transaction the connection with the server was lost. Check the "
                          "result of this transaction in the trading report.");
}

void ShowConnectionLost(CIdsObject* session, QWidget* parent, const QString& text)
{
    // The form can live on the stack because runModal comes back only when it has been closed.
    CMyFormMessage form(session, FMS_ERROR, 400, text, QString(), parent);
    runModal(form);
}
} // namespace dealing
