// Every interval of the news plug-in, in one place that tests shorten before
// they build the clients; the network library's own intervals are in
// NetTimings.
#pragma once

namespace fx_news {

struct NewsTimings
{
    // News client, seconds.
    unsigned connectionTimeout = 20; // the TCP connection coming up
    unsigned proxyAnswerTimeout = 20; // the proxy's answer to the tunnel request
    unsigned reconnectDelay = 5; // between two connection attempts
    // Milliseconds before the first retry of a connect that this machine
    // refused (the game-mode server a moment from listening); doubles with
    // every further refusal in a row, up to reconnectDelay.
    unsigned localRefusedRetryMs = 50;
    unsigned commandsTimeout = 10; // USER, OPT, LOPT, HISN, STOP answers
    unsigned bodyTimeout = 10; // a GET answer
    unsigned keepAliveTimeout = 20; // a HELO answer
    unsigned keepAlive = 120; // streaming between two keep-alive lines
    unsigned firstServerReturn = 1200; // on the second server before trying the first again
    // Worker thread stop deadlines, seconds.
    unsigned hardRestartStop = 60;
    unsigned restartWorkStop = 30;
    // Proxy test: margin over the tester's own time-outs, and the poll step.
    unsigned proxyTestMarginSeconds = 5;
    unsigned proxyTestPollMs = 100;
};

NewsTimings& newsTimings();

} // namespace fx_news
