// The trade settings form and widget offscreen: the bare form's controls,
// sizes, focus order and own texts; the widget filled from a record, its
// orders switch, colour samples and what it reads back.
#include "modkit/testing/scripteddialogs.h"
#include "modules/chart/trade/tradeprop.h"
#include "modules/chart/trade/tradepropdlg.h"
#include "modules/chart/trade/tradepropwidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QtTest>

// Tests the trade settings page at two levels. The bare TradePropDlg is checked for its layout,
// focus order and built-in texts; CTradePropWidget, which adds the behaviour, is filled from a
// TradeProp, operated by clicks and read back with Get into a second record. Colour dialogs are
// answered by fxtest::CScriptedDialogs, whose answers must be queued before the call that opens
// the dialog. GetModule answers null, so the code under test runs without a module.
CModule* GetModule()
{
    return nullptr;
}

namespace {
QList<QCheckBox*> checkBoxes(TradePropDlg& form)
{
    return {form.showPositionsCheckBox, form.showOrdersCheckBox, form.activeCheckBox,  form.pendingCheckBox,
            form.removedCheckBox,       form.doneCheckBox,       form.accountCheckBox, form.instrumentCheckBox,
            form.lotCheckBox,           form.priceCheckBox};
}

// The order is active, pending, removed, done; the expected style names further down are listed in
// the same order.
QList<QComboBox*> lists(TradePropDlg& form)
{
    return {form.activeStyleComboBox, form.pendingStyleComboBox, form.removedStyleComboBox, form.doneStyleComboBox};
}

// A record whose texts are the English ones.
TradeProp english()
{
    TradeProp settings;
    // The style names are set after Translate so that they are the ones that remain in the record.
    settings.texts.Translate(nullptr);
    settings.texts.styles = QStringList{"Solid", "Dash", "Dot", "Dash-dot", "Dash Dot Dot"};
    return settings;
}
} // namespace

class TestTradeForm : public QObject
{
    Q_OBJECT

private slots:
    void bareForm()
    {
        QWidget host;
        TradePropDlg form(&host);
        QCOMPARE(form.objectName(), QStringLiteral("TradePropDlg"));
        QCOMPARE(form.windowTitle(), QStringLiteral("TradePropDlg"));
        // The bare form holds no settings: boxes are clear, lists are empty and have no current
        // entry until the widget fills them.
        for (QCheckBox* box : checkBoxes(form))
            QVERIFY(!box->isChecked());
        for (QComboBox* list : lists(form)) {
            QCOMPARE(list->count(), 0);
            QCOMPARE(list->currentIndex(), -1);
        }
        QVERIFY(form.accountCheckBox->text().isEmpty());
        const QSize hint = form.minimumSizeHint();
        // The form wants 205 by 600 but never goes below its own minimum, which depends on the
        // fonts in use, so the larger value is expected on each axis.
        QCOMPARE(form.size(), QSize(std::max(205, hint.width()), std::max(600, hint.height())));
        QCOMPARE(form.ordersGroupBox->geometry(), QRect(5, 50, 190, 100));
        // The row controls are children of the group, so they are enabled and disabled along with
        // it.
        QCOMPARE(form.activeStyleComboBox->parentWidget(), static_cast<QWidget*>(form.ordersGroupBox));
        QCOMPARE(form.buyColorBox->geometry(), QRect(140, 172, 50, 15));
        QCOMPARE(form.corridorColorBox4->geometry(), QRect(144, 574, 50, 15));
        // The switch for the orders stays outside the group. As a child it would be disabled
        // together with the group it turns off, and could not be clicked again.
        QCOMPARE(form.showOrdersCheckBox->parentWidget(), static_cast<QWidget*>(&form));
    }

    void focusOrder()
    {
        TradePropDlg form;
        const QList<QWidget*> expected{form.activeStyleComboBox,   form.pendingStyleComboBox, form.removedStyleComboBox,
                                       form.doneStyleComboBox,     form.pendingCheckBox,      form.removedCheckBox,
                                       form.doneCheckBox,          form.activeCheckBox,       form.showOrdersCheckBox,
                                       form.showPositionsCheckBox, form.accountCheckBox,      form.instrumentCheckBox,
                                       form.lotCheckBox,           form.priceCheckBox};
        QList<QWidget*> chain;
        // The focus chain is a ring through all the form's widgets, so the walk can start
        // anywhere. It begins at the first expected control to make the order comparable.
        QWidget* next = form.activeStyleComboBox;
        // The limit of 200 ends the walk if a control is missing from the ring, which would
        // otherwise go round for ever. Widgets that are not expected are skipped.
        for (int i = 0; i < 200 && chain.size() < expected.size(); ++i, next = next->nextInFocusChain())
            if (expected.contains(next) && !chain.contains(next))
                chain << next;
        QCOMPARE(chain, expected);
    }

