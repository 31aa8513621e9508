// The core's property editors against a real page with a recording send
// callback: what each adds to the page, what a page value does to its
// target and flags, and what a refresh sends.
#include "core/app/coreexception.h"
#include "core/props/oneproperty.h"
#include "modkit/records/propertyrecords.h"

#include <QColor>
#include <QtTest>

#include <cstring>
#include <functional>
#include <memory>



namespace {
// The two parameters are addresses kept as numbers. The tests compare them and do not read through
// them, so a record may outlive the object it names.
struct Sent
{
    int message;
    FX_WPARAM wparam;
    FX_LPARAM lparam;
};
// Shared by all pages of the program. A new Page empties it, and tests clear it again just before
// the step whose messages they count.
QList<Sent> g_sent;

// Logs the message and answers 0 without filling anything in, so the page behaves as if no core
// were there to supply texts.
int recordSend(void*, int message, FX_WPARAM wparam, FX_LPARAM lparam)
{
    g_sent << Sent{message, wparam, lparam};
    return 0;
}

// The order of the members matters: group is created by work, so work must come first. The
// constructor body runs after both, which drops whatever was sent while the group was set up.
struct Page
{
    CPropertyWork work{nullptr, nullptr, nullptr, &recordSend};
    int group = work.CreatePropertyGroup("Group");
    Page() { g_sent.clear(); }
    // Reads the value back from the page, not from the editor or its target, so it shows what a
    // user would see.
    QVariant shown(const coreprop::COneProperty& editor) const { return work.GetPropertyItem(group, editor.item()); }
};

const QStringList Abc{"a", "b", "c"};
const QStringList Styles{"No solid", "Solid", "Dash"};
} // namespace

