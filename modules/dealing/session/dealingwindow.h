// What a session asks of the dealing window that owns it: whether one of the
// window's registered dialogs is on screen or waits for the dealer, the chart
// strip it presses, the report request's texts, the position the trader
// selected, the statement to show, whether trade results may be shown and
// the game-statistics jobs. The window implements it, so that the session
// knows no widget; a session whose owner is no dealing window gets null and
// goes without.
#pragma once

class CInstrument;
class CPositionNlf;
class QObject;
class QString;

class IDealingWindow
{
public:
    // One of the registered dialogs is on screen: such a dialog answers the
    // server's not-working-time notice itself.
    virtual bool RegisteredDialogShown() const = 0;
    // One of the registered dialogs waits for the server (its state word is busy).
    virtual bool RegisteredDialogBusy() const = 0;
    // Presses the chart strip's button of that name; nothing without a strip.
    virtual void ShowPageGraph(const QString& button) = 0;
    // The period, second, sort and dates texts of the report dialog's
    // request; left as they were without the dialog.
    virtual void ReportRequestTexts(QString& period, QString& second, QString& sort, QString& dates) const = 0;
    // The row the trader selected in the position form; left as they were
    // without the form.
    virtual void SelectedPosition(const CInstrument*& instrument, const CPositionNlf*& position) const = 0;
    // The received account statement (kind of report).
    virtual void ShowReportMessage(int kind) = 0;
    // The trader lets trade results be shown; otherwise they are masked.
    virtual bool ShowsTradeResults() const = 0;
    // The game-statistics session's job, made with this login and password
    // on first use.
    virtual void CreateGameModeInstant(const QString& login, const QString& password, int job) = 0;

protected:
    ~IDealingWindow() = default;
};

namespace dealing {
// The dealing window a session's owner is; null for any other owner.
IDealingWindow* WindowOf(QObject* owner);
} // namespace dealing
