// Deleting drawing tools and indicators by type and place: the two filter
// dialogs' lists and choices, and the window's commands that run them in a
// real nested loop, delete the matches in one undo step and give the user's
// selection back.
#include "core/app/core.h"
#include "core/i18n/translator.h"
#include "core/testing/xercesscope.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/corerecords.h"
#include "modkit/records/linestudyrecords.h"
#include "modkit/testing/scripteddialogs.h"
#include "modules/chart/dialogs/selectlsdlg.h"
#include "modules/chart/dialogs/selectsymdlg.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/customevent.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/tests/fixtures/chartfixtures.h"
#include "modules/chart/tests/window/windowfixture.h"
#include "modules/chart/window/graphwidget.h"
#include "modules/chart/window/linestudy.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

using chartwindowtest::ChartRig;

namespace {
// A place in the dialog's tree: {-1, -1} the window, {a, -1} area a, {a, l} layer l of area a.
using Place = QPair<int, int>;

QTreeWidget* objectTree(QWidget& dialog)
{
    return dialog.findChild<QTreeWidget*>(QStringLiteral("objectTree"));
}
QTreeWidget* typeList(QWidget& dialog)
{
    return dialog.findChild<QTreeWidget*>(QStringLiteral("typeList"));
}
QTreeWidgetItem* placeItem(QWidget& dialog, const Place& place)
{
    QTreeWidgetItem* item = objectTree(dialog)->topLevelItem(0);
    if (place.first >= 0)
        item = item->child(place.first);
    if (place.second >= 0)
        item = item->child(place.second);
    return item;
}
void choosePlaces(QWidget& dialog, const QList<Place>& places)
{
    objectTree(dialog)->clearSelection();
    for (const Place& place : places)
        placeItem(dialog, place)->setSelected(true);
}
QTreeWidgetItem* typeRow(QWidget& dialog, const QString& text)
{
    QTreeWidget* list = typeList(dialog);
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(0) == text)
            return list->topLevelItem(i);
    return nullptr;
}
void tick(QWidget& dialog, const QStringList& texts)
{
    for (const QString& text : texts)
        if (QTreeWidgetItem* row = typeRow(dialog, text))
            row->setCheckState(0, Qt::Checked);
}
QStringList rowTexts(QTreeWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        texts << list->topLevelItem(i)->text(0);
    return texts;
}
QList<Qt::CheckState> checks(QTreeWidget* list)
{
    QList<Qt::CheckState> states;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        states << list->topLevelItem(i)->checkState(0);
    return states;
}
} // namespace

class TestChartDeleteByType : public QObject
{
    Q_OBJECT

    std::unique_ptr<fxtest::XercesScope> xerces;
    std::unique_ptr<ChartRig> rig;
    std::unique_ptr<fxtest::CScriptedDialogs> dialogs;

