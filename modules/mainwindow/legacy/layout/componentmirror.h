// The components page of the task panel: every window component the loaded
// modules offer, one item each, put into the current sheet at the position
// chosen in a box (double click, "Add", Return) or by dragging an item over
// the sheet, where drop indicators and a translucent shadow show the place.
#pragma once

#include <QFrame>
#include <QGroupBox>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>

class QComboBox;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class CNewTabWidget;
class CSplitFrame;
class CXMLWorkData;
class mirrorWidget;

// The answer of a caption look-up; the picture is the item's own.
struct nameIconMirror
{
    QPixmap* icon = nullptr;
    QString caption;
};

// One position of the box: text key, target (0 the sheet, 1 the focused
// frame), split kind and side.
struct alignTextEntry
{
    char key[256];
    int32_t target;
    int32_t kind;
    int32_t side;
};
extern const alignTextEntry alignTextData[9];

class ItemMirror : public QWidget
{
public:
    ItemMirror(QPixmap* picture, const QString& caption, void* handle, mirrorWidget* owner, QWidget* parent,
               const char* name = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~ItemMirror() override;

    QSize sizeHint() const override;
    void* handle() const { return m_handle; }
    const QString& caption() const { return m_caption; }
    QPixmap* picture() const { return m_picture; }
    bool highlighted() const { return m_highlight; }
    void setHighlighted(bool on) { m_highlight = on; }
    bool selected() const { return m_selected; }
    void setSelected(bool on) { m_selected = on; }

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    mirrorWidget* m_owner;
    QPixmap* m_picture;
    QString m_caption;
    int m_gap = 5;
    int m_margin = 1;
    QSize m_iconSize{16, 16};
    QSize m_captionSize;
    void* m_handle;
    bool m_highlight = false;
    bool m_selected = false;
    QFont m_itemFont;
};

class backWidget : public QWidget
{
public:
    explicit backWidget(QWidget* parent, const char* name = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
};

class allignComboBox : public QGroupBox
{
    Q_OBJECT
public:
    explicit allignComboBox(QWidget* parent, const char* name = nullptr);
    void createList(int current);
    void getPosIndex(int& target, int& kind, int& side) const;
    QComboBox* box() const { return m_box; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QComboBox* m_box = nullptr;
};

class mirrorWidget : public QWidget
{
    Q_OBJECT
public:
    mirrorWidget(CNewTabWidget* sheets, QWidget* owner, QWidget* parent, const char* name = nullptr);
    ~mirrorWidget() override;

    QSize sizeHint() const override;
    int findNameIconForInterface(void* handle, nameIconMirror* answer);
    void showCurrentItemData();
    void setFixed(const ItemMirror* item);
    ItemMirror* getFixed() const;
    ItemMirror* findItem(const QPoint& global) const;
    const QList<ItemMirror*>& items() const { return m_items; }

    void createFrameWindow(QRect& area);
    void createInnerFrameWindow(QRect& area);
    void deleteFrameWindow();
    void showExWindow(int hide);
    void showInnerWindow(int hide);
    void showShadowWindow(int hide);
    void showBackWindow(QWidget* widget, QRect& area, int kind, int side);
    void setSizeBackWidget(QPoint topLeft, int width, int height, int& kind, int& side);
    void testWidget(const QPoint& global, int& changed);
    void showRects(QWidget* frame, int& changed);
    // True on a hit; the position is written into kind and side.
    bool testHitWindow(QWidget* widget, const QPoint& global, int& kind, int& side, int previousTarget);
    bool testHitInnerWindow(QWidget* widget, const QPoint& global, int& kind, int& side, int previousTarget);
    bool enableMove() const;
    bool enableRealease() const;
    bool enableStartMove(QMouseEvent* event);
    bool enableShowExWindow() const;
    bool enableShowInnerWindow() const;

    // Written by a frame's title strip while it moves a frame.
    int moving = 0;
    CSplitFrame* movingFrame = nullptr;
    QWidget* movedFrom = nullptr;

    // The handlers the items and the title strips forward to.
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    backWidget* shadow() const { return m_shadow; }
    int target() const { return m_target; }
    bool dragging() const { return m_drag; }
    ItemMirror* pressedItem() const { return m_pressed; }
    QWidget* edgeIndicator(int index) const { return index >= 0 && index < 4 ? m_edge[index] : nullptr; }
    QWidget* centreIndicator(int index) const { return index >= 0 && index < 5 ? m_centre[index] : nullptr; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent*) override {}
    void resizeEvent(QResizeEvent* event) override;

private:
    void highlight(const QPoint& global);
    QWidget* indicatorWindow(int picture);
    void insertItem(ItemMirror* item);

    QVBoxLayout* m_layout = nullptr;
    QList<ItemMirror*> m_items;
    QPointer<CNewTabWidget> m_sheets;
    QWidget* m_owner = nullptr;
    QWidget* m_edge[4] = {};
    QSize m_pictureSize[5];
    bool m_edgeShown = false;
    QWidget* m_centre[5] = {};
    bool m_centreShown = false;
    // Either may go while a drag is under way (the shadow with the sheet widget).
    QPointer<QWidget> m_frameUnder;
    bool m_overFrame = false;
    QPointer<backWidget> m_shadow;
    ItemMirror* m_pressed = nullptr;
    ItemMirror* m_under = nullptr;
    ItemMirror* m_lastHighlighted = nullptr;
    int m_sheetKind = -1;
    int m_sheetSide = -1;
    int m_frameKind = -1;
    int m_frameSide = -1;
    int m_target = -1;
    bool m_drag = false;
    bool m_shadowShown = false;
};

class CMirrorWidgetContainer : public QGroupBox
{
    Q_OBJECT
public:
    CMirrorWidgetContainer(CNewTabWidget* sheets, QWidget* owner, QWidget* parent, const char* name = nullptr);
    mirrorWidget* mirror() const { return m_mirror; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    mirrorWidget* m_mirror = nullptr;
};

class fxComponent : public QFrame
{
    Q_OBJECT
public:
    fxComponent(CNewTabWidget* sheets, QWidget* parent, const char* name = nullptr);

    // Mode exactly 1 loads, any other value saves.
    void Serialize(CXMLWorkData* node, int mode);
    int findNameIconForInterface(void* handle, nameIconMirror* answer) const;
    allignComboBox* positionBox() const { return m_position; }
    mirrorWidget* mirror() const { return m_mirror; }
    QScrollArea* scrollArea() const { return m_scroll; }
    QPushButton* addButton() const { return m_add; }

public slots:
    void pushAddButton();
    void keyPressEvent(QKeyEvent* event) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QScrollArea* m_scroll = nullptr;
    allignComboBox* m_position = nullptr;
    mirrorWidget* m_mirror = nullptr;
    QPushButton* m_add = nullptr;
};
