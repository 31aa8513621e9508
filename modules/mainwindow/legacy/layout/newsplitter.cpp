/*
 * Keeps a sheet's frames in a binary tree of splitters: a leaf holds one frame, an inner node
 * holds up to two child nodes in its first and second slots. Slots and Qt's widget order are
 * separate, so changes to the slots are followed by setSplitterWindow, which lays the widgets out
 * again. Searches and broadcasts go through walk, which visits the frames from first to second.
 * Removing a frame can leave nodes with a single child until ShortenSplitter folds them. Saving
 * writes the tree recursively, and loading rebuilds it under a shared budget of nodes and frames
 * and a depth bound.
 */
#include "modules/mainwindow/legacy/layout/newsplitter.h"

#include "modules/mainwindow/legacy/layout/legacyseams.h"
#include "modules/mainwindow/legacy/layout/splitframe.h"

#include "modkit/module/log.h"
#include "modkit/module/module.h"
#include "modkit/records/chartrecords.h"
#include "modkit/records/componentrecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/dparecords.h"
#include "modkit/records/xmlrecords.h"
#include "modkit/settings/xmlworkdata.h"

#include <QStringList>

#include <cstring>
#include <functional>
#include <memory>

CNewSplitter::CNewSplitter(QWidget* mirror, CNewTabWidget* sheets, Qt::Orientation orientation, CSplitFrame* frame,
                           QWidget* parent, const char* name)
    : QSplitter(orientation, parent), m_mirror(mirror), m_sheets(sheets)
{
    setObjectName(name ? QString::fromLatin1(name) : QString());
    setChildrenCollapsible(false);
    // The panes keep their size while the handle is dragged and take the new one on release.
    setOpaqueResize(false);
    if (frame)
        setFrame(frame);
}

CNewSplitter::~CNewSplitter()
{
    // The subtrees go explicitly, while the frame is left to Qt's parent ownership; a frame that
    // must outlive its leaf has to be unparented first.
    delete m_first;
    m_first = nullptr;
    delete m_second;
    m_second = nullptr;
}

void CNewSplitter::setFrame(CSplitFrame* frame)
{
    // The frame must not be null; the constructor tests it before calling.
    m_frame = frame;
    frame->setParent(this);
    frame->move(0, 0);
    frame->show();
    insertWidget(0, frame);
    setStretchFactor(0, 1);
}

// Overwrites the slot without deleting what it held, so the caller must have saved or moved the
// old node. A null node just empties the slot. The Qt parent and the tree's own parent pointer are
// set together here.
void CNewSplitter::takeInto(CNewSplitter*& slot, CNewSplitter* node)
{
    slot = node;
    if (node) {
        // A re-parented widget is hidden; a node put into a slot is shown with its tree.
        node->setParent(this);
        node->show();
        node->m_parentNode = this;
    }
}

// Puts the node in front of what the first slot holds. With A in the slot, inserting B leaves a
// new node holding B and A there, with this node's orientation, so the slot still has one entry.
void CNewSplitter::insertFirst(CNewSplitter* node)
{
    if (!m_first) {
        takeInto(m_first, node);
    } else {
        auto* wrap = new CNewSplitter(m_mirror, m_sheets, orientation(), nullptr, this);
        CNewSplitter* old = m_first;
        wrap->takeInto(wrap->m_first, node);
        wrap->takeInto(wrap->m_second, old);
        wrap->setSplitterWindow();
        takeInto(m_first, wrap);
    }
    setSplitterWindow();
}

// The mirror image of insertFirst: with A in the slot, inserting B gives a wrapper holding A and
// then B, so the new node comes last.
void CNewSplitter::insertSecond(CNewSplitter* node)
{
    if (!m_second) {
        takeInto(m_second, node);
    } else {
        auto* wrap = new CNewSplitter(m_mirror, m_sheets, orientation(), nullptr, this);
        CNewSplitter* old = m_second;
        wrap->takeInto(wrap->m_first, old);
        wrap->takeInto(wrap->m_second, node);
        wrap->setSplitterWindow();
        takeInto(m_second, wrap);
    }
    setSplitterWindow();
}

