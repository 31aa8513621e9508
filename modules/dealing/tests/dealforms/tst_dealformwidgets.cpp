// The small widgets the deal dialogs are built from: the label-like button,
// the button-group frame, the registry entry of the non-modal dialogs and
// the text browser without selection.
#include "modkit/records/coremessages.h"
#include "modkit/records/xmlrecords.h"
#include "modkit/settings/xmlworkdata.h"
#include "modkit/ui/desktophelpers.h"
#include "modules/dealing/widgets/statenomodalwidget.h"
#include "modules/dealing/widgets/textbrowsernoselection.h"
#include "modules/dealing/wizard/fxbuttongroup.h"
#include "modules/dealing/wizard/labelaction.h"

#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextCursor>
#include <QtTest>

#include <cstring>
#include <memory>

namespace {
// A dialog of the set: notes the events it gets and whether the placement
// node was there while it handled them.
class CNotedDialog : public QWidget
{
public:
    // Numbers of the events from QEvent::User up, in the order they arrived.
    QList<int> types;
    // Grows only with events that are events::PlaceEvent, so it can be shorter than types: a skin
    // notice adds a number but no node. The tests compare these pointers and check them for null,
    // but never follow them.
    QList<CXMLWorkData*> nodes;

protected:
    bool event(QEvent* event) override
    {
        const int type = int(event->type());
        // Show, paint and other events of Qt itself lie below QEvent::User and go on to QWidget.
        // Without this split they would mix with the numbers the test compares, such as 64020.
        if (type >= QEvent::User) {
            types << type;
            if (auto* place = dynamic_cast<events::PlaceEvent*>(event))
                nodes << place->node;
            return true;
        }
        return QWidget::event(event);
    }
};

// The core's node service: "PLACEMENT_WIDGET" exists when asked for.
int g_createRequests = 0;
// When false, the service leaves the request's result untouched, which is how a test plays a
// parent without the placement node.
bool g_placementThere = true;
// Stands in for the core: it counts each request for a node and writes its answer into the request
// itself, so the return value is 0 either way.
int nodeService(void*, int message, FX_WPARAM wparam, FX_LPARAM)
{
    if (message == CORE_CREATE_NODE) {
        ++g_createRequests;
        // The message carries the address of the request structure in wparam. A handle is filled
        // in only for a plain lookup, with force at 0; a request that would force the node into
        // being gets none. The handle 0x7700 is just a non-null mark.
        auto* request = reinterpret_cast<coreSzCreateNode*>(wparam);
        if (g_placementThere && std::strcmp(request->name, "PLACEMENT_WIDGET") == 0 && request->force == 0)
            request->created = reinterpret_cast<void*>(0x7700);
    }
    return 0;
}

// Draws the widget into an image and reads one pixel, so the widget need not be on the screen. The
// colour comes back without its alpha, ready to compare with an opaque QColor.
QColor colourAt(QWidget& widget, int x, int y)
{
    return QColor(widget.grab().toImage().pixel(x, y));
}
} // namespace

// QtTest runs each private slot as a test, except the special names such as initTestCase and init.
// A slot ending in _data fills the table for the slot it is named after, which then runs once for
// each row.
class TestDealFormWidgets : public QObject
{
    Q_OBJECT
    QList<QUrl> opened;

private slots:
    void initTestCase()
    {
        // The launcher hands out its opener by reference, so this assignment replaces it for the
        // whole run. Links end up in opened, and true reports success, so no real browser starts.
        DesktopLauncher::desktopOpener() = [this](const QUrl& url) {
            opened << url;
            return true;
        };
        // Reports every program start as failed, without starting anything.
        DesktopLauncher::programStarter() = [](const QString&, const QStringList&) { return false; };
    }
    // Runs before each test and each data row, so browserLinks finds only the links of its own
    // row.
    void init() { opened.clear(); }

