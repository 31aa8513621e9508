// The information pages: a dock of the sheet layout showing module
// components as pages of a tab widget without a visible tab bar, the first
// page the dealing window; it can take a fixed share of the main window's
// height and keeps its frames in the workspace.
#pragma once

#include "modkit/records/corerecords.h"

#include <QDockWidget>
#include <QTabWidget>

class QToolButton;
class CSplitFrame;
class CXMLWorkData;

class CTabInfo : public QTabWidget
{
public:
    explicit CTabInfo(QWidget* parent);

    void AddWidget(QWidget* widget, const QString& text, int index);
    void AddWidgetFirst(QWidget* widget, const QString& text);
    void DelWidget(QWidget* widget);
    void DelWidgetSafe(QWidget* widget);
    void RenameTab(QWidget* widget);
    void ActivePage(void* handle, void* object);
    // 0 when the dealing interface owns a page's component; 1 otherwise.
    int FindFirstObjInterface(void* handle, void* dealing, CORE_OBJECT_SYSTEM& answer, bool activate);
    // A non-zero mode loads, 0 saves.
    void Serialize(CXMLWorkData* node, int mode);
    void SaveSerialize(CXMLWorkData* node);
    void ReadSerialize(CXMLWorkData* node);

protected:
    void resizeEvent(QResizeEvent* event) override;
};

class CHideInfoWidget : public QWidget
{
    Q_OBJECT
public:
    // The strip above the pages with the caption and the hide button.
    static constexpr int CaptionHeight = 20;

    CHideInfoWidget(QWidget* parent, const char* name = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    void Serialize(CXMLWorkData* node, int mode);
    QSize sizeHint() const override;
    CTabInfo* pages() const { return m_pages; }
    QToolButton* closeButton() const { return m_close; }

public slots:
    void closeControlWidget();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* m_close = nullptr;
    CTabInfo* m_pages = nullptr;
};

class CInfoPages : public QDockWidget
{
public:
    explicit CInfoPages(QWidget* parent);

    void AddWidget(QWidget* widget, const QString& text);
    void DelWidget(QWidget* widget);
    void DelSafeWidget(QWidget* widget);
    void Serialize(CXMLWorkData* node, int mode);
    void setAllScreenNews(bool on, int height, int mainHeight);
    void setAllScreen(bool, int, int height);
    static int controlHeight(int height) { return height < 400 ? 400 : height; }
    void hide() {}
    void ActivateAlertWindow() {}

    CHideInfoWidget* panel() const { return m_panel; }
    CTabInfo* pages() const { return m_panel ? m_panel->pages() : nullptr; }
    CSplitFrame* dealingFrame() const { return m_dealing; }
    int normalHeight() const { return m_normalHeight; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CHideInfoWidget* m_panel = nullptr;
    int m_normalHeight = 400;
    int m_offset = 0;
    int m_reserve = 20;
    bool m_allScreen = false;
    bool m_skip = false;
    QWidget* m_titleBar = nullptr;
    CSplitFrame* m_dealing = nullptr;
};
