// The levels list and its table: equality as multisets, the settings node
// "HorizLine" through the core's XML service, the table's rows as the user
// edits them, and the editor that copies the table back into its list.
#include "core/testing/xercesscope.h"
#include "../../config/configs/configfixture.h"

#include "core/props/horizlinelist.h"
#include "core/props/oneproperty.h"
#include "core/props/propertytable.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/xmlrecords.h"
#include "modkit/ui/refusedkeys.h"
#include "modkit/settings/xmlworkdata.h"
#include "modkit/testing/fieldnote.h"
#include "modkit/testing/typedlevels.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLocale>
#include <QLineEdit>
#include <QPointer>

#include <cstring>

using namespace coreprop;

Q_DECLARE_METATYPE(QList<float>)

namespace {
CHorizLineList levels(const QList<float>& values, QRgb colour = 0xFF0000FF)
{
    CHorizLineList list;
    for (float v : values)
        list.add(v);
    list.setColor(colour);
    return list;
}

QList<float> values(const CHorizLineList& list)
{
    QList<float> out;
    for (int i = 0; i < list.count(); ++i)
        out << list.getValue(i);
    return out;
}

QLineEdit* editorOf(CPropertyTable& table, int row)
{
    auto* cell = dynamic_cast<CDoubleTableItem*>(table.item(row, 0));
    return cell ? cell->editor() : nullptr;
}

bool hasMark(CPropertyTable& table, int row)
{
    QTableWidgetItem* mark = table.item(row, 1);
    return mark && !mark->data(Qt::DecorationRole).value<QIcon>().pixmap(16, 16).isNull();
}

// A page whose Widget item the test hosts itself, as the page service does.
struct Page
{
    CPropertyWork work{nullptr, nullptr, nullptr, nullptr};
    int group = work.CreatePropertyGroup("Levels");

    void host(int item, QWidget* widget)
    {
        PROPERTY* record = work.getPropertyItem(group, item);
        auto* value = static_cast<PROPERTY_WIDGET_VALUE*>(record->value);
        value->window = reinterpret_cast<intptr_t>(widget);
        value->width = 205;
    }
    PROPERTY_WIDGET_VALUE* widget(int item)
    {
        return static_cast<PROPERTY_WIDGET_VALUE*>(work.getPropertyItem(group, item)->value);
    }
};
} // namespace

class TestLevels : public QObject
{
    Q_OBJECT

    fxtest::XercesScope m_xerces;

private slots:
    void cleanup() { QLocale::setDefault(QLocale::c()); }
    void equality_data()
    {
        QTest::addColumn<QList<float>>("mine");
        QTest::addColumn<QList<float>>("other");
        QTest::addColumn<bool>("otherColour");
        QTest::addColumn<bool>("equal");
        QTest::newRow("order does not matter") << QList<float>{1, 2} << QList<float>{2, 1} << false << true;
        QTest::newRow("empty lists, other colours") << QList<float>{} << QList<float>{} << true << true;
        QTest::newRow("(1, 1) against (1, 2)") << QList<float>{1, 1} << QList<float>{1, 2} << false << false;
        QTest::newRow("(1, 2) against (1, 1)") << QList<float>{1, 2} << QList<float>{1, 1} << false << false;
        QTest::newRow("repeats alike") << QList<float>{3, 1, 3} << QList<float>{3, 3, 1} << false << true;
        QTest::newRow("other colour") << QList<float>{1} << QList<float>{1} << true << false;
        QTest::newRow("other count") << QList<float>{1} << QList<float>{1, 1} << false << false;
    }
    void equality()
    {
        QFETCH(QList<float>, mine);
        QFETCH(QList<float>, other);
        QFETCH(bool, otherColour);
        QFETCH(bool, equal);
        const CHorizLineList a = levels(mine);
        const CHorizLineList b = levels(other, otherColour ? 0xFF00FF00 : 0xFF0000FF);
        QCOMPARE(a.isEqual(b), equal);
    }