class TestPropEditors : public QObject
{
    Q_OBJECT

private slots:
    // One row per editor and case: the editor built on a page, the value
    // the page then shows, a value applied, and the target and first flag
    // it leaves.
    void changeValue_data()
    {
        // The number selects the editor built by the switch in changeValue.
        QTest::addColumn<int>("editorCase");
        QTest::addColumn<int>("startTarget");
        QTest::addColumn<QVariant>("shownAtStart");
        QTest::addColumn<QVariant>("applied");
        QTest::addColumn<int>("endTarget");
        QTest::addColumn<bool>("reported");
        // This list stores positions counted from 1: choosing position 2 leaves 3 in the target. A
        // target of 0 matches no choice and shows the first one.
        QTest::newRow("int list, target 0, third choice") << 0 << 0 << QVariant(0) << QVariant(2) << 3 << true;
        // Target 2 shows position 1. Position 3 lies past the three choices, so the target stays
        // and no change is reported.
        QTest::newRow("int list, out of range") << 0 << 2 << QVariant(1) << QVariant(3) << 2 << false;
        // 25 is none of the codes, so the first choice is shown; choosing position 1 then stores
        // the second code, 20.
        QTest::newRow("codes 10 20 30, target 25") << 1 << 25 << QVariant(0) << QVariant(1) << 20 << true;
        // Choosing what is already stored is not reported as a change.
        QTest::newRow("codes, the same code") << 1 << 20 << QVariant(1) << QVariant(1) << 20 << false;
        QTest::newRow("no codes never change") << 2 << 25 << QVariant(0) << QVariant(1) << 25 << false;
        // Pen styles count from 0, and a text is turned into its position: "Solid" stands at 1 in
        // Styles, so the target becomes 1.
        QTest::newRow("pen style by text") << 3 << 2 << QVariant(2) << QVariant("Solid") << 1 << true;
        QTest::newRow("pen style by position") << 3 << 2 << QVariant(2) << QVariant(0) << 0 << true;
        QTest::newRow("pen style unknown text") << 3 << 2 << QVariant(2) << QVariant("Dot") << 2 << false;
        // The box swaps the target between its on value 7 and its off value 3, but leaves the
        // first flag unset although the target changes.
        QTest::newRow("check on") << 4 << 3 << QVariant(false) << QVariant(true) << 7 << false;
        QTest::newRow("check off") << 4 << 7 << QVariant(true) << QVariant(false) << 3 << false;
        // The target holds a field's code, not its position: 3 is the code at position 1, and
        // choosing position 2 stores 7.
        QTest::newRow("field by position") << 5 << 3 << QVariant(1) << QVariant(2) << 7 << true;
        QTest::newRow("field outside the table") << 5 << 3 << QVariant(1) << QVariant(3) << 3 << false;
    }
    void changeValue()
    {
        QFETCH(int, editorCase);
        QFETCH(int, startTarget);
        QFETCH(QVariant, shownAtStart);
        QFETCH(QVariant, applied);
        QFETCH(int, endTarget);
        QFETCH(bool, reported);
        Page page;
        int target = startTarget;
        static const int32_t codes[] = {10, 20, 30};
        static const coreprop::FieldListEntry fields[] = {{"Open", 0, {}}, {"Close", 3, {}}, {"(H+L)/2", 7, {}}};
        // Declared after the page and the target, so it is destroyed before the things it points
        // to.
        std::unique_ptr<coreprop::COneProperty> editor;
        switch (editorCase) {
        case 0: editor.reset(new coreprop::CIntListProperty(&page.work, 1, page.group, false, Abc, &target, "n", "h")); break;
        case 1:
            editor.reset(new coreprop::CIntListToListProperty(&page.work, 1, page.group, false, Abc, codes, 3, &target, "n", "h"));
            break;
        case 2:
            editor.reset(new coreprop::CIntListToListProperty(&page.work, 1, page.group, false, Abc, nullptr, 0, &target, "n", "h"));
            break;
        case 3: editor.reset(new coreprop::CTypeLineListProperty(&page.work, 1, page.group, false, Styles, &target, "n", "h")); break;
        case 4: editor.reset(new coreprop::CCheckIntProperty(&page.work, 1, page.group, true, &target, 7, 3, "n", "h")); break;
        case 5:
            editor.reset(new coreprop::CFieldListProperty(&page.work, 1, page.group, false, fields, 3, &target, "n", "h"));
            break;
        }
        QVERIFY(editor->item() >= 0);
        QCOMPARE(page.shown(*editor), shownAtStart);
        stateChangeProperty state;
        editor->changeValue(applied, state);
        QCOMPARE(target, endTarget);
        QCOMPARE(state.changed, reported);
        // None of these editors raises the second flag, whatever the row.
        QVERIFY(!state.changedMore);
    }