// Any position other than 0 means the second slot.
void CNewSplitter::insertInPos(CNewSplitter* node, int pos)
{
    if (pos == 0)
        insertFirst(node);
    else
        insertSecond(node);
}

// The old node picks the slot and stays in the tree: as its slot is occupied, the insertion wraps
// both, with the new node before it in the first slot and after it in the second. If old is not a
// direct child, nothing is inserted.
void CNewSplitter::replaceNode(CNewSplitter* old, CNewSplitter* node)
{
    if (old && old == m_first)
        insertFirst(node);
    else if (old && old == m_second)
        insertSecond(node);
    setSplitterWindow();
}

// Empties the slot without destroying the node, which the caller still has to unparent and delete.
// The position receives the slot's number and is left unchanged when the node is not a direct
// child.
void CNewSplitter::deleteNode(CNewSplitter* node, int& pos)
{
    if (node && node == m_first) {
        pos = 0;
        m_first = nullptr;
    } else if (node && node == m_second) {
        pos = 1;
        m_second = nullptr;
    }
    setSplitterWindow();
}

// Inserting a widget the splitter already has moves it, so this can be called repeatedly to bring
// the widget order in line with the slots. A frame takes precedence over child nodes.
void CNewSplitter::setSplitterWindow()
{
    if (m_frame) {
        insertWidget(0, m_frame);
        setStretchFactor(0, 1);
        return;
    }
    if (m_first)
        insertWidget(0, m_first);
    // The second child takes index 0 when it is alone, since no widget stands before it.
    if (m_second)
        insertWidget(m_first ? 1 : 0, m_second);
}

// True for a node without a frame that has one child or none, as such a node divides nothing.
bool CNewSplitter::isNeedShortenNode() const
{
    return !m_frame && !(m_first && m_second);
}

// Works from the bottom up: each child's subtree is folded first, then the child itself is
// replaced by its only child, or its slot is emptied if it has none. This node is kept even with
// one child. The flag is merely passed down.
void CNewSplitter::ShortenSplitter(bool flag)
{
    auto shorten = [this, flag](CNewSplitter*& slot, bool firstSlot) {
        if (!slot)
            return;
        slot->ShortenSplitter(flag);
        while (slot && slot->isNeedShortenNode()) {
            CNewSplitter* m = slot;
            CNewSplitter* taken = firstSlot ? (m->m_first ? m->m_first : m->m_second)
                                            : (m->m_second ? m->m_second : m->m_first);
            // Both slots are cleared before the delete below, because the destructor would
            // otherwise destroy the subtree that is being moved up.
            m->m_first = nullptr;
            m->m_second = nullptr;
            takeInto(slot, taken);
            setSplitterWindow();
            m->setParent(nullptr);
            delete m;
        }
    };
    shorten(m_first, true);
    shorten(m_second, false);
}

// Takes a frame out and removes its leaf along with the ancestors this leaves empty. Returns the
// nearest surviving node, or null when the frame is not below this node; a frame held by this node
// itself is not found. The frame comes back without a parent, so the caller becomes responsible
// for it.
CNewSplitter* CNewSplitter::deleteFrame(CSplitFrame* frame)
{
    CNewSplitter* parent = nullptr;
    CNewSplitter* leaf = findFrame(frame, &parent);
    if (!leaf)
        return nullptr;
    // Must precede the deletion of the leaf, which would take its child widgets along.
    frame->setParent(nullptr);
    leaf->m_frame = nullptr;
    if (parent) {
        int pos = 0;
        parent->deleteNode(leaf, pos);
        parent->setSplitterWindow();
    }
    leaf->setParent(nullptr);
    delete leaf;
    CNewSplitter* node = parent;
    if (node == this)
        return this;
    if (!node)
        return nullptr;
    // Climbs while nodes are empty. If the root's first node N held just the removed leaf, N is
    // deleted too and the root is returned. A node that keeps one child stops the climb and is
    // left for ShortenSplitter.
    while (!node->m_first && !node->m_second) {
        int unused = 0;
        CNewSplitter* p = findParentNode(node, unused);
        if (!p)
            break;
        int pos = 0;
        p->deleteNode(node, pos);
        node->setParent(nullptr);
        delete node;
        if (p == this)
            return this;
        node = p;
        p->setSplitterWindow();
    }
    return node;
}