    void listBasics()
    {
        CHorizLineList list;
        QCOMPARE(list.state(), -1);
        QCOMPARE(list.color(), QRgb(255));
        for (int i = 0; i < 25; ++i)
            list.add(float(i));
        QCOMPARE(list.state(), 1);
        QCOMPARE(list.count(), 25);
        QCOMPARE(list.capacity(), 30);
        QCOMPARE(list.getValue(24), 24.0f);
        QCOMPARE(list.getValue(25), 0.0f);
        QCOMPARE(list.getValue(-1), 0.0f);
        list.setValue(25, 99);
        QVERIFY(!list.contains(99));
        QVERIFY(list.contains(24));
        CHorizLineList copy(list);
        list.setValue(0, 7);
        QCOMPARE(copy.getValue(0), 0.0f); // deep
        QVERIFY(copy.isEqual(levels(values(copy), copy.color())));
        copy.clear();
        QCOMPARE(copy.count(), 0);
        QCOMPARE(copy.capacity(), 30);
    }

    // "HorizLine" with "Count", "Hline1".. and "Color" (blue when absent);
    // a "Count" above the bound is refused and the list stays.
    void loadAndSave()
    {
        ConfigFixture f;
        const QString path = f.dir.path() + "/levels.xml";
        writeBytes(path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Root>\n<HorizLine Count=\"2\" Hline1=\"0.5\" "
                         "Hline2=\"-0.5\"/>\n<Big><HorizLine Count=\"5000\" Hline1=\"1\"/></Big>\n</Root>\n");
        CCore* core = f.core.get();
        auto open = [&](bool noRead) {
            coreXmlFile file;
            std::memset(&file, 0, sizeof(file));
            std::memcpy(file.path, path.utf16(), size_t(path.size()) * 2);
            core->HandleMessage(CORE_OPEN_XML, reinterpret_cast<FX_WPARAM>(&file), noRead ? 1 : 0);
            return file.document;
        };
        void* document = open(false);
        QVERIFY(document);
        CHorizLineList list;
        {
            CXMLWorkData root(core, document, "Root", &SendMessageCallback);
            QCOMPARE(list.Load(&root), 0);
            QCOMPARE(values(list), (QList<float>{0.5f, -0.5f}));
            QCOMPARE(list.color(), QColor(Qt::blue).rgb());

            std::unique_ptr<CXMLWorkData> big(root.createNode("Big", 0));
            QVERIFY(big);
            QCOMPARE(list.Load(big.get()), 1);
            QCOMPARE(values(list), (QList<float>{0.5f, -0.5f}));
            QVERIFY(f.log().contains("Count 5000 refused"));
            QCOMPARE(list.Load(nullptr), 1);

            list.add(2.25f);
            list.setColor(0xFF112233);
            std::unique_ptr<CXMLWorkData> saved(root.createNode("Saved", 1));
            QCOMPARE(list.Save(saved.get()), 0);
            root.writeParameters();
        }
        core->HandleMessage(CORE_CLOSE_XML, reinterpret_cast<FX_WPARAM>(document), 0);
        const QByteArray text = readBytes(path);
        QVERIFY(text.contains("Count=\"3\""));
        QVERIFY(text.contains("Hline3=\"2.25\""));

        document = open(false);
        {
            CXMLWorkData root(core, document, "Root", &SendMessageCallback);
            std::unique_ptr<CXMLWorkData> saved(root.createNode("Saved", 0));
            CHorizLineList again;
            QCOMPARE(again.Load(saved.get()), 0);
            QCOMPARE(values(again), (QList<float>{0.5f, -0.5f, 2.25f}));
            QCOMPARE(again.color(), QRgb(0xFF112233));
        }
        core->HandleMessage(CORE_CLOSE_XML, reinterpret_cast<FX_WPARAM>(document), 0);
    }

