// Chart objects copied to the clipboard as a "CopyPaste" text and pasted
// into the same or another window, through the real core with the fixture
// providers; the slots are reached through the meta-object as nothing in
// the terminal connects them, and the clipboard is the process's own. The
// clipboard text is anyone's, so hostile texts are pasted too.
#include "core/app/core.h"
#include "core/testing/xercesscope.h"
#include "modkit/records/chartrecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/dparecords.h"
#include "modkit/testing/scripteddialogs.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/tests/fixtures/chartfixtures.h"
#include "modules/chart/tests/window/windowfixture.h"
#include "modules/chart/window/graphwidget.h"
#include "modules/chart/window/linestudy.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QtTest>

#include <cstring>
#include <memory>

using chartwindowtest::ChartRig;

namespace {
// The MIME type under which clipboardText looks for a copy and setClipboardText plants one; it has
// to be the one the chart itself uses, or neither side finds the other's text.
const QString kFormat = QStringLiteral("vormi/copypaste");

// The name is held as zero-terminated 16-bit units, so its length is found by scanning for the
// terminator.
QString nameOf(const CVPrimitive* primitive)
{
    const unsigned short* name = primitive->array()->instrument.name;
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(name),
                              int(std::char_traits<char16_t>::length(reinterpret_cast<const char16_t*>(name))));
}

// A "CopyObject" node of a hand-written clipboard text.
QByteArray node(int kind, const char* type, const char* owner, const char* object, const QByteArray& extra = {},
                const QByteArray& children = {})
{
    // The extra text lands inside the opening tag as further attributes, the children between the
    // tags. Nothing is escaped, so callers pass text that is already valid XML.
    return "<CopyObject ObjectType=\"" + QByteArray::number(kind) + "\" InterfaceName=\"" + type +
           "\" ProviderName=\"" + owner + "\" InterfaceObjectName=\"" + object + "\" " + extra + ">" + children +
           "</CopyObject>";
}
// The node that is expected to succeed: pasted within the limits it makes exactly one indicator,
// so the hostile rows use it as a probe for whether a given position was read.
QByteArray average(const QByteArray& children = {})
{
    return node(1, "FXINDICATORS", "TOLMAR", "FXINDICATORS", "ObjectName=\"Average\"", children);
}
// The source is a plain 1, whereas a real copy carries the address of the window it came from. The
// declared encoding is UTF-8, matching the bytes the tests plant.
QByteArray document(const QByteArray& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CopyPaste SourceObject=\"1\">" + body + "</CopyPaste>";
}
} // namespace

// One rig serves all the tests and is reset before each of them; a test makes its own windows and
// destroys them at its end. Expected indicator counts include the instrument that window() adds,
// so an untouched window counts 1.
class TestChartCopyPaste : public QObject
{
    Q_OBJECT

    std::unique_ptr<fxtest::XercesScope> xerces;
    // Declared after the XML scope so that it is destroyed before it; initTestCase and
    // cleanupTestCase follow the same order, and the scope thus covers the rig's whole life.
    std::unique_ptr<ChartRig> rig;

