// The lower panel of the main window: hosts the news module's window
// component under a 34-pixel header with the news caption, the current news
// type and its menu, the sound switch and the hide/expand control.
#pragma once

#include "modkit/gui/interfacewidget.h"
#include "modkit/records/mainwindowrecords.h"

#include <QPixmap>

class QLabel;
class QMenu;
class QAction;

class CNewsData : public CInterfaceWidget
{
    Q_OBJECT

public:
    // The most news types the panel takes from the news module; a larger
    // or negative count is treated as no types at all.
    static constexpr int32_t kMaxNewsTypes = 4096;
    static constexpr int kHeaderHeight = 34;

    CNewsData(QWidget* parent, void* owner);
    ~CNewsData() override;

    intptr_t getHandleMainWidget() override;
    intptr_t getHandleToolBarWidget() override;

    void getNewsType();
    void updateNewsType();
    void SetSizeWidget();
    void setAllScreen(bool collapse);
    bool isAllScreen() const { return m_collapsed; }
    void setParamSound();
    void setNewParamNews();
    int getCurrentIdNewsType() const;
    QString getCurrentNewsType() const;
    void setMenuItemChecked(int index, bool state);
    void freeNewsPropertyData();

    const niNewsPropertyQuarne& newsParameters() const { return m_news; }
    QWidget* componentHost() const { return m_componentHost; }
    QWidget* toolBarHost() const { return m_toolBarHost; }
    QLabel* typeLabel() const { return m_typeLabel; }
    QLabel* soundLabel() const { return m_soundLabel; }
    QLabel* captionLabel() const { return m_captionLabel; }
    QLabel* hideLabel() const { return m_hideLabel; }
    QLabel* arrowLabel() const { return m_arrowLabel; }
    QMenu* typeMenu() const { return m_menu; }

public slots:
    void activatedNewsMenu(QAction* action);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Runs the type menu; a test replaces it.
    virtual void showPopupMenu(const QPoint& global);

private:
    bool fetch();
    void initCaptions();
    void setCaptionsNews();
    void sendToNews(int message);
    QString text(const char* key) const;

    QLabel* m_arrowLabel = nullptr;
    QLabel* m_hideLabel = nullptr;
    QLabel* m_captionLabel = nullptr;
    QLabel* m_typeLabel = nullptr;
    QLabel* m_selectLabel = nullptr;
    QMenu* m_menu = nullptr;
    QLabel* m_soundLabel = nullptr;
    QWidget* m_componentHost = nullptr;
    QWidget* m_toolBarHost = nullptr;
    void* m_newsOwner = nullptr;
    bool m_collapsed = false;
    int m_selectX = 0;
    int m_soundX = 0;
    int m_menuWidth = 0;
    niNewsPropertyQuarne m_news;
};

// The panel's pictures; a drawn stand-in when the picture is not built in.
QPixmap newsPicture(const char* name);