bool CNewSplitter::isIdenticalFrame(CSplitFrame* frame) const
{
    return frame && m_frame == frame && !m_first && !m_second;
}

// Swaps the frame in the leaf below this node that holds the old one, keeping the leaf's place in
// the tree. Returns false when no such leaf exists.
bool CNewSplitter::replaceFrame(CSplitFrame* old, CSplitFrame* frame)
{
    CNewSplitter* leaf = nullptr;
    std::function<bool(CNewSplitter*)> search = [&](CNewSplitter* node) {
        for (CNewSplitter* child : {node->m_first, node->m_second}) {
            if (!child)
                continue;
            if (child->isIdenticalFrame(old)) {
                leaf = child;
                return true;
            }
            if (search(child))
                return true;
        }
        return false;
    };
    if (!search(this))
        return false;
    if (frame) {
        leaf->m_frame = frame;
        frame->setParent(leaf);
        frame->move(0, 0);
        frame->show();
        leaf->insertWidget(0, frame);
    } else {
        // A null replacement leaves an empty leaf in the tree and gives the old frame back without
        // a parent.
        old->setParent(nullptr);
        leaf->m_frame = nullptr;
    }
    if (leaf->m_frame)
        leaf->setStretchFactor(0, 1);
    leaf->setSplitterWindow();
    return true;
}

// Looks at the descendants and not at this node itself. The parent is written just on success, so
// the caller should set it beforehand.
CNewSplitter* CNewSplitter::findFrame(CSplitFrame* frame, CNewSplitter** parent)
{
    for (CNewSplitter* child : {m_first, m_second}) {
        if (!child)
            continue;
        if (child->isIdenticalFrame(frame)) {
            if (parent)
                *parent = this;
            return child;
        }
        if (CNewSplitter* found = child->findFrame(frame, parent))
            return found;
    }
    return nullptr;
}

// Searches downwards from this node instead of following the stored parent pointer, so a null
// answer also covers nodes outside this subtree. The second argument is passed along untouched.
CNewSplitter* CNewSplitter::findParentNode(CNewSplitter* node, int& unused)
{
    if (!node)
        return nullptr;
    if (m_first == node || m_second == node)
        return this;
    for (CNewSplitter* child : {m_first, m_second})
        if (child)
            if (CNewSplitter* found = child->findParentNode(node, unused))
                return found;
    return nullptr;
}

// Also 0 for null or for a node that is no direct child, so 0 alone does not prove that the node
// is in the first slot.
int CNewSplitter::getPos(CNewSplitter* node) const
{
    return node && node == m_second ? 1 : 0;
}

bool CNewSplitter::isMyObject(CNewSplitter* node) const
{
    if (node == this)
        return true;
    return (m_first && m_first->isMyObject(node)) || (m_second && m_second->isMyObject(node));
}

// Follows first slots alone: a node with just a second child ends the descent, so the result need
// not be a leaf.
CNewSplitter* CNewSplitter::getEndFirstNode()
{
    CNewSplitter* node = this;
    while (node->m_first)
        node = node->m_first;
    return node;
}

CNewSplitter* CNewSplitter::getEndLastNode()
{
    CNewSplitter* node = this;
    while (node->m_second)
        node = node->m_second;
    return node;
}

// Counts frames, so a leaf whose frame was taken out adds nothing.
int CNewSplitter::getCount() const
{
    int count = 0;
    walk([&count](CSplitFrame*, const CNewSplitter*) {
        ++count;
        return false;
    });
    return count;
}

// Measures what lies below this node as loading would rebuild it. For a leaf A beside a node
// holding leaves C and D the result is 4 nodes, 3 frames and depth 2.
CNewSplitter::SavedSize CNewSplitter::savedSize() const
{
    SavedSize size;
    for (const CNewSplitter* child : {m_first, m_second}) {
        if (!child)
            continue;
        const SavedSize below = child->savedSize();
        size.nodes += 1 + below.nodes;
        // An empty leaf counts as a frame as well, because it is saved with IsNode 0 and loading
        // builds a frame for that.
        size.frames += (child->m_first || child->m_second) ? below.frames : 1;
        size.depth = qMax(size.depth, below.depth + 1);
    }
    return size;
}

