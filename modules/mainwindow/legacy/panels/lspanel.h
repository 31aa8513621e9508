// The drawing-tool panel: one checkable button per drawing tool the
// drawing-tools interfaces offer, plus the arrow for plain pointing; a tool
// that stands for a group opens a sub-panel at the top of the main window.
// At most one tool is selected at a time.
#pragma once

#include <QIcon>
#include <QList>
#include <QPointer>
#include <QString>
#include <QToolBar>
#include <QToolButton>

class CLsPanel;
class CLsSubPanel;
class CXMLWorkData;
class QMainWindow;
struct mwiStateLsButton;

// A button for one tool, for a group of tools or for the arrow. It copies name and text out of the
// record it is made from, so that record may go afterwards.
class CLsItem : public QToolButton
{
    Q_OBJECT

public:
    // The toolTip argument is not used; the tool tip shows the display text.
    CLsItem(CLsSubPanel* subPanel, void* handle, const char* name, const unsigned short* text, const QIcon& icon,
            const QString& toolTip, const QString& statusTip, CLsPanel* bar, const char* objectName);

    bool GetIgnoreSignal() const { return m_ignore; }
    // Set by the panel while a stored state is restored, whereas setReact is used while other
    // buttons are switched off. Either one alone mutes the toggled handler.
    void SetIgnoreSignal(bool ignore) { m_ignore = ignore; }
    void setReact(bool react) { m_react = react; }
    CLsSubPanel* subPanel() const { return m_subPanel; }
    void* handle() const { return m_handle; }
    const QByteArray& name() const { return m_name; }
    const QString& displayText() const { return m_text; }
    // Where the picture came from: the tool's own PNG, or the resource used
    // in its place.
    const QString& pictureSource() const { return m_pictureSource; }
    void setPictureSource(const QString& source) { m_pictureSource = source; }

public slots:
    void toggledLs(bool on);

private:
    // A plain pointer is enough, since the button is created as a child of this bar.
    CLsPanel* m_panel;
    // Null for the arrow, which is how a state query tells it from a tool.
    void* m_handle;
    QByteArray m_name;
    QString m_text;
    bool m_react = true;
    bool m_ignore = false;
    QPointer<CLsSubPanel> m_subPanel;
    QString m_pictureSource;
};

// Looks up sub-panels by group name or by widget. It owns none of them; they are children of the
// main window.
class CListSubPanel
{
public:
    void addSubPanel(CLsSubPanel* panel) { m_panels << panel; }
    CLsSubPanel* getData(const char* group) const;
    const char* getName(QWidget* widget) const;
    int enableShowSubPanel(QWidget* widget, bool& show) const;
    int count() const { return m_panels.size(); }

private:
    QList<QPointer<CLsSubPanel>> m_panels;
};

class CLsPanel : public QToolBar
{
    Q_OBJECT

public:
    CLsPanel(QMainWindow* mainWindow, bool build, const char* name);

    // Virtual because a sub-panel has no arrow and has to answer with its parent's.
    virtual CLsItem* getArrowCursor() { return m_arrow; }
    virtual void setFocusPanel(CLsPanel* panel) { m_focus = panel; }

    void createListLS();
    void getNameLs(CLsPanel* parent, void* handle, const char* group);
    void switchOffButton(CLsItem* spared);
    void changeSelectLs(CLsItem* item);
    void setArrowCursor(bool on);
    void toggleLsPanel();
    void getStatePushButton(mwiStateLsButton* state);
    void getStateActivePanelPushButton(mwiStateLsButton* state);
    void Serialize(CXMLWorkData* node, int load);

    QMainWindow* mainWindow() const { return m_mainWindow; }
    CLsItem* groupButton() const { return m_group; }
    CLsItem* selected() const { return m_selected; }
    CLsPanel* focusPanel() const { return m_focus; }
    const QList<QPointer<CLsItem>>& buttons() const { return m_buttons; }
    CListSubPanel& subPanels() { return m_subPanels; }
    int toggledState() const { return m_toggled; }

protected:
    // Guarded pointers in creation order, the arrow first in a bar that was built with one.
    QList<QPointer<CLsItem>> m_buttons;
    CListSubPanel m_subPanels;
    QMainWindow* m_mainWindow;
    QPointer<CLsItem> m_selected;
    QPointer<CLsItem> m_arrow;
    // The panel whose selection answers state queries; starts as the panel itself.
    QPointer<CLsPanel> m_focus;
    QPointer<CLsItem> m_group;
    // The last value read from the workspace; saving the state of a group button does not update
    // it.
    int m_toggled = 0;
};

// A bar for one group. Its buttons select within this bar, while arrow and focus are shared
// through the parent.
class CLsSubPanel : public CLsPanel
{
    Q_OBJECT

public:
    CLsSubPanel(CLsPanel* parent, QMainWindow* mainWindow, void* handle, const char* group);

    CLsItem* getArrowCursor() override;
    void setFocusPanel(CLsPanel* panel) override;
    const QByteArray& group() const { return m_groupName; }

private:
    void* m_handle;
    QByteArray m_groupName;
    // Guarded, because the main window owns both bars and may delete the parent first.
    QPointer<CLsPanel> m_parent;
};
