// Dealing as a trader does it, for the benchmarks that need a position in the
// terminal they host: the dealing window's deal dialog, the pair chosen with
// the keyboard, the smallest amount, its main button; the confirmation page
// is accepted by a ConfirmationAcceptor.
#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoreApplication>

class QComboBox;
class QTreeWidget;
class QWidget;

namespace fxbench {

// The first widget of the class, of the visible ones only when asked.
QWidget* findWidget(const char* className, bool visibleOnly);
// The dealing window's position tree once it shows (after the login).
QTreeWidget* positionTree();
void pressKey(QWidget* widget, int key);
// A left click in the middle of the widget, as the mouse makes it.
void click(QWidget* widget);
// The buttons of the dealing window's mini-chart strip, left to right (the
// first is EUR's); empty while the strip is not shown.
QList<QWidget*> chartButtons();

// Runs events until done() holds; false when the time ran out first.
template <typename Done> bool waitFor(Done done, int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// The deal dialog's pair box, once the dialog shows; null when it does not.
QComboBox* openDealDialog();
// The deal dialog instead of the order wizard, as the trader sets it in the
// dealing window's menu.
void useDealDialog();
// The pairs the deal dialog lists ("EUR vs. USD"); the dialog stays open.
QStringList dealablePairs();
// Deals the smallest amount of the pair; true once its row is in the
// position tree and no modal page is left.
bool dealPair(const QString& pair);

// Accepts every trade confirmation page as soon as it shows, while it lives.
// It watches the pages' show events rather than scanning the windows on a
// timer, so it costs the GUI thread nothing between deals.
class ConfirmationAcceptor : public QObject
{
public:
    ConfirmationAcceptor();
    ~ConfirmationAcceptor() override;
    ConfirmationAcceptor(const ConfirmationAcceptor&) = delete;
    ConfirmationAcceptor& operator=(const ConfirmationAcceptor&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace fxbench