    // Refresh writes the value into the page and sends 10053 with the page's
    // own record and the item written; the pen-style list sends nothing.
    void refreshSendsThePagesOwnRecord()
    {
        Page page;
        int number = 4;
        double real = 2.5;
        // The bytes below the top one are red, green and blue, so the page must show the colour
        // 10, 20, 30 (hex).
        long colour = long(0xFF102030);
        coreColorPoints pair = {{0xFF405060u, 0xFF405060u}};
        int listTarget = 3;
        int penTarget = 1;
        int checked = 7;
        int owner = 0;
        std::vector<std::unique_ptr<coreprop::COneProperty>> editors;
        editors.emplace_back(new coreprop::CIntProperty(&page.work, 1, page.group, true, 0, 10, &number, "n", "h"));
        editors.emplace_back(new coreprop::CDoubleProperty(&page.work, 1, page.group, true, &real, "n", "h"));
        editors.emplace_back(new coreprop::CColorProperty(&page.work, 1, page.group, true, &colour, "n", "h"));
        editors.emplace_back(new coreprop::CColorProperty(&page.work, 1, page.group, true, &pair, "n", "h"));
        editors.emplace_back(new coreprop::CDefaultProperty(&page.work, 1, page.group, &owner));
        editors.emplace_back(new coreprop::CIntListProperty(&page.work, 1, page.group, false, Abc, &listTarget, "n", "h"));
        editors.emplace_back(new coreprop::CCheckIntProperty(&page.work, 1, page.group, false, &checked, 7, 3, "n", "h"));
        // The expected values are in page terms, in the order of the editors: list target 3
        // appears as position 2, and 7 is the on value, so the box is ticked.
        const QList<QVariant> expected = {QVariant(4), QVariant(2.5), QVariant(QColor(0x10, 0x20, 0x30)),
                                          QVariant(QColor(0x40, 0x50, 0x60)), QVariant(false), QVariant(2), QVariant(true)};
        number = 4;
        for (size_t i = 0; i < editors.size(); ++i) {
            // Emptied for every editor, so a size of 1 means exactly one message for one refresh.
            g_sent.clear();
            editors[i]->RefreshProperty();
            QCOMPARE(g_sent.size(), 1);
            QCOMPARE(g_sent.first().message, int(PROPERTY_RESHOW_ITEM));
            // The receiver gets the address of the page's record itself, not of a copy; the same
            // goes for the item below.
            QCOMPARE(g_sent.first().wparam, reinterpret_cast<FX_WPARAM>(&page.work.page()));
            QCOMPARE(g_sent.first().lparam,
                     reinterpret_cast<FX_LPARAM>(page.work.getPropertyItem(page.group, editors[i]->item())));
            const QVariant shown = page.shown(*editors[i]);
            // Colours are compared by rgb(), which leaves out alpha and the way a QColor stores
            // its value; comparing the variants would include both.
            if (expected[int(i)].userType() == QMetaType::QColor)
                QCOMPARE(shown.value<QColor>().rgb(), expected[int(i)].value<QColor>().rgb());
            else
                QCOMPARE(shown, expected[int(i)]);
        }
        // The off value clears the box.
        checked = 3;
        editors.back()->RefreshProperty();
        QCOMPARE(page.shown(*editors.back()), QVariant(false));

        // The kit's list calls the refresh of every editor.
        g_sent.clear();
        coreprop::CTypeLineListProperty pen(&page.work, 1, page.group, false, Styles, &penTarget, "n", "h");
        // The pen list accepts the same call but sends nothing, while the integer editor below
        // sends one message.
        pen.ReInicWidget();
        QCOMPARE(g_sent.size(), 0);
        editors[0]->ReInicWidget();
        QCOMPARE(g_sent.size(), 1);
    }

    // The defaults box clears itself at once when it has an object.
    void defaultBox()
    {
        Page page;
        int owner = 0;
        coreprop::CDefaultProperty withObject(&page.work, 1, page.group, &owner);
        coreprop::CDefaultProperty without(&page.work, 1, page.group, nullptr);
        // Named by its key while no core answers texts.
        const PROPERTY* item = page.work.getPropertyItem(page.group, withObject.item());
        QCOMPARE(QString::fromUtf16(reinterpret_cast<const char16_t*>(item->name)), QString("C0035SetAsDef"));
        // Both boxes are ticked in the page first, because changeValue receives its value
        // separately. Without this a box that was never ticked would look cleared.
        page.work.SetProperty(page.group, withObject.item(), QVariant(true));
        page.work.SetProperty(page.group, without.item(), QVariant(true));
        g_sent.clear();
        QVariant ticked(true);
        stateChangeProperty state;
        // Set beforehand, so the check below proves that changeValue resets the flag and does not
        // merely leave it alone.
        state.changed = true;
        withObject.changeValue(ticked, state);
        QVERIFY(!state.changed);
        QCOMPARE(page.shown(withObject), QVariant(false));
        QCOMPARE(g_sent.size(), 1);
        // Without an object the box keeps its tick and sends nothing, so the count stays at 1.
        without.changeValue(ticked, state);
        QCOMPARE(page.shown(without), QVariant(true));
        QCOMPARE(g_sent.size(), 1);
    }