    void labelActionLooks_data()
    {
        QTest::addColumn<bool>("withPicture");
        QTest::addColumn<QColor>("fill");
        QTest::addColumn<int>("alignment");
        QTest::newRow("coloured") << false << QColor(200, 230, 250) << int(Qt::AlignCenter);
        // Even a null pixmap selects the picture constructor. The expected result is a white fill
        // and alignment 0, which puts the text at the top left instead of the centre.
        QTest::newRow("null picture") << true << QColor(Qt::white) << 0;
    }
    void labelActionLooks()
    {
        QFETCH(bool, withPicture);
        QFETCH(QColor, fill);
        QFETCH(int, alignment);
        QWidget parent;
        // The label has both a parent and a smart pointer. That works because the label goes
        // first, being declared later, and takes itself out of the parent's children; the parent
        // then has nothing left to delete.
        std::unique_ptr<LabelAction> label(withPicture ? new LabelAction(&parent, QPixmap())
                                                       : new LabelAction(&parent, QColor(200, 230, 250)));
        QCOMPARE(int(label->alignment()), alignment);
        QCOMPARE(label->foregroundColor(), QColor(Qt::blue));
        label->setGeometry(0, 0, 120, 30);
        label->setText(QStringLiteral("MMMM"));
        // No frame or bevel: the corners are the fill.
        QCOMPARE(colourAt(*label, 0, 0), fill);
        // The last pixel of a 120 x 30 widget is (119, 29).
        QCOMPARE(colourAt(*label, 119, 29), fill);
        // Blue text where the alignment puts it.
        const QImage picture = label->grab().toImage();
        // Starts as a null rectangle; joining one pixel at a time turns it into the bounding box
        // of the text.
        QRect text;
        for (int x = 0; x < 120; ++x)
            for (int y = 0; y < 30; ++y) {
                const QColor c(picture.pixel(x, y));
                // The limits leave room for smoothed glyph edges but keep out both fills: (200,
                // 230, 250) and white are blue enough, yet their red is far above 100.
                if (c.blue() > 150 && c.red() < 100 && c.green() < 100)
                    text |= QRect(x, y, 1, 1);
            }
        QVERIFY(!text.isEmpty());
        // Centred text has its middle near 60, half of 120. The 3 pixels allow for uneven space
        // around the glyphs.
        if (alignment == int(Qt::AlignCenter))
            QVERIFY(qAbs(text.center().x() - 60) <= 3);
        else
            QVERIFY(text.left() < 10 && text.top() < 10);
        // The new colour has to show in the next drawing. The search stays inside the box found
        // for the blue text, since the text itself has not moved.
        label->SetForegroundColor(Qt::red);
        const QImage red = label->grab().toImage();
        bool found = false;
        for (int x = text.left(); x <= text.right() && !found; ++x)
            for (int y = text.top(); y <= text.bottom() && !found; ++y) {
                const QColor c(red.pixel(x, y));
                // The light blue fill has a red of 200 but a blue of 250, so the second condition
                // keeps it from passing as red text.
                found = c.red() > 150 && c.blue() < 100;
            }
        QVERIFY(found);
    }

    void labelActionPicture()
    {
        QPixmap picture(10, 10);
        picture.fill(QColor(10, 120, 10));
        LabelAction label(nullptr, picture);
        // Larger than the 10 x 10 picture both ways, so a picture drawn at its own size would
        // leave pixel (39, 19) uncovered.
        label.resize(40, 20);
        // Red differs clearly from the picture's green, so a fill drawn over it would show up in
        // the pixel checks.
        label.SetColorBackground(Qt::red);
        // Stretched over the whole button; the fill colour is not drawn.
        QCOMPARE(colourAt(label, 0, 0), QColor(10, 120, 10));
        QCOMPARE(colourAt(label, 39, 19), QColor(10, 120, 10));
        QSignalSpy released(&label, &QPushButton::released);
        QTest::mouseClick(&label, Qt::LeftButton);
        QCOMPARE(released.count(), 1);
    }

