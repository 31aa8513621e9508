// The owning list: order and links after every kind of insertion and
// removal, who deletes the objects, and removal while walking the chain.
#include "modules/mainwindow/shared/elist.h"

#include <QtTest>

using fxlist::baseItemElementForList;
using fxlist::BaseList;
using fxlist::CEList;

namespace {

// Counts the live objects so a test sees which ones a list deleted.
class CItem : public baseItemElementForList
{
public:
    // The raise here pairs with the drop in the destructor, so alive equals the number of objects
    // not yet deleted.
    explicit CItem(int id) : id(id) { ++alive; }
    ~CItem() override { --alive; }
    const int id;
    static int alive;
};
int CItem::alive = 0;

// Gives -1 for null, which no item here has as its id, so a missing object can be compared like
// any other value. The static_cast holds only because the lists in these tests are filled with
// CItem objects alone.
int idOf(const baseItemElementForList* data)
{
    return data ? static_cast<const CItem*>(data)->id : -1;
}

// The ids from head to tail, after checking that the links agree with each
// other and with the count.
QList<int> walk(const CEList& list)
{
    // Failures go through qFail because the QFAIL macro does a bare return, which a function
    // returning a list can't have. qFail only records the failure, so the walk goes on and still
    // returns ids.
    QList<int> ids;
    if (!list.head() || !list.tail()) {
        // Reached when at least one end is null. If just one is null, or the count isn't zero, the
        // empty state is inconsistent.
        if (list.head() || list.tail() || list.getCountList() != 0)
            QTest::qFail("head and tail are not both null in an empty list", __FILE__, __LINE__);
        return ids;
    }
    if (list.head()->old())
        QTest::qFail("the head has a predecessor", __FILE__, __LINE__);
    const BaseList* previous = nullptr;
    for (const BaseList* node = list.head(); node; node = node->next()) {
        if (node->old() != previous)
            QTest::qFail("old does not mirror next", __FILE__, __LINE__);
        ids << idOf(node->data());
        previous = node;
        // Stops a chain that loops back on itself. With a count of 3 the walk ends after the
        // fourth id, and the size check below then reports 4 against 3.
        if (ids.size() > list.getCountList())
            break;
    }
    if (previous != list.tail())
        QTest::qFail("the chain does not end at the tail", __FILE__, __LINE__);
    if (ids.size() != list.getCountList())
        QTest::qFail("the count differs from the chain", __FILE__, __LINE__);
    return ids;
}

// Ids start at 1, so the object at index i has id i + 1. A count of 0 leaves the list empty.
void fill(CEList& list, int count)
{
    for (int id = 1; id <= count; ++id)
        list.addOne(new CItem(id));
}

// Null when no node has the id; removal() dereferences the result, so its rows must name an id
// from 1 to count.
BaseList* nodeOf(const CEList& list, int id)
{
    for (BaseList* node = list.head(); node; node = node->next())
        if (idOf(node->data()) == id)
            return node;
    return nullptr;
}

} // namespace

class TestLists : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test function and data row, so objects leaked by a failed test don't upset
    // the count of the next one.
    void init() { CItem::alive = 0; }
    // Runs after the test function has returned and its local lists are destroyed, so anything
    // still alive was deleted by neither list nor test.
    void cleanup() { QCOMPARE(CItem::alive, 0); }

    void append();
    void removal_data();
    void removal();
    void removalDuringWalk();
    void itemByIndex_data();
    void itemByIndex();
    void ownership_data();
    void ownership();
    void insertAfter_data();
    void insertAfter();
    void findAndDelete();
    void headInsertAndSwap();
    void chainOperations();
};

void TestLists::append()
{
    CEList list;
    list.addOne(nullptr);
    QCOMPARE(walk(list), QList<int>());
    list.addOne(new CItem(1));
    QCOMPARE(list.head(), list.tail());
    QCOMPARE(list.getCountList(), 1);
    list.addOne(new CItem(2));
    list.addOne(new CItem(3));
    QCOMPARE(walk(list), (QList<int>{1, 2, 3}));
    QCOMPARE(idOf(list.getFirst()), 1);
    QCOMPARE(idOf(list.getLast()), 3);
}

void TestLists::removal_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("removed");
    QTest::addColumn<bool>("safe");
    QTest::addColumn<QList<int>>("left");

    // Runs the four positions once per removal method, giving eight rows with the same expected
    // remainder for both.
    for (bool safe : {false, true}) {
        const QByteArray how = safe ? " kept" : " deleted";
        QTest::newRow(("only node" + how).constData()) << 1 << 1 << safe << QList<int>();
        QTest::newRow(("head" + how).constData()) << 3 << 1 << safe << QList<int>{2, 3};
        QTest::newRow(("middle" + how).constData()) << 3 << 2 << safe << QList<int>{1, 3};
        QTest::newRow(("tail" + how).constData()) << 3 << 3 << safe << QList<int>{1, 2};
    }
}