    void texts_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("mov 0") << "mov" << 0 << "SMA";
        QTest::newRow("mov 3") << "mov" << 3 << "EMA";
        QTest::newRow("field 4") << "field" << 4 << "Open";
        QTest::newRow("field 11") << "field" << 11 << "(O+H+L+C)/4";
        QTest::newRow("pen 5") << "pen" << 5 << "DashDotDot";
        // 6 lies past the last dash style and is answered with "No solid".
        QTest::newRow("pen 6") << "pen" << 6 << "No solid";
    }
    void texts()
    {
        QFETCH(QString, function);
        QFETCH(int, code);
        QFETCH(QString, text);
        // Starts with a text that no row expects, so a function that leaves it untouched is
        // noticed.
        QString out = "x";
        QString& answered = function == "mov" ? coreprop::getMovCode(out, code)
            : function == "field"             ? coreprop::getFieldForCode(out, code)
                                              : coreprop::getTypeShowLine(out, code);
        // The functions return the very string they were given, which is why the addresses are
        // compared.
        QCOMPARE(&answered, &out);
        QCOMPARE(out, text);
    }

    // Case does not matter, but the whole name must match: "CLOSED" is refused although it begins
    // with a field name. Null is answered with false.
    void candleFieldNames()
    {
        QVERIFY(coreprop::isCandleFieldName("close"));
        QVERIFY(coreprop::isCandleFieldName("Value"));
        QVERIFY(!coreprop::isCandleFieldName("CLOSED"));
        QVERIFY(!coreprop::isCandleFieldName(nullptr));
        // Read within 254 bytes: a longer name is cut there.
        QByteArray padded(300, ' ');
        // The name occupies bytes 250 to 253, behind 250 blanks, and is not accepted.
        std::memcpy(padded.data() + 250, "OPEN", 4);
        QVERIFY(!coreprop::isCandleFieldName(padded.constData()));
        QByteArray cut(300, 'x');
        std::memcpy(cut.data(), "HIGH", 4);
        // memcpy brought no terminator, so one is set here; the x characters behind it must not
        // count.
        cut[4] = 0;
        QVERIFY(coreprop::isCandleFieldName(cut.constData()));
    }

    // A field name that fills its 256 bytes is read within them.
    void fieldNamesWithinTheirBytes()
    {
        Page page;
        coreprop::FieldListEntry fields[2];
        // Leaves no zero byte in the names, so reading one as an ordinary C string would run past
        // its field. The codes are set afterwards, since the fill covers them too.
        std::memset(fields, 'Z', sizeof(fields));
        fields[0].code = 1;
        fields[1].code = 2;
        int target = 2;
        coreprop::CFieldListProperty editor(&page.work, 1, page.group, false, fields, 2, &target, "n", "h");
        PROPERTY* item = page.work.getPropertyItem(page.group, editor.item());
        QVERIFY(item);
        // Target 2 is the code of the second entry, so position 1 is shown despite the
        // unterminated names.
        QCOMPARE(page.shown(editor), QVariant(1));
    }

    void editTypeShowThrowsWithoutMemory()
    {
        Page page;
        fxDataPointArray line;
        std::memset(&line, 0, sizeof(line));
        fxDataPointArray* lines[1] = {&line};
        auto saved = coreprop::CEditTypeShow::allocator();
        coreprop::CEditTypeShow::allocator() = [](int) { return static_cast<fxDataPointArray**>(nullptr); };
        QString thrown;
        try {
            coreprop::CEditTypeShow editor(&page.work, 1, page.group, lines, 1, "n", "h");
        } catch (const CoreException& e) {
            thrown = QString::fromLatin1(e.what());
        }
        // Put back before the next check, because a failed QCOMPARE returns at once and would
        // leave the null allocator in place for later code.
        coreprop::CEditTypeShow::allocator() = saved;
        QCOMPARE(thrown, QString("Error memo in CEditTypeShow"));
        // The same construction on the same page succeeds with the real allocator, so the failed
        // attempt did not spoil the page.
        coreprop::CEditTypeShow editor(&page.work, 1, page.group, lines, 1, "n", "h");
        QVERIFY(editor.notify());
        // The cast relies on this editor's item holding a widget value, which carries the size the
        // page is to give it.
        auto* widget = static_cast<PROPERTY_WIDGET_VALUE*>(page.work.getPropertyItem(page.group, editor.item())->value);
        QCOMPARE(widget->width, 205);
        QCOMPARE(widget->height, 142);
    }
};

QTEST_MAIN(TestPropEditors)
#include "tst_propeditors.moc"