    // The rows as the user types, leaves and presses; a picture of the table.
    void tableRows()
    {
        QWidget host;
        host.resize(205, 70);
        CPropertyTable table(nullptr, CHorizLineList(), &host);
        table.setFixedSize(200, 70);
        host.show();
        QCOMPARE(table.rowCount(), 1);
        QVERIFY(!hasMark(table, 0));

        editorOf(table, 0)->setText("1.5");
        QCOMPARE(table.rowCount(), 2);
        QVERIFY(hasMark(table, 0));
        QVERIFY(!hasMark(table, 1));
        QVERIFY(editorOf(table, 1));
        dynamic_cast<CDoubleTableItem*>(table.item(0, 0))->lostFocus();
        QCOMPARE(editorOf(table, 0)->text(), QString("1.5000"));

        // Emptying the only filled row removes the empty last row.
        editorOf(table, 0)->setText("");
        QCOMPARE(table.rowCount(), 1);
        QVERIFY(!hasMark(table, 0));

        table.setLevels(levels({1, 2, 3}));
        QCOMPARE(table.rowCount(), 4);
        QCOMPARE(editorOf(table, 1)->text(), QString("2.0000"));
        // A cell left holding "-" is emptied and its row goes.
        editorOf(table, 0)->setText("-");
        dynamic_cast<CDoubleTableItem*>(table.item(0, 0))->lostFocus();
        QCOMPARE(table.rowCount(), 3);
        QCOMPARE(values(table.getLevels()), (QList<float>{2, 3}));

        // Pressing a mark removes its row; column 1 of the last row does nothing.
        table.itemPressedSlot(table.item(2, 1));
        QCOMPARE(table.rowCount(), 3);
        table.itemPressedSlot(table.item(0, 1));
        QCOMPARE(table.rowCount(), 2);
        QCOMPARE(values(table.getLevels()), QList<float>{3});

        table.setLevels(levels({1, 2}));
        QCOMPARE(values(table.getLevels()), (QList<float>{1, 2}));
        // Rebuilding keeps the columns as they were split.
        QCOMPARE(table.columnWidth(0), 100);
        QCOMPARE(table.columnWidth(1), 80);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QImage picture = host.grab().toImage();
        picture.save(QCoreApplication::applicationDirPath() + "/levels_table.png");
        QCOMPARE(picture.width(), 205);
    }

    // A level typed key by key or pasted, in four locales: a refused key
    // never makes the level larger, and a text that does not read whole is
    // never kept as another number; the cell says what was not taken.
    void typedLevel_data()
    {
        fxtest::AddTypedLevelRows(4);
    }
    void typedLevel()
    {
        QFETCH(QString, locale);
        QFETCH(QString, typed);
        QFETCH(bool, paste);
        QFETCH(QString, shown);
        QFETCH(QList<float>, stored);
        QFETCH(QStringList, notTaken);
        QLocale::setDefault(QLocale(locale));
        CPropertyTable table(nullptr, CHorizLineList(), nullptr);
        QLineEdit* cell = editorOf(table, 0);
        if (paste) {
            QGuiApplication::clipboard()->setText(typed);
            QTest::keyClick(cell, Qt::Key_V, Qt::ControlModifier);
        } else {
            QTest::keyClicks(cell, typed);
        }
        QCOMPARE(cell->text(), shown);
        auto* item = dynamic_cast<CDoubleTableItem*>(table.item(0, 0));
        item->lostFocus();
        QCOMPARE(values(table.getLevels()), stored);
        QCOMPARE(item->refusedKeys()->notTaken(), notTaken);
        if (!notTaken.isEmpty())
            QVERIFY2(item->refusedKeys()->lastNote().contains('"' + notTaken.last() + '"'),
                     qPrintable(item->refusedKeys()->lastNote()));
    }

    // Leaving a cell by the focus: the row that goes takes its cell and line
    // edit with it while the focus change is under way.
    void leavingACellByFocus()
    {
        QWidget host;
        host.resize(205, 90);
        CPropertyTable table(nullptr, levels({1, 2, 3}), &host);
        table.setFixedSize(200, 70);
        QLineEdit elsewhere(&host);
        elsewhere.move(0, 72);
        host.show();
        QApplication::setActiveWindow(&host);
        QVERIFY(QTest::qWaitForWindowActive(&host));
        QLineEdit* first = editorOf(table, 0);
        first->setFocus();
        QTRY_VERIFY(first->hasFocus());
        first->setText("-");
        elsewhere.setFocus();
        QTRY_COMPARE(table.rowCount(), 3);
        QVERIFY(elsewhere.hasFocus());
        QCOMPARE(values(table.getLevels()), (QList<float>{2, 3}));

        QLineEdit* second = editorOf(table, 1);
        second->setFocus();
        QTRY_VERIFY(second->hasFocus());
        second->setText("4.25");
        elsewhere.setFocus();
        QTRY_COMPARE(editorOf(table, 1)->text(), QString("4.2500"));
        QVERIFY(elsewhere.hasFocus());
        // The table goes with the focus in one of its cells.
        editorOf(table, 0)->setFocus();
        QTRY_VERIFY(editorOf(table, 0)->hasFocus());
    }

