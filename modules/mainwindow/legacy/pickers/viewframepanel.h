// A tool strip whose buttons switch how the focused frame's chart draws its
// prices, and whose last button offers indicators, templates and the
// recently used indicators to insert into that chart.
#pragma once

#include "modkit/records/mainwindowrecords.h"

#include <QToolBar>

#include <vector>

class QAction;
class QMainWindow;
class QMenu;

class CViewFramePanel : public QToolBar
{
    Q_OBJECT

public:
    // The menus and the lists behind them, in this order.
    enum MenuIndex
    {
        MenuMain,
        MenuOther,
        MenuTemplates,
        MenuTrend,
        MenuOscillators,
        MenuVolatility,
        MenuScript,
        MenuCount
    };
    using DescriptionList = std::vector<INDICATOR_DESCRIPTION>;

    explicit CViewFramePanel(QMainWindow* parent = nullptr, const char* name = nullptr);
    ~CViewFramePanel() override;

    void createViewButton();
    void SendCommand(int value);
    void createListIndicators();
    void createListTemplates();
    void getLastListIndicators();
    void insertIndicator(const INDICATOR_DESCRIPTION& description) const;
    static bool IsIndicatorInList(const INDICATOR_DESCRIPTION& description, const DescriptionList& list);
    bool IsIndicatorInSomeList(const INDICATOR_DESCRIPTION& description) const;

    QMenu* menu(int index) const { return index >= 0 && index < MenuCount ? m_menus[index] : nullptr; }
    const DescriptionList& list(int index) const { return m_lists[index]; }
    // Builds the menus without running them.
    void buildMenus();

protected slots:
    void SwitchToCandle() { SendCommand(1); }
    void SwitchToLine() { SendCommand(3); }
    void SwitchToBar() { SendCommand(2); }
    void SwitchToShadow() { SendCommand(5); }
    void SwitchToPoints() { SendCommand(7); }
    void showIndicator();
    void ActivatedMain(QAction* action);
    void ActivatedUnknown(QAction* action) { activate(MenuOther, action); }
    void ActivatedTemplate(QAction* action) { activate(MenuTemplates, action); }
    void ActivatedTrend(QAction* action) { activate(MenuTrend, action); }
    void ActivatedOsci(QAction* action) { activate(MenuOscillators, action); }
    void ActivatedVolatiln(QAction* action) { activate(MenuVolatility, action); }
    void ActivatedVorlang(QAction* action) { activate(MenuScript, action); }

private:
    void activate(int index, QAction* action);
    void addEntry(int index, const INDICATOR_DESCRIPTION& description);
    void listTemplateFolder(const QString& folder);

    QMenu* m_menus[MenuCount] = {};
    DescriptionList m_lists[MenuCount];
};
