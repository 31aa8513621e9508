// Id menus and message boxes: entries found by id, generated ids unique in a
// module, message boxes answered through the scripted dialog provider.
#include "modkit/gui/fxmessagebox.h"
#include "modkit/gui/vmenu.h"
#include "modkit/testing/scripteddialogs.h"
#include "modkit/ui/fontmanager.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

#include <cstdlib>

using fxtest::CScriptedDialogs;

// Runs the CVMenu calls that insert entries and look them up by id, then the several argument
// forms of CFxMessageBox. The menu slots build real menus and read back actions, data and ids. The
// box slots create a CScriptedDialogs first, queue an answer where the result matters, make the
// call, and then read the recorded box for its buttons, icon, default and escape. The slots build
// their own menus and dialogs, so what carries over from one to the next is the process-wide
// record of generated ids.
class tst_idmenus : public QObject
{
    Q_OBJECT

private slots:
    void insertAnyPlacesByIndex_data();
    void insertAnyPlacesByIndex();
    void idsOfEntries();
    void generatedIdsAreUniqueAcrossMenus();
    void subMenuAndReceiver();
    void labelFitsLongestLine_data();
    void labelFitsLongestLine();
    void buttonTextsForm();
    void buttonTextsDefaultAndEscape_data();
    void buttonTextsDefaultAndEscape();
    void standardButtonsForm();
    void olderButtonsForm();
    void wrappersUseTheirIcon_data();
    void wrappersUseTheirIcon();
};

namespace {
// Leaves the ids to the menu and appends, through the two trailing -1 arguments, so the order is
// a, b, c. The caller owns the result; the slots that use it hold it in a QScopedPointer.
CVMenu* menuOfThree()
{
    auto* menu = new CVMenu;
    for (const char* name : {"a", "b", "c"}) {
        // insertAny takes the text by pointer, so it needs a named string that outlives the call.
        const QString text = name;
        menu->insertAny(nullptr, &text, nullptr, nullptr, nullptr, nullptr, -1, -1);
    }
    return menu;
}
} // namespace

void tst_idmenus::insertAnyPlacesByIndex_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("position");
    QTest::newRow("first") << 0 << 0;
    QTest::newRow("middle") << 1 << 1;
    QTest::newRow("last existing") << 2 << 2;
    // With three entries, index 3 already means the end and gives the same place as an append.
    QTest::newRow("one past") << 3 << 3;
    // An index past the end is brought back to the end: 7 lands at position 3.
    QTest::newRow("far past") << 7 << 3;
    QTest::newRow("append") << -1 << 3;
    // -5 behaves as -1 does, so a negative index need not be exactly -1 to append.
    QTest::newRow("other negative") << -5 << 3;
}

void tst_idmenus::insertAnyPlacesByIndex()
{
    QFETCH(int, index);
    QFETCH(int, position);
    QScopedPointer<CVMenu> menu(menuOfThree());
    const QString text = "new";
    // An id given by the caller comes back unchanged, here 4242, while -1 would ask for a
    // generated one.
    const int id = menu->insertAny(nullptr, &text, nullptr, nullptr, nullptr, nullptr, 4242, index);
    QCOMPARE(id, 4242);
    // Checked before at(position), which needs an index inside the list: three entries and the new
    // one make 4, so position 3 is the last valid one.
    QCOMPARE(menu->actions().size(), 4);
    QCOMPARE(menu->actions().at(position)->text(), text);
    QCOMPARE(menu->findActionForId(4242), menu->actions().at(position));
}

