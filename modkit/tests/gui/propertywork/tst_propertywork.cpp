// The older property model's editors: what each copies between its setting
// variable and the page, which changes it reports, and what reaches the
// property service.
#include "modkit/gui/propertywork.h"
#include "modkit/module/module.h"

#include <QtTest>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

// The editors take their texts from the running module when there is one.
CModule* GetModule()
{
    // With no module the editors have to be built and run without its texts, so the tests need no
    // running application.
    return nullptr;
}

namespace {
// One recorded send. Both parameters are kept as raw numbers and are only compared later, because
// the page they point to may be gone by then.
struct Sent
{
    void* target;
    int message;
    FX_WPARAM wparam;
    FX_LPARAM lparam;
    int groupsAtSend; // the page as it was when the message went out
};
// Shared by the whole file: recordSend fills it, init empties it, and a test may clear it midway
// to count from there.
std::vector<Sent> g_sent;
// Only its address matters: it is the target handed to the page, which has to come back with each
// message.
int g_target = 0;

// Stands in for the property service. For the two messages whose wparam is a page, the group count
// is read here, while the page still exists; other messages record -1.
int recordSend(void* target, int message, FX_WPARAM wparam, FX_LPARAM lparam)
{
    int groups = -1;
    if (message == PROPERTY_HIDE_PAGE || message == PROPERTY_RESHOW_ITEM)
        groups = reinterpret_cast<PROPERTY_PAGE*>(wparam)->groupCount;
    g_sent.push_back({target, message, wparam, lparam, groups});
    return 0;
}

int countSent(int message)
{
    int n = 0;
    for (const Sent& sent : g_sent)
        n += sent.message == message ? 1 : 0;
    return n;
}

class Owner : public CStartParamOwner
{
public:
    void saveStartParam() override { ++saves; }
    int saves = 0;
};

// Builds a page with one empty group at index 0, which the editors then fill. Passing nullptr
// gives a page without a service callback.
std::unique_ptr<CPropertyWork> makePage(FX_MESSAGE_CALLBACK send = &recordSend)
{
    auto page = std::make_unique<CPropertyWork>(&g_target, nullptr, nullptr, send);
    CORE_OBJECT_SYSTEM owner = {};
    page->ReInicDatePage("page", "description", "caption", owner);
    page->CreatePropertyGroup("first");
    return page;
}
} // namespace