    // Only the eight row controls belong to the orders group.
    void disablingTheOrdersGroup()
    {
        TradePropDlg form;
        // A widget counts as disabled as soon as one of its ancestors is, so isEnabled shows who
        // really sits inside the group.
        form.ordersGroupBox->setEnabled(false);
        const QList<QWidget*> rows{form.activeStyleComboBox, form.pendingStyleComboBox, form.removedStyleComboBox,
                                   form.doneStyleComboBox,   form.activeCheckBox,       form.pendingCheckBox,
                                   form.removedCheckBox,     form.doneCheckBox};
        // The class filter leaves out inner widgets such as the parts of a combo box. Labels are
        // included and must stay enabled, so none may be a child of the group.
        for (QWidget* child : form.findChildren<QWidget*>())
            if (child != form.ordersGroupBox &&
                (child->inherits("QCheckBox") || child->inherits("QComboBox") || child->inherits("QLabel") ||
                 child->inherits("QGroupBox")))
                QCOMPARE(child->isEnabled(), !rows.contains(child));
    }

    void languageChangePutsLiteralsBack()
    {
        TradePropDlg form;
        // Some texts are changed that the form sets itself and some that it does not, to show that
        // a language change rewrites the first kind and leaves the others alone.
        form.activeCheckBox->setText("x");
        form.titlesGroupBox->setTitle("x");
        form.buySellGroupBox->setTitle("x");
        form.accountCheckBox->setText("kept");
        form.activeStyleComboBox->addItem("kept");
        QEvent change(QEvent::LanguageChange);
        // sendEvent delivers at once, so the texts can be checked on the next line without an
        // event loop.
        QCoreApplication::sendEvent(&form, &change);
        for (QCheckBox* box : {form.activeCheckBox, form.pendingCheckBox, form.removedCheckBox, form.doneCheckBox})
            QCOMPARE(box->text(), QStringLiteral("checkBox9"));
        QCOMPARE(form.titlesGroupBox->title(), QStringLiteral("Tittles"));
        QCOMPARE(form.buySellGroupBox->title(), QStringLiteral("Tittles"));
        QCOMPARE(form.accountCheckBox->text(), QStringLiteral("kept"));
        QCOMPARE(form.activeStyleComboBox->count(), 1);
    }

    void widgetFromTheDefaults()
    {
        TradeProp settings = english();
        QWidget host;
        CTradePropWidget widget(&host, &host, &settings, QColor(240, 240, 233));
        QVERIFY(widget.ordersGroupBox->isEnabled());
        QVERIFY(widget.activeCheckBox->isChecked() && widget.pendingCheckBox->isChecked());
        QVERIFY(!widget.removedCheckBox->isChecked() && !widget.doneCheckBox->isChecked());
        QStringList shown;
        for (QComboBox* list : lists(widget))
            shown << list->currentText();
        // The defaults give removed and done orders the same style, so two equal names at the end
        // are right.
        QCOMPARE(shown, (QStringList{"Dash", "Dash-dot", "Dot", "Dot"}));
        for (QCheckBox* box :
             {widget.accountCheckBox, widget.instrumentCheckBox, widget.lotCheckBox, widget.priceCheckBox})
            QVERIFY(!box->isChecked());
        QCOMPARE(widget.buyColorLabel->text(), QStringLiteral("C0019For Tr0018Buy"));
        // Cleared by a click: the group goes at once and its boxes keep their states.
        widget.show();
        // The click goes to the left end, where the box is drawn. A check box reacts only on its
        // box and text, and the middle of a wide one can miss both.
        QTest::mouseClick(widget.showOrdersCheckBox, Qt::LeftButton, {}, QPoint(5, 10));
        QVERIFY(!widget.showOrdersCheckBox->isChecked());
        QVERIFY(!widget.ordersGroupBox->isEnabled());
        TradeProp read = english();
        widget.Get(&read);
        QVERIFY(!read.ShowOrdersOnChart && read.ShowOrderActive && read.ShowOrderStandby);
        // "Dot" is index 2 in the list but 3 in the record: line types count from 1, as in
        // Qt::PenStyle, where 1 is the solid line.
        QCOMPARE(read.DoneLineType, 3);
    }

