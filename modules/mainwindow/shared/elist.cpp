/*
 * A doubly linked list in two layers: BaseList nodes link to each other, and CEList keeps head,
 * tail and count over them. Nodes know nothing of their CEList, so relinking one directly leaves
 * those three fields unchanged; nodes in a list are to be moved through CEList. Deleting a node
 * also deletes its object unless setOwns(false) was called.
 */
#include "modules/mainwindow/shared/elist.h"

#include <utility>

namespace fxlist {

baseItemElementForList::~baseItemElementForList() = default;

BaseList::BaseList(baseItemElementForList* data) : m_data(data)
{
}

// Neighbours are not touched, so a node must be unlinked before it is deleted on its own.
BaseList::~BaseList()
{
    if (m_data && m_owns)
        delete m_data;
}

// Puts node directly before this one: called on C in A, C with B, it gives A, B, C. Links that
// node had before are overwritten.
BaseList* BaseList::addInHeadListElement(BaseList* node)
{
    if (!node)
        return nullptr;
    node->m_old = m_old;
    if (m_old)
        m_old->m_next = node;
    node->m_next = this;
    m_old = node;
    return node;
}

// The new node goes directly after this one, not at the end of the chain: called on A in A, C it
// gives A, new, C.
BaseList* BaseList::addInEndListElement(baseItemElementForList* data)
{
    if (!data)
        return nullptr;
    auto* node = new BaseList(data);
    node->m_next = m_next;
    if (m_next)
        m_next->m_old = node;
    node->m_old = this;
    m_next = node;
    return node;
}

// node keeps its own next link, so a whole chain can be joined on by its first node.
BaseList* BaseList::addInListElement(BaseList* node)
{
    if (!node)
        return nullptr;
    BaseList* last = endElement();
    last->m_next = node;
    node->m_old = last;
    return node;
}

// A node without an object takes the data itself, so a chain begun with an empty node has no blank
// first entry.
BaseList* BaseList::addInList(baseItemElementForList* data)
{
    if (!data)
        return nullptr;
    if (!m_data)
        m_data = data;
    else
        endElement()->addInEndListElement(data);
    return this;
}

// Closes the gap and returns the node that followed, or null at the end. This node stays alive
// with its object.
BaseList* BaseList::delFromList()
{
    if (m_old)
        m_old->m_next = m_next;
    if (m_next)
        m_next->m_old = m_old;
    BaseList* following = m_next;
    m_next = nullptr;
    m_old = nullptr;
    return following;
}

BaseList* BaseList::swapObject(BaseList* other)
{
    if (other && other != this)
        std::swap(m_data, other->m_data);
    return this;
}

BaseList* BaseList::endElement()
{
    BaseList* node = this;
    while (node->m_next)
        node = node->m_next;
    return node;
}

// Deletes the nodes after this one; this node and those before it stay.
BaseList* BaseList::destroyList()
{
    BaseList* node = m_next;
    m_next = nullptr;
    while (node) {
        BaseList* following = node->m_next;
        delete node;
        node = following;
    }
    return this;
}

CEList::~CEList()
{
    // Runs this class's own freeData: a derived list is already gone here.
    CEList::freeData();
}

void CEList::freeData()
{
    BaseList* node = m_head;
    while (node) {
        // Read before the delete, which takes the link with it.
        BaseList* following = node->next();
        delete node;
        node = following;
    }
    m_head = nullptr;
    m_tail = nullptr;
    m_count = 0;
}

int CEList::addOne(baseItemElementForList* data, bool owns)
{
    if (!data)
        return 0;
    auto* node = new BaseList(data);
    node->setOwns(owns);
    if (m_tail) {
        m_tail->setNext(node);
        node->setOld(m_tail);
    } else {
        m_head = node;
    }
    m_tail = node;
    ++m_count;
    return 0;
}

// The list takes the node over and will delete it. The node must not be in another chain, as both
// its links are overwritten.
int CEList::addInHead(BaseList* node)
{
    if (!node)
        return 0;
    node->setOld(nullptr);
    node->setNext(m_head);
    if (m_head)
        m_head->setOld(node);
    else
        m_tail = node;
    m_head = node;
    ++m_count;
    return 0;
}

// With after, the object goes behind that node and the result is 1; with a null after it goes to
// the front and the result is 0, as it is for null data.
int CEList::addAmbNode(BaseList* after, baseItemElementForList* data, bool owns)
{
    // Without an object there is no node to count; counting one anyway would
    // leave the count past the end of the chain.
    if (!data)
        return 0;
    if (after) {
        BaseList* node = after->addInEndListElement(data);
        node->setOwns(owns);
        if (after == m_tail || m_count == 1)
            m_tail = node;
        ++m_count;
        return 1;
    }
    if (!m_head)
        return addOne(data, owns);
    auto* node = new BaseList(data);
    node->setOwns(owns);
    return addInHead(node);
}

// Head and tail must move first, because delFromList clears the links they are read from. The node
// must belong to this list; that is not checked here.
void CEList::unlink(BaseList* node)
{
    if (node == m_head)
        m_head = node->next();
    if (node == m_tail)
        m_tail = node->old();
    node->delFromList();
    --m_count;
}

void CEList::delFromList(BaseList* node)
{
    if (!node)
        return;
    unlink(node);
    delete node;
}

// Unlinks without deleting; the caller then owns the node and, through it, the object.
BaseList* CEList::delFromListSafe(BaseList* node)
{
    if (!node)
        return nullptr;
    unlink(node);
    return node;
}

// Removes the first node holding this object; a further node with the same pointer stays.
void CEList::deleteItems(baseItemElementForList* data)
{
    if (BaseList* node = getWin(data))
        delFromList(node);
}

BaseList* CEList::getWin(const baseItemElementForList* data) const
{
    for (BaseList* node = m_head; node; node = node->next())
        if (node->data() == data)
            return node;
    return nullptr;
}

// Only compares addresses and never reads through wanted, so it can tell whether a pointer is
// still in the list.
BaseList* CEList::getNode(const BaseList* wanted) const
{
    if (!wanted)
        return nullptr;
    for (BaseList* node = m_head; node; node = node->next())
        if (node == wanted)
            return node;
    return nullptr;
}

baseItemElementForList* CEList::getFirst() const
{
    return m_head ? m_head->data() : nullptr;
}

baseItemElementForList* CEList::getLast() const
{
    return m_tail ? m_tail->data() : nullptr;
}

// Counts from 0: with three nodes, n = 2 gives the last and n = 3 gives null.
BaseList* CEList::nodeAt(int n) const
{
    if (!m_head || n < 0 || n >= m_count)
        return nullptr;
    BaseList* node = m_head;
    for (int i = 0; i < n && node; ++i)
        node = node->next();
    return node;
}

baseItemElementForList* CEList::getItemOne(int n) const
{
    BaseList* node = nodeAt(n);
    return node ? node->data() : nullptr;
}

// Nodes hold no pointer to their list, so exchanging these three fields moves all contents without
// copying.
void CEList::swapData(CEList* other)
{
    if (!other)
        return;
    std::swap(m_head, other->m_head);
    std::swap(m_tail, other->m_tail);
    std::swap(m_count, other->m_count);
}

// The node is unlinked but not deleted; the caller must delete it. Null when n is out of range.
BaseList* CEList::deleteOne(int n)
{
    BaseList* node = nodeAt(n);
    if (node)
        unlink(node);
    return node;
}

} // namespace fxlist