    // Each of the group's signals comes out of the frame, by button and by id.
    void buttonGroupPassesSignalsOn()
    {
        QWidget dialog;
        gui::CFxButtonGroup frame(&dialog);
        auto* first = new QRadioButton(QStringLiteral("Buy"), &frame);
        auto* second = new QRadioButton(QStringLiteral("Sell"), &frame);
        frame.addButton(first, 4);
        // Added without an id, so the group picks one. The test asks only that it differs from the
        // 4 already given out.
        frame.addButton(second);
        QCOMPARE(frame.id(first), 4);
        QVERIFY(frame.id(second) != 4);
        frame.setId(second, 7);
        QCOMPARE(frame.button(7), second);
        QCOMPARE(frame.buttons().size(), 2);
        QVERIFY(frame.exclusive());
        // The spies store signal arguments as QVariant, which needs the pointer type to be
        // registered first.
        qRegisterMetaType<QAbstractButton*>();
        // Each signal exists with a button and with an int argument, so qOverload has to name the
        // one to watch.
        QSignalSpy clickedButton(&frame, qOverload<QAbstractButton*>(&gui::CFxButtonGroup::buttonClicked));
        QSignalSpy clickedId(&frame, qOverload<int>(&gui::CFxButtonGroup::buttonClicked));
        QSignalSpy pressedButton(&frame, qOverload<QAbstractButton*>(&gui::CFxButtonGroup::buttonPressed));
        QSignalSpy pressedId(&frame, qOverload<int>(&gui::CFxButtonGroup::buttonPressed));
        QSignalSpy releasedButton(&frame, qOverload<QAbstractButton*>(&gui::CFxButtonGroup::buttonReleased));
        QSignalSpy releasedId(&frame, qOverload<int>(&gui::CFxButtonGroup::buttonReleased));
        dialog.show();
        // One click is a press and a release, so each of the six spies must count exactly one
        // signal.
        QTest::mouseClick(second, Qt::LeftButton);
        for (QSignalSpy* spy : {&clickedButton, &pressedButton, &releasedButton}) {
            QCOMPARE(spy->count(), 1);
            QCOMPARE(spy->at(0).at(0).value<QAbstractButton*>(), static_cast<QAbstractButton*>(second));
        }
        // The id is 7, the one set later by setId, not the one the group picked when the button
        // was added.
        for (QSignalSpy* spy : {&clickedId, &pressedId, &releasedId}) {
            QCOMPARE(spy->count(), 1);
            QCOMPARE(spy->at(0).at(0).toInt(), 7);
        }
        QCOMPARE(frame.checkedId(), 7);
        QCOMPARE(frame.checkedButton(), second);
        frame.removeButton(first);
        QCOMPARE(frame.buttons().size(), 1);
        frame.setExclusive(false);
        QVERIFY(!frame.exclusive());
    }

    // As the dialogs use it: radio buttons with the frame as parent and
    // nothing in its group are still exclusive.
    void buttonGroupAsAContainer()
    {
        gui::CFxButtonGroup frame(nullptr);
        auto* a = new QRadioButton(&frame);
        auto* b = new QRadioButton(&frame);
        frame.show();
        a->setChecked(true);
        // Radio buttons with the same parent exclude each other by themselves. Checking b
        // therefore clears a although neither was added to the group.
        b->setChecked(true);
        QVERIFY(!a->isChecked());
        QVERIFY(frame.buttons().isEmpty());
        QCOMPARE(frame.frameShape(), QFrame::NoFrame);
    }