class TestPropertyWork : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test and each data row, so a message sent while an earlier
    // row's page was destroyed is not counted.
    void init() { g_sent.clear(); }

    void intEditor_data()
    {
        QTest::addColumn<bool>("notify");
        QTest::addColumn<int>("initial");
        QTest::addColumn<int>("applied");
        QTest::addColumn<bool>("flag");

        QTest::newRow("changed, notify") << true << 5 << 7 << true;
        QTest::newRow("changed, no notify") << false << 5 << 7 << false;
        QTest::newRow("unchanged, notify") << true << 5 << 5 << false;
    }
    // Follows one value both ways: the variable reaches the page when the editor is added, and
    // checkParameters copies the page's value back.
    void intEditor()
    {
        QFETCH(bool, notify);
        QFETCH(int, initial);
        QFETCH(int, applied);
        QFETCH(bool, flag);

        auto page = makePage();
        int variable = initial;
        // Declared after the page, so it is destroyed first, while the page it was given still
        // exists.
        CListOnePropery list(page.get());
        auto* editor = new CIntProperty(page.get(), 0, 0, notify, 0, 100, &variable, "n", "h");
        QCOMPARE(editor->item(), 0);
        QCOMPARE(list.addProperty(editor), 1);
        // The page shows the variable's value already, before setParameters has been called.
        QCOMPARE(page->GetPropertyItem(0, 0).toInt(), initial);
        list.setParameters();
        QCOMPARE(countSent(PROPERTY_RESHOW_ITEM), 0);

        page->SetProperty(0, 0, applied);
        stateChangeProperty state;
        list.checkParameters(state);
        // The notify argument governs only the report: with 5 on one side and 7 on the other, the
        // variable becomes 7 either way, but the flag is raised only with notify.
        QCOMPARE(state.changed, flag);
        QCOMPARE(variable, applied);
    }

    void doubleEditor_data()
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::addColumn<bool>("notify");
        QTest::addColumn<double>("initial");
        QTest::addColumn<double>("applied");
        QTest::addColumn<bool>("flag");

        QTest::newRow("changed, notify") << true << 1.5 << 2.25 << true;
        QTest::newRow("changed, no notify") << false << 1.5 << 2.25 << false;
        QTest::newRow("unchanged") << true << 1.5 << 1.5 << false;
        QTest::newRow("NaN before") << true << nan << 1.5 << true;
        // NaN differs from itself, so a value that stayed NaN is still reported as changed.
        QTest::newRow("NaN on both sides") << true << nan << nan << true;
    }
    void doubleEditor()
    {
        QFETCH(bool, notify);
        QFETCH(double, initial);
        QFETCH(double, applied);
        QFETCH(bool, flag);

        auto page = makePage();
        double variable = initial;
        CListOnePropery list(page.get());
        list.addProperty(new CDoubleProperty(page.get(), 0, 0, notify, &variable, "n", "h", 2));
        page->SetProperty(0, 0, applied);
        stateChangeProperty state;
        list.checkParameters(state);
        QCOMPARE(state.changed, flag);
        // An equality check is no use for NaN, so that case is tested by kind and not by value.
        if (std::isnan(applied))
            QVERIFY(std::isnan(variable));
        else
            QCOMPARE(variable, applied);
    }

    void listEditor_data()
    {
        QTest::addColumn<bool>("notify");
        QTest::addColumn<int>("initial");
        QTest::addColumn<int>("shown"); // selected entry in the page after setParameters
        QTest::addColumn<int>("applied");
        QTest::addColumn<int>("variable");
        QTest::addColumn<bool>("flag");

        QTest::newRow("negative shows entry 0, applied 2") << true << -1 << 0 << 2 << 2 << true;
        // Unlike the int and double editors, the list editor reports a change even when notify is
        // false.
        QTest::newRow("flag without notify") << false << 0 << 0 << 1 << 1 << true;
        QTest::newRow("unchanged") << true << 1 << 1 << 1 << 1 << false;
        // Three entries give the indexes 0 to 2. Applying 3 leaves the variable at 1 and raises no
        // flag.
        QTest::newRow("one past the last entry") << true << 1 << 1 << 3 << 1 << false;
        QTest::newRow("negative applied") << true << 1 << 1 << -1 << 1 << false;
    }
    void listEditor()
    {
        QFETCH(bool, notify);
        QFETCH(int, initial);
        QFETCH(int, shown);
        QFETCH(int, applied);
        QFETCH(int, variable);
        QFETCH(bool, flag);

        auto page = makePage();
        int value = initial;
        CListOnePropery list(page.get());
        list.addProperty(
            new CIntListProperty(page.get(), 0, 0, notify, {"one", "two", "three"}, &value, "n", "h", "unused"));
        // For the row that starts at -1 the page shows entry 0, both here and after setParameters.
        QCOMPARE(page->GetPropertyItem(0, 0).toInt(), shown);
        list.setParameters();
        QCOMPARE(page->GetPropertyItem(0, 0).toInt(), shown);

        // Write the applied selection straight into the value block, as the
        // service's copy would carry it, even out of range.
        auto* block = static_cast<PROPERTY_LIST_VALUE*>(page->getPropertyItem(0, 0)->value);
        block->selected = applied;
        stateChangeProperty state;
        list.checkParameters(state);
        QCOMPARE(value, variable);
        QCOMPARE(state.changed, flag);
    }

    void colourPair_data()
    {
        QTest::addColumn<bool>("notify");
        QTest::addColumn<QColor>("applied");
        QTest::addColumn<bool>("flag");

        QTest::newRow("other colour, notify") << true << QColor(10, 20, 30) << true;
        QTest::newRow("other colour, no notify") << false << QColor(10, 20, 30) << false;
        QTest::newRow("same colour") << true << QColor(1, 2, 3) << false;
    }
    void colourPair()
    {
        QFETCH(bool, notify);
        QFETCH(QColor, applied);
        QFETCH(bool, flag);

        auto page = makePage();
        // The second word starts out different from the first, so the checks below can tell that
        // both are written. In the "same colour" row it is overwritten too, though no change is
        // reported.
        coreColorPoints pair = {{qRgb(1, 2, 3), 0x12345678}};
        CListOnePropery list(page.get());
        list.addProperty(new CColorProperty(page.get(), 0, 0, notify, &pair, "n", "h"));
        QCOMPARE(page->GetPropertyItem(0, 0).value<QColor>(), QColor(1, 2, 3));
        page->SetProperty(0, 0, applied);
        stateChangeProperty state;
        list.checkParameters(state);
        QCOMPARE(state.changed, flag);
        // rgb() always carries full alpha, so QColor(10, 20, 30) is stored as 0xff0a141e.
        QCOMPARE(pair.colours[0], uint32_t(applied.rgb()));
        QCOMPARE(pair.colours[1], uint32_t(applied.rgb()));
    }

    void colourWord()
    {
        auto page = makePage();
        // Passing a pointer to long selects the single-word form of the colour editor. Both sides
        // are converted to long the same way, so the comparison holds whether long is 32 or 64
        // bits wide.
        long word = long(qRgb(200, 100, 50));
        CListOnePropery list(page.get());
        list.addProperty(new CColorProperty(page.get(), 0, 0, true, &word, "n", "h"));
        QCOMPARE(page->GetPropertyItem(0, 0).value<QColor>(), QColor(200, 100, 50));
        page->SetProperty(0, 0, QColor(0, 0, 255));
        stateChangeProperty state;
        list.checkParameters(state);
        QVERIFY(state.changed);
        QCOMPARE(word, long(qRgb(0, 0, 255)));
    }

    void boolAnnouncesItsWriteIntDoesNot()
    {
        auto page = makePage();
        bool flag = true;
        int number = 3;
        CListOnePropery list(page.get());
        list.addProperty(new CBoolProperty(page.get(), 0, 0, flag, "b", "h"));
        list.addProperty(new CIntProperty(page.get(), 0, 0, true, 0, 9, &number, "i", "h"));
        QCOMPARE(list.setParameters(), 0);
        // Two editors were set but one message went out, and its lparam names the bool's item: the
        // int editor sends nothing.
        QCOMPARE(int(g_sent.size()), 1);
        QCOMPARE(g_sent[0].message, int(PROPERTY_RESHOW_ITEM));
        QCOMPARE(g_sent[0].target, static_cast<void*>(&g_target));
        QCOMPARE(g_sent[0].wparam, reinterpret_cast<FX_WPARAM>(&page->page()));
        QCOMPARE(g_sent[0].lparam, reinterpret_cast<FX_LPARAM>(page->getPropertyItem(0, 0)));
        QCOMPARE(page->GetPropertyItem(0, 0).toBool(), true);

        page->SetProperty(0, 0, false);
        stateChangeProperty state;
        list.checkParameters(state);
        QVERIFY(!flag);
        // The bool went from true to false without raising the flag. The int editor was built with
        // notify, but its value is still 3, so it reports nothing either.
        QVERIFY(!state.changed);
    }

    void reshowIsSentForAMissingItem()
    {
        auto page = makePage();
        // The group is empty, so there is no item 7. The message goes out all the same with a null
        // item, which a receiver has to expect.
        page->SetPropertyMessage(0, 7, QVariant(1));
        QCOMPARE(countSent(PROPERTY_RESHOW_ITEM), 1);
        QCOMPARE(g_sent[0].lparam, FX_LPARAM(0));
    }

    void deletingThePageHidesItOnceFirst()
    {
        auto page = makePage();
        // With two groups, a count of 2 at the send shows that the hide message leaves before the
        // groups are taken down.
        page->CreatePropertyGroup("second");
        page.reset();
        QCOMPARE(countSent(PROPERTY_HIDE_PAGE), 1);
        QCOMPARE(int(g_sent.size()), 1);
        QCOMPARE(g_sent[0].groupsAtSend, 2);
    }

    void withoutCallbackNothingIsSent()
    {
        auto page = makePage(nullptr);
        bool flag = true;
        CBoolProperty editor(page.get(), 0, 0, flag, "b", "h");
        editor.SetProperty();
        // Asking for the page to be hidden does not drop its items: the value is read back
        // afterwards.
        page->DeletePagePropertyInMain();
        QCOMPARE(page->GetPropertyItem(0, 0).toBool(), true);
        // The editor on the stack outlives the page here, so its destructor must not touch the
        // page.
        page.reset();
        QVERIFY(g_sent.empty());
    }

    void flagsAreOredAcrossEditors_data()
    {
        QTest::addColumn<bool>("preset");
        QTest::addColumn<int>("changedEditor"); // -1 none
        QTest::addColumn<bool>("flag");

        QTest::newRow("second of three changes") << false << 1 << true;
        QTest::newRow("none changes") << false << -1 << false;
        QTest::newRow("flag set before stays") << true << -1 << true;
        QTest::newRow("last changes") << false << 2 << true;
    }
    void flagsAreOredAcrossEditors()
    {
        QFETCH(bool, preset);
        QFETCH(int, changedEditor);
        QFETCH(bool, flag);

        auto page = makePage();
        int values[3] = {1, 2, 3};
        CListOnePropery list(page.get());
        // Three editors share one state, so a later unchanged editor must not clear the flag that
        // an earlier one raised.
        for (int i = 0; i < 3; ++i)
            list.addProperty(new CIntProperty(page.get(), i, 0, true, 0, 100, &values[i], "n", "h"));
        // 50 differs from the starting values 1, 2 and 3, so it counts as a change for whichever
        // editor is picked.
        if (changedEditor >= 0)
            page->SetProperty(0, changedEditor, 50);
        stateChangeProperty state;
        state.changed = preset;
        list.checkParameters(state);
        QCOMPARE(state.changed, flag);
        QVERIFY(!state.changedMore);
        if (changedEditor >= 0)
            QCOMPARE(values[changedEditor], 50);
    }

    void editorWithoutItemSeesAnInvalidValue()
    {
        auto page = makePage();
        int variable = 42;
        CListOnePropery list(page.get());
        // Only group 0 exists, so an editor for group 5 has no item. The invalid value it reads
        // back converts to 0, which replaces 42 and is reported as a change.
        list.addProperty(new CIntProperty(page.get(), 0, 5, true, 0, 100, &variable, "n", "h"));
        list.setParameters();
        stateChangeProperty state;
        list.checkParameters(state);
        QCOMPARE(variable, 0);
        QVERIFY(state.changed);
    }

    void defaultBoxSavesOnceAndClearsItself_data()
    {
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<int>("saves");
        QTest::newRow("ticked") << true << 1;
        QTest::newRow("not ticked") << false << 0;
    }
    void defaultBoxSavesOnceAndClearsItself()
    {
        QFETCH(bool, ticked);
        QFETCH(int, saves);

        auto page = makePage();
        Owner owner;
        CListOnePropery list(page.get());
        list.addProperty(new CDefaultProperty(page.get(), 0, 0, &owner));
        QCOMPARE(page->GetPropertyItem(0, 0).toBool(), false);
        page->SetProperty(0, 0, ticked);
        // Drops what building and ticking sent, so that only the messages of checkParameters are
        // counted.
        g_sent.clear();
        stateChangeProperty state;
        list.checkParameters(state);
        QVERIFY(!state.changed);
        QCOMPARE(owner.saves, saves);
        // A ticked box is cleared on the page and so has to be shown again, once for its one save.
        // An unticked box sends nothing.
        QCOMPARE(countSent(PROPERTY_RESHOW_ITEM), saves);
        QCOMPARE(page->GetPropertyItem(0, 0).toBool(), false);
    }
};

// The moc output is included below because the Q_OBJECT class is declared in this source file and
// not in a header.
QTEST_MAIN(TestPropertyWork)
#include "tst_propertywork.moc"