// This node is level 1 and its children are level 2; 0 means the node is not in this subtree,
// which is why each recursive result is tested before 1 is added.
int CNewSplitter::levelOf(const CNewSplitter* node) const
{
    if (node == this)
        return 1;
    for (const CNewSplitter* child : {m_first, m_second})
        if (child)
            if (const int level = child->levelOf(node))
                return level + 1;
    return 0;
}

// Depth-first visit of the leaves that hold a frame. The visitor returns true to stop, and that
// result is passed up through all levels. It must not restructure the tree, since the recursion
// goes on to use the slots after the visitor returns.
template <typename Visit>
bool CNewSplitter::walk(Visit&& visit) const
{
    if (!m_first && !m_second)
        return m_frame ? visit(m_frame, this) : false;
    if (m_first && m_first->walk(visit))
        return true;
    return m_second && m_second->walk(visit);
}

CSplitFrame* CNewSplitter::getFirstFrame() const
{
    CSplitFrame* found = nullptr;
    walk([&found](CSplitFrame* frame, const CNewSplitter*) {
        found = frame;
        return true;
    });
    return found;
}

CSplitFrame* CNewSplitter::getFocusFrame() const
{
    CSplitFrame* found = nullptr;
    walk([&found](CSplitFrame* frame, const CNewSplitter*) {
        if (frame->title() && frame->title()->focusMark())
            found = frame;
        return found != nullptr;
    });
    return found;
}

void CNewSplitter::changeFocusFrame(bool on)
{
    walk([on](CSplitFrame* frame, const CNewSplitter*) {
        frame->setWidgestInFocus(on);
        return false;
    });
}

// Leaves the focus mark on a single frame: the first marked one receives the focus and clears the
// flag, and later marked ones lose their mark. As the flag is the caller's, it can carry over
// several trees; it has to start as true.
void CNewSplitter::sendMessageFocus(bool& first)
{
    walk([&first](CSplitFrame* frame, const CNewSplitter*) {
        if (frame->title() && frame->title()->focusMark()) {
            if (first) {
                frame->setFocusInChild();
                first = false;
            } else {
                frame->title()->setFocusMark(false);
            }
        }
        return false;
    });
}

bool CNewSplitter::isPointInFrame(const QPoint& global) const
{
    return !m_first && !m_second && m_frame && m_frame->isMyRect(global);
}

CSplitFrame* CNewSplitter::findFrameForPoint(const QPoint& global) const
{
    CSplitFrame* found = nullptr;
    walk([&](CSplitFrame* frame, const CNewSplitter* leaf) {
        if (leaf->isPointInFrame(global))
            found = frame;
        return found != nullptr;
    });
    return found;
}

// A null handle matches the first frame that hosts no component.
CSplitFrame* CNewSplitter::findComponentForInterface(void* handle) const
{
    CSplitFrame* found = nullptr;
    walk([&](CSplitFrame* frame, const CNewSplitter*) {
        if (frame->hosted().handle == handle)
            found = frame;
        return found != nullptr;
    });
    return found;
}

CSplitFrame* CNewSplitter::findComponentForInterfaceObj(const CORE_OBJECT_SYSTEM& object) const
{
    CSplitFrame* found = nullptr;
    walk([&](CSplitFrame* frame, const CNewSplitter*) {
        if (!frame->hosted().handle)
            return false;
        fxwcSelectObj record;
        // Cleared for each frame, so that an answer from one component cannot be read as the next
        // one's.
        std::memset(&record, 0, sizeof(record));
        record.tool = object;
        legacy::send(frame->hosted().handle, FX_WINDOWCOMPONENT_SELECT_OBJ,
                     reinterpret_cast<intptr_t>(frame->hosted().object), reinterpret_cast<intptr_t>(&record));
        if (record.found == 1)
            found = frame;
        return found != nullptr;
    });
    return found;
}

