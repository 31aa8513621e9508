// The task panel of the floating property window: a strip of vertical tab
// buttons beside the page of the selected tab, and the holder that keeps it
// either full (page shown) or short (tab strip only). Only the Properties tab
// exists; the other tab kinds keep their numbers and do nothing.
#pragma once

#include <QDockWidget>
#include <QPixmap>
#include <QPushButton>
#include <QWidget>

class CMainWindow;
class CPropertiesWidget;
class CXMLWorkData;
class QMenu;
class QPainter;
class QVBoxLayout;
class CTaskBar;

// 0 full, 1 short; a change to any value other than 1 means full.
enum stateShowData : int {
    StateShowFull = 0,
    StateShowShort = 1,
};

class CVTabButton : public QPushButton
{
    Q_OBJECT

public:
    enum ShowMode : int {
        ShowText = 0,
        ShowIconOnly = 1,
    };
    static constexpr int kWidth = 25;
    static constexpr int kMinimumHeight = 20;

    CVTabButton(const QString& text, QWidget* parent, const QPixmap& icon);

    void setState(Qt::CheckState state) { setChecked(state == Qt::Checked); }
    void setShowMode(ShowMode mode) { m_showMode = mode; }
    ShowMode showMode() const { return m_showMode; }
    const QPixmap& icon() const { return m_icon; }
    // The whole picture of the button: frame, text and icon bottom to top.
    void drawButton(QPainter* painter);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_icon;
    ShowMode m_showMode = ShowText;
};

class fxQDockWindow : public QDockWidget
{
    Q_OBJECT

public:
    static constexpr int kFullWidth = 235;
    static constexpr int kShortWidth = 28;

    fxQDockWindow(QWidget* parent, const char* name, Qt::WindowFlags flags = {});

    void setContent(CTaskBar* content) { m_content = content; }
    CTaskBar* content() const { return m_content; }
    stateShowData showState() const { return m_state; }
    int fullWidth() const { return m_fullWidth; }

    void changeShowState(stateShowData state, bool force);
    void setFullShowState(bool force);
    void setShortShowState(bool force);
    void nextShowState();
    void Serialize(CXMLWorkData* node, int mode);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CTaskBar* m_content = nullptr;
    stateShowData m_state = StateShowFull;
    int m_fullWidth = 0;
    QWidget* m_titleWidget = nullptr;
};

// An inert child of the holder: it paints nothing and swallows presses.
class widgetForDocWindow : public QWidget
{
    Q_OBJECT

public:
    widgetForDocWindow(fxQDockWindow* holder, const char* name, Qt::WindowFlags flags = {});

public slots:
    void OnClickedChangeShow() {}

protected:
    void mousePressEvent(QMouseEvent*) override {}
    void paintEvent(QPaintEvent*) override {}

private:
    fxQDockWindow* m_holder;
};

class CTaskBar : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kStripMargin = 5;
    static constexpr int kShortOffset = 30;

    CTaskBar(QWidget* parent, CMainWindow* mainWindow, bool show);
    ~CTaskBar() override;

    int ShowTaskBarTab(int tab);
    void showForCliked(CVTabButton* tab, QWidget* page, bool expand);
    void setStateDockWindow(QWidget* page);
    void changeShowState(stateShowData state);
    int getCurrentState() const;
    void resizeTaskBar();
    void showTaskPanelLabels(bool show);
    void RightMouseMenu(QMenu* menu);
    void Serialize(CXMLWorkData* node, int mode);
    void ApplySkinData();

    // Nothing takes these in this window.
    void UpdateCandleType(void*) {}
    void changeListData(void*) {}
    void refreshListSymbol() {}

    void setHolder(fxQDockWindow* holder) { m_holder = holder; }
    fxQDockWindow* holder() const { return m_holder; }
    CMainWindow* mainWindow() const { return m_mainWindow; }
    bool showFlag() const { return m_show; }
    CPropertiesWidget* propertiesPage() const { return m_properties; }
    CVTabButton* propertiesTab() const { return m_propertiesTab; }
    QWidget* shownPage() const { return m_shownPage; }

public slots:
    void OnPropertiesClicked();
    void OnInstrumentsClicked() {}
    void OnIndicatorsClicked() {}
    void OnComponentsClicked() {}
    void OnStrategyClicked() {}
    void OnTemplatesClicked() {}

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool m_show;
    CMainWindow* m_mainWindow;
    QVBoxLayout* m_layout = nullptr;
    QWidget* m_shownPage = nullptr;
    fxQDockWindow* m_holder = nullptr;
    CPropertiesWidget* m_properties = nullptr;
    CVTabButton* m_propertiesTab = nullptr;
    // Instruments, Indicators, Components, Strategy, Templates: never made.
    CVTabButton* m_otherTabs[5] = {};
    CVTabButton* m_selectedTab = nullptr;
    QWidget* m_selectedPage = nullptr;
    int m_labelsOffHeight = 0;
};
