// The strip in the dealing widget: the position form presses the button of
// the position the trader selects, and the session's request to show an
// instrument's chart presses its button; the host answers the pair names.
#include "modkit/records/quoterecords.h"
#include "modules/dealing/tests/dealingwidget/widgetsession.h"
#include "modules/dealing/window/graphbutton.h"
#include "modules/dealing/window/graphdata.h"
#include "modules/dealing/window/listgrapharea.h"
#include "modules/dealing/window/mypositionform.h"
#include "modules/dealing/window/oneposition.h"
#include "modules/dealing/window/positiontree.h"

#include <QtTest>

#include <cstring>

using namespace dealingtest;

namespace {
// The pair names of the scripted instruments and of the strip's table.
int answerPairs(int message, FX_WPARAM wparam)
{
    if (message != FXTR_GET_EX_NAME_SYMBOL || !wparam)
        return 0;
    auto* record = reinterpret_cast<coreQuestExData*>(wparam);
    const QString name = QString::fromUtf16(reinterpret_cast<const char16_t*>(record->name));
    static const QMap<QString, QPair<QString, QString>> pairs = {
        {"EUR", {"EUR", "USD"}}, {"GBP", {"GBP", "USD"}}, {"CHF", {"USD", "CHF"}}, {"EURJPY", {"EUR", "JPY"}}};
    if (!pairs.contains(name))
        return 0;
    const auto put = [](unsigned short* field, const QString& text) {
        for (int i = 0; i < text.size(); ++i)
            field[i] = text.at(i).unicode();
    };
    put(record->names.first, pairs.value(name).first);
    put(record->names.second, pairs.value(name).second);
    return 0;
}

int downButton(const CListGraphArea* strip)
{
    int down = -1;
    for (size_t i = 0; i < strip->buttons().size(); ++i)
        if (!strip->buttons()[i]->isUp())
            down = down == -1 ? int(i) : -2;
    return down;
}
} // namespace

class TestMiniStripWidget : public QObject
{
    Q_OBJECT

    std::unique_ptr<CWidgetSession> s;
    CListGraphArea* strip = nullptr;
    CMyPositionForm* form = nullptr;

    // The widget made again once the host answers the pair names, as the
    // quote module does before any dealing window exists.
    void makeWidget()
    {
        s = std::make_unique<CWidgetSession>();
        s->widget.reset();
        s->host->answer = answerPairs;
        s->widget = std::make_unique<CWidgetIdsStandart>();
        // A widget that does not host its strip and form yet gets them here,
        // where the session's owner finds them.
        strip = CListGraphArea::ofOwner(s->widget.get());
        if (!strip)
            strip = new CListGraphArea(s->widget.get(), s->session());
        QCOMPARE(CListGraphArea::ofOwner(s->widget.get()), strip);
        form = s->widget->findChild<CMyPositionForm*>();
        if (!form)
            form = new CMyPositionForm(s->session(), s->widget.get());
        QCOMPARE(strip->buttons()[1]->graphData()->caption(), QStringLiteral("GBP/USD"));
    }

private slots:
    void cleanup()
    {
        strip = nullptr;
        form = nullptr;
        s.reset();
    }

    void selectedRowPressesItsButton_data()
    {
        QTest::addColumn<int>("instrument");
        QTest::addColumn<int>("down");
        QTest::newRow("EUR/USD") << 1 << 0;
        QTest::newRow("USD/CHF") << 0 << 3;
        QTest::newRow("EUR/JPY") << 4 << 10;
    }
    void selectedRowPressesItsButton()
    {
        QFETCH(int, instrument);
        QFETCH(int, down);
        makeWidget();
        QVERIFY(s->logIn(0));
        s->dealer->Send(RoleData, 209, Positions209({{instrument, 1.0}}));
        QTRY_COMPARE(form->tree()->topLevelItemCount(), 1);
        // Another button first, so that the selection has something to change.
        strip->ButtonPush(strip->buttons()[5]);
        QCOMPARE(downButton(strip), 5);
        form->tree()->setCurrentItem(form->tree()->topLevelItem(0));
        QCOMPARE(downButton(strip), down);
        QCOMPARE(strip->resizeWidget(), strip->buttons()[size_t(down)]->graphData());
    }

    void sessionShowsAChart_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("down");
        QTest::newRow("pair name") << "GBP/USD" << 1;
        QTest::newRow("differing in case") << "gbp/usd" << 0;
        QTest::newRow("table name") << "GBP" << 0;
    }
    void sessionShowsAChart()
    {
        QFETCH(QString, name);
        QFETCH(int, down);
        makeWidget();
        s->session()->ShowPageGraph(name);
        QCOMPARE(downButton(strip), down);
    }
};

QTEST_MAIN(TestMiniStripWidget)
#include "tst_ministripwidget.moc"
