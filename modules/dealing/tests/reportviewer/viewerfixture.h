// The statement window over a session logged in to the scripted dealer, its
// folders in a private test folder, and an opener that notes the viewer's
// closing notice.
#pragma once

#include "modkit/testing/testenvironment.h"
#include "modules/dealing/soundplayer.h"
#include "modules/dealing/tests/dealbase/loggedsession.h"
#include "modules/dealing/window/viewreportqn.h"

#include <QDir>
#include <QWidget>

namespace dealingtest {
class CTestViewer : public CViewReportQN
{
public:
    CTestViewer(CIdsObject* session, QWidget* opener, const QString& root)
        : CViewReportQN(4, session, opener), root(root)
    {
    }
    QString userFolder() const override { return root + "/user"; }
    QString workFolder() const override { return work; }
    QString transportConfig() const override { return root + "/transport.cfg"; }

    QString root;
    QString work = root + "/work";
};

class COpener : public QWidget
{
public:
    int closings = 0;

protected:
    void customEvent(QEvent* event) override
    {
        if (int(event->type()) == events::ReportViewerClosing)
            ++closings;
    }
};

// A statement with both balances, and the head's texts in a language that
// needs more than ASCII.
inline void FillStatement(CLoggedSession& logged, double start, double end)
{
    logged.host->texts.insert(QStringLiteral("EX0315"), QStringLiteral("Numéro du compte €"));
    logged.session->reports().startBalance = start;
    logged.session->reports().endBalance = end;
}
} // namespace dealingtest
