// The line editor: the selected lines take the colour, pen style and width
// the user sets; writeBack copies them into the line records; the editor and
// its widget outlive each other in either order.
#include "core/testing/xercesscope.h"
#include "../../config/configs/configfixture.h"

#include "core/props/fxlineprop.h"
#include "core/props/oneproperty.h"
#include "modkit/records/propertyrecords.h"
#include "modkit/testing/scripteddialogs.h"

#include <QLocale>
#include <QPointer>
#include <QtTest>

#include <cstring>

namespace {
// Three line records and the pointer array the editor takes. The pointers refer into this same
// object, so it must outlive the editor, and a copy would still point at the records of the first.
struct Lines
{
    fxDataPointArray records[3];
    fxDataPointArray* pointers[3];

    Lines()
    {
        const char* names[3] = {"Main", "Signal", "Histogram"};
        const int widths[3] = {1, 2, 2};
        const int pens[3] = {1, 2, 2};
        for (int i = 0; i < 3; ++i) {
            // Zeroing comes before the name is copied: the copy takes the UTF-16 units without a
            // terminator (8 bytes for "Main"), and the zeros after them end the name.
            std::memset(&records[i], 0, sizeof(records[i]));
            const QString name = QString::fromLatin1(names[i]);
            std::memcpy(records[i].instrument.name, name.utf16(), size_t(name.size()) * 2);
            // Each line has its own colour, 0xFF000080 up to 0xFF000082, so a row that should be
            // left alone can be told from its neighbours.
            records[i].show.colorDown = int32_t(0xFF000080u + uint32_t(i));
            records[i].show.pen = pens[i];
            records[i].show.weight = widths[i];
            records[i].show.viewType = 4;
            records[i].show.border = 0.5f;
            pointers[i] = &records[i];
        }
    }
};

// Gives null when the index has no row or the item is of another type. The callers use the result
// unchecked, so the index must be 0 to 2 here.
coreprop::CNameViewItem* row(coreprop::CFxLineProp& editor, int i)
{
    return dynamic_cast<coreprop::CNameViewItem*>(editor.lineList()->topLevelItem(i));
}

// Clearing first makes the selection exactly the given rows; otherwise the row selected earlier
// would take the next change too.
void select(coreprop::CFxLineProp& editor, std::initializer_list<int> rows)
{
    editor.lineList()->clearSelection();
    for (int i : rows)
        row(editor, i)->setSelected(true);
}
} // namespace

class TestLineEditor : public QObject
{
    Q_OBJECT