    // Get writes what the widget offers and keeps the corridor as it was.
    void getKeepsTheCorridor()
    {
        TradeProp settings = english();
        QWidget host;
        CTradePropWidget widget(&host, &host, &settings, QColor(240, 240, 233));
        // The target gets marked values before the call, so a field that Get leaves alone can be
        // told from one it writes. The zero in BuyColor has to be replaced, while the corridor's
        // marks have to survive.
        TradeProp target = english();
        target.ShowCorridorOnChart = false;
        target.ShowCor = false;
        target.FillCor = false;
        target.CorridorFillColor = 0x123456;
        target.CorridorLineUpColor = 0x010203;
        target.BuyColor = 0;
        widget.Get(&target);
        QVERIFY(!target.ShowCorridorOnChart && !target.ShowCor && !target.FillCor);
        QCOMPARE(target.CorridorFillColor, 0x123456u);
        QCOMPARE(target.CorridorLineUpColor, 0x010203u);
        QCOMPARE(target.BuyColor, settings.BuyColor);
    }

    void colourSamples_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QColor>("answer");
        // An invalid colour is what a cancelled colour dialog returns, so the sample must keep the
        // colour it had.
        QTest::newRow("left, cancelled") << int(Qt::LeftButton) << QColor();
        QTest::newRow("left, chosen") << int(Qt::LeftButton) << QColor(200, 100, 50);
        // The right button opens the same dialog as the left one.
        QTest::newRow("right, chosen") << int(Qt::RightButton) << QColor(10, 20, 30);
    }
    void colourSamples()
    {
        QFETCH(int, button);
        QFETCH(QColor, answer);
        fxtest::CScriptedDialogs dialogs;
        TradeProp settings = english();
        QWidget host;
        CTradePropWidget widget(&host, &host, &settings, QColor(240, 240, 233));
        widget.show();
        // Queued before the click, because the click does not return until the dialog has been
        // answered.
        dialogs.queueColor(answer);
        QTest::mouseClick(widget.sellColorFrame, Qt::MouseButton(button));
        QCOMPARE(dialogs.colourQuestions(), QStringList{"Color dialog"});
        // The dialog opens on the record's present colour, made opaque.
        QCOMPARE(dialogs.colourStarts().value(0).rgb(), QColor::fromRgb(QRgb(settings.SellColor)).rgb() | 0xFF000000u);
        const QColor expected = answer.isValid() ? answer : QColor::fromRgb(QRgb(settings.SellColor | 0xFF000000u));
        QCOMPARE(widget.sellColorFrame->colour(), expected);
        TradeProp read = english();
        widget.Get(&read);
        // The record stores plain red, green and blue without alpha: (200, 100, 50) is read back
        // as 0xC86432.
        QCOMPARE(read.SellColor, uint32_t(expected.rgb()) & 0xFFFFFFu);
    }

    // The page goes while the colour dialog is open: nothing of it is
    // touched afterwards, and the dialog was no child of it.
    void pageGoesDuringTheColourDialog()
    {
        fxtest::CScriptedDialogs dialogs;
        TradeProp settings = english();
        // On the heap, because the queued action deletes the host while the dialog is open, and
        // the widget goes with it as its child.
        auto* host = new QWidget;
        auto* widget = new CTradePropWidget(host, host, &settings, QColor(240, 240, 233));
        const QPointer<QWidget> page(host);
        dialogs.queueColorAction([host] { delete host; });
        // A valid colour is still returned after the deletion, so the widget's code has an answer
        // it could apply and must notice that the page has gone.
        dialogs.queueColor(QColor(10, 20, 30));
        widget->changeSellColor();
        QVERIFY(!page);
        // The dialog has no parent. As a child of the page it would have been deleted too, while
        // still running.
        QCOMPARE(dialogs.colourParents(), QList<QWidget*>{nullptr});
    }

    // The six samples show their colours over the form's own boxes.
    void samplesInTheirColours()
    {
        TradeProp settings = english();
        QWidget host;
        host.resize(205, 600);
        CTradePropWidget widget(&host, &host, &settings, QColor(240, 240, 233));
        widget.show();
        const QImage picture = widget.grab().toImage();
        const struct
        {
            // The top of each sample. A box is 15 high and starts at x 140 with a width of 50, so
            // (165, y + 7) is its middle, clear of any border.
            int y;
            uint32_t rgb;
        } samples[] = {{172, settings.BuyColor},     {192, settings.SellColor},    {235, settings.ActiveColor},
                       {255, settings.PendingColor}, {275, settings.RemovedColor}, {295, settings.DoneColor}};
        // The picture's pixels carry alpha, which is masked off because the record's colours have
        // none.
        for (const auto& sample : samples)
            QCOMPARE(picture.pixel(165, sample.y + 7) & 0xFFFFFFu, sample.rgb);
    }
};

QTEST_MAIN(TestTradeForm)
#include "tst_tradeform.moc"