    // Makes a window with one instrument, laid out and drawn once without being shown. Answers
    // null if the window or the instrument could not be made, so callers check it before use.
    CVGraphWidget* window(const QString& instrument)
    {
        CVGraphWidget* made = rig->create();
        if (!made || rig->addInstrument(made, instrument) != 0)
            return nullptr;
        const QSize old = made->size();
        made->resize(800, 500);
        // Qt holds back the resize event of a hidden widget until it is shown, so it is sent by
        // hand to make the chart take its new size.
        QResizeEvent resized(made->size(), old);
        QCoreApplication::sendEvent(made, &resized);
        made->UpdatePrimitivePositions();
        // The drawing goes to a throwaway image, which is declared before the painter and so
        // outlives it.
        QImage image(made->size(), QImage::Format_RGB32);
        QPainter painter(&image);
        made->DrawAll(painter, true);
        // Pasting goes to the current area and is refused without one, so the first area is made
        // current here.
        made->m_nCurrentArea = 0;
        return made;
    }
    // The front line of a source; source 0 is the instrument that window() added. The index is not
    // checked.
    CVPrimitive* first(CVGraphWidget* w, int source = 0) { return w->m_indicators[size_t(source)]->primitives().front(); }
    CVIndicator* indicatorOn(CVGraphWidget* w, const char* name, CVPrimitive* base)
    {
        // Creation answers a handle rather than the object, so the indicator is looked up by it; a
        // null handle means that nothing was made.
        void* handle = w->CreateIndicator(rig->indicators(), name, base, 0, nullptr, nullptr, false);
        return handle ? w->FindIndicator(handle) : nullptr;
    }
    // The slot runs synchronously, as the window lives in the calling thread, so results can be
    // checked on the next line. A failed QVERIFY here leaves only this helper: the failure is
    // recorded, but the calling test goes on.
    static void invoke(CVGraphWidget* w, const char* slot) { QVERIFY(QMetaObject::invokeMethod(w, slot)); }
    // The core writes the document as UTF-16.
    static QString clipboardText()
    {
        const QMimeData* data = QApplication::clipboard()->mimeData();
        const QByteArray bytes = data ? data->data(kFormat) : QByteArray();
        // The length is in 16-bit units, hence half the byte count. Without data in this format
        // the text is empty, and a byte order mark is taken off so that the text begins with the
        // document.
        QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
        if (text.startsWith(QChar(0xfeff)))
            text.remove(0, 1);
        return text;
    }
    static void setClipboardText(const QByteArray& text)
    {
        auto* data = new QMimeData;
        data->setData(kFormat, text);
        // The clipboard takes ownership of the data object, so it is not deleted here.
        QApplication::clipboard()->setMimeData(data);
    }
    // Asks a fixture how often it has received the given message. Tests compare readings taken
    // before and after a step instead of relying on a start at zero.
    int count(void* fixture, int control, int message)
    {
        ChartSeriesCommand command{CSC_COUNT, message, 0, nullptr};
        return rig->core().SendMessage(fixture, control, FX_WPARAM(&command), 0);
    }
    QStringList sources(const CVGraphWidget* w) const
    {
        QStringList names;
        for (const CVIndicator* source : w->m_indicators)
            names << source->GetName();
        return names;
    }

private slots:
    void initTestCase()
    {
        xerces = std::make_unique<fxtest::XercesScope>();
        rig = std::make_unique<ChartRig>(true);
        QVERIFY(rig->valid());
    }
    void init()
    {
        rig->reset();
        ChartSeriesCommand sources{CSC_SET_SOURCES, 1, 0, nullptr};
        rig->core().SendMessage(rig->indicators(), CHARTFIX_INDICATORS_COMMAND, FX_WPARAM(&sources), 0);
        rig->candleCommand(CSC_SET_DPA_MODE, 1);
        // Without this a test could pass on the text that an earlier one had copied.
        QApplication::clipboard()->clear();
    }
    void cleanupTestCase()
    {
        rig.reset();
        xerces.reset();
    }

    // An instrument and the average on it, both selected, pasted into
    // another window: the instrument comes back and the average is built
    // on the new instrument, not on the window's own.
    void instrumentWithIndicatorIntoAnotherWindow()
    {
        CVGraphWidget* from = window("EUR/USD");
        CVGraphWidget* to = window("USD/JPY");
        QVERIFY(from && to);
        CVPrimitive* euro = first(from);
        CVIndicator* made = indicatorOn(from, "Average", euro);
        QVERIFY(made);
        euro->selected = true;
        made->primitives().front()->selected = true;
        invoke(from, "OnCopyObjects");
        const QString text = clipboardText();
        // The indicator's node is nested in its instrument's.
        QVERIFY2(QRegularExpression("<CopyObject[^>]*ObjectType=\"0\"[^>]*>\\s*<CopyObject[^>]*ObjectType=\"1\"")
                     .match(text)
                     .hasMatch(),
                 qPrintable(text));
        // The root names the window it was copied from by its address, written as a signed decimal
        // number.
        QVERIFY(text.contains("SourceObject=\"" + QString::number(qint64(reinterpret_cast<intptr_t>(from))) + "\""));

        invoke(to, "OnPasteObjects");
        // The window's own USD/JPY, then the pasted EUR/USD, then the average: the indices used
        // below depend on this order.
        QCOMPARE(to->GetIndicatorCount(), 3);
        const CVIndicator* pasted = to->m_indicators[1];
        QVERIFY(pasted->primary());
        QCOMPARE(nameOf(pasted->primitives().front()), QString("EUR/USD"));
        const CVIndicator* indicator = to->m_indicators[2];
        QCOMPARE(indicator->GetName(), QString("Average"));
        void* root = nullptr;
        // The core writes the root array's handle through the address passed last. Equality with
        // the pasted instrument's handle shows that the average does not rest on USD/JPY.
        rig->core().SendMessage(&rig->core(), CORE_GET_ROOT_DPA, FX_WPARAM(indicator->GetHandle()), FX_LPARAM(&root));
        QCOMPARE(root, pasted->GetHandle());
        rig->destroy(from);
        rig->destroy(to);
    }