void TestLists::removal()
{
    QFETCH(int, count);
    QFETCH(int, removed);
    QFETCH(bool, safe);
    QFETCH(QList<int>, left);

    CEList list;
    fill(list, count);
    BaseList* node = nodeOf(list, removed);
    if (safe) {
        // The safe variant unlinks the node and hands it back undeleted, so the object count must
        // not drop yet.
        QCOMPARE(list.delFromListSafe(node), node);
        QCOMPARE(CItem::alive, count);
        QVERIFY(!node->next() && !node->old());
        // The caller owns the node now. Deleting it must take its object along, which brings both
        // branches to count - 1.
        delete node;
    } else {
        list.delFromList(node);
    }
    QCOMPARE(CItem::alive, count - 1);
    QCOMPARE(walk(list), left);
    QVERIFY(!list.getNode(node));
    list.delFromList(nullptr);
    QCOMPARE(list.delFromListSafe(nullptr), nullptr);
    QCOMPARE(walk(list), left);
}

void TestLists::removalDuringWalk()
{
    CEList list;
    fill(list, 7);
    for (BaseList* node = list.head(); node;) {
        // The successor has to be read first, since delFromList deletes the node and its links
        // with it.
        BaseList* following = node->next();
        // Odd ids out of 1 to 7 cover the head (1), inner nodes (3, 5) and the tail (7) in a
        // single walk.
        if (idOf(node->data()) % 2 == 1)
            list.delFromList(node);
        node = following;
    }
    QCOMPARE(walk(list), (QList<int>{2, 4, 6}));
    QCOMPARE(CItem::alive, 3);

    // Takes an index, not an id: in 2, 4, 6 index 1 holds 4. The node comes back detached and the
    // test must delete it.
    BaseList* taken = list.deleteOne(1);
    QCOMPARE(idOf(taken->data()), 4);
    QCOMPARE(walk(list), (QList<int>{2, 6}));
    delete taken;
    // Two nodes remain, so index 2 is just past the end.
    QCOMPARE(list.deleteOne(2), nullptr);
    QCOMPARE(list.deleteOne(-1), nullptr);
}

void TestLists::itemByIndex_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("id");

    QTest::newRow("first") << 3 << 0 << 1;
    QTest::newRow("last") << 3 << 2 << 3;
    QTest::newRow("count") << 3 << 3 << -1;
    QTest::newRow("minus one") << 3 << -1 << -1;
    QTest::newRow("empty list") << 0 << 0 << -1;
}

void TestLists::itemByIndex()
{
    QFETCH(int, count);
    QFETCH(int, index);
    QFETCH(int, id);

    CEList list;
    fill(list, count);
    QCOMPARE(idOf(list.getItemOne(index)), id);
}

void TestLists::ownership_data()
{
    QTest::addColumn<bool>("owns");
    QTest::addColumn<int>("aliveAfterFree");

    QTest::newRow("owning nodes delete") << true << 0;
    QTest::newRow("borrowing nodes keep") << false << 3;
}

void TestLists::ownership()
{
    QFETCH(bool, owns);
    QFETCH(int, aliveAfterFree);

    QList<CItem*> items;
    for (int id = 1; id <= 3; ++id)
        items << new CItem(id);

    // Allocated on the heap so the destructor can run inside the test and the count be checked
    // right after it.
    auto* list = new CEList;
    for (CItem* item : items)
        list->addOne(item, owns);
    list->freeData();
    QCOMPARE(walk(*list), QList<int>());
    QCOMPARE(CItem::alive, aliveAfterFree);

    if (!owns) {
        // The destructor frees like freeData: borrowed objects stay.
        for (CItem* item : items)
            list->addOne(item, owns);
        // Ownership belongs to the node, not the list: among three borrowed objects only this
        // owned one goes with the list, leaving 3 alive.
        list->addAmbNode(list->head(), new CItem(4), true);
        delete list;
        QCOMPARE(CItem::alive, 3);
        qDeleteAll(items);
    } else {
        delete list;
    }
}

void TestLists::insertAfter_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("after"); // 0: no node given
    QTest::addColumn<bool>("withData");
    // 1 only for an insertion behind a given node. Without a node the object still goes in at the
    // front, yet the result is 0, the same as when there is no object.
    QTest::addColumn<int>("result");
    QTest::addColumn<QList<int>>("order");

    QTest::newRow("after the tail") << 3 << 3 << true << 1 << QList<int>{1, 2, 3, 9};
    QTest::newRow("after the head") << 3 << 1 << true << 1 << QList<int>{1, 9, 2, 3};
    QTest::newRow("after the only node") << 1 << 1 << true << 1 << QList<int>{1, 9};
    QTest::newRow("no node, empty list") << 0 << 0 << true << 0 << QList<int>{9};
    QTest::newRow("no node, in front") << 2 << 0 << true << 0 << QList<int>{9, 1, 2};
    QTest::newRow("no object after a node") << 2 << 2 << false << 0 << QList<int>{1, 2};
    QTest::newRow("no object, no node") << 2 << 0 << false << 0 << QList<int>{1, 2};
}

