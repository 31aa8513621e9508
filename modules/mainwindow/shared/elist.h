// The modules' owning doubly linked list of object pointers. The core has a
// list of the same name with other members; these live in their own
// namespace so that a binary linking both keeps one definition of each.
// Not thread-safe: callers that share a list between threads lock around it.
#pragma once

namespace fxlist {

// Objects held by owning nodes derive from this, so a node can delete them
// without knowing their type.
class baseItemElementForList
{
public:
    virtual ~baseItemElementForList();
};

class BaseList
{
public:
    explicit BaseList(baseItemElementForList* data = nullptr);
    ~BaseList();
    BaseList(const BaseList&) = delete;
    BaseList& operator=(const BaseList&) = delete;

    void setNext(BaseList* node) { m_next = node; }
    void setOld(BaseList* node) { m_old = node; }
    BaseList* next() const { return m_next; }
    BaseList* old() const { return m_old; }
    baseItemElementForList* data() const { return m_data; }
    bool owns() const { return m_owns; }
    void setOwns(bool owns) { m_owns = owns; }

    BaseList* addInHeadListElement(BaseList* node);
    BaseList* addInEndListElement(baseItemElementForList* data);
    BaseList* addInListElement(BaseList* node);
    BaseList* addInList(baseItemElementForList* data);
    BaseList* delFromList();
    BaseList* swapObject(BaseList* other);
    BaseList* endElement();
    BaseList* destroyList();

private:
    baseItemElementForList* m_data;
    BaseList* m_next = nullptr;
    BaseList* m_old = nullptr;
    bool m_owns = true;
};

class CEList
{
public:
    CEList() = default;
    virtual ~CEList();
    CEList(const CEList&) = delete;
    CEList& operator=(const CEList&) = delete;

    virtual void freeData();

    int addOne(baseItemElementForList* data, bool owns = true);
    int addInHead(BaseList* node);
    int addAmbNode(BaseList* after, baseItemElementForList* data, bool owns = true);
    void delFromList(BaseList* node);
    BaseList* delFromListSafe(BaseList* node);
    void deleteItems(baseItemElementForList* data);

    BaseList* getWin(const baseItemElementForList* data) const;
    BaseList* getNode(const BaseList* node) const;
    baseItemElementForList* getFirst() const;
    baseItemElementForList* getLast() const;
    int getCountList() const { return m_count; }
    baseItemElementForList* getItemOne(int n) const;
    void swapData(CEList* other);
    BaseList* deleteOne(int n);

    BaseList* head() const { return m_head; }
    BaseList* tail() const { return m_tail; }

private:
    BaseList* nodeAt(int n) const;
    void unlink(BaseList* node);

    BaseList* m_head = nullptr;
    BaseList* m_tail = nullptr;
    int m_count = 0;
};

} // namespace fxlist