namespace {
// The caption a component gives with 5023, read within its 2048-byte buffer.
bool captionOf(CSplitFrame* frame, QString& caption)
{
    if (!frame->hosted().handle)
        return false;
    unsigned short buffer[1024];
    std::memset(buffer, 0, sizeof(buffer));
    // Without a module callback the send also gives 0; the cleared buffer then yields an empty
    // caption and the function still returns false.
    if (legacy::send(frame->hosted().handle, FX_WINDOWCOMPONENT_GET_UNAME_DATA,
                     reinterpret_cast<intptr_t>(frame->hosted().object), reinterpret_cast<intptr_t>(buffer))
        != 0)
        return false;
    caption = legacy::boundedUtf16(buffer, 1024);
    return !caption.isEmpty();
}
} // namespace

// The match is exact and case-sensitive. An empty text finds nothing, because captionOf rejects
// empty captions.
CSplitFrame* CNewSplitter::findComponentForNameContent(const QString& text) const
{
    CSplitFrame* found = nullptr;
    walk([&](CSplitFrame* frame, const CNewSplitter*) {
        QString caption;
        if (captionOf(frame, caption) && caption == text)
            found = frame;
        return found != nullptr;
    });
    return found;
}

CSplitFrame* CNewSplitter::findOwnerInterfaceObj(fxwcGetOwnerForObj& record) const
{
    CModule* module = GetModule();
    void* own = module ? module->OwnInterface() : nullptr;
    CSplitFrame* found = nullptr;
    walk([&](CSplitFrame* frame, const CNewSplitter*) {
        void* handle = frame->hosted().handle;
        if (!handle || handle == own)
            return false;
        // The record is not cleared between frames, so it must arrive with a null owner handle;
        // otherwise the first frame asked would be taken for the owner.
        legacy::send(handle, FX_WINDOWCOMPONENT_GET_OWNER_FOR_OBJ, reinterpret_cast<intptr_t>(&record), 0);
        if (record.owner.handle)
            found = frame;
        return found != nullptr;
    });
    return found;
}

bool CNewSplitter::isObjSystem(const CORE_OBJECT_SYSTEM& object) const
{
    // Handle and object must both match, as one component interface can stand behind several
    // objects.
    return !m_first && !m_second && m_frame && m_frame->hosted().handle == object.handle
           && m_frame->hosted().object == object.object;
}

CSplitFrame* CNewSplitter::findObjSystem(const CORE_OBJECT_SYSTEM& object) const
{
    CSplitFrame* found = nullptr;
    walk([&](CSplitFrame* frame, const CNewSplitter* leaf) {
        if (leaf->isObjSystem(object))
            found = frame;
        return found != nullptr;
    });
    return found;
}

// Appends to what the text already holds, so captions from several calls can be joined: "A" and
// then "B" give both with five spaces between them.
void CNewSplitter::getNameComponentData(QString& text) const
{
    walk([&](CSplitFrame* frame, const CNewSplitter*) {
        QString caption;
        if (captionOf(frame, caption))
            text = text.isEmpty() ? caption : text + QStringLiteral("     ") + caption;
        return false;
    });
}

void CNewSplitter::fillObjectSystem(coreListObjectSystem* list, int& count) const
{
    if (!list)
        return;
    walk([&](CSplitFrame* frame, const CNewSplitter*) {
        // The caller's count is the next free index and the list's own count is its capacity.
        // Entries beyond the capacity are dropped without notice, and the index can run on through
        // several trees.
        if (list->list && count >= 0 && count < list->count) {
            list->list[count] = frame->hosted();
            ++count;
        }
        return false;
    });
}

void CNewSplitter::fillNumberGid(CSplitFrame** frames, int capacity, int& count) const
{
    if (!frames)
        return;
    walk([&](CSplitFrame* frame, const CNewSplitter*) {
        // Same running index as in fillObjectSystem: it must start at 0 or above, and frames
        // beyond the capacity are left out.
        if (count >= 0 && count < capacity)
            frames[count++] = frame;
        return false;
    });
}

void CNewSplitter::ApplySkinData()
{
    walk([](CSplitFrame* frame, const CNewSplitter*) {
        frame->ApplySkinData();
        return false;
    });
}

void CNewSplitter::setControlForFrame(QWidget* mirror)
{
    walk([mirror](CSplitFrame* frame, const CNewSplitter*) {
        if (frame->title())
            frame->title()->setComponentMirror(mirror);
        return false;
    });
}

void CNewSplitter::changeFrameSize()
{
    walk([](CSplitFrame* frame, const CNewSplitter*) {
        frame->sendMessageResize();
        return false;
    });
}

