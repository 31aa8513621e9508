// The main window's command strip: eight large picture buttons across the
// top, three of which open the deal, settings and information menus. The
// window has no menu bar; these are its only menus. Built once with the
// window and kept for its life.
#pragma once

#include <QToolBar>

#include <array>

class CDealingMenus;
class CMainWindowModule;
class QMainWindow;
class QPixmap;

namespace mw {
class CToolButtonQuarne;
}

class CQuarneToolBar : public QToolBar
{
public:
    static constexpr int kHeight = 51;
    static constexpr int kButtonCount = 8;
    enum Button { Trade, Limits, ClosePosition, Report, DepositFunds, Settings, Information, Exit };

    // The bar of the given height, with the translation of name as its title
    // and name as its object name (the window's saved arrangement knows it by
    // that name). Neither movable nor floatable.
    CQuarneToolBar(int height, QMainWindow* window, const char* name, CMainWindowModule* module = nullptr);
    ~CQuarneToolBar() override;

    // Builds the bar with its buttons and menus and puts it at the top of the
    // window. The menus come from the trading commands; the buttons send
    // their commands there.
    static CQuarneToolBar* AddQuarneToolBar(CMainWindowModule* module, QMainWindow* window, CDealingMenus* menus);

    static mw::CToolButtonQuarne* AddButtonToToolBar(CQuarneToolBar* bar, const QPixmap& picture, const QString& text,
                                                     const QString& tooltip, bool split);

    mw::CToolButtonQuarne* button(Button which) const { return m_buttons[which]; }
    // Shares the width among the buttons so that they and the three
    // separators fill it: seven equal parts, the rest to Exit.
    void acceptToolButtonQuarne(int width);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QMainWindow* m_window;
    std::array<mw::CToolButtonQuarne*, kButtonCount> m_buttons{};
};