void tst_idmenus::idsOfEntries()
{
    QScopedPointer<CVMenu> menu(menuOfThree());
    QCOMPARE(menu->findIdForAction(nullptr), -1);
    // A separator gets no id, hence the -1, but it does take the place asked for, between a and b.
    QCOMPARE(menu->insertSeparator(1), -1);
    QAction* separator = menu->actions().at(1);
    QVERIFY(separator->isSeparator());
    QCOMPARE(menu->findIdForAction(separator), -1);
    // An entry without data answers to id 0 in the search.
    QCOMPARE(menu->findActionForId(0), separator);
    QCOMPARE(menu->findActionForId(123456789 + 7), static_cast<QAction*>(nullptr));

    // insertItem replaces whatever data the action had with a generated id.
    auto* action = new QAction("x", menu.data());
    action->setData(-77);
    // The last argument is the index, which puts the action first. The test does not expect 99
    // back: it asks for a non-negative id on which the return value, the action's data and the
    // search agree.
    const int id = menu->insertItem(action, 99, 0);
    QVERIFY(id >= 0);
    QCOMPARE(action->data().toInt(), id);
    QCOMPARE(menu->actions().first(), action);
    QCOMPARE(menu->findIdForAction(action), id);

    // An explicit id equal to an existing one is accepted; the search finds
    // the first.
    const QString text = "dup";
    QCOMPARE(menu->insertAny(nullptr, &text, nullptr, nullptr, nullptr, nullptr, id, -1), id);
    // The action stands at index 0 and "dup" was appended, so a search in menu order meets the
    // action first.
    QCOMPARE(menu->findActionForId(id), action);
}

void tst_idmenus::generatedIdsAreUniqueAcrossMenus()
{
    // A generator that repeats itself is the case the set is there for.
    CVMenu first;
    CVMenu second;
    QSet<int> seen;
    std::srand(1);
    for (int i = 0; i < 200; ++i)
        seen.insert(first.getNewId());
    // The same seed again: a generator that draws on std::rand would now offer the first menu's
    // numbers once more, and only a set shared by both menus keeps the second from handing them
    // out.
    std::srand(1);
    for (int i = 0; i < 200; ++i) {
        const int id = second.getNewId();
        QVERIFY(id >= 0);
        QVERIFY2(!seen.contains(id), "a generated id was handed out twice");
        // Adding each new id also catches a repeat within the second menu, not just one against
        // the first.
        seen.insert(id);
    }
    // 200 ids from each menu make 400. The count is static and earlier slots have generated ids
    // too, so the check is a lower bound and not an equality.
    QVERIFY(CVMenu::generatedIdCount() >= 400);
}

void tst_idmenus::subMenuAndReceiver()
{
    CVMenu menu;
    auto* sub = new CVMenu(&menu);
    const QString subText = "sub";
    const int subId = menu.insertAny(nullptr, &subText, nullptr, nullptr, nullptr, sub, -1, -1);
    // For a sub-menu no separate action is made: the entry is the sub-menu's own menuAction, and
    // the returned id belongs to that.
    QCOMPARE(menu.actions().first(), sub->menuAction());
    QCOMPARE(menu.findIdForAction(sub->menuAction()), subId);

    // The search goes into sub-menus.
    const QString deepText = "deep";
    const QKeySequence shortcut("Ctrl+K");
    const int deepId = sub->insertAny(nullptr, &deepText, nullptr, nullptr, &shortcut, nullptr, -1, -1);
    // The entry was added to sub, but the search starts at the outer menu.
    QAction* deep = menu.findActionForId(deepId);
    QVERIFY(deep);
    QCOMPARE(deep->text(), deepText);
    QCOMPARE(deep->shortcut(), shortcut);

    // Receiver and member connect the entry's trigger.
    QAction counter;
    QSignalSpy spy(&counter, &QAction::triggered);
    const QString text = "go";
    const int id = menu.insertAny(nullptr, &text, &counter, SLOT(trigger()), nullptr, nullptr, -1, -1);
    // The chain is entry triggered, counter.trigger(), counter's triggered, spy: one trigger gives
    // a count of 1.
    menu.findActionForId(id)->trigger();
    QCOMPARE(spy.count(), 1);
    // A receiver without a member connects nothing.
    const int loose = menu.insertAny(nullptr, &text, &counter, nullptr, nullptr, nullptr, -1, -1);
    menu.findActionForId(loose)->trigger();
    // The 1 is left from the entry before; a connection made for this one would have raised it to
    // 2.
    QCOMPARE(spy.count(), 1);
}

