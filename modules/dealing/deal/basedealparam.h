// What every dialog that sends a deal shares: the session, the state of its
// request, the position and price it works on, the wait animation; it keeps
// Escape and the window's close button from ending it while the server
// works, and is centred on the main window the first time it shows.
//
// getTypeWorkOperation tells what a deal does to the trader's position in
// the instrument: open, increase, reduce, close or reverse it.
#pragma once

#include "modules/dealing/model/positions.h"
#include "modules/dealing/model/prices.h"

#include <QDialog>
#include <QPoint>
#include <QPointer>

class CIdsObject;
class CInstrument;
class CWaitElement;
class QCloseEvent;
class QLabel;

enum WORK_DEAL_OPEARTION : int32_t {
    WDO_INCREASE = 0,
    WDO_CLOSE = 1,
    WDO_DECREASE = 2,
    WDO_REVERSE = 3,
    WDO_OPEN = 4,
    WDO_NONE = 5
};

enum DealState : int32_t { DS_IDLE = 0, DS_WAIT_PRICE = 1, DS_PRICE_OFFERED = 2, DS_PROCESSING = 3 };

// Where a deal dialog goes when there is no main window to centre it on.
extern const QPoint idsDialogStartPosition;

// The lot is signed (positive buys) and in lots. Only live positions count.
int getTypeWorkOperation(const CIdsObject* session, const CInstrument* instrument, float lot);

namespace dealing {
// The main window as a widget; null when there is none (or it is not one
// of this program's widgets).
QWidget* MainWindowWidget();
} // namespace dealing

class BaseDealParam : public QDialog
{
    Q_OBJECT
public:
    // The position is for the subclasses; the base does not read it.
    BaseDealParam(CIdsObject* session, const CPositionNlf* position, QWidget* parent);

    // The first call centres the dialog on the main window; every call
    // shows it. Subclasses that override it call it last.
    virtual void ShowDialog();
    // The session stopped and frees its instruments and positions: the
    // hidden dialog lets go of what pointed into them.
    virtual void ForgetSessionData() { m_workPosition = CPositionNlf(); }

    // The deal went out and its fate is unknown (the connection dropped or
    // the trader asked to cancel): the dialog stays busy and says so until
    // the dealer answers or the session ends.
    void ShowAnswerAwaited(bool on);
    bool answerAwaited() const;
    QLabel* awaitNote() const { return m_awaitNote; }

    int dealState() const { return m_dealState; }
    void setDealState(int state) { m_dealState = state; }
    CIdsObject* session() const { return m_session; }

public slots:
    void OnEscape();

protected:
    void closeEvent(QCloseEvent* event) override;

    CIdsObject* m_session;
    int32_t m_dealState = DS_IDLE;
    CPositionNlf m_workPosition;
    CPrice m_offeredPrice{};
    int32_t m_requestSent = 0;
    CWaitElement* m_waitElement = nullptr;
    bool m_firstShow = true;
    QLabel* m_awaitNote = nullptr;
    // What had the focus as the request went out (the dialog disables and
    // hides its controls while it waits): it has it again when the dialog
    // is idle, also after a box that tells how the request ended, so the
    // trader's next keys land where he was.
    QPointer<QWidget> m_focusBeforeWait;
};