    // A cell emptied, then a level pasted from the cell's own menu: opening
    // the menu is not leaving the cell, so its row stays and takes the paste.
    void menuPasteIntoAnEmptiedCell()
    {
        QWidget host;
        host.resize(205, 90);
        CPropertyTable table(nullptr, levels({1, 2, 3}), &host);
        table.setFixedSize(200, 70);
        host.show();
        QApplication::setActiveWindow(&host);
        QVERIFY(QTest::qWaitForWindowActive(&host));
        QPointer<QLineEdit> first = editorOf(table, 0);
        first->setFocus();
        QTRY_VERIFY(first->hasFocus());
        first->selectAll();
        QTest::keyClick(first, Qt::Key_Backspace);
        QCOMPARE(first->text(), QString());
        QGuiApplication::clipboard()->setText(QStringLiteral("2.5"));
        bool answered = false;
        fxtest::answerTheFieldsMenu(&table, &answered);
        fxtest::openTheFieldsMenu(first);
        QTRY_VERIFY(answered);
        QVERIFY(first);
        QCOMPARE(table.rowCount(), 4);
        QCOMPARE(first->text(), QStringLiteral("2.5"));
        QCOMPARE(values(table.getLevels()), (QList<float>{2.5, 2, 3}));
    }

    // The editor against its bound list: the same numbers in another order
    // report nothing; a number added is copied with the second flag, the
    // bound list keeping its colour. Either side may go first.
    void controlLineProperty()
    {
        Page page;
        CHorizLineList bound = levels({1, 2}, 0xFF00FF00);
        auto* editor = new CControlLineProperty(&page.work, 7, page.group, &bound, "Levels", "hint");
        QCOMPARE(page.widget(editor->item())->width, 205);
        QCOMPARE(page.widget(editor->item())->height, 70);
        QWidget host;
        host.resize(205, 70);
        page.host(editor->item(), &host);
        editor->inicWidget();
        QPointer<CPropertyTable> table = editor->table();
        QVERIFY(table);
        QCOMPARE(table->size(), QSize(200, 70));
        QCOMPARE(values(table->getLevels()), (QList<float>{1, 2}));

        table->setLevels(levels({2, 1}, 0xFF00FF00));
        QVariant none;
        stateChangeProperty state;
        editor->changeValue(none, state);
        QVERIFY(!state.changed && !state.changedMore);
        QCOMPARE(values(bound), (QList<float>{1, 2}));

        editorOf(*table, 2)->setText("5");
        state = stateChangeProperty();
        editor->changeValue(none, state);
        QVERIFY(state.changedMore);
        QCOMPARE(values(bound), (QList<float>{2, 1, 5}));
        QCOMPARE(bound.color(), QRgb(0xFF00FF00));

        // The table goes first, then the editor; and the other way round.
        delete table.data();
        QVERIFY(!editor->table());
        editor->RefreshProperty();
        delete editor;

        auto* second = new CControlLineProperty(&page.work, 8, page.group, &bound, "Levels", "hint");
        page.host(second->item(), &host);
        second->inicWidget();
        QPointer<CPropertyTable> kept = second->table();
        delete second;
        QVERIFY(kept);
        delete kept.data();
    }

    // A page that builds its rows again while the first table still lives in
    // its host: the edit goes into the second table and is taken; the first
    // table going later loses nothing, and neither table outlives the editor
    // with a pointer to it.
    void secondBuildWhileTheFirstTableLives_data()
    {
        QTest::addColumn<bool>("firstGoesBeforeTheEditor");
        QTest::newRow("first table goes, then the editor") << true;
        QTest::newRow("editor goes, then both tables") << false;
    }
    void secondBuildWhileTheFirstTableLives()
    {
        QFETCH(bool, firstGoesBeforeTheEditor);
        Page page;
        CHorizLineList bound = levels({1, 2});
        auto* editor = new CControlLineProperty(&page.work, 7, page.group, &bound, "Levels", "hint");
        QWidget host;
        host.resize(205, 70);
        page.host(editor->item(), &host);
        editor->inicWidget();
        QPointer<CPropertyTable> first = editor->table();
        editor->inicWidget();
        QPointer<CPropertyTable> second = editor->table();
        QVERIFY(first && second && first != second);

        if (firstGoesBeforeTheEditor) {
            delete first.data();
            QCOMPARE(editor->table(), second.data());
        }
        editorOf(*second, 2)->setText("5");
        QVariant none;
        stateChangeProperty state;
        editor->changeValue(none, state);
        QVERIFY(state.changedMore);
        QCOMPARE(values(bound), (QList<float>{1, 2, 5}));

        delete editor;
        delete first.data();
        delete second.data();
    }
};

QTEST_MAIN(TestLevels)
#include "tst_levels.moc"