    fxtest::XercesScope m_xerces;

private slots:
    // The width box: a refused key (or a group mark) never makes the width
    // larger; what is typed on after it is not taken.
    void widthTyped_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("value");
        // If the refused key were simply dropped and typing went on, "1.0" would end as 10. The
        // last row shows that a zero is taken when nothing was refused before it.
        for (const char* locale : {"C", "en_US", "de_DE", "fr_FR"}) {
            QTest::addRow("%s: 1.0", locale) << QString(locale) << "1.0" << 1;
            QTest::addRow("%s: 1,0", locale) << QString(locale) << "1,0" << 1;
            QTest::addRow("%s: 2 0", locale) << QString(locale) << "2 0" << 2;
            QTest::addRow("%s: 10", locale) << QString(locale) << "10" << 10;
        }
    }
    void widthTyped()
    {
        QFETCH(QString, locale);
        QFETCH(QString, typed);
        // The box takes the default locale when it is built, so the row's locale is needed only
        // around the constructor. Putting C back at once keeps a failed check from leaving the
        // locale to later tests.
        QLocale::setDefault(QLocale(locale));
        coreprop::CSpinBox box(1, 10, 1, nullptr);
        QLocale::setDefault(QLocale::c());
        // The box starts at 1; selecting its text lets the first key replace it instead of being
        // typed beside it.
        box.selectAll();
        QTest::keyClicks(&box, typed);
        QTEST(box.value(), "value");
    }
    void selectedLinesTakeWhatIsSet()
    {
        ConfigFixture f; // the core's texts for the labels
        f.core->InsertCoreTranslations();
        fxtest::CScriptedDialogs dialogs;
        Lines lines;
        QWidget host;
        host.resize(205, 142);
        coreprop::CFxLineProp editor(nullptr, lines.pointers, 3, &host);
        editor.resize(205, 142);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QCOMPARE(editor.lineList()->topLevelItemCount(), 3);
        QCOMPARE(row(editor, 1)->text(0), QString("Signal"));
        QVERIFY(row(editor, 0)->isSelected());
        QCOMPARE(editor.widthBox()->value(), 1);
        QCOMPARE(editor.typeBox()->currentType(), 1);
        QCOMPARE(editor.widthBox()->minimum(), 1);
        QCOMPARE(editor.widthBox()->maximum(), 10);
        QCOMPARE(editor.typeBox()->currentText(), QString("Solid"));
        host.grab().save(QCoreApplication::applicationDirPath() + "/line_editor.png");

        // Lines of different widths: the boxes keep what they showed.
        select(editor, {0, 1});
        QCOMPARE(editor.widthBox()->value(), 1);
        QCOMPARE(editor.typeBox()->currentType(), 1);
        QCOMPARE(row(editor, 1)->show.weight, 2);

        // Setting the width applies the pen shown in the type box as well: row 1 goes from width 2
        // and pen 2 to width 3 and pen 1.
        editor.widthBox()->setValue(3);
        for (int i : {0, 1}) {
            QCOMPARE(row(editor, i)->show.weight, 3);
            QCOMPARE(row(editor, i)->show.pen, 1);
        }
        QCOMPARE(row(editor, 2)->show.weight, 2);
        QCOMPARE(lines.records[0].show.weight, 1); // the records wait for writeBack

        // A colour chosen goes into the selected rows only; Cancel changes nothing.
        dialogs.queueColor(QColor(Qt::red));
        QTest::mouseClick(editor.swatch(), Qt::LeftButton);
        QCOMPARE(dialogs.colourQuestions(), QStringList{"Select Color"});
        // The record keeps the colour as a signed number; the cast gives both sides the same
        // unsigned type.
        QCOMPARE(QRgb(row(editor, 0)->show.colorDown), QColor(Qt::red).rgb());
        QCOMPARE(QRgb(row(editor, 1)->show.colorDown), QColor(Qt::red).rgb());
        QCOMPARE(row(editor, 2)->show.colorDown, int32_t(0xFF000082u));
        select(editor, {2});
        // No colour is queued for this click, so the dialog is asked a second time but row 2 keeps
        // its colour.
        QTest::mouseClick(editor.swatch(), Qt::LeftButton);
        QCOMPARE(dialogs.colourQuestions().size(), 2);
        QCOMPARE(row(editor, 2)->show.colorDown, int32_t(0xFF000082u));

        QVERIFY(editor.writeBack());
        QCOMPARE(lines.records[0].show.weight, 3);
        QCOMPARE(QRgb(lines.records[1].show.colorDown), QColor(Qt::red).rgb());
        QCOMPARE(lines.records[1].show.viewType, 4);
        // The rows and records agree after the first call, so a second one reports no difference.
        QVERIFY(!editor.writeBack());

        // Only colour, pen style and width count as a difference.
        row(editor, 2)->show.viewType = 9;
        QVERIFY(!editor.writeBack());
        // The result is false, yet the view type 9 has reached the record: a false return does not
        // mean that the record was left untouched.
        QCOMPARE(lines.records[2].show.viewType, 9);
        row(editor, 2)->show.pen = 4;
        QVERIFY(editor.writeBack());
    }

    // Whichever dies first, the other never refers to it.
    void editorAndWidgetOutliveEachOther()
    {
        // Declared first and so destroyed last, after the page and the host, because the editors
        // work on these records through the pointers.
        Lines lines;
        CPropertyWork page(nullptr, nullptr, nullptr, nullptr);
        const int group = page.CreatePropertyGroup("Lines");
        QWidget host;
        // The page item carries its host as a widget address in an integer. It must be filled in
        // before inicWidget(), which builds the editor's widget there.
        auto hostItem = [&](int item) {
            auto* value = static_cast<PROPERTY_WIDGET_VALUE*>(page.getPropertyItem(group, item)->value);
            value->window = reinterpret_cast<intptr_t>(&host);
            value->width = 205;
        };

        auto* editor = new coreprop::CEditTypeShow(&page, 1, group, lines.pointers, 3, "Lines", "hint");
        hostItem(editor->item());
        editor->inicWidget();
        QPointer<coreprop::CFxLineProp> widget = editor->widget();
        QVERIFY(widget);
        QCOMPARE(widget->size(), QSize(205, 142));
        delete widget.data();
        QVERIFY(!editor->widget());
        // With the widget gone, refreshing and taking the value must both still run without one.
        editor->RefreshProperty();
        QVariant none;
        stateChangeProperty state;
        editor->changeValue(none, state);
        delete editor;

        editor = new coreprop::CEditTypeShow(&page, 1, group, lines.pointers, 3, "Lines", "hint");
        hostItem(editor->item());
        editor->inicWidget();
        widget = editor->widget();
        QVERIFY(widget);
        row(*widget, 0)->show.weight = 5;
        state = stateChangeProperty();
        // Starting from true shows that changeValue() clears the flag itself, although the width
        // in the record does go from 1 to 5.
        state.changed = true;
        editor->changeValue(none, state);
        QVERIFY(!state.changed);
        QCOMPARE(lines.records[0].show.weight, 5);
        delete editor;
        QVERIFY(widget);
        delete widget.data();

        // A host that is no widget of this application gets nothing.
        editor = new coreprop::CEditTypeShow(&page, 1, group, lines.pointers, 3, "Lines", "hint");
        auto* value = static_cast<PROPERTY_WIDGET_VALUE*>(page.getPropertyItem(group, editor->item())->value);
        // This number is not the address of a widget; using it as one would crash, so inicWidget()
        // has to leave the editor without a widget.
        value->window = intptr_t(0x1234);
        editor->inicWidget();
        QVERIFY(!editor->widget());
        delete editor;
    }

    // A second build while the first widget still lives in its host: the
    // editor keeps the second, takes what is set there, and no widget is
    // left pointing at an editor that has gone.
    void secondBuildWhileTheFirstWidgetLives_data()
    {
        QTest::addColumn<bool>("firstGoesBeforeTheEditor");
        QTest::newRow("first widget goes, then the editor") << true;
        QTest::newRow("editor goes, then both widgets") << false;
    }
    void secondBuildWhileTheFirstWidgetLives()
    {
        QFETCH(bool, firstGoesBeforeTheEditor);
        Lines lines;
        CPropertyWork page(nullptr, nullptr, nullptr, nullptr);
        const int group = page.CreatePropertyGroup("Lines");
        QWidget host;
        auto* editor = new coreprop::CEditTypeShow(&page, 1, group, lines.pointers, 3, "Lines", "hint");
        auto* value = static_cast<PROPERTY_WIDGET_VALUE*>(page.getPropertyItem(group, editor->item())->value);
        value->window = reinterpret_cast<intptr_t>(&host);
        value->width = 205;
        editor->inicWidget();
        QPointer<coreprop::CFxLineProp> first = editor->widget();
        // Building again leaves the first widget alive and moves the editor on to the new one.
        editor->inicWidget();
        QPointer<coreprop::CFxLineProp> second = editor->widget();
        QVERIFY(first && second && first != second);

        if (firstGoesBeforeTheEditor) {
            delete first.data();
            // The first widget's end must not clear the editor's pointer, which by now belongs to
            // the second.
            QCOMPARE(editor->widget(), second.data());
        }
        // The change is made in the second widget only, so width 4 in the record proves that the
        // editor reads that one.
        row(*second, 1)->show.weight = 4;
        QVariant none;
        stateChangeProperty state;
        editor->changeValue(none, state);
        QCOMPARE(lines.records[1].show.weight, 4);

        delete editor;
        // When the first widget went earlier, its QPointer is null and this delete does nothing.
        delete first.data();
        delete second.data();
    }
};

QTEST_MAIN(TestLineEditor)
#include "tst_lineeditor.moc"