// The found flag is set and not cleared here, so the caller must start it as false.
void CNewSplitter::showFullScreen(CNewSplitter* root, bool& found)
{
    walk([&](CSplitFrame* frame, const CNewSplitter*) {
        if (frame->fullScreen()) {
            frame->setFullScreen(false);
            frame->fullScreenWidget(root);
            found = true;
        }
        return false;
    });
}

void CNewSplitter::setSizeItem()
{
    if (!m_first && !m_second && m_frame)
        m_frame->resize(width(), height());
}

void CNewSplitter::sizeWidgetToChar(const QList<int>& sizes, QString& text) const
{
    for (int i = 0; i < sizes.size(); ++i) {
        if (i > 0)
            text += QLatin1Char(',');
        text += QString::number(sizes[i]);
    }
}

// Appends to the list. A part that is not a number becomes 0, so "300,x,-5" gives 300, 0, 0, and
// the default " " used in loading gives a single 0.
void CNewSplitter::sizeWidgetFromChar(QList<int>& sizes, const QString& text) const
{
    if (text.isEmpty())
        return;
    const QStringList parts = text.split(QLatin1Char(','));
    // No widget is larger than the toolkit's bound, and a splitter takes a
    // negative size as 0: within those bounds two stored sizes add up
    // without overflow.
    for (const QString& part : parts)
        sizes.append(qBound(0, part.toInt(nullptr, 10), QWIDGETSIZE_MAX));
}

// Nodes with one child have nothing to divide, so the sizes go to the first node on the way down
// that has two children. If the path ends at a leaf, nothing is set.
void CNewSplitter::setSizeChild(const QList<int>& sizes)
{
    CNewSplitter* node = this;
    while (node) {
        if (node->m_first && node->m_second) {
            node->setSizes(sizes);
            return;
        }
        if (!node->m_first && !node->m_second)
            return;
        node = node->m_first ? node->m_first : node->m_second;
    }
}

void CNewSplitter::setSizeMain(int total, const QList<int>& sizes)
{
    setSizes(QList<int>{total});
    setSizeChild(sizes);
}

// For two sizes their sum is the total: 300 and 200 give 500 to this splitter, and the pair goes
// on to the first node with two children. Three or more pass a total of 0.
void CNewSplitter::setSizeMainVector(const QList<int>& sizes)
{
    if (sizes.isEmpty())
        return;
    if (sizes.size() == 1)
        setSizeMain(sizes[0], sizes);
    else if (sizes.size() == 2)
        setSizeMain(sizes[0] + sizes[1], sizes);
    else
        setSizeMain(0, sizes);
}

void CNewSplitter::serializeSave(CXMLWorkData* node)
{
    if (!node)
        return;
    // Qt's Horizontal is 1 and Vertical is 2, so 0 and 1 are stored; loading adds the 1 back.
    node->writeInteger("Orientation", int(orientation()) - 1);
    node->writeInteger("IsNode", (m_first || m_second) ? 1 : 0);
    node->writeInteger("FirstChild", m_first ? 1 : 0);
    node->writeInteger("SecondChild", m_second ? 1 : 0);
    const QList<int> current = sizes();
    node->writeInteger("WidgetsCount", current.size());
    QString text;
    sizeWidgetToChar(current, text);
    node->writeString("WidgetsSizes", text);
    for (auto child : {std::make_pair(m_first, "FirstNode"), std::make_pair(m_second, "SecondNode")}) {
        if (!child.first)
            continue;
        std::unique_ptr<CXMLWorkData> childNode(node->createNode(child.second, 1));
        if (!childNode)
            continue;
        child.first->serializeSave(childNode.get());
        // Written after the child's own subtree is filled in. The parameters of the node passed in
        // are left for the caller to write.
        childNode->writeParameters();
    }
    // A leaf's frame writes into the leaf's own node, where serializeLoad hands it the same node
    // to read.
    if (!m_first && !m_second && m_frame)
        m_frame->Serialize(node, 0);
}