void tst_idmenus::labelFitsLongestLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("longest");
    QTest::newRow("line feeds") << "short\na much longer middle line\nend"
                                << "a much longer middle line";
    QTest::newRow("br") << "one<br>the second one is longest<br>x"
                        << "the second one is longest";
    // Both spellings must split the text as the lower-case tag does. Otherwise the three lines
    // would be measured as one and the minimum width would come out too large.
    QTest::newRow("BR in capitals") << "one<BR>two<Br>the third line is the widest"
                                    << "the third line is the widest";
    // The two leading line feeds make empty lines of no width, so the third part decides.
    QTest::newRow("empty parts kept") << "\n\nonly this"
                                      << "only this";
}

void tst_idmenus::labelFitsLongestLine()
{
    QFETCH(QString, text);
    QFETCH(QString, longest);
    CScriptedDialogs dialogs;
    dialogs.queueBox(CScriptedDialogs::click(0));
    CFxMessageBox::information(nullptr, "t", text, QString());
    QCOMPARE(dialogs.boxes().size(), 1);
    const CScriptedDialogs::Box& box = dialogs.boxes().first();
    QMessageBox probe;
    // The name is the one Qt gives the text label inside a QMessageBox. The check that follows
    // guards the font read below against a null label.
    const QLabel* label = probe.findChild<QLabel*>("qt_msgbox_label");
    QVERIFY(label);
    QCOMPARE(box.labelMinimumWidth, CFxFontMetrics(label->font()).width(longest) + 15);
    QVERIFY(!box.labelWordWrap);
    QVERIFY(box.flags.testFlag(Qt::MSWindowsFixedSizeDialogHint));
}

void tst_idmenus::buttonTextsForm()
{
    CScriptedDialogs dialogs;
    dialogs.queueBox(CScriptedDialogs::click(0));
    // Three empty texts still give a box that can be answered: one OK button, numbered 0.
    QCOMPARE(CFxMessageBox::question(nullptr, "t", "x", QString(), QString(), QString()), 0);
    QCOMPARE(dialogs.boxes().last().buttons, QStringList{QMessageBox::tr("OK")});
    QCOMPARE(dialogs.boxes().last().icon, QMessageBox::Question);

    dialogs.queueBox(CScriptedDialogs::click(2));
    QCOMPARE(CFxMessageBox::question(nullptr, "t", "x", "Replace", "Skip", "Skip all"), 2);
    QCOMPARE(dialogs.boxes().last().buttons, (QStringList{"Replace", "Skip", "Skip all"}));

    // An empty second text leaves it out; the third still comes.
    dialogs.queueBox(CScriptedDialogs::click(1));
    // The number counts the buttons shown and not the arguments: with B left out, "C" is button 1
    // although it was passed third.
    QCOMPARE(CFxMessageBox::question(nullptr, "t", "x", "A", QString(), "C"), 1);
    QCOMPARE(dialogs.boxes().last().buttons, (QStringList{"A", "C"}));

    // Closed without a button.
    dialogs.queueBox(CScriptedDialogs::close());
    // -1 keeps a closed box apart from the first button, which answers 0.
    QCOMPARE(CFxMessageBox::question(nullptr, "t", "x", "A", "B"), -1);
}

void tst_idmenus::buttonTextsDefaultAndEscape_data()
{
    QTest::addColumn<int>("defaultNumber");
    QTest::addColumn<int>("escapeNumber");
    QTest::addColumn<QString>("defaultText");
    QTest::addColumn<QString>("escapeText");
    QTest::newRow("first and last") << 0 << 2 << "A"
                                    << "C";
    // One button may hold both roles at once.
    QTest::newRow("middle both") << 1 << 1 << "B"
                                 << "B";
    // Valid numbers here are 0 to 2; 3 and -1 lie outside, so the box gets neither a default nor
    // an escape button.
    QTest::newRow("outside") << 3 << -1 << QString() << QString();
}