    // Two selected lines of one indicator make one node with two bits; an
    // indicator line without its instrument is written at the top level.
    void twoLinesOneNode()
    {
        CVGraphWidget* from = window("EUR/USD");
        QVERIFY(from);
        CVIndicator* bands = indicatorOn(from, "Bands", first(from));
        QVERIFY(bands && bands->primitives().size() == 3);
        bands->primitives()[0]->selected = true;
        bands->primitives()[2]->selected = true;
        invoke(from, "OnCopyObjects");
        const QString text = clipboardText();
        QCOMPARE(text.count("<CopyObject"), 1);
        // The node must follow the root's opening tag directly, which is what being at the top
        // level means here.
        const auto match = QRegularExpression("<CopyPaste[^>]*>\\s*<CopyObject[^>]*ObjectLines=\"(\\d+)\"").match(text);
        QVERIFY2(match.hasMatch(), qPrintable(text));
        const unsigned lines = match.captured(1).toUInt();
        QCOMPARE(lines, 5u);
        rig->destroy(from);
    }

    // A copy without a selection still carries the root and its source.
    void copyOfNothing()
    {
        CVGraphWidget* from = window("EUR/USD");
        QVERIFY(from);
        invoke(from, "OnCopyObjects");
        const QString text = clipboardText();
        QVERIFY(text.contains("<CopyPaste"));
        QVERIFY(text.contains("SourceObject"));
        // The window does hold an instrument, but as it is not selected no node is written for it.
        QVERIFY(!text.contains("<CopyObject"));
        rig->destroy(from);
    }

    // A selected tool on an unselected series is written loose, at the top
    // level with line index 0; repeated pastes of one copy fan out.
    void looseToolFansOut()
    {
        CVGraphWidget* from = window("EUR/USD");
        QVERIFY(from);
        CVPrimitive* euro = first(from);
        // The tool is built on the instrument at the centre of its layer, and createFailed is
        // checked before it is attached. Only the tool gets selected, never the instrument.
        auto* tool = new CVLineStudy(euro, rig->tools(), "Horizontal Line", euro->GetLayer()->rcLayer.center());
        QVERIFY(!tool->createFailed);
        euro->AddLineStudy(tool, -1);
        tool->selected = true;
        invoke(from, "OnCopyObjects");
        const QString text = clipboardText();
        const auto match =
            QRegularExpression("<CopyPaste[^>]*>\\s*<CopyObject[^>]*ObjectType=\"2\"[^>]*").match(text);
        QVERIFY2(match.hasMatch(), qPrintable(text));
        // The match ends before the tag's closing bracket, so the attribute must belong to the
        // tool's own node.
        QVERIFY(match.captured(0).contains("ObjectLineIndex=\"0\""));
        const int before = count(rig->tools(), CHARTFIX_LS_COMMAND, CORE_ST_PASTE_OBJECT);
        from->PasteObjects(nullptr);
        from->PasteObjects(nullptr);
        // The original and two pasted copies, all on the same instrument. The tools provider must
        // also have been asked to paste once for each copy.
        QCOMPARE(euro->lineStudies().size(), size_t(3));
        QCOMPARE(count(rig->tools(), CHARTFIX_LS_COMMAND, CORE_ST_PASTE_OBJECT), before + 2);
        rig->destroy(from);
    }

