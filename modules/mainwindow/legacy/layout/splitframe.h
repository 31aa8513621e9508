// One leaf of a sheet's split tree: hosts the window component of one module
// in a child widget below a 23-pixel strip, marks the focused frame with its
// border and keeps a node of its own in the workspace. It reaches the module
// that owns the component only through messages to its interface handle.
#pragma once

#include "modkit/records/corerecords.h"
#include "modules/mainwindow/legacy/layout/framestrips.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QWidget>

class CXMLWorkData;
class CNewSplitter;
class CNewTabWidget;
struct fxwndCaption;

// Where a frame stood in its split tree before it was taken out.
struct saveSplitPlace
{
    CNewSplitter* root = nullptr;
    CNewSplitter* parent = nullptr;
    int position = 0;
    int orientation = 0;
    QList<int> sizes;
    int page = 0;
};

class CSplitFrame;

// Moves the focus mark to the frame whose strip, client area or component
// takes a press or the focus.
class eventCatcher : public QObject
{
public:
    explicit eventCatcher(CSplitFrame* frame) : m_frame(frame) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CSplitFrame* m_frame;
};

// Installs the filter on the object and on every widget below it.
void setChildFiltrEvent(QObject* object, QObject* filter);

class CSplitFrame : public QWidget
{
    Q_OBJECT
public:
    enum TitleMode : int { TitleHidden = 0, TitleShown = 1, TitleEmpty = 2 };
    static constexpr int StripHeight = 23;

    CSplitFrame(QWidget* mirror, CNewTabWidget* sheet, QWidget* parent, const char* name = nullptr,
                Qt::WindowFlags flags = Qt::WindowFlags());
    ~CSplitFrame() override;

    void createDefaultComponent();
    bool isEmptyComponent() const { return !m_hosted.handle || !m_hosted.object; }
    void createMenuComponent();
    // The list createMenuComponent filled: count and handles.
    int componentCount() const { return m_list ? m_listCount : 0; }
    void* componentAt(int index) const;
    void* GetInterfaceData(const char* type, const char* owner, const char* name);

    void sendMessageShow();
    void sendMessageResize();
    void print();
    void setFocusInChild();
    void setWidgestInFocus(bool on);
    void ChangeSizeChildWidgets(int width, int height);
    void getIndentForResize(int& dx, int& dy) const;
    void RepaintForOpacity(double opacity);
    bool isMyRect(const QPoint& global) const;

    void GetNameIconForInterface(QString& caption, QPixmap& picture);
    void setIconForTitle(const QPixmap* picture, const QString& title);
    void setIconForTitleInternal(const QPixmap* picture);
    void setIconForTitleInternalInterface(const QPixmap* picture);
    QString getInternalCaption();
    QString getInternalCaptionInterface();
    void ChangeCaption(fxwndCaption* caption);
    void ReShowIconForComponent();

    // Mode 1 loads, any other value saves.
    void Serialize(CXMLWorkData* parent, int mode);

    void InitInstance() {}
    void ApplySkinData() {}
    void setFocusWidget() {}
    void fullScreenWidget(CNewSplitter*) {}
    void setExScreenWidget(CNewSplitter*) {}
    void restoreFromExScreenWidget() {}

    const CORE_OBJECT_SYSTEM& hosted() const { return m_hosted; }
    int titleMode() const { return m_titleMode; }
    void setTitleMode(int mode) { m_titleMode = mode; }
    bool fullScreen() const { return m_fullScreen; }
    void setFullScreen(bool on) { m_fullScreen = on; }
    const QString& caption() const { return m_caption; }
    CNewTabWidget* sheet() const { return m_sheet; }
    void setSheet(CNewTabWidget* sheet) { m_sheet = sheet; }
    saveSplitPlace& savedPlace() { return m_place; }

    QWidget* clientArea() const { return m_client; }
    titleWidget* title() const { return m_title; }
    controlWidget* control() const { return m_control; }
    CTileUserWidget* chooser() const { return m_chooser; }

public slots:
    void showSimpleGUIModule(void* handle);
    void activatedComponentMenu(int index);
    void emptyChildWidget();
    // Closing a hosted component once the user agreed: the sheet empties or
    // removes the frame; a frame outside a sheet is emptied.
    void OnCloseSplitFrame();
    void ChangehowControlWidget();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void resetBackground();
    void freeList();

    QWidget* m_mirror = nullptr;
    QWidget* m_client = nullptr;
    CTileUserWidget* m_chooser = nullptr;
    titleWidget* m_title = nullptr;
    controlWidget* m_control = nullptr;
    bool m_fullScreen = false;
    void** m_list = nullptr;
    int m_listCount = 0;
    CORE_OBJECT_SYSTEM m_hosted{nullptr, nullptr};
    int m_titleMode = TitleEmpty;
    eventCatcher* m_catcher = nullptr;
    QString m_caption;
    CNewTabWidget* m_sheet = nullptr;
    saveSplitPlace m_place;
};
