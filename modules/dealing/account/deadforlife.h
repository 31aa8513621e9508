// One position the server closed while the session works: why (a limit or
// a margin call), the deal and its result. Showing it tells the server the
// trader has seen it; the dealing window keeps one such window per closed
// position.
#pragma once

#include "modules/dealing/model/positions.h"
#include "modules/dealing/widgets/closedpositiondialog.h"

#include <QDialog>

class CIdsObject;
class LabelAction;
class QLabel;
class QPushButton;

class CDeadForLife : public QDialog, public IClosedPositionDialog
{
    Q_OBJECT
public:
    // The parent (the dealing window) hears of the closing.
    CDeadForLife(CIdsObject* session, const CPositionNlf& position, QWidget* parent);

    // True for the same closed position (its closing number).
    bool itIsMyClosePosition(const CPositionNlf& position) const override;
    void ReshowCaption();
    virtual void languageChange();
    void ApplySkinData();

    const CPositionNlf& position() const { return m_position; }
    QLabel* reasonLabel() const { return m_reason; }
    QLabel* dealLabel() const { return m_deal; }
    QLabel* resultLabel() const { return m_result; }
    QLabel* resultCaptionLabel() const { return m_resultCaption; }
    QLabel* commissionCaptionLabel() const { return m_commissionCaption; }
    QLabel* commissionLabel() const { return m_commission; }
    LabelAction* reportLink() const { return m_report; }
    QPushButton* closeButton() const { return m_close; }

public slots:
    void CloseSession(int reason);
    void CloseButton();
    void accept() override;
    void reject() override;

protected slots:
    void StartPrint();

protected:
    void customEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void SendMessageForClose();
    void initWidgetData();
    // The texts of the position; the sound of its result plays only when
    // the dialog is built, not on a language change.
    void CreateShowData(bool withSound = false);
    void setPosResQuote();

    QWidget* m_notify;
    CIdsObject* m_session;
    CPositionNlf m_position;
    QLabel* m_reason = nullptr;
    QLabel* m_deal = nullptr;
    QPushButton* m_close = nullptr;
    QLabel* m_resultCaption = nullptr;
    QLabel* m_result = nullptr;
    LabelAction* m_report = nullptr;
    QLabel* m_commissionCaption = nullptr;
    QLabel* m_commission = nullptr;
    bool m_closing = false;
    bool m_forced = false;
};
