// The tool-bar service: modules hand it tool bars, buttons and combo boxes by
// message. The running terminal gives it no main window, so it numbers and
// keeps what it is sent, answers the combo-box query from its records and
// shows nothing. Given a main window, it also makes the widgets of what it
// is sent there and reports presses and choices to their owners.
#pragma once

#include "modkit/module/module.h"
#include "modkit/records/mainwindowrecords.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QToolBar>

#include <memory>
#include <vector>

class CTBComboBox;
class CTBToolBar;
class CTBToolButton;
class QIcon;
class QMainWindow;

class CToolBarInfo
{
public:
    explicit CToolBarInfo(const tb_ToolBar& from, int id);
    tb_ToolBar record;
    void setCaption(const tb_ToolBar& from);
    QPointer<CTBToolBar> widget; // window mode only
};

class CToolButtonInfo
{
public:
    explicit CToolButtonInfo(const tb_ToolButton& from, int id);
    tb_ToolButton record; // picture words describe pictureBytes
    QByteArray pictureBytes;
    void setTextAndPicture(const tb_ToolButton& from);
    // The held picture; empty for no bytes or bytes that are no PNG.
    QIcon getImage() const;
    QPointer<CTBToolButton> widget; // window mode only
};

class CComboBoxInfo
{
public:
    explicit CComboBoxInfo(const tb_ComboBox& from, int id);
    tb_ComboBox record; // item words describe the held texts
    QStringList getItems() const { return m_items; }
    void setItems(const tb_ComboBox& from);
    void clearItems();
    QPointer<CTBComboBox> widget; // window mode only

private:
    QStringList m_items;
    std::vector<std::vector<unsigned short>> m_buffers;
    std::vector<unsigned short*> m_pointers;
};

class CMainToolBar : public QToolBar
{
    Q_OBJECT

public:
    explicit CMainToolBar(QMainWindow* parent = nullptr);
    ~CMainToolBar() override;

    void* createInterface(CModule* module);
    int ReceiveMessageWrap(void* object, int message, FX_WPARAM wparam, FX_LPARAM lparam);

    const QList<std::shared_ptr<CToolBarInfo>>& toolBars() const { return m_toolBars; }
    const QList<std::shared_ptr<CToolButtonInfo>>& buttons() const { return m_buttons; }
    const QList<std::shared_ptr<CComboBoxInfo>>& comboBoxes() const { return m_combos; }

    // The main window the widgets go into; the running terminal sets none.
    void setMainWindow(QMainWindow* window) { m_mainWindow = window; }
    QMainWindow* mainWindow() const { return m_mainWindow; }
    // With a main window: an add message makes the widget of the existing
    // record with the message's id instead of a new record.
    void setReplay(bool replay) { m_replay = replay; }

    // From the widgets: a press is reported to the button's owner (7510),
    // a choice to the combo box's owner (7511).
    void pressToolButton(int id);
    void activatedComboBox(int id, int index);

    // The object name of the tool bar whose widget is the given one (null
    // when none); the tool-bar widget whose object name is the given one.
    const char* getNameFromToolBar(void* widget) const;
    CTBToolBar* getDataFromToolBar(const char* name) const;

private:
    void createToolBar(tb_ToolBar* record);
    void changeToolBar(const tb_ToolBar* record);
    void deleteToolBar(const tb_ToolBar* record);
    void addToolButton(tb_ToolButton* record);
    void changeToolButton(const tb_ToolButton* record);
    void deleteToolButton(const tb_ToolButton* record);
    void addComboBox(tb_ComboBox* record);
    void changeComboBox(const tb_ComboBox* record);
    void deleteComboBox(const tb_ComboBox* record);
    void getComboBoxItem(const tb_ComboBox* record, tb_ComboBox_item* answer) const;

    int getNumParentID(int id) const;
    int getNumButtonfromID(int id) const;
    int getNumCombofromID(int id) const;
    void createToolBarWidget(CToolBarInfo& info);
    void createToolButtonWidget(CToolButtonInfo& info);
    void createComboBoxWidget(CComboBoxInfo& info);
    void sendToOwner(void* owner, int message, FX_WPARAM wparam);

    void* m_handle = nullptr;
    QMainWindow* m_mainWindow = nullptr;
    bool m_replay = false;
    QList<std::shared_ptr<CToolBarInfo>> m_toolBars;
    int m_nextToolBarId = 0;
    QList<std::shared_ptr<CToolButtonInfo>> m_buttons;
    int m_nextButtonId = 0;
    QList<std::shared_ptr<CComboBoxInfo>> m_combos;
    int m_nextComboId = 0;
    tb_ComboBox_item m_choice; // the record 7511 carries
};