// A child needs both its flag and its XML node; if either is missing, or the budget refuses it,
// the slot stays as it is. The slots must be empty on entry, since takeInto would overwrite them.
void CNewSplitter::loadChildren(CXMLWorkData* node, int depth, LoadBudget& budget)
{
    for (auto slot : {std::make_pair(&m_first, "FirstChild"), std::make_pair(&m_second, "SecondChild")}) {
        if (node->readInteger(slot.second, 0) == 0)
            continue;
        std::unique_ptr<CXMLWorkData> child(
            node->getFirstNode(slot.first == &m_first ? "FirstNode" : "SecondNode"));
        if (!child)
            continue;
        if (CNewSplitter* loaded = serializeLoad(child.get(), this, depth + 1, budget)) {
            takeInto(*slot.first, loaded);
            setSplitterWindow();
        }
    }
}

// Here just mode 1 loads and every other value saves. A load started here gets a fresh budget,
// while a direct call of loadTree lets several trees draw on one.
void CNewSplitter::Serialize(CXMLWorkData* node, int mode)
{
    if (!node)
        return;
    if (mode != 1) {
        serializeSave(node);
        return;
    }
    LoadBudget budget;
    loadTree(node, budget);
}

void CNewSplitter::loadTree(CXMLWorkData* node, LoadBudget& budget)
{
    if (!node)
        return;
    // The old subtrees and their frames are destroyed before anything is read, so pointers to them
    // are invalid from here on.
    delete m_first;
    m_first = nullptr;
    delete m_second;
    m_second = nullptr;
    setOrientation(node->readInteger("Orientation", 0) + 1 == int(Qt::Vertical) ? Qt::Vertical : Qt::Horizontal);
    QString text;
    node->readString("WidgetsSizes", QStringLiteral(" "), text);
    QList<int> parsed;
    sizeWidgetFromChar(parsed, text);
    setSizeMainVector(parsed);
    // The copy keeps the amounts for the log text and the earlier refusal. Clearing the flag lets
    // this tree's own refusal be seen; if an earlier tree was refused and this one is not, nothing
    // is logged and the flag still ends as true.
    const LoadBudget allowed = budget;
    budget.refused = false;
    loadChildren(node, 1, budget);
    if (budget.refused)
        LogHelper::ShowLogInfo(LOG_SYSTEM, LOG_WARNING,
                               QStringLiteral("Workspace sheets: a sheet asks for more than the %1 frames and %2 "
                                              "split nodes left to it; what lies beyond is refused")
                                   .arg(allowed.frames)
                                   .arg(allowed.nodes));
    budget.refused = budget.refused || allowed.refused;
}

CNewSplitter* CNewSplitter::serializeLoad(CXMLWorkData* node, QWidget* parent, int depth, LoadBudget& budget)
{
    // Every node costs, with or without a frame: a workspace of empty split
    // nodes cannot build splitters without end. A node is made only while a
    // frame may still be built too, as a tree's first leaf is a frame.
    if (budget.frames <= 0 || budget.nodes <= 0) {
        budget.refused = true;
        return nullptr;
    }
    --budget.nodes;
    // Any stored value other than 1 gives a horizontal splitter.
    const int stored = node->readInteger("Orientation", 0) + 1;
    const Qt::Orientation orientation = stored == int(Qt::Vertical) ? Qt::Vertical : Qt::Horizontal;
    auto* loaded = new CNewSplitter(m_mirror, m_sheets, orientation, nullptr, parent);
    node->readString("WidgetsSizes", QStringLiteral(" "), loaded->m_loadedSizes);
    QList<int> parsed;
    sizeWidgetFromChar(parsed, loaded->m_loadedSizes);
    if (node->readInteger("IsNode", 0) != 0) {
        // A workspace cannot make the tree deeper than the bound: the rest is dropped.
        if (depth < MaxLoadDepth)
            loaded->loadChildren(node, depth, budget);
    } else {
        auto* frame = new CSplitFrame(m_mirror, m_sheets, loaded);
        --budget.frames;
        // The frame gets its place in the leaf before its content is loaded.
        loaded->setFrame(frame);
        frame->Serialize(node, 1);
    }
    // Sizes come last, because a splitter can size just the widgets it already has. The finished
    // node is not yet in a slot; loadChildren puts it there.
    loaded->setSizeMainVector(parsed);
    return loaded;
}
