// The tool-bar service: modules hand it tool bars, buttons and combo boxes by
// message. It is never given a main window, so it numbers and keeps what it
// is sent, answers the combo-box query from its records and shows nothing.
#pragma once

#include "modkit/module/module.h"
#include "modkit/records/mainwindowrecords.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QToolBar>

#include <memory>
#include <vector>

class QMainWindow;

class CToolBarInfo
{
public:
    explicit CToolBarInfo(const tb_ToolBar& from, int id);
    tb_ToolBar record;
    void setCaption(const tb_ToolBar& from);
};

class CToolButtonInfo
{
public:
    explicit CToolButtonInfo(const tb_ToolButton& from, int id);
    tb_ToolButton record; // picture words describe pictureBytes
    QByteArray pictureBytes;
    void setTextAndPicture(const tb_ToolButton& from);
};

class CComboBoxInfo
{
public:
    explicit CComboBoxInfo(const tb_ComboBox& from, int id);
    tb_ComboBox record; // item words describe the held texts
    QStringList getItems() const { return m_items; }
    void setItems(const tb_ComboBox& from);
    void clearItems();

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

    void* m_handle = nullptr;
    QMainWindow* m_mainWindow = nullptr;
    QList<std::shared_ptr<CToolBarInfo>> m_toolBars;
    int m_nextToolBarId = 0;
    QList<std::shared_ptr<CToolButtonInfo>> m_buttons;
    int m_nextButtonId = 0;
    QList<std::shared_ptr<CComboBoxInfo>> m_combos;
    int m_nextComboId = 0;
};