    // An indicator pasted into an area without a layer, its base lent from
    // another area: the base goes home after, and the instrument stays on the chart.
    void indicatorIntoAreaWithoutLayer()
    {
        CVGraphWidget* to = window("EUR/USD");
        QVERIFY(to);
        CVPrimitive* euro = first(to);
        const int empty = to->CreateArea(-1);
        QVERIFY(empty > 0);
        CVGraphArea* area = to->GetArea(empty);
        // Index 0 is deleted repeatedly because the remaining layers move down; the loop ends when
        // the area has none.
        while (area->GetLayerCount() > 0)
            area->DeleteGraphLayer(0, false);
        to->m_nCurrentArea = empty;
        // The text holds an indicator without an instrument node, so its base has to come from the
        // chart, where the only instrument sits in area 0.
        setClipboardText(document(average()));
        invoke(to, "OnPasteObjects");
        QCOMPARE(to->GetIndicatorCount(), 2);
        // The instrument must be back in area 0 once the paste is over.
        QCOMPARE(to->GetPrimitiveArea(euro), 0);
        QVERIFY(euro->GetLayer());
        bool layerInArea = false;
        // A non-null layer alone would not prove the return, so the instrument's layer is also
        // looked for among those that area 0 really holds.
        for (int l = 0; l < to->GetArea(0)->GetLayerCount(); ++l)
            layerInArea = layerInArea || to->GetArea(0)->LayerAt(l) == euro->GetLayer();
        QVERIFY(layerInArea);
        rig->destroy(to);
    }

    // No current area, or a static chart: nothing is pasted.
    void pasteRefused()
    {
        CVGraphWidget* from = window("EUR/USD");
        QVERIFY(from);
        // A valid copy is put on the clipboard first, so that the refusals below are due to the
        // target window and not to an empty text.
        first(from)->selected = true;
        invoke(from, "OnCopyObjects");
        CVGraphWidget* to = window("USD/JPY");
        to->m_nCurrentArea = -1;
        invoke(to, "OnPasteObjects");
        QCOMPARE(to->GetIndicatorCount(), 1);

        // Collects message boxes from here on, so the count below covers the static chart and not
        // the earlier refusal for want of an area.
        fxtest::CScriptedDialogs dialogs;
        CVGraphWidget* frozen = rig->create(1);
        QCOMPARE(rig->addInstrument(frozen, "GBP/USD"), 0);
        // This window does not come from window(), so its area is set by hand; otherwise the
        // missing area could be the cause of the refusal.
        frozen->m_nCurrentArea = 0;
        invoke(frozen, "OnPasteObjects");
        QCOMPARE(frozen->GetIndicatorCount(), 1);
        // Unlike a silent refusal, the static chart must show exactly one box, with the module's
        // own translated text.
        QCOMPARE(dialogs.boxes().size(), 1);
        QCOMPARE(dialogs.boxes().front().text, rig->module()->tr("G0147"));
        rig->destroy(from);
        rig->destroy(to);
        rig->destroy(frozen);
    }

