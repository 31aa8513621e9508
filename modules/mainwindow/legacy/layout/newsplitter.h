// One node of a sheet's split tree: two slots shown side by side or one
// above the other, or, as a leaf, one split frame. Walks visit a node's
// first-slot subtree completely before its second-slot subtree.
#pragma once

#include "modkit/records/corerecords.h"

#include <QList>
#include <QSplitter>
#include <QString>

class CNewTabWidget;
class CSplitFrame;
class CXMLWorkData;
struct coreListObjectSystem;
struct fxwcGetOwnerForObj;

class CNewSplitter : public QSplitter
{
public:
    CNewSplitter(QWidget* mirror, CNewTabWidget* sheets, Qt::Orientation orientation, CSplitFrame* frame,
                 QWidget* parent, const char* name = nullptr);
    ~CNewSplitter() override;

    // What one sheet's tree may hold, at load and so also while the user
    // builds: a layout the program saved always loads back whole.
    // Deepest tree (the root counts 1); deeper nodes load as empty leaves.
    static constexpr int MaxLoadDepth = 32;
    // Most frames one sheet's tree may load; the leaves past it (in walk
    // order) are not built. A sheet of this many frames is already too
    // small to read on any screen.
    static constexpr int MaxLoadFrames = 64;
    // Most split nodes below one sheet's root, frames' leaves included. A
    // tree of n frames needs fewer than 2n; the rest is room for nodes that
    // a removal left with one child.
    static constexpr int MaxLoadNodes = 4 * MaxLoadFrames;

    // How many frames and nodes a load may still build, and whether it
    // refused any.
    struct LoadBudget
    {
        int frames = MaxLoadFrames;
        int nodes = MaxLoadNodes;
        bool refused = false;
    };

    // What a save of this tree holds, as a load counts it: the nodes below
    // this one, those of them without a child (each loads as a frame), and
    // the levels of the tree (this node counts 1).
    struct SavedSize
    {
        int nodes = 0;
        int frames = 0;
        int depth = 1;
    };
    SavedSize savedSize() const;
    // The level of a node of this tree (this one is 1); 0 when not in it.
    int levelOf(const CNewSplitter* node) const;

    void insertFirst(CNewSplitter* node);
    void insertSecond(CNewSplitter* node);
    void insertInPos(CNewSplitter* node, int pos);
    void replaceNode(CNewSplitter* old, CNewSplitter* node);
    void deleteNode(CNewSplitter* node, int& pos);
    void setSplitterWindow();
    void ShortenSplitter(bool flag);
    bool isNeedShortenNode() const;

    CNewSplitter* deleteFrame(CSplitFrame* frame);
    bool replaceFrame(CSplitFrame* old, CSplitFrame* frame);
    CNewSplitter* findFrame(CSplitFrame* frame, CNewSplitter** parent);
    bool isIdenticalFrame(CSplitFrame* frame) const;

    CNewSplitter* findParentNode(CNewSplitter* node, int& unused);
    int getPos(CNewSplitter* node) const;
    bool isMyObject(CNewSplitter* node) const;
    CNewSplitter* getEndFirstNode();
    CNewSplitter* getEndLastNode();
    int getCount() const;

    CSplitFrame* getFirstFrame() const;
    CSplitFrame* getFocusFrame() const;
    void changeFocusFrame(bool on);
    void sendMessageFocus(bool& first);
    bool isPointInFrame(const QPoint& global) const;
    CSplitFrame* findFrameForPoint(const QPoint& global) const;
    CSplitFrame* findComponentForInterface(void* handle) const;
    CSplitFrame* findComponentForInterfaceObj(const CORE_OBJECT_SYSTEM& object) const;
    CSplitFrame* findComponentForNameContent(const QString& text) const;
    CSplitFrame* findOwnerInterfaceObj(fxwcGetOwnerForObj& record) const;
    bool isObjSystem(const CORE_OBJECT_SYSTEM& object) const;
    CSplitFrame* findObjSystem(const CORE_OBJECT_SYSTEM& object) const;
    void getNameComponentData(QString& text) const;
    void fillObjectSystem(coreListObjectSystem* list, int& count) const;
    void fillNumberGid(CSplitFrame** frames, int capacity, int& count) const;
    void ApplySkinData();
    void setControlForFrame(QWidget* mirror);
    void changeFrameSize();
    void showFullScreen(CNewSplitter* root, bool& found);
    void setSizeItem();

    void setSizeMain(int total, const QList<int>& sizes);
    void setSizeMainVector(const QList<int>& sizes);
    void setSizeChild(const QList<int>& sizes);
    void sizeWidgetToChar(const QList<int>& sizes, QString& text) const;
    void sizeWidgetFromChar(QList<int>& sizes, const QString& text) const;

    // Mode 1 loads (within one sheet's bounds), any other value saves.
    void Serialize(CXMLWorkData* node, int mode);
    // Loads the tree, building at most the budget's frames and nodes (taken
    // off it); a refused node is logged once per tree.
    void loadTree(CXMLWorkData* node, LoadBudget& budget);
    void serializeSave(CXMLWorkData* node);
    // Null when the budget has no frame or no node left.
    CNewSplitter* serializeLoad(CXMLWorkData* node, QWidget* parent, int depth, LoadBudget& budget);
    void forDebShowOrient() {}

    CNewSplitter* firstChild() const { return m_first; }
    CNewSplitter* secondChild() const { return m_second; }
    CNewSplitter* parentNode() const { return m_parentNode; }
    CSplitFrame* frame() const { return m_frame; }
    const QString& loadedSizes() const { return m_loadedSizes; }

    // While the leaf's frame is shown alone in its sheet.
    struct FullSheet
    {
        CNewSplitter* root = nullptr;
        CNewSplitter* parent = nullptr;
        CNewSplitter* leaf = nullptr;
        CSplitFrame* frame = nullptr;
        QList<int> sizes;
        int tab = -1;
    };
    FullSheet& fullSheet() { return m_fullSheet; }

private:
    void takeInto(CNewSplitter*& slot, CNewSplitter* node);
    void setFrame(CSplitFrame* frame);
    void loadChildren(CXMLWorkData* node, int depth, LoadBudget& budget);
    template <typename Visit>
    bool walk(Visit&& visit) const; // stops when visit returns true

    QString m_loadedSizes;
    CNewSplitter* m_parentNode = nullptr;
    CNewSplitter* m_first = nullptr;
    CNewSplitter* m_second = nullptr;
    CSplitFrame* m_frame = nullptr;
    QWidget* m_mirror = nullptr;
    CNewTabWidget* m_sheets = nullptr;
    FullSheet m_fullSheet;
};