void TestLists::insertAfter()
{
    QFETCH(int, count);
    QFETCH(int, after);
    QFETCH(bool, withData);
    QFETCH(int, result);
    QFETCH(QList<int>, order);

    CEList list;
    fill(list, count);
    CItem* item = withData ? new CItem(9) : nullptr;
    QCOMPARE(list.addAmbNode(after ? nodeOf(list, after) : nullptr, item), result);
    QCOMPARE(walk(list), order);
    QCOMPARE(idOf(list.getLast()), order.last());
}

void TestLists::findAndDelete()
{
    CEList list;
    fill(list, 3);
    // Lives on the stack and never enters the list, so deleteItems must leave it alone.
    CItem stranger(7);
    baseItemElementForList* second = list.getItemOne(1);
    QCOMPARE(list.getWin(second), nodeOf(list, 2));
    QCOMPARE(list.getWin(&stranger), nullptr);
    list.deleteItems(&stranger);
    QCOMPARE(walk(list), (QList<int>{1, 2, 3}));
    list.deleteItems(second);
    QCOMPARE(walk(list), (QList<int>{1, 3}));
    BaseList foreign;
    QCOMPARE(list.getNode(&foreign), nullptr);
    QCOMPARE(list.getNode(list.tail()), list.tail());
    QCOMPARE(CItem::alive, 3); // the two left and the stranger
}

void TestLists::headInsertAndSwap()
{
    CEList list;
    list.addInHead(nullptr);
    // Takes a ready node instead of an object; adding 2 and then 1 yields 1, 2.
    list.addInHead(new BaseList(new CItem(2)));
    QCOMPARE(list.head(), list.tail());
    list.addInHead(new BaseList(new CItem(1)));
    QCOMPARE(walk(list), (QList<int>{1, 2}));

    CEList other;
    fill(other, 3);
    // The lengths differ, 2 against 3, so walk() also proves that the counts moved along with the
    // chains.
    list.swapData(&other);
    list.swapData(nullptr);
    QCOMPARE(walk(list), (QList<int>{1, 2, 3}));
    QCOMPARE(walk(other), (QList<int>{1, 2}));
}

void TestLists::chainOperations()
{
    // A bare chain without a CEList. This first node is on the stack, so destroyList must not
    // delete it.
    BaseList head;
    QCOMPARE(head.addInList(nullptr), nullptr);
    QCOMPARE(head.addInList(new CItem(1)), &head); // an empty node takes the object itself
    head.addInList(new CItem(3));
    QCOMPARE(idOf(head.data()), 1);
    QCOMPARE(idOf(head.endElement()->data()), 3);

    // The new node lands directly behind head, not at the end: 1, 3 becomes 1, 2, 3.
    BaseList* middle = head.addInEndListElement(new CItem(2));
    QCOMPARE(middle->old(), &head);
    QCOMPARE(idOf(middle->next()->data()), 3);
    QCOMPARE(head.addInEndListElement(nullptr), nullptr);

    auto* front = new BaseList(new CItem(0));
    // Goes in before middle, so the chain reads 1, 0, 2, 3.
    QCOMPARE(middle->addInHeadListElement(front), front);
    QCOMPARE(head.next(), front);
    QCOMPARE(front->next(), middle);
    QCOMPARE(middle->addInHeadListElement(nullptr), nullptr);

    // Only the objects trade places while the links stay, giving 1, 2, 0, 3. Swapping a node with
    // itself must change nothing.
    middle->swapObject(front);
    QCOMPARE(idOf(front->data()), 2);
    QCOMPARE(idOf(middle->data()), 0);
    middle->swapObject(middle);
    QCOMPARE(idOf(middle->data()), 0);

    // Called on a node, this unlinks it and returns its successor without deleting it, hence the
    // delete below. The chain is now 1, 0, 3.
    QCOMPARE(front->delFromList(), middle);
    QCOMPARE(head.next(), middle);
    QCOMPARE(middle->old(), &head);
    delete front;

    auto* tail = new BaseList(new CItem(4));
    QCOMPARE(head.addInListElement(tail), tail);
    QCOMPARE(head.endElement(), tail);
    // With 4 appended the chain is 1, 0, 3, 4, so the tail's predecessor must be the third node.
    QCOMPARE(tail->old()->data(), head.next()->next()->data());

    // Deletes the nodes behind head with objects 0, 3 and 4. Object 1 stays until head leaves
    // scope, so one is still alive.
    QCOMPARE(head.destroyList(), &head);
    QCOMPARE(head.next(), nullptr);
    QCOMPARE(CItem::alive, 1);
}

// The Q_OBJECT class is defined in this source file, so its moc output has to be included after
// it.
QTEST_MAIN(TestLists)
#include "tst_lists.moc"