    int steps()
    {
        int32_t count = -1;
        rig->core().SendMessage(&rig->core(), CORE_GET_UNDO_STEP_COUNT, FX_WPARAM(&count), 0);
        return count;
    }
    QString newestStep()
    {
        coreUndoStepInfo info;
        std::memset(&info, 0, sizeof(info));
        rig->core().SendMessage(&rig->core(), CORE_GET_LAST_UNDO_STEP, FX_WPARAM(&info), 0);
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(info.name));
    }
    void undo() { rig->core().SendMessage(&rig->core(), CORE_DO_UNDO, 0, 0); }
    int toolCount(int message)
    {
        ChartSeriesCommand command{CSC_COUNT, message, 0, nullptr};
        return rig->core().SendMessage(rig->tools(), CHARTFIX_LS_COMMAND, FX_WPARAM(&command), 0);
    }
    int indicatorCount(int message)
    {
        ChartSeriesCommand command{CSC_COUNT, message, 0, nullptr};
        return rig->core().SendMessage(rig->indicators(), CHARTFIX_INDICATORS_COMMAND, FX_WPARAM(&command), 0);
    }

    // The window's instrument: a candle series on the first layer of the first area.
    CVPrimitive* instrument(CVGraphWidget* window)
    {
        if (rig->addInstrument(window, "EUR/USD") != 0 || window->m_indicators.empty())
            return nullptr;
        return window->m_indicators.front()->primitives().front();
    }
    // An indicator of the fixture provider on the series ("Bands" has three
    // lines, "Oscillator" takes an area of its own, any other name one line).
    CVIndicator* indicator(CVGraphWidget* window, const char* name, CVPrimitive* base)
    {
        // Without a current area an oscillator's line opens a new one.
        window->m_nCurrentArea = -1;
        void* handle = window->CreateIndicator(rig->indicators(), name, base, 0, nullptr, nullptr, false);
        return handle ? window->FindIndicator(handle) : nullptr;
    }
    // A tool of the fixture drawing tools ("Line", "Horizontal Line", ...) on the series.
    CVLineStudy* tool(CVPrimitive* series, const char* kind)
    {
        auto* made = new CVLineStudy(series, rig->tools(), QByteArray(kind));
        if (made->createFailed) {
            delete made;
            return nullptr;
        }
        series->AddLineStudy(made, -1);
        made->SetSelected(false);
        for (int i = 0; i < made->cpCount; ++i)
            made->cpShapes.cp[i] = lsPointShape{1, series->GetIndexVirtualTime(10 + i), 10 + i, 1.3f, 0};
        return made;
    }
    // A tool no drawing-tools module holds, with the names the dialogs show and
    // one shape of the type, its items zeroed.
    static CVLineStudy* bareTool(CVPrimitive* series, const char* kind, const QString& shown, int shapeType = 3)
    {
        auto* made = new CVLineStudy(series, nullptr, nullptr);
        series->AddLineStudy(made, -1);
        std::strncpy(made->kindName, kind, sizeof(made->kindName) - 1);
        made->displayName = shown;
        const int size = CVLineStudy::ItemSize(shapeType);
        made->outSizes.count = 1;
        made->outSizes.sizes = static_cast<int32_t*>(std::calloc(1, sizeof(int32_t)));
        made->outSizes.sizes[0] = size;
        made->cpShapes.countShapes = 1;
        made->cpShapes.shapes = static_cast<lsShape*>(std::calloc(1, sizeof(lsShape)));
        lsShape& shape = made->cpShapes.shapes[0];
        shape.owner = made;
        shape.type = shapeType;
        shape.countItems = 1;
        shape.items = std::calloc(1, size_t(size));
        made->shapeCount = 1;
        made->isComplete = true;
        return made;
    }
    // A dialog of this test's own build over the window, filled as the window fills it.
    static std::unique_ptr<CFilterDialog> openDialog(bool lines, CVGraphWidget* window)
    {
        std::unique_ptr<CFilterDialog> dialog;
        if (lines)
            dialog.reset(new CSelectLsDlg(window));
        else
            dialog.reset(new CSelectSymDlg(window));
        CustomEvent fill(CustomEvent::FillDialog, -1, window);
        QCoreApplication::sendEvent(dialog.get(), &fill);
        return dialog;
    }
    // What the user does in the next filter dialog, from inside its own modal loop.
    void inDialog(const std::function<void(QDialog&)>& act)
    {
        dialogs->queueDialogAction([act](QDialog& dialog) {
            QTimer::singleShot(0, &dialog, [&dialog, act] { act(dialog); });
            return dialog.exec();
        });
    }
    static void clickButton(QDialog& dialog, const char* name)
    {
        if (auto* button = dialog.findChild<QPushButton*>(QString::fromLatin1(name)))
            button->click();
    }

    // Two areas: the instrument with two "Line" tools and a "Horizontal Line"
    // on the first layer of the first, and an oscillator with one of each in the second.
    struct ToolWindow
    {
        CVGraphWidget* window = nullptr;
        CVPrimitive* instrument = nullptr;
        CVPrimitive* oscillator = nullptr;
        CVLineStudy* horizontal = nullptr;
    };
    ToolWindow toolWindow()
    {
        ToolWindow made;
        made.window = rig->create();
        made.instrument = instrument(made.window);
        if (!made.instrument)
            return made;
        CVIndicator* oscillator = indicator(made.window, "Oscillator", made.instrument);
        made.oscillator = oscillator ? oscillator->primitives().front() : nullptr;
        if (!made.oscillator || made.window->GetAreaCount() != 2)
            return made;
        tool(made.instrument, "Line");
        tool(made.instrument, "Line");
        made.horizontal = tool(made.instrument, "Horizontal Line");
        tool(made.oscillator, "Line");
        tool(made.oscillator, "Horizontal Line");
        return made;
    }
    static QStringList kinds(const CVPrimitive* series)
    {
        QStringList names;
        for (const CVLineStudy* each : series->lineStudies())
            names << QString::fromLatin1(each->kindName);
        names.sort();
        return names;
    }