    // State 1 is busy, while 0 and 2 count as free. Free dialogs are hidden and busy ones stay,
    // unless all is set; mayOpen tells whether no busy dialog is left showing. The busy column is
    // the index of the first busy entry, or -1.
    void hideFreeRule_data()
    {
        QTest::addColumn<QList<int>>("states");
        QTest::addColumn<bool>("all");
        QTest::addColumn<QList<bool>>("visible");
        QTest::addColumn<bool>("mayOpen");
        QTest::addColumn<int>("busy");
        QTest::newRow("all free") << QList<int>{0, 0, 2} << false << QList<bool>{false, false, false} << true << -1;
        QTest::newRow("one busy") << QList<int>{0, 1, 0} << false << QList<bool>{false, true, false} << false << 1;
        // With all set the busy dialog is hidden too and the answer is true. GetBusyWidget still
        // names entry 1, as it goes by the state.
        QTest::newRow("one busy, all") << QList<int>{0, 1, 0} << true << QList<bool>{false, false, false} << true << 1;
        // Entries 0 and 2 are both busy; the first in list order is reported.
        QTest::newRow("two busy") << QList<int>{1, 0, 1} << false << QList<bool>{true, false, true} << false << 0;
    }
    void hideFreeRule()
    {
        QFETCH(QList<int>, states);
        QFETCH(bool, all);
        QFETCH(QList<bool>, visible);
        QFETCH(bool, mayOpen);
        QFETCH(int, busy);
        std::vector<std::unique_ptr<QWidget>> dialogs;
        // Sized in full before the loop, because the list receives the addresses of these entries;
        // a vector growing later would move them.
        std::vector<CStateNoModalWidget> entries(size_t(states.size()));
        CListNoModalWidget list;
        // A null entry must not be taken in: the count below has to be 3 for three states, not 4.
        list.append(nullptr);
        for (int i = 0; i < states.size(); ++i) {
            dialogs.push_back(std::make_unique<QWidget>());
            dialogs.back()->show();
            entries[size_t(i)].widget = dialogs.back().get();
            entries[size_t(i)].state = states[i];
            list.append(&entries[size_t(i)]);
        }
        QCOMPARE(list.count(), states.size());
        const CStateNoModalWidget* found = list.GetBusyWidget();
        // The distance from the start of the vector turns the found pointer back into an index.
        QCOMPARE(found ? int(found - entries.data()) : -1, busy);
        QCOMPARE(list.SetHideWidget(all), mayOpen);
        for (int i = 0; i < states.size(); ++i)
            QCOMPARE(dialogs[size_t(i)]->isVisible(), visible[i]);
    }

    // Skin notices are queued; placement events reach every dialog at once,
    // in order, with the "PLACEMENT_WIDGET" node; without it nothing is sent.
    void eventsToTheDialogs()
    {
        CNotedDialog deal, close;
        CStateNoModalWidget dealEntry, closeEntry, gone;
        dealEntry.widget = &deal;
        closeEntry.widget = &close;
        {
            // The widget dies at the end of this block, and the entry's pointer must then read as
            // null. The dead entry sits between two live ones, so the list has to pass over it and
            // still reach the last.
            auto dead = std::make_unique<QWidget>();
            gone.widget = dead.get();
        }
        QVERIFY(!gone.widget);
        CListNoModalWidget list;
        list.append(&dealEntry);
        list.append(&gone);
        list.append(&closeEntry);
        list.PostCommndWidget(64020);
        QVERIFY(deal.types.isEmpty());
        // The posted event arrives only when the event loop runs, and this macro runs it while
        // waiting. Before that, the list of types had to be empty.
        QTRY_COMPARE(deal.types, QList<int>{64020});
        QCOMPARE(close.types, QList<int>{64020});

        // The three handles are made-up numbers that nodeService does not look at. Lookups below
        // this node end up in that function.
        CXMLWorkData parent(reinterpret_cast<void*>(0x3000), reinterpret_cast<void*>(0x3100),
                            reinterpret_cast<void*>(0x3200), &nodeService);
        g_createRequests = 0;
        g_placementThere = true;
        list.SendCommndSavePlacementWidget(&parent);
        // One lookup serves both dialogs; the node is not fetched again for each.
        QCOMPARE(g_createRequests, 1);
        // Skips the skin notice 64020 at index 0. There is no waiting here, since placement events
        // are handled before the call returns.
        QCOMPARE(deal.types.mid(1), QList<int>{64014});
        QCOMPARE(close.types.mid(1), QList<int>{64014});
        QCOMPARE(deal.nodes.size(), 1);
        QVERIFY(deal.nodes[0]);
        // Both dialogs were handed the same node object, not one each.
        QCOMPARE(deal.nodes[0], close.nodes[0]);
        list.SendCommndRestorePlacementWidget(&parent);
        QCOMPARE(deal.types.mid(2), QList<int>{64015});

        g_placementThere = false;
        list.SendCommndSavePlacementWidget(&parent);
        list.SendCommndSavePlacementWidget(nullptr);
        // Still 64020, 64014 and 64015: neither the missing node nor the null parent let another
        // event through.
        QCOMPARE(deal.types.size(), 3);
        QCOMPARE(close.types.size(), 3);
    }

