// The sheets of the sheet layout: each tab page is the root of a split tree
// whose leaves are split frames. Also the sheets' tab bar and the dialog that
// names a sheet.
#pragma once

#include "modkit/records/corerecords.h"

#include <QDialog>
#include <QList>
#include <QTabBar>
#include <QTabWidget>

class QLineEdit;
class CNewSplitter;
class CSplitFrame;
class CXMLWorkData;
struct coreListObjectSystem;
struct fxwcGetOwnerForObj;
struct INDICATOR_DESCRIPTION_LIST;

class CFXTabBar : public QTabBar
{
    Q_OBJECT
public:
    explicit CFXTabBar(QWidget* parent, const char* name = nullptr);
    int selectTab(const QPoint& position);
    // A screen point; selects the tab under it only while the bar is armed.
    void setActiveBar(const QPoint& global);
    bool armed() const { return m_armed; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent*) override {}

private:
    bool m_armed = false;
};

class CFXMainTabBar : public CFXTabBar
{
    Q_OBJECT
public:
    explicit CFXMainTabBar(QWidget* parent, const char* name = nullptr) : CFXTabBar(parent, name) {}
};

class InputDialogFixedLen : public QDialog
{
    Q_OBJECT
public:
    InputDialogFixedLen(QWidget* parent, const QString& caption, const QString& label, const QString& text,
                        int maxLength, const QString& okText, const QString& cancelText);
    const QString& text() const { return m_text; }
    QLineEdit* edit() const { return m_edit; }

public slots:
    void OnOk();
    void OnCancel();
    void OnEditChange(const QString& text);

private:
    QLineEdit* m_edit = nullptr;
    QString m_text;
    int m_maxLength = 0;
};

// Repaints every widget below the given one; how many.
int repaintChild(QWidget* widget);

// Kind 1 puts two parts side by side; any other kind one above the other.
Qt::Orientation getTypeSplit(int kind);

class CNewTabWidget : public QTabWidget
{
    Q_OBJECT
public:
    enum MovePage { Left = 0, Right = 1 };

    CNewTabWidget(QWidget* mirror, QWidget* parent, const char* name = nullptr,
                  Qt::WindowFlags flags = Qt::WindowFlags());
    ~CNewTabWidget() override;

    // The custom event that carries a point and asks for the sheets' context menu.
    static int contextEventType();

    CNewSplitter* root(int index) const;
    CFXMainTabBar* bar() const { return m_bar; }

    void RemoveAllTab();
    void removePage(CNewSplitter* root);
    void removePageAt(int index);
    void MovePageLeft();
    void MovePageRight();
    void ActivatePage(int direction);
    void UpdateNameDataForComponent();

    void ChangeCloseButtonsOnTabs(int current);
    void SetVisibleForCloseButtonOnTab(int index, QTabBar::ButtonPosition side, bool visible);
    void SetCloseButtonOnTabToolTip(int index, QTabBar::ButtonPosition side, const QString& text);
    void testEnableButtonDeletePage() {}

    CSplitFrame* getFocusFrame() const;
    void changeFocusFrame(bool on);
    bool isSplitInTab(CNewSplitter* node) const;
    bool isWidgetInTab(CSplitFrame* frame) const;
    CSplitFrame* findFrameForInterface(const CORE_OBJECT_SYSTEM* pair) const;
    CSplitFrame* getWidgetFromList(const CORE_OBJECT_SYSTEM* pair) const;
    CSplitFrame* FindOwnerForInterfaceObj(fxwcGetOwnerForObj& record) const;
    void SetActivePageForInterfaceObj(const CORE_OBJECT_SYSTEM& object);
    void SetActivePageForInterface(void* handle);
    void SetActivePageForNameContent(const QString& text);
    void fillObjectSystem(coreListObjectSystem* list, int& count) const;
    void ApplySkinData();
    void setControlForFrame(QWidget* mirror);
    QWidget* getParentMessageWidget(QWidget* ignored = nullptr) const;

    bool widgetInList(QWidget* widget) const { return m_floating.contains(widget); }
    void delAllFromWidgetList();
    void changeFocusInList(QWidget* widget);
    CSplitFrame* getFocusWidgetFromList() const;
    void removeInfoHeadPageData(CNewSplitter* root, bool clearIndex);
    const QList<QWidget*>& floatingFrames() const { return m_floating; }
    QList<QWidget*>& floatingFramesRef() { return m_floating; }