private slots:
    void initTestCase()
    {
        xerces = std::make_unique<fxtest::XercesScope>();
        rig = std::make_unique<ChartRig>(true);
        QVERIFY(rig->valid());
        dialogs = std::make_unique<fxtest::CScriptedDialogs>();
        // The texts the modules register, as the program installs them.
        QCoreApplication::installTranslator(rig->core().Translator());
    }
    void cleanupTestCase()
    {
        QCoreApplication::removeTranslator(rig->core().Translator());
        dialogs.reset();
        rig.reset();
        xerces.reset();
    }
    void init()
    {
        rig->core().SendMessage(&rig->core(), CORE_CLEAR_UNDO, 0, 0);
        rig->reset();
    }

    // The tree of places: the window, its areas numbered from 1 and their
    // layers, all expanded, the window chosen; OK with only that and no type.
    void placeTree_data()
    {
        QTest::addColumn<bool>("lines");
        QTest::newRow("drawing tools") << true;
        QTest::newRow("indicators") << false;
    }
    void placeTree()
    {
        QFETCH(bool, lines);
        CVGraphWidget* window = rig->create();
        QVERIFY(instrument(window));
        QCOMPARE(window->CreateLayer(0), 1);
        QCOMPARE(window->CreateArea(-1), 1);
        {
            std::unique_ptr<CFilterDialog> dialog = openDialog(lines, window);
            QCOMPARE(dialog->windowTitle(), lines ? QString("Delete lines by type") : QString("Delete indicators by type"));
            QTreeWidget* tree = objectTree(*dialog);
            QVERIFY(tree && typeList(*dialog));
            QCOMPARE(tree->headerItem()->text(0), QString("Node"));
            QCOMPARE(tree->headerItem()->text(1), QString("Content"));
            QCOMPARE(typeList(*dialog)->headerItem()->text(0), QString("Type"));
            QCOMPARE(tree->columnWidth(0), lines ? 114 : 115);
            QCOMPARE(tree->selectionMode(), QAbstractItemView::ExtendedSelection);
            QCOMPARE(tree->topLevelItemCount(), 1);
            QTreeWidgetItem* root = tree->topLevelItem(0);
            QCOMPARE(root->text(0), QString("Chart window"));
            QCOMPARE(root->childCount(), 2);
            const QStringList areaTexts{"Chart area 1", "Chart area 2"};
            const QList<QStringList> layerTexts{{"Layer 1", "Layer 2"}, {"Layer 1"}};
            QVERIFY(root->isExpanded());
            for (int a = 0; a < 2; ++a) {
                QTreeWidgetItem* area = root->child(a);
                QCOMPARE(area->text(0), areaTexts[a]);
                QVERIFY(area->isExpanded());
                const auto* node = static_cast<CFilterDialog::ListViewItem*>(area);
                QCOMPARE(node->kind, 2);
                QCOMPARE(node->object, static_cast<void*>(window->GetArea(a)));
                QCOMPARE(area->childCount(), layerTexts[a].size());
                for (int l = 0; l < area->childCount(); ++l) {
                    QCOMPARE(area->child(l)->text(0), layerTexts[a][l]);
                    const auto* layer = static_cast<CFilterDialog::ListViewItem*>(area->child(l));
                    QCOMPARE(layer->kind, 3);
                    QCOMPARE(layer->object, static_cast<void*>(window->GetArea(a)->LayerAt(l)));
                }
            }
            QCOMPARE(tree->selectedItems(), QList<QTreeWidgetItem*>{root});
            // Without tools (or indicators) the type list has only "All".
            QCOMPARE(rowTexts(typeList(*dialog)), QStringList{"All"});
            dialog->OnOK();
            QCOMPARE(dialog->result(), int(QDialog::Accepted));
            QCOMPARE(dialog->m_vSelected.size(), size_t(1));
            QCOMPARE(dialog->m_vSelected[0].first, 1);
            QCOMPARE(dialog->m_vSelected[0].second, static_cast<void*>(window));
            QVERIFY(dialog->m_vTypes.isEmpty());
        }
        rig->destroy(window);
    }

    // A layer's summary: each display name once in code-unit order, with its
    // count from two on; the type rows follow "All" in the order of their keys.
    void toolSummary_data()
    {
        QTest::addColumn<QStringList>("tools"); // kind:display name
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("three and one") << QStringList{"Trend:Trend", "Arrow:Arrow", "Trend:Trend", "Trend:Trend"}
                                       << "Arrow, Trend(3)" << QStringList{"All", "Arrow", "Trend"};
        QTest::newRow("two alike") << QStringList{"X:X", "X:X"} << "X(2)" << QStringList{"All", "X"};
        QTest::newRow("upper case first") << QStringList{"b:b", "B:B", "a:a"} << "B, a, b"
                                          << QStringList{"All", "B", "a", "b"};
        // Rows follow the keys' order; a key before "All" still comes after it.
        QTest::newRow("keys order rows") << QStringList{"Zed:first", "ABC:second"} << "first, second"
                                         << QStringList{"All", "second", "first"};
    }
    void toolSummary()
    {
        QFETCH(QStringList, tools);
        QFETCH(QString, summary);
        QFETCH(QStringList, rows);
        CVGraphWidget* window = rig->create();
        CVPrimitive* series = instrument(window);
        QVERIFY(series);
        for (const QString& each : tools) {
            const QStringList parts = each.split(':');
            bareTool(series, parts[0].toLatin1().constData(), parts[1]);
        }
        {
            std::unique_ptr<CFilterDialog> dialog = openDialog(true, window);
            QCOMPARE(placeItem(*dialog, {0, 0})->text(1), summary);
            QCOMPARE(rowTexts(typeList(*dialog)), rows);
            for (int i = 0; i < typeList(*dialog)->topLevelItemCount(); ++i) {
                QTreeWidgetItem* row = typeList(*dialog)->topLevelItem(i);
                QCOMPARE(row->flags(), Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
                QCOMPARE(row->checkState(0), Qt::Unchecked);
            }
        }
        rig->destroy(window);
    }

    // "All" ticks every row; unticking a row unticks "All", ticking it again ticks "All" again.
    void allRow()
    {
        CVGraphWidget* window = rig->create();
        CVPrimitive* series = instrument(window);
        QVERIFY(series);
        for (const char* kind : {"A", "B", "C"})
            bareTool(series, kind, kind);
        {
            std::unique_ptr<CFilterDialog> dialog = openDialog(true, window);
            QTreeWidget* list = typeList(*dialog);
            QCOMPARE(list->topLevelItemCount(), 4);
            list->topLevelItem(0)->setCheckState(0, Qt::Checked);
            QCOMPARE(checks(list), (QList<Qt::CheckState>{Qt::Checked, Qt::Checked, Qt::Checked, Qt::Checked}));
            list->topLevelItem(2)->setCheckState(0, Qt::Unchecked);
            QCOMPARE(checks(list), (QList<Qt::CheckState>{Qt::Unchecked, Qt::Checked, Qt::Unchecked, Qt::Checked}));
            list->topLevelItem(2)->setCheckState(0, Qt::Checked);
            QCOMPARE(checks(list), (QList<Qt::CheckState>{Qt::Checked, Qt::Checked, Qt::Checked, Qt::Checked}));
            list->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
            QCOMPARE(checks(list), (QList<Qt::CheckState>{Qt::Unchecked, Qt::Unchecked, Qt::Unchecked, Qt::Unchecked}));
            // Ticking the rows one by one ticks "All" with the last.
            list->topLevelItem(1)->setCheckState(0, Qt::Checked);
            list->topLevelItem(3)->setCheckState(0, Qt::Checked);
            QCOMPARE(list->topLevelItem(0)->checkState(0), Qt::Unchecked);
            // The chosen places and ticked keys come out in tree and row order, "All" left out.
            choosePlaces(*dialog, {{0, 0}, {-1, -1}});
            dialog->OnOK();
            QCOMPARE(dialog->m_vTypes, (QStringList{"A", "C"}));
            QCOMPARE(dialog->m_vSelected.size(), size_t(2));
            QCOMPARE(dialog->m_vSelected[0].first, 1);
            QCOMPARE(dialog->m_vSelected[1].first, 3);
            QCOMPARE(dialog->m_vSelected[1].second, static_cast<void*>(window->GetArea(0)->LayerAt(0)));
        }
        rig->destroy(window);
    }

    // A "Symbol" type whose sample's first shape is a text shows that text as
    // its icon; other types show none.
    void symbolIcon_data()
    {
        QTest::addColumn<QByteArray>("kind");
        QTest::addColumn<int>("shapeType");
        QTest::addColumn<bool>("icon");
        QTest::newRow("symbol of text") << QByteArray("Symbol Star") << 2 << true;
        QTest::newRow("text not a symbol") << QByteArray("Text") << 2 << false;
        QTest::newRow("symbol of a line") << QByteArray("Symbol Line") << 3 << false;
    }
    void symbolIcon()
    {
        QFETCH(QByteArray, kind);
        QFETCH(int, shapeType);
        QFETCH(bool, icon);
        CVGraphWidget* window = rig->create();
        CVPrimitive* series = instrument(window);
        QVERIFY(series);
        CVLineStudy* made = bareTool(series, kind.constData(), QString::fromLatin1(kind), shapeType);
        if (shapeType == 2) {
            auto* item = static_cast<char*>(made->cpShapes.shapes[0].items);
            const QString text = QStringLiteral("W");
            std::memcpy(item + 20, text.utf16(), size_t(text.size()) * 2);
            std::strcpy(item + 2068, "DejaVu Sans");
            item[3096] = 1;
        }
        {
            std::unique_ptr<CFilterDialog> dialog = openDialog(true, window);
            QTreeWidgetItem* row = typeRow(*dialog, QString::fromLatin1(kind));
            QVERIFY(row);
            QCOMPARE(!row->icon(0).isNull(), icon);
            if (icon) {
                const QImage picture = row->icon(0).pixmap(16, 16).toImage();
                QCOMPARE(picture.size(), QSize(16, 16));
                int dark = 0;
                for (int y = 0; y < 16; ++y)
                    for (int x = 0; x < 16; ++x)
                        dark += qGray(picture.pixel(x, y)) < 128 ? 1 : 0;
                QVERIFY(dark > 5);
                // White around the text: the corner stays clear.
                QCOMPARE(picture.pixel(15, 15), qRgb(255, 255, 255));
            }
        }
        rig->destroy(window);
    }

    // The indicator dialog skips price series and tester objects and counts
    // an indicator of three lines once.
    void indicatorLists_data()
    {
        QTest::addColumn<int>("viewType"); // of the moving average
        QTest::addColumn<bool>("listed");
        QTest::newRow("line") << 0 << true;
        QTest::newRow("histogram") << 2 << true;
        QTest::newRow("ticks") << 4 << true;
        for (int type : {1, 3, 5, 6, 7})
            QTest::newRow(qPrintable(QString("price series %1").arg(type))) << type << false;
    }
    void indicatorLists()
    {
        QFETCH(int, viewType);
        QFETCH(bool, listed);
        CVGraphWidget* window = rig->create();
        CVPrimitive* series = instrument(window);
        QVERIFY(series);
        CVIndicator* bands = indicator(window, "Bands", series);
        CVIndicator* average = indicator(window, "Moving Average", series);
        QVERIFY(bands && average);
        QCOMPARE(int(bands->primitives().size()), 3);
        // The tester's signs and lines never appear.
        for (const char* tester : {"Deal long", "Order short", "St", "St deal"})
            QVERIFY(indicator(window, tester, series));
        QVERIFY(indicator(window, "Oscillator", series));
        QCOMPARE(window->GetAreaCount(), 2);
        average->primitives().front()->viewType = viewType;
        {
            std::unique_ptr<CFilterDialog> dialog = openDialog(false, window);
            QCOMPARE(placeItem(*dialog, {0, 0})->text(1),
                     listed ? QString("Bands, Moving Average") : QString("Bands"));
            QCOMPARE(placeItem(*dialog, {1, 0})->text(1), QString("Oscillator"));
            const QStringList rows = listed ? QStringList{"All", "Bands", "Moving Average", "Oscillator"}
                                            : QStringList{"All", "Bands", "Oscillator"};
            QCOMPARE(rowTexts(typeList(*dialog)), rows);
            QVERIFY(typeList(*dialog)->topLevelItem(1)->icon(0).isNull());
        }
        rig->destroy(window);
    }

    // Each dialog as the user sees it: the place tree above the type list, the two buttons below them.
    void dialogPicture_data()
    {
        QTest::addColumn<bool>("lines");
        QTest::newRow("drawing tools") << true;
        QTest::newRow("indicators") << false;
    }
    void dialogPicture()
    {
        QFETCH(bool, lines);
        CVGraphWidget* window = rig->create();
        CVPrimitive* series = instrument(window);
        QVERIFY(series);
        bareTool(series, "Trend", "Trend");
        QVERIFY(indicator(window, "Moving Average", series));
        {
            std::unique_ptr<CFilterDialog> dialog = openDialog(lines, window);
            QCOMPARE(dialog->size(), QSize(250, 320));
            QTreeWidget* tree = objectTree(*dialog);
            QTreeWidget* list = typeList(*dialog);
            auto* ok = dialog->findChild<QPushButton*>("ok");
            auto* cancel = dialog->findChild<QPushButton*>("cancel");
            QVERIFY(ok && cancel);
            QCOMPARE(tree->geometry(), QRect(10, 10, 230, 150));
            QCOMPARE(list->geometry(), QRect(10, 170, 230, 100));
            QCOMPARE(ok->geometry(), QRect(10, 280, 110, 30));
            QCOMPARE(cancel->geometry(), QRect(130, 280, 110, 30));
            QCOMPARE(ok->text(), QString("OK"));
            QCOMPARE(cancel->text(), QString("Cancel"));
            dialog->show();
            QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
            const QImage picture = dialog->grab().toImage();
            QCOMPARE(picture.size(), QSize(250, 320));
            const QRgb background = picture.pixel(5, 165);
            // The lists' white fields, the dialog's own colour between and around them.
            const QRgb field = dialog->palette().color(QPalette::Base).rgb();
            QCOMPARE(picture.pixel(230, 150), field);
            QCOMPARE(picture.pixel(230, 260), field);
            QCOMPARE(picture.pixel(125, 165), background);
            QCOMPARE(picture.pixel(125, 295), background);
            QVERIFY(field != background);
            // Each button shows its text: dark pixels inside its frame, none outside between them.
            auto darkIn = [&picture](const QRect& rect) {
                int dark = 0;
                for (int y = rect.top() + 4; y < rect.bottom() - 4; ++y)
                    for (int x = rect.left() + 4; x < rect.right() - 4; ++x)
                        dark += qGray(picture.pixel(x, y)) < 100 ? 1 : 0;
                return dark;
            };
            QVERIFY(darkIn(ok->geometry()) > 10);
            QVERIFY(darkIn(cancel->geometry()) > 10);
            // The tree shows its places' rows under its header, the type list its "All" row.
            QVERIFY(darkIn(QRect(10, 10 + tree->header()->height() + 20, 115, 40)) > 10);
            QVERIFY(darkIn(QRect(10, 170 + list->header()->height(), 115, 20)) > 10);
        }
        rig->destroy(window);
    }

    // Tools deleted by type and place in the dialog's own loop: each match
    // once, in one undo step holding exactly them; the user's selection comes back.
    void deleteTools_data()
    {
        QTest::addColumn<QList<Place>>("places");
        QTest::addColumn<QStringList>("ticked");
        QTest::addColumn<QStringList>("instrumentLeft");
        QTest::addColumn<QStringList>("oscillatorLeft");
        const QStringList all{"Horizontal Line", "Line", "Line"};
        QTest::newRow("window and an area, lines")
            << QList<Place>{{-1, -1}, {1, -1}} << QStringList{"Line"} << QStringList{"Horizontal Line"}
            << QStringList{"Horizontal Line"};
        QTest::newRow("a layer, every type") << QList<Place>{{1, 0}} << QStringList{"All"} << all << QStringList{};
        QTest::newRow("an area and its layer, horizontal lines")
            << QList<Place>{{0, -1}, {0, 0}} << QStringList{"Horizontal line"} << QStringList{"Line", "Line"}
            << QStringList{"Horizontal Line", "Line"};
    }
    void deleteTools()
    {
        QFETCH(QList<Place>, places);
        QFETCH(QStringList, ticked);
        QFETCH(QStringList, instrumentLeft);
        QFETCH(QStringList, oscillatorLeft);
        ToolWindow made = toolWindow();
        QVERIFY(made.oscillator && made.horizontal);
        const QStringList instrumentBefore = kinds(made.instrument);
        const QStringList oscillatorBefore = kinds(made.oscillator);
        // The user's own selection: the instrument's horizontal line and the oscillator.
        made.horizontal->selected = true;
        made.oscillator->SetSelected(true);
        rig->reset();
        inDialog([&](QDialog& dialog) {
            choosePlaces(dialog, places);
            tick(dialog, ticked);
            clickButton(dialog, "ok");
        });
        QVERIFY(QMetaObject::invokeMethod(made.window, "OnDeleteLsByType"));
        QCOMPARE(kinds(made.instrument), instrumentLeft);
        QCOMPARE(kinds(made.oscillator), oscillatorLeft);
        const int deleted = instrumentBefore.size() + oscillatorBefore.size() - instrumentLeft.size()
                            - oscillatorLeft.size();
        QCOMPARE(toolCount(LS_DELETE_OBJECT), deleted);
        // One step of exactly the deleted tools: no series of the user's selection in it.
        QCOMPARE(steps(), 1);
        QCOMPARE(newestStep(), rig->module()->tr("G0134"));
        QCOMPARE(toolCount(CORE_UNDO_COPY), deleted);
        QCOMPARE(indicatorCount(CORE_UNDO_COPY), 0);
        QCOMPARE(rig->candleCount(CORE_UNDO_COPY), 0);
        QVERIFY(made.oscillator->selected);
        QVERIFY(!made.instrument->selected);
        if (instrumentLeft.contains("Horizontal Line"))
            QVERIFY(made.horizontal->selected);
        for (const CVLineStudy* left : made.oscillator->lineStudies())
            QVERIFY(!left->selected);
        // The step brings the deleted tools back.
        undo();
        QCOMPARE(kinds(made.instrument), instrumentBefore);
        QCOMPARE(kinds(made.oscillator), oscillatorBefore);
        rig->destroy(made.window);
    }

    // Indicators deleted by name and place: every line of a match goes, in
    // one undo step; price series and the user's selection stay.
    void deleteIndicators_data()
    {
        QTest::addColumn<QList<Place>>("places");
        QTest::addColumn<QStringList>("ticked");
        QTest::addColumn<QStringList>("left"); // names of the indicators left, instrument aside
        QTest::addColumn<int>("recorded"); // lines in the undo step
        QTest::newRow("window and an area, bands")
            << QList<Place>{{-1, -1}, {0, -1}} << QStringList{"Bands"}
            << QStringList{"Moving Average", "Oscillator"} << 3;
        QTest::newRow("the second area, all") << QList<Place>{{1, -1}} << QStringList{"All"}
                                              << QStringList{"Bands", "Moving Average"} << 1;
        QTest::newRow("a place without the type") << QList<Place>{{0, 0}} << QStringList{"Oscillator"}
                                                  << QStringList{"Bands", "Moving Average", "Oscillator"} << 0;
    }
    void deleteIndicators()
    {
        QFETCH(QList<Place>, places);
        QFETCH(QStringList, ticked);
        QFETCH(QStringList, left);
        QFETCH(int, recorded);
        CVGraphWidget* window = rig->create();
        CVPrimitive* series = instrument(window);
        QVERIFY(series);
        QVERIFY(indicator(window, "Bands", series));
        CVIndicator* average = indicator(window, "Moving Average", series);
        QVERIFY(average);
        QVERIFY(indicator(window, "Oscillator", series));
        QCOMPARE(window->GetAreaCount(), 2);
        series->SetSelected(true);
        average->primitives().front()->SetSelected(true);
        rig->reset();
        inDialog([&](QDialog& dialog) {
            choosePlaces(dialog, places);
            tick(dialog, ticked);
            clickButton(dialog, "ok");
        });
        QVERIFY(QMetaObject::invokeMethod(window, "OnDeleteIndByType"));
        QStringList names;
        for (const CVIndicator* source : window->m_indicators)
            if (source->primitives().front() != series)
                names << source->GetName();
        QCOMPARE(names, left);
        QCOMPARE(window->m_indicators.front()->primitives().front(), series);
        QCOMPARE(steps(), recorded ? 1 : 0);
        QCOMPARE(indicatorCount(CORE_UNDO_COPY), recorded);
        QCOMPARE(rig->candleCount(CORE_UNDO_COPY), 0);
        QVERIFY(series->selected);
        QVERIFY(average->primitives().front()->selected);
        if (recorded) {
            QCOMPARE(newestStep(), rig->module()->tr("G0134"));
            // The step brings every deleted line back.
            undo();
            int lines = 0;
            for (const CVIndicator* source : window->m_indicators)
                lines += int(source->primitives().size());
            QCOMPARE(lines, 1 + 3 + 1 + 1);
        }
        rig->destroy(window);
    }

    // Cancel, Escape, the title bar's close, or OK without a type or a place: nothing changes.
    void nothingChosen_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("cancel") << "cancel";
        QTest::newRow("escape") << "escape";
        QTest::newRow("close") << "close";
        QTest::newRow("no type") << "no type";
        QTest::newRow("no place") << "no place";
    }
    void nothingChosen()
    {
        QFETCH(QString, how);
        ToolWindow made = toolWindow();
        QVERIFY(made.oscillator && made.horizontal);
        const QStringList before = kinds(made.instrument);
        made.horizontal->selected = true;
        rig->reset();
        inDialog([how](QDialog& dialog) {
            if (how != "no type")
                tick(dialog, {"All"});
            if (how == "no place")
                choosePlaces(dialog, {});
            if (how == "cancel")
                clickButton(dialog, "cancel");
            else if (how == "escape")
                QTest::keyClick(&dialog, Qt::Key_Escape);
            else if (how == "close")
                dialog.close();
            else
                clickButton(dialog, "ok");
        });
        QVERIFY(QMetaObject::invokeMethod(made.window, "OnDeleteLsByType"));
        QCOMPARE(kinds(made.instrument), before);
        QCOMPARE(int(made.oscillator->lineStudies().size()), 2);
        QCOMPARE(toolCount(LS_DELETE_OBJECT), 0);
        QCOMPARE(steps(), 0);
        QVERIFY(made.horizontal->selected);
        rig->destroy(made.window);
    }

    // The window or a chosen area goes away while the dialog is open: the
    // command touches neither afterwards.
    void placeGoneDuringDialog_data()
    {
        QTest::addColumn<bool>("wholeWindow");
        QTest::newRow("the window closes") << true;
        QTest::newRow("a chosen area is deleted") << false;
    }
    void placeGoneDuringDialog()
    {
        QFETCH(bool, wholeWindow);
        ToolWindow made = toolWindow();
        QVERIFY(made.oscillator && made.horizontal);
        CVGraphWidget* window = made.window;
        QPointer<CVGraphWidget> alive(window);
        inDialog([&](QDialog& dialog) {
            choosePlaces(dialog, {{1, -1}, {0, 0}});
            tick(dialog, {"All"});
            if (wholeWindow) {
                rig->destroy(window);
                return;
            }
            window->DeleteGraphArea(1);
            clickButton(dialog, "ok");
        });
        QVERIFY(QMetaObject::invokeMethod(window, "OnDeleteLsByType"));
        QCOMPARE(alive.isNull(), wholeWindow);
        if (wholeWindow)
            return;
        QCOMPARE(window->GetAreaCount(), 1);
        // The layer still chosen lost its tools; the deleted area was passed over.
        QVERIFY(made.instrument->lineStudies().empty());
        QCOMPARE(steps(), 1);
        rig->destroy(window);
    }
};

QTEST_MAIN(TestChartDeleteByType)
#include "tst_chartdeletebytype.moc"