    void browserLinks_data()
    {
        QTest::addColumn<bool>("open");
        QTest::newRow("opens and tells") << true;
        QTest::newRow("only tells") << false;
    }
    void browserLinks()
    {
        QFETCH(bool, open);
        TextBrowserNoSelection browser(nullptr);
        // Opening links is on by default.
        QVERIFY(browser.GetOpenLinks());
        browser.SetOpenLinks(open);
        browser.resize(300, 60);
        browser.setHtml(QStringLiteral("Read the <a href=\"https://www.example.com/rules\">rules</a> first."));
        browser.show();
        QVERIFY(QTest::qWaitForWindowExposed(&browser));
        QSignalSpy clicked(&browser, &TextBrowserNoSelection::LinkClicked);
        QTextCursor cursor = browser.document()->find(QStringLiteral("rules"));
        // The search selects the word "rules". Setting the position drops that selection and puts
        // the cursor after the "r", so the click lands inside the link and not on its edge.
        cursor.setPosition(cursor.selectionStart() + 1);
        // The text is drawn on the viewport, and cursorRect gives its coordinates there, so the
        // click must go there too.
        QTest::mouseClick(browser.viewport(), Qt::LeftButton, Qt::NoModifier, browser.cursorRect(cursor).center());
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.at(0).at(0).toUrl(), QUrl(QStringLiteral("https://www.example.com/rules")));
        // The signal comes in both rows; only the opener depends on the flag.
        QCOMPARE(opened, open ? QList<QUrl>{QUrl(QStringLiteral("https://www.example.com/rules"))} : QList<QUrl>{});
        // The browser itself never followed the link.
        QVERIFY(browser.source().isEmpty());
        QVERIFY(browser.toPlainText().startsWith(QStringLiteral("Read the")));
    }

    void browserSelectsNothing()
    {
        TextBrowserNoSelection browser(nullptr);
        browser.resize(200, 40);
        QString text;
        // Forty lines cannot fit in a height of 40 pixels, so an ordinary browser would show a
        // vertical scroll bar here.
        for (int i = 0; i < 40; ++i)
            text += QStringLiteral("line %1\n").arg(i);
        browser.setPlainText(text);
        browser.show();
        QVERIFY(QTest::qWaitForWindowExposed(&browser));
        // Press, move and release make a drag across the text, which would select it in an
        // ordinary browser.
        QTest::mousePress(browser.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
        QTest::mouseMove(browser.viewport(), QPoint(150, 30));
        QTest::mouseRelease(browser.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(150, 30));
        QVERIFY(!browser.textCursor().hasSelection());
        QVERIFY(!browser.verticalScrollBar()->isVisible());
        QVERIFY(!browser.horizontalScrollBar()->isVisible());
        QVERIFY(browser.isReadOnly());
        // Links react to the mouse, but the flag that makes text selectable with it is absent.
        QCOMPARE(browser.textInteractionFlags(), Qt::LinksAccessibleByMouse);
    }
};

// Supplies a main function with an application object, which widgets need. The moc file is
// included because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestDealFormWidgets)
#include "tst_dealformwidgets.moc"
