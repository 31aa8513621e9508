// brokerstandin: answers the terminal's dealing logins as the broker's
// servers do when the market is closed, so a trader without a broker is led
// into game mode by the terminal itself.
//
//     brokerstandin [--ports realData,realDealer,demoData,demoDealer]
#include "tools/brokerstandin/closedmarket.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

// Turns the optional port list into a Ports value, starts the listeners and then stays in the
// event loop until the application quits. The exit code is 2 for a malformed list, 1 when no port
// could be listened on, and otherwise what the event loop returns.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("brokerstandin"));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Answers dealing logins on 127.0.0.1 with a closed market, for practice in game mode."));
    parser.addHelpOption();
    const QCommandLineOption portsOption(
        QStringLiteral("ports"), QStringLiteral("The four ports: real data, real dealer, demo data, demo dealer."),
        QStringLiteral("list"));
    parser.addOption(portsOption);
    parser.process(app);

    QTextStream err(stderr);
    brokerstandin::Ports ports;
    if (parser.isSet(portsOption)) {
        const QStringList items = parser.value(portsOption).split(QLatin1Char(','));
        unsigned values[4] = {};
        bool good = items.size() == 4;
        // A wrong item count leaves good false, so the loop never runs and items[i] stays in
        // range; "1003,x,1001,1002" stops at i = 1.
        for (int i = 0; good && i < 4; ++i) {
            const unsigned value = items[i].trimmed().toUInt(&good);
            // toUInt overwrites good, so the range test must follow it: 70000 parses but is
            // refused here, while 0 passes and lets the system choose a port.
            good = good && value <= 65535;
            values[i] = value;
        }
        if (!good) {
            err << "brokerstandin: --ports takes four port numbers separated by commas\n";
            return 2;
        }
        ports = brokerstandin::Ports{values[0], values[1], values[2], values[3]};
    }

    brokerstandin::CClosedMarketServer server(ports);
    const std::vector<unsigned> taken = server.start();
    for (unsigned port : taken)
        err << "brokerstandin: cannot listen on port " << port
            << " of 127.0.0.1 (taken, or below 1024 for a user other than root); logins sent there do not reach"
               " the stand-in\n";
    // Written out now, since buffered warnings could otherwise stay unseen while exec() blocks.
    err.flush();
    // listeningPorts() holds an entry for each listener, even a failed one, so equal sizes mean
    // that all four failed; with fewer failures the rest still serve.
    if (taken.size() == server.listeningPorts().size())
        return 1;
    const int code = app.exec();
    server.stop();
    return code;
}