    // Hostile clipboard texts: limits hold, no provider of another kind is
    // asked to make or paste anything, and the process keeps running.
    void hostileClipboard_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("indicators"); // averages made
        QByteArray junk999, junk1000;
        for (int i = 0; i < 999; ++i)
            junk999 += "<CopyObject/>";
        junk1000 = junk999 + "<CopyObject/>";
        // The 999 empty nodes count towards the limit although they make nothing, so the average
        // is node 1000 and is still read; with one more in front it is node 1001 and is left out.
        QTest::newRow("node 1000 is read") << junk999 + average() << 1;
        QTest::newRow("node 1001 is not") << junk1000 + average() << 0;
        QByteArray many;
        // Each "<CopyObject/>" is 13 bytes long, so the text is built without reallocating.
        many.reserve(100000 * 13);
        for (int i = 0; i < 100000; ++i)
            many += "<CopyObject/>";
        QTest::newRow("100000 siblings") << many << 0;
        // The average is itself one level, so seven wrappers put it at depth 8 and the one added
        // below at depth 9.
        QByteArray depth8 = average(), depth9 = average();
        for (int i = 0; i < 7; ++i)
            depth8 = "<CopyObject>" + depth8 + "</CopyObject>";
        depth9 = "<CopyObject>" + depth8 + "</CopyObject>";
        QTest::newRow("depth 8 is read") << depth8 << 1;
        QTest::newRow("depth 9 is not") << depth9 << 0;
        QByteArray deep = average();
        for (int i = 0; i < 1000; ++i)
            deep = "<CopyObject>" + deep + "</CopyObject>";
        QTest::newRow("1000 deep") << deep << 0;
        // This row and the next ask a provider for a kind of object it does not serve: an
        // instrument from the drawing tools, then a tool from the indicators.
        QTest::newRow("instrument of the drawing tools")
            << node(0, "LineStudies", "TOLMAR", "fxLineStudies", "ObjectName=\"EUR/USD\"") << 0;
        QTest::newRow("tool of the indicators")
            << node(2, "FXINDICATORS", "TOLMAR", "FXINDICATORS", "ObjectName=\"Horizontal Line\"") << 0;
        // Only the owner differs from the average node that works, so the owner must take part in
        // finding the provider.
        QTest::newRow("another owner") << node(1, "FXINDICATORS", "ELSE", "FXINDICATORS", "ObjectName=\"Average\"")
                                       << 0;
        // An overlong name does not stop the paste: one indicator is still made, and the test then
        // requires its name to be at most 255 characters.
        QTest::newRow("overlong name")
            << node(1, "FXINDICATORS", "TOLMAR", "FXINDICATORS", "ObjectName=\"" + QByteArray(5000, 'A') + "\"") << 1;
        // All attributes but ObjectType and ObjectLines are those of a working average, yet
        // nothing may be made from a kind that is no number.
        QTest::newRow("kind not a number")
            << QByteArray("<CopyObject ObjectType=\"one\" InterfaceName=\"FXINDICATORS\" ProviderName=\"TOLMAR\" "
                          "InterfaceObjectName=\"FXINDICATORS\" ObjectName=\"Average\" ObjectLines=\"x\"/>")
            << 0;
        QTest::newRow("not xml") << QByteArray("\x01\x02<<CopyObject") << 0;
    }
    void hostileClipboard()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, indicators);
        CVGraphWidget* to = window("EUR/USD");
        QVERIFY(to);
        // Both counters are read after the window is built and before the paste, so only what the
        // paste itself causes can change them.
        const int toolsMade = count(rig->tools(), CHARTFIX_LS_COMMAND, CORE_CREATE_INDICATOR);
        const int indicatorPastes = count(rig->indicators(), CHARTFIX_INDICATORS_COMMAND, CORE_ST_PASTE_OBJECT);
        // A body that starts with a tag is wrapped in the root element; the "not xml" row starts
        // with a control byte and is planted raw.
        setClipboardText(body.startsWith('<') ? document(body) : body);
        invoke(to, "OnPasteObjects");
        // The window's own instrument plus the averages the row expects.
        QCOMPARE(to->GetIndicatorCount(), 1 + indicators);
        // No row may lead to a drawing tool being made or to the indicators provider being asked
        // to paste an object, not even the rows that do make an average.
        QCOMPARE(count(rig->tools(), CHARTFIX_LS_COMMAND, CORE_CREATE_INDICATOR), toolsMade);
        QCOMPARE(count(rig->indicators(), CHARTFIX_INDICATORS_COMMAND, CORE_ST_PASTE_OBJECT), indicatorPastes);
        for (const CVIndicator* source : to->m_indicators)
            QVERIFY(source->GetName().size() <= 255);
        rig->destroy(to);
    }

    // A text beyond the bound is not read at all.
    void oversizedText()
    {
        CVGraphWidget* to = window("EUR/USD");
        QVERIFY(to);
        // The spaces alone reach the bound and the markup takes the text past it. The document is
        // well formed and its average comes before the padding, so reading even the first part
        // would raise the count to 2.
        QByteArray body = average() + "<!--" + QByteArray(CVGraphWidget::kMaxPasteBytes, ' ') + "-->";
        setClipboardText(document(body));
        invoke(to, "OnPasteObjects");
        QCOMPARE(to->GetIndicatorCount(), 1);
        rig->destroy(to);
    }
};

// Supplies the application object that the widgets and the clipboard need, then runs the private
// slots as tests.
QTEST_MAIN(TestChartCopyPaste)
#include "tst_chartcopypaste.moc"