    // Placing frames in sheets. Kind: 1 side by side, 0 (or other) stacked,
    // 4 with side -1 replaces a component; side 0 puts the new frame first.
    void SplitMainWindow(CSplitFrame* frame, int kind, int side, void* component);
    void SplitTabWindow(CNewSplitter* root, CSplitFrame* frame, int kind, int side, void* component);
    void SplitInnerWindow(CSplitFrame* target, int kind, int side, void* component);
    void SplitTabFrameWindow(CNewSplitter* root, CSplitFrame* target, CSplitFrame* frame, int kind, int side,
                             void* component);
    void SplitExMainWindow(QWidget* fromRoot, CSplitFrame* frame, int kind, int side, void* component);
    void SplitExInnerWindow(QWidget* fromRoot, CSplitFrame* target, CSplitFrame* frame, int kind, int side,
                            void* component);
    void addInWidgetList(QWidget* frame);
    void SplitFlyFrameWindow(CSplitFrame* frame);
    void delFromWidgetList(QWidget* frame, int state);
    void deleteFrame(CNewSplitter* root, CSplitFrame* frame);
    void CloseSplitWindow(CSplitFrame* frame);
    void DeleteChild(CSplitFrame* frame);
    void saveDataFromFullScreen(CNewSplitter* root, CSplitFrame* frame);
    void restoreDataFromFullScreen(CNewSplitter* page, bool clear);
    bool isFullScreenMode() const { return isFullScreenMode(currentIndex()); }
    bool isFullScreenMode(int index) const;
    void FullScreen();
    void getFrameRect(QRect& rect) const;
    CSplitFrame* findFrameForPoint(const QPoint& global) const;
    int getCountDataOnPage() const;
    // The root of sheet i, also while the sheet shows one frame alone.
    CNewSplitter* sheetRoot(int index) const;

    // The sheets and floating frames in one workspace node. Mode 1 loads, any
    // other value saves; the name is not read.
    void Serialize(CXMLWorkData* node, const char* name, int mode);
    // A load builds at most framesLeft floating frames.
    void serializeWidgetList(CXMLWorkData* node, int mode, int framesLeft = MaxLoadedFloating);
    // Every frame of every sheet, then the floating ones, into one node.
    void fillNumberGid(CXMLWorkData* node, int mode);
    void fillNumberGidWidgetList(CSplitFrame** frames, int capacity, int& count) const;
    // A sheet hosting the components of the given interface handles, each
    // handed its list of instruments when one is given.
    void addOneTabQuarne(void* component, INDICATOR_DESCRIPTION_LIST* list);
    void addTabQuarne(void* left, INDICATOR_DESCRIPTION_LIST* leftList, void* right,
                      INDICATOR_DESCRIPTION_LIST* rightList);
    // The ready-made chart sheets: position 0 to 10, or all of them.
    void SerializeCreateSheet(int position);
    void SerializeDefault();

    // Bounds on what a workspace may ask a load to build, and so on what the
    // user may build: a layout the program saved always loads back whole.
    static constexpr int MaxLoadedSheets = 64;
    static constexpr int MaxLoadedFloating = 32;
    // Frames of all sheets and floating frames together (each sheet's tree
    // is bounded too, CNewSplitter::MaxLoadFrames): what lies beyond is not
    // built, the sheets and floating frames before it are.
    static constexpr int MaxLoadedFrames = 256;
    // Split nodes of all sheets together (CNewSplitter::MaxLoadNodes each).
    static constexpr int MaxLoadedNodes = 4 * MaxLoadedFrames;

    void CreateContextMenu(const QPoint&) {}
    bool busy() const { return m_busy; }
    void setBusy(bool on) { m_busy = on; }

public slots:
    void OnChangeTab(QAction* action);
    void OnAddTab(bool bSendMessage);
    void OnAddTab() { OnAddTab(true); }
    void OnRemoveTab();
    void OnRenameTab();
    void OnChangePage(int currentIndex);
    void OnCopyTab();
    void OnCustomContextMenuRequested(const QPoint&) {}
    void OnRemoveTabIndex(int index);

private slots:
    // A floating frame that goes, whoever deletes it, leaves the list.
    void forgetFloating(QObject* frame);

protected:
    void customEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent*) override {}
    void resizeEvent(QResizeEvent* event) override;
    void tabInserted(int index) override;
    void tabRemoved(int index) override;

private:
    // What a step of building adds; a sheet's frames and depth only when
    // the step grows a tree of a sheet.
    struct Growth
    {
        int sheets = 0;
        int floating = 0;
        int frames = 0; // to the whole layout
        int nodes = 0;  // to the tree that grows, or the new sheets
        const CNewSplitter* sheet = nullptr;
        int sheetFrames = 0;
        int sheetDepth = 0; // the sheet's depth after the step
    };
    // Whether the layout stays within what a load builds after the step;
    // when not, the user is told and nothing may change.
    bool mayGrow(const Growth& growth);
    // The sheet whose tree holds the node; null when none does.
    CNewSplitter* sheetOf(const CNewSplitter* node) const;
    // The depth of the node's sheet once the node's own subtree is `below`
    // levels deep (the node counts 1).
    int depthWith(const CNewSplitter* node, int below) const;
    bool inSomeSheet(CSplitFrame* frame) const;
    void notify(const char* text) const;
    bool askReplace(const QString& current, const QString& added) const;
    CSplitFrame* newFrame(const char* name);
    template <typename Find>
    void activateWhere(Find&& find);

    QList<QWidget*> m_floating;
    QWidget* m_mirror = nullptr;
    bool m_busy = false;
    CFXMainTabBar* m_bar = nullptr;
};
