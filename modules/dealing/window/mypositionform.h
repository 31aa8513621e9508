// The body of the dealing window once a session exists: the header band with
// the account's figures and its live profit and loss, the tree of open
// positions, the add-position strip, the quote table at the right edge, and
// the login page over the left part while no session works. The form never
// opens a dialog: each command becomes a request posted to the session's
// owner widget (the dealing widget), which opens the dialog.
#pragma once

#include <QEvent>
#include <QPixmap>
#include <QPoint>
#include <QWidget>

#include <array>

class CHelpButton;
struct bannerParam;
class CIdsObject;
class CInstrument;
class CMyNoWork;
class COnePosition;
class CPositionNlf;
class CPositionTree;
class CRealMoneyButton;
class CTableData;
class CXMLWorkData;
class QDialog;
class QLabel;
class QMenu;
class QTreeWidgetItem;

namespace gui {
class AddPositionDialog;
}
namespace banner {
class Action;
}

namespace events {
enum { Operation = 64008, Popup = 64017, EducationSite = 64021, PropertyPage = 64024 };

// A double click on a position row, carried to the form's own queue.
class OperationEvent : public QEvent
{
public:
    explicit OperationEvent(int column) : QEvent(QEvent::Type(Operation)), column(column) {}
    int column;
};

// The dealing widget's main popup menu, at a point of the form.
class QCustomEventPopup : public QEvent
{
public:
    QCustomEventPopup(int x, int y) : QEvent(QEvent::Type(Popup)), x(x), y(y) {}
    int x;
    int y;
};
} // namespace events

enum PosFormShowStrate : int { pfssNoWork = 0, pfssWork = 1 };

class CMyPositionForm : public QWidget
{
    Q_OBJECT
public:
    enum { BandHeight = 71, StripHeight = 19, ColumnCount = 9 };

    CMyPositionForm(CIdsObject* session, QWidget* parent = nullptr);
    ~CMyPositionForm() override;

    void ChangeShowState(int state);
    // A quote arrived (null: the rows are refreshed only).
    void ChangeQuote(const CInstrument* instrument);
    void UpdateByUserInfo();
    void ReLoadSkinData();
    // The embedded quote table's state: 0 saves it, 1 loads it.
    void Serialize(CXMLWorkData* data, int mode);
    void SetLastLogin();
    void StopWaitElement();
    // Asks whether to close the session; YES stops it.
    void LogOut();
    void ChangePasswordDlg();
    // A live account changes its balance on the web page, the others here.
    void ChangeDepoForVirt();
    // The demo account's top-up, run modally.
    void ReplenishDemoAcc();
    // The banner's figures: the total profit or loss, 0, the open positions.
    void FillBanerData(bannerParam* param) const;

    COnePosition* GetCurrentPosition() const;
    CInstrument* GetCurrentExInstr() const;
    CPositionNlf* GetCurrentExPosition() const;

    CIdsObject* session() const { return m_session; }
    CPositionTree* tree() const { return m_tree; }
    gui::AddPositionDialog* strip() const { return m_strip; }
    CMyNoWork* loginPage() const { return m_login; }
    CTableData* tableData() const { return m_table; }
    CHelpButton* helpButton() const { return m_help; }
    CRealMoneyButton* realMoneyButton() const { return m_realMoney; }
    QLabel* bannerLabel() const { return m_bannerLabel; }
    banner::Action* banner() const { return m_banner; }
    QMenu* popupMenu() const { return m_popup; }
    int labelWidth() const { return m_labelWidth; }
    // The figure's text as the band paints it, before masking.
    QString ProfitLossText() const;

public slots:
    void CloseSession(int reason);

protected slots:
    void PosViewChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void EnabledSession();
    void RebindPos();
    void ChangeDepo();
    void RefreshForm();
    void ShowWizard();
    void ClosePosition();
    void SetPosition();
    void SetOrder();
    void ShowReport();
    void banerClicked(const QString& address);
    void OnRealMoneyButton();
    void OnHelpButton();
    void contextMenuView(const QPoint& point);
    void DoubleClicked(QTreeWidgetItem* item, int column);

protected:
    void customEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    virtual void languageChange();

private:
    void resizeForm(int height, int width);
    void ChangePosition();
    void deleteNotExistItems();
    COnePosition* findPosition(int instrumentId) const;
    void InsertItemForRange(const CPositionNlf& position);
    void quoteRows(const CInstrument* instrument, const std::array<bool, 256>* own);
    void KeyControl(int key);
    void CreatePopupMenu(const QPoint& point);
    void post(int kind, const CPositionNlf* position, bool flag);
    // Runs an account dialog over the window; once it is gone (its boxes
    // answered first) the trader's keys go back to the window's control
    // that had them, or to the position list.
    void runAccountDialog(QDialog& dialog);
    bool hasPositions() const;
    void setCommissionHeader();
    void updateButtons();
    void ShowPLInfoDevice(QPainter& painter);
    void plTooltipRecalc(const QPoint& global);
    void ChangeCursor(const QPoint& point);
    void OpenServiceLevelLink(const QPoint& point);
    QRect GetServiceLevelLogoRect() const;
    QString bannerPlace() const;

    CIdsObject* m_session;
    CHelpButton* m_help = nullptr;
    CRealMoneyButton* m_realMoney = nullptr;
    gui::AddPositionDialog* m_strip = nullptr;
    CPositionTree* m_tree = nullptr;
    QLabel* m_bannerLabel = nullptr;
    CMyNoWork* m_login = nullptr;
    CTableData* m_table = nullptr;
    banner::Action* m_banner = nullptr;
    QMenu* m_popup = nullptr;
    int m_labelWidth = 0;
    float m_lastShown = 0;
    float m_beforeLast = 0;
    int m_hoverWidth = 0;
    int m_hoverHeight = 0;
    QPixmap m_bandPicture;
    QPixmap m_arrowUp;
    QPixmap m_arrowDown;
};
