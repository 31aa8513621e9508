// One horizontal band of a chart window: its stack of value layers, its
// share of the window height, its colours and font, its drawing, input,
// saved state and layer commands.
#pragma once

#include <QFont>
#include <QObject>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class CVGraphLayer;
class CVGraphModule;
class CVGraphWidget;
class CVIndicator;
class CVPrimitive;
class CXMLWorkData;
class QKeyEvent;
class QMenu;
class QDropEvent;
class QMouseEvent;
class QPainter;
struct mwiLocatorMessageItem;
struct dragPrimitiveHeader;
class QByteArray;
class QPoint;
class Command;

class CVGraphArea : public QObject
{
    Q_OBJECT

public:
    // Colours (24-bit RGB) and font shared by the area's layers.
    struct Properties
    {
        // The module's fixed defaults.
        explicit Properties(const CVGraphModule* module);
        // The window's current defaults for new areas.
        explicit Properties(const CVGraphWidget* window);

        uint32_t BackgroundColor;
        uint32_t GridColor;
        uint32_t FontColor;
        QFont Font;
    };

    // A new area starts with one layer, unless its window is reading its
    // saved state, which supplies the layers.
    CVGraphArea(CVGraphWidget* window, float relativeHeight, const QString& title);
    ~CVGraphArea() override;
    CVGraphArea(const CVGraphArea&) = delete;
    CVGraphArea& operator=(const CVGraphArea&) = delete;

    CVGraphWidget* window() const { return m_window; }

    // The undo command a drawing tool's release left for the area to carry
    // out after every tool got the release; at most one.
    bool HasPendingCommand() const { return m_bPendingCommand; }
    int PendingCommandKind() const { return m_bPendingCommand ? m_nPendingKind : -1; }
    void SetPendingCommand(std::unique_ptr<Command> command, int kind);
    std::unique_ptr<Command> TakePendingCommand();
    CVGraphModule* GetModule() const;
    int GetIndex() const;

    const std::vector<CVGraphLayer*>& layers() const { return m_layers; }
    int GetLayerCount() const { return int(m_layers.size()); }
    // The layer at an index, null outside the stack.
    CVGraphLayer* LayerAt(int index) const;
    // Appends the layer (the area owns it) and records a "Create layer" milestone.
    void AddGraphLayer(CVGraphLayer* layer);
    // Before index, or at the end when index is not below the count (a negative one included).
    void InsertGraphLayer(int index, CVGraphLayer* layer);

    // Removes and deletes the layer at the index with the series drawn on it;
    // with update the window refreshes its title, workspace mark and positions.
    void DeleteGraphLayer(int index, bool update);
    // The layer, when it is one of the area's, deleted as above with update;
    // the window's title and workspace mark follow in any case. Nothing calls it.
    void DeleteGraphLayer(CVGraphLayer* layer);
    // Drops the layers that show nothing, keeping at least one.
    void DeleteUnusedLayers();
    // Exchanges the layer with the first (the back) or the last (the front).
    void SendLayerToBack(int index);
    void BringLayerToFront(int index);
    // The layer a new or moved object goes on; null when the user cancelled.
    CVGraphLayer* GetLayer(int selectedLayer, const QString& subject);
    // Asks the user for a layer: false when cancelled, else the chosen index
    // (-1 or the layer count for a new layer). Until the dialog exists the
    // answer is a new layer; tests set it.
    using LayerChooser = bool (*)(CVGraphArea* area, int selectedLayer, const QString& subject, int& chosen);
    static LayerChooser chooseLayer;
    // The window's applied page reaches every layer; nothing while the window loads.
    void ApplyPropertyPage();
    // Every layer moves the tools of its selected series to series of the
    // sources they are built on (by source path), or of the roots.
    void RebindLineStudies(const std::map<CVIndicator*, std::vector<void*>>& byPath,
                           const std::vector<CVIndicator*>& roots);
    // The series a new drawing tool of this area is attached to.
    CVPrimitive* GetBasePrimitive() const;
    // Paints the hint, the game-mode mark, the layers, the last-value marks,
    // the titles and last the trade overlay's marks over what the window
    // painted; narrows the rectangle by the scales.
    void Draw(QPainter& painter, bool lastBarOnly = false);

    // Reads (load) or writes the area's keys and its "GraphLayer" children in the window's saved state.
    void Serialize(CXMLWorkData* node, bool load);
    // The object record of undo and templates: identity, index, colours, font and rectangle.
    void WriteRecord(CXMLWorkData& node) const;
    void ToXml(CXMLWorkData* parent) const;
    // A new area from such a record, taken into the window's list; every area
    // then has an equal share of the height.
    static CVGraphArea* FromXml(CVGraphWidget* window, const CXMLWorkData* node);

    // Input the window hands on, positions in window coordinates.
    void mousePressEvent(QMouseEvent* event);
    void mouseMoveEvent(QMouseEvent* event);
    // The left button went up: ends moves and records a drawing-tool move; 1.
    int OnLMouseRelease();
    void keyPressEvent(QKeyEvent* event);
    void mouseDoubleClickEvent(QMouseEvent* event);
    // The layers' tool tips at the point, joined by an empty line.
    QString GetToolTipInfo(const QPoint& point);
    // The area's submenu: its layers' entries and its drawing tools'.
    void RightMouseMenu(QMenu* menu, const QPoint& point);
    // Series dragged from a chart window of this process onto the area.
    void DropEvent(const QDropEvent* event, const QPoint& point);
    // Whether a drop started in this process; tests replace it, since a
    // synthetic drop has no source.
    static std::function<bool(const QDropEvent*)>& inProcessCheck();

    // The information box: appends a row " " and one row per series with its
    // values at the mouse position; answers the rows appended.
    int FormLocatorMessage(std::vector<mwiLocatorMessageItem>& rows) const;
    // Draws the series rows into the box from row y on, and moves y below them.
    void DrawLocator(QPainter& painter, const QRect& box, int& y) const;

    // The last slot that holds a point of a shown series of the window whose
    // array has that UTF-16 display name; -1 when none.
    int GetLastSignedTimePos(const unsigned short* name) const;

    Properties properties;
    float relativeHeight;
    QRect rect; // null until the window lays its areas out
    int topEdgeDrag = 0;
    QString title;
    QString currencyCode;
    int timeFrame = 0; // 0 hour ... 5 full archive

protected:
    void customEvent(QEvent* event) override;

protected slots:
    void OnDeleteArea();

private:
    // The window's scale widths and series count after a change of the layer order, then a repaint.
    void refreshAfterReorder();
    // The series of another of the module's windows: restored, added or made
    // as new indicators, each taken one reported back to its window.
    void DropFromOtherWindow(CVGraphWidget* source, const dragPrimitiveHeader& head, const QByteArray& data,
                             const std::vector<CVPrimitive*>& dragged);

    // Whether the information box lists this area, and where the mouse is.
    bool locatorActs(QPoint& point) const;
    // A series' row of the information box; empty when it has no point under the mouse.
    QString locatorRow(CVGraphLayer* layer, CVPrimitive* primitive, const QPoint& point) const;
    // The window's time-frame button goes beside the title of a loaded series, hidden while it loads.
    void PlaceTimeFrameButton(QPainter& painter, const QRect& clip, const QFont& font, bool loaded);

    CVGraphWidget* m_window;
    std::vector<CVGraphLayer*> m_layers;
    std::unique_ptr<Command> m_pPendingCommand;
    bool m_bPendingCommand = false;
    int m_nPendingKind = -1;
};