void tst_idmenus::buttonTextsDefaultAndEscape()
{
    QFETCH(int, defaultNumber);
    QFETCH(int, escapeNumber);
    QFETCH(QString, defaultText);
    QFETCH(QString, escapeText);
    CScriptedDialogs dialogs;
    // The answer is ignored, so none is queued; the checks read how the box was set up.
    CFxMessageBox::warning(nullptr, "t", "x", "A", "B", "C", defaultNumber, escapeNumber);
    QCOMPARE(dialogs.boxes().last().defaultButton, defaultText);
    QCOMPARE(dialogs.boxes().last().escapeButton, escapeText);
}

void tst_idmenus::standardButtonsForm()
{
    CScriptedDialogs dialogs;
    dialogs.queueBox(CScriptedDialogs::close());
    // A closed box answers Cancel although Cancel is not among its buttons, so a caller has to
    // treat it as a possible result of a Yes/No question.
    QCOMPARE(CFxMessageBox::question(nullptr, "t", "x", QMessageBox::Yes | QMessageBox::No, QMessageBox::No),
             QMessageBox::Cancel);
    QCOMPARE(dialogs.boxes().last().defaultButton, QMessageBox::tr("&No"));

    dialogs.queueBox(CScriptedDialogs::press(QMessageBox::Yes));
    QCOMPARE(CFxMessageBox::question(nullptr, "t", "x", QMessageBox::Yes | QMessageBox::No, QMessageBox::No),
             QMessageBox::Yes);

    // The one-button form passes its button on as flags.
    dialogs.queueBox(CScriptedDialogs::press(QMessageBox::Ok));
    QCOMPARE(CFxMessageBox::information(nullptr, "t", "x", QMessageBox::Ok, QMessageBox::Ok), QMessageBox::Ok);
    QCOMPARE(dialogs.boxes().last().buttons.size(), 1);
}

void tst_idmenus::olderButtonsForm()
{
    CScriptedDialogs dialogs;
    dialogs.queueBox(CScriptedDialogs::press(QMessageBox::No));
    // In this form the roles are or-ed into the button values, and the 0 stands for no third
    // button. The answer comes back as the bare button, without its Escape flag.
    const int answer = CFxMessageBox::warning(nullptr, "t", "x", QMessageBox::Yes | QMessageBox::Default,
                                              QMessageBox::No | QMessageBox::Escape, 0);
    QCOMPARE(answer, int(QMessageBox::No));
    const CScriptedDialogs::Box& box = dialogs.boxes().last();
    QCOMPARE(box.buttons.size(), 2);
    QCOMPARE(box.defaultButton, QMessageBox::tr("&Yes"));
    QCOMPARE(box.escapeButton, QMessageBox::tr("&No"));
}

void tst_idmenus::wrappersUseTheirIcon_data()
{
    // The number is an index into the table of functions in wrappersUseTheirIcon, so these rows
    // and that table must keep the same order.
    QTest::addColumn<int>("which");
    QTest::addColumn<int>("icon");
    QTest::newRow("information") << 0 << int(QMessageBox::Information);
    QTest::newRow("warning") << 1 << int(QMessageBox::Warning);
    QTest::newRow("critical") << 2 << int(QMessageBox::Critical);
    QTest::newRow("question") << 3 << int(QMessageBox::Question);
}

void tst_idmenus::wrappersUseTheirIcon()
{
    QFETCH(int, which);
    QFETCH(int, icon);
    CScriptedDialogs dialogs;
    QWidget parent;
    using Fn = QMessageBox::StandardButton (*)(QWidget*, const QString&, const QString&, QMessageBox::StandardButtons,
                                               QMessageBox::StandardButton);
    // The names are overloaded; the pointer type picks the form with StandardButtons from each of
    // them.
    const Fn forms[] = {&CFxMessageBox::information, &CFxMessageBox::warning, &CFxMessageBox::critical,
                        &CFxMessageBox::question};
    forms[which](&parent, "title", "text", QMessageBox::Ok, QMessageBox::Ok);
    QCOMPARE(int(dialogs.boxes().last().icon), icon);
    QCOMPARE(dialogs.boxes().last().title, QString("title"));
    QVERIFY(dialogs.boxes().last().hasParent);
}

QTEST_MAIN(tst_idmenus)
#include "tst_idmenus.moc"
