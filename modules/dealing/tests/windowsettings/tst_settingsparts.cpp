// The parts of the dealing window's settings on their own: the splitter's
// division in a workspace node of the real core, and the settings page's
// three owner-drawn items on a page the test shows as the property service
// would.
#include "core/app/core.h"
#include "core/testing/xercesscope.h"
#include "modkit/gui/propertywork.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/propertyrecords.h"
#include "modkit/settings/xmlworkdata.h"
#include "modkit/testing/testenvironment.h"
#include "modules/dealing/account/lastloginproperty.h"
#include "modules/dealing/account/lastloginwidget.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/testing/scripteddialogs.h"
#include "modules/dealing/account/propertysound.h"
#include "modules/dealing/account/soundproperty.h"
#include "modules/dealing/soundplayer.h"
#include "modules/dealing/account/typedealproperty.h"
#include "modules/dealing/deal/propertydeal.h"
#include "modules/dealing/idsproperty.h"
#include "modules/dealing/tests/common/recordingsession.h"
#include "modules/dealing/tests/windowsettings/shownpage.h"
#include "modules/dealing/window/fxqsplitter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QRadioButton>
#include <QSpinBox>
#include <QtTest>

#include <cstring>
#include <functional>
#include <memory>
#include <utility>

namespace {
// Stands in for the property service's side of showing a page: building one makes an area for the
// page's items inside its own frame, and destroying it takes the frame away again. Tests use its
// scope to decide when the items have somewhere to put their editors.
class CShownPage
{
public:
    // The frame is declared before the areas, so it is already constructed when its address goes
    // to MakeItemAreas. Swapping the two members would hand over a widget that does not exist yet.
    explicit CShownPage(CPropertyWork& page) : areas(settingstest::MakeItemAreas(page.page(), &frame)) { frame.show(); }
    QWidget frame;
    QList<QWidget*> areas;
};

// Scripted boxes, except that on request the box runs its own loop and the
// user presses Escape in it.
class CEscapingDialogs : public fxtest::CScriptedDialogs
{
public:
    // While this is false the class behaves exactly like its base and needs a queued answer.
    bool escape = false;
    int execMessageBox(QMessageBox& box) override
    {
        if (!escape)
            return CScriptedDialogs::execMessageBox(box);
        CScriptedDialogs::execMessageBox(box); // records what was asked; answers nothing
        // The timer is started before exec() but can only fire once the box's own loop runs, so
        // the key reaches an open box. Passing the box as context drops the call if the box is
        // gone first.
        QTimer::singleShot(0, &box, [&box] { QTest::keyClick(&box, Qt::Key_Escape); });
        // A bound for the case that Escape does not close the box: after ten seconds the loop ends
        // with -2, and the test goes on to its checks instead of hanging.
        QTimer::singleShot(10000, &box, [&box] { box.done(-2); });
        return box.exec();
    }
};

// Scripted answers, except that the next file chooser or message box runs a
// real dialog in its own modal loop, parented as the program parents it,
// with the test's action happening while it is open. The chooser picks
// "/mine/bell.wav"; the box is left with Escape.
class CQuestionInLoop : public fxtest::CScriptedDialogs
{
public:
    // Works once: run() empties it as the dialog opens, so later questions get the scripted
    // answers. A test can also check that it is empty to prove that the question was really asked.
    std::function<void()> whileOpen;
    QString getOpenFileName(QWidget* parent, const QString& caption, const QString& folder,
                            const QString& filter) override
    {
        if (!whileOpen)
            return CScriptedDialogs::getOpenFileName(parent, caption, folder, filter);
        // The chooser lives on the stack and has the asking widget as its parent. If that widget
        // were deleted while the loop runs, Qt would delete the chooser with it, so the parent has
        // to last until exec() returns.
        QDialog chooser(parent);
        return run(chooser, [&chooser] { chooser.accept(); }) == QDialog::Accepted ? QStringLiteral("/mine/bell.wav")
                                                                                    : QString();
    }
    int execMessageBox(QMessageBox& box) override
    {
        if (!whileOpen)
            return CScriptedDialogs::execMessageBox(box);
        return run(box, [&box] { QTest::keyClick(&box, Qt::Key_Escape); });
    }

private:
    // Opens the dialog, runs the test's action inside its loop, then answers it. The result is
    // whatever exec() returns, so each caller decides what acceptance or Escape means.
    int run(QDialog& dialog, std::function<void()> answer)
    {
        // std::exchange takes the action out while the lambda is being built, before the dialog
        // opens. A question asked by the action itself therefore does not run the action again.
        QTimer::singleShot(0, &dialog, [&dialog, action = std::exchange(whileOpen, nullptr), answer] {
            action();
            // The answer waits for another turn of the loop, so events queued by the action, such
            // as a deferred deletion, can be handled while the dialog is still open.
            QTimer::singleShot(0, &dialog, answer);
        });
        return dialog.exec();
    }
};

// Ranges for the deal type item. In these tests type 1 with range -1 shows as instant execution at
// any price, and type 0 is what choosing the fixed price writes. The limits 2 and 99 are fixed so
// that a test can see them survive an edit.
market_ranges::CMarketRanges Ranges(int dealType, int range)
{
    market_ranges::CMarketRanges r;
    r.dealType = uint16_t(dealType);
    r.marketRange = int16_t(range);
    r.minimumRange = 2;
    r.maximumRange = 99;
    return r;
}
} // namespace

// Drives the splitter and the three property items without a main window. Every slot, and every
// row of a data-driven slot, runs between its own init() and cleanup(), so each starts with a new
// core and workspace document. The Xerces scope is the first member and so is destroyed last,
// after anything the core still holds.
class TestSettingsParts : public QObject
{
    Q_OBJECT
    fxtest::XercesScope xerces;
    std::unique_ptr<fxtest::TestEnvironment> env;
    std::unique_ptr<CCore> core;
    // Handle that the core fills in when it opens the workspace; it is given back to the same core
    // in cleanup().
    void* document = nullptr;

    // Each call makes a new object on the same IDSQUARNE node, so one call can read what an
    // earlier one wrote. In calls such as Serialize(root().get(), 1) the temporary lives until the
    // whole statement ends, which covers the use of the raw pointer.
    std::unique_ptr<CXMLWorkData> root()
    {
        return std::make_unique<CXMLWorkData>(core.get(), document, "IDSQUARNE", &SendMessageCallback);
    }
    // Opens the child node in which the splitter keeps its two heights. The caller owns the
    // result; the parent object is gone when this returns, so the child is used without it.
    std::unique_ptr<CXMLWorkData> positionNode()
    {
        std::unique_ptr<CXMLWorkData> parent = root();
        return std::unique_ptr<CXMLWorkData>(parent->createNode("SP_POSITION", 0));
    }

    // A splitter of the given height with the form above and the charts below.
    static std::unique_ptr<CFxQSplitter> splitter(int height)
    {
        auto s = std::make_unique<CFxQSplitter>(Qt::Vertical);
        // The splitter takes ownership of both plain widgets. The first stands for the form and
        // gets FIRSTWIDGET, the second for the charts and gets LASTWIDGET.
        s->addWidget(new QWidget);
        s->addWidget(new QWidget);
        // The two default heights leave 10 pixels: a handle of that width
        // lets the parts take exactly what the node gives.
        s->setHandleWidth(10);
        s->resize(400, height);
        s->show();
        return s;
    }

private slots:
    void init()
    {
        env = std::make_unique<fxtest::TestEnvironment>();
        QVERIFY(env->IsValid());
        core = std::make_unique<CCore>();
        core->SetPaths(env->Path() + "/root", env->Home());
        const QString path = env->Path() + "/workspace.xml";
        coreXmlFile file;
        // The copy below brings only the characters of the path, two bytes each, without a
        // terminator. The zeroed record supplies it and leaves the document null until the core
        // sets it.
        std::memset(&file, 0, sizeof(file));
        std::memcpy(file.path, path.utf16(), size_t(path.size()) * 2);
        SendMessageCallback(core.get(), CORE_OPEN_XML, reinterpret_cast<FX_WPARAM>(&file), 1);
        // The handle comes back in the record, not as the return value, so a failed opening shows
        // only as a null here.
        document = file.document;
        QVERIFY(document);
    }
    void cleanup()
    {
        // Closing is a message to the core, so it must come before the core is reset. The
        // environment goes last because the core was given paths inside it.
        SendMessageCallback(core.get(), CORE_CLOSE_XML, reinterpret_cast<FX_WPARAM>(document), 0);
        core.reset();
        env.reset();
    }

    void anEmptyNodeGivesTheDefaultDivision()
    {
        auto s = splitter(500);
        // The second argument gives the direction: 1 loads the division from the node, 0 saves it.
        // With nothing stored, a height of 500 gives 500 - 110 = 390 above and 100 below, and the
        // handle takes the remaining 10.
        s->Serialize(root().get(), 1);
        QCOMPARE(s->sizes(), (QList<int>{390, 100}));
    }

    // The main window loads a workspace before it lays its frames out: the
    // default division must follow the height the splitter gets afterwards.
    void theDefaultDivisionFollowsTheFirstLayout()
    {
        auto s = std::make_unique<CFxQSplitter>(Qt::Vertical);
        s->addWidget(new QWidget);
        s->addWidget(new QWidget);
        s->setHandleWidth(10);
        // At 30 pixels the default has no sensible value, since 30 - 110 is negative. Heights
        // worked out once at loading would stay wrong after the resize to 500 below.
        s->resize(100, 30);
        s->Serialize(root().get(), 1);
        s->resize(400, 500);
        s->show();
        // The sizes are read only after the window is exposed, when the first layout has been
        // done.
        QVERIFY(QTest::qWaitForWindowExposed(s.get()));
        QCOMPARE(s->sizes(), (QList<int>{390, 100}));
    }

    void theDivisionComesBack()
    {
        auto saved = splitter(500);
        saved->setSizes({250, 240});
        // The sizes are read back instead of assuming 250 and 240, so the test compares with what
        // the splitter really made of the request. They also differ from the default 390 and 100,
        // so a load that ignored the node would be noticed.
        const QList<int> sizes = saved->sizes();
        saved->Serialize(root().get(), 0);
        // The fallback -1 tells a missing value from a stored 0, since a height in the list is
        // never negative.
        QCOMPARE(positionNode()->readInteger("FIRSTWIDGET", -1), sizes.value(0));
        QCOMPARE(positionNode()->readInteger("LASTWIDGET", -1), sizes.value(1));
        auto loaded = splitter(500);
        loaded->Serialize(root().get(), 1);
        QCOMPARE(loaded->sizes(), sizes);
    }

    void negativeHeightsAreTakenAsNothing_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<int>("firstTaken");
        QTest::addColumn<int>("lastTaken");
        // In each row the valid height is 490, the whole room beside the handle (500 - 10). With
        // the other part taken as 0 the two sums agree, and the splitter has nothing to
        // redistribute.
        QTest::newRow("upper") << -50 << 490 << 0 << 490;
        QTest::newRow("lower") << 490 << -7 << 490 << 0;
    }
    void negativeHeightsAreTakenAsNothing()
    {
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(int, firstTaken);
        QFETCH(int, lastTaken);
        {
            // The node object is gone at the end of this block, before the splitter opens its own
            // on the same document.
            std::unique_ptr<CXMLWorkData> node = positionNode();
            node->writeInteger("FIRSTWIDGET", first);
            node->writeInteger("LASTWIDGET", last);
            node->writeParameters();
        }
        auto s = splitter(500);
        s->Serialize(root().get(), 1);
        QCOMPARE(s->sizes(), (QList<int>{firstTaken, lastTaken}));
        // Saving afterwards must write the corrected heights: a node holding -50 and 490 becomes 0
        // and 490, so the negative value does not stay in the workspace.
        s->Serialize(root().get(), 0);
        QCOMPARE(positionNode()->readInteger("FIRSTWIDGET", -1), firstTaken);
        QCOMPARE(positionNode()->readInteger("LASTWIDGET", -1), lastTaken);
    }

    void otherFlagsAndNoNodeChangeNothing()
    {
        auto s = splitter(500);
        // 200 and 290 are not the default division, so an unwanted load would move them to 390 and
        // 100.
        s->setSizes({200, 290});
        const QList<int> before = s->sizes();
        s->Serialize(root().get(), 2);
        s->Serialize(nullptr, 1);
        QCOMPARE(s->sizes(), before);
        // The document is new for this slot, so any child here would have been made by one of the
        // two calls above.
        QCOMPARE(root()->children().size(), size_t(0));
    }

    // The editor works on the owner's copy; the session's ranges are the
    // owner's business.
    void theDealTypeItemEditsTheOwnersCopy()
    {
        dealingtest::CRecordingHost host;
        CPropertyWork page(host.mainWindow, host.componentInterface, this, &dealingtest::CRecordingSend::Send);
        const int group = page.CreatePropertyGroup(QStringLiteral("Dealing type"));
        // The item keeps a reference to this copy, as the address check below shows, so the copy
        // has to outlive the item.
        market_ranges::CMarketRanges copy = Ranges(1, -1);
        CTypeDealProperty item(nullptr, &page, 0, group, copy, QStringLiteral("Deal"), QStringLiteral("Deal"));
        QCOMPARE(&item.ranges(), &copy);
        const PROPERTY* record = page.getPropertyItem(group, item.item());
        QVERIFY(record && record->type == PROPERTY_WIDGET);
        // The value's type depends on the record's type, so the cast is valid only after the check
        // for PROPERTY_WIDGET above.
        const auto* value = static_cast<const PROPERTY_WIDGET_VALUE*>(record->value);
        QCOMPARE(value->width, 300);
        QCOMPARE(value->height, 60);

        // Not shown: no editor, and applying keeps the copy.
        item.inicWidget();
        QVERIFY(!item.editor());
        // This variant stays empty through the test: the item takes its new values from its own
        // editor, not from the argument.
        QVariant none;
        stateChangeProperty state;
        item.changeValue(none, state);
        QCOMPARE(copy.dealType, uint16_t(1));

        // Declared after the item, so at the end of the test the frame goes first and the item is
        // destroyed when its area no longer exists.
        CShownPage shown(page);
        item.inicWidget();
        QVERIFY(item.editor());
        QCOMPARE(item.editor()->parentWidget(), shown.areas.value(0));
        QCOMPARE(item.editor()->modeList()->currentIndex(), int(CPropertyDeal::ItemInstant));
        QVERIFY(item.editor()->anyPriceButton()->isChecked());

        item.editor()->rangeButton()->setChecked(true);
        item.editor()->rangeBox()->setValue(10);
        // Before this the copy held type 1 and range -1. The edit changes only the range, to 10,
        // because a market range still belongs to instant execution.
        item.changeValue(none, state);
        QCOMPARE(copy.dealType, uint16_t(1));
        QCOMPARE(copy.marketRange, int16_t(10));

        item.editor()->modeList()->setCurrentIndex(CPropertyDeal::ItemFixedPrice);
        // Setting the index from code emits currentIndexChanged but not activated, which Qt keeps
        // for a user's choice. The direct call makes the editor take the new mode whichever signal
        // it listens to.
        item.editor()->ChangeList(CPropertyDeal::ItemFixedPrice);
        item.changeValue(none, state);
        QCOMPARE(copy.dealType, uint16_t(0));
        // The limits pass through unchanged although the mode is now another one.
        QCOMPARE(copy.minimumRange, uint16_t(2));
        QCOMPARE(copy.maximumRange, uint16_t(99));

        // Put back: the editor shows the copy as it is now, and edits again.
        copy = Ranges(1, -1);
        item.ReInicWidget();
        QCOMPARE(item.editor()->modeList()->currentIndex(), int(CPropertyDeal::ItemInstant));
        QVERIFY(item.editor()->anyPriceButton()->isChecked());
        item.editor()->rangeButton()->setChecked(true);
        item.changeValue(none, state);
        // The box's value is left open here; what counts is that the range is no longer -1, the
        // mark for any price.
        QVERIFY(copy.marketRange != -1);
    }

    void theRememberItemShowsItsSwitch()
    {
        dealingtest::CRecordingHost host;
        CPropertyWork page(host.mainWindow, host.componentInterface, this, &dealingtest::CRecordingSend::Send);
        const int group = page.CreatePropertyGroup(QStringLiteral("Personal information"));
        CIdsProperty settings;
        settings.memNumAccount = true;
        CLastLoginProperty item(&page, 0, group, nullptr, &settings, settings.memNumAccount,
                                QStringLiteral("Remember me"), QStringLiteral("Remember me"));
        CShownPage shown(page);
        item.inicWidget();
        QVERIFY(item.checkBox() && item.clearButton());
        QVERIFY(item.checkBox()->isChecked());
        QCOMPARE(item.checkBox()->text(), QStringLiteral("Remember me"));
        QCOMPARE(item.clearButton()->text(), QStringLiteral("..."));
        QCOMPARE(item.clearButton()->toolTip(), QStringLiteral("Clear login list"));

        // Ticking changes only the editor's flag until the page hands it on.
        QTest::mouseClick(item.checkBox(), Qt::LeftButton);
        QVERIFY(!item.checkBox()->isChecked());
        QVERIFY(!item.editor()->remember());
        QVERIFY(settings.memNumAccount);
        QVariant none;
        stateChangeProperty state;
        item.changeValue(none, state);
        QVERIFY(!settings.memNumAccount);

        // The login page changed the switch: the item shows it.
        settings.memNumAccount = true;
        // The check box and the editor are asked from the item again after this, not from kept
        // pointers, so the checks hold even if the item makes new ones.
        item.SetProperty();
        QVERIFY(item.checkBox()->isChecked());
        QVERIFY(item.editor()->remember());
    }

    // The clear button asks first; only OK sends the main window's clear,
    // and the switch stays as it is either way. Escape is pressed in the
    // box's own event loop.
    void theClearButtonAsksFirst_data()
    {
        // The second column is the number of clear messages expected at the main window.
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("clears");
        QTest::newRow("ok") << "ok" << 1;
        QTest::newRow("cancel") << "cancel" << 0;
        QTest::newRow("escape") << "escape" << 0;
    }
    void theClearButtonAsksFirst()
    {
        QFETCH(QString, answer);
        QFETCH(int, clears);
        dealingtest::CRecordingHost host;
        CPropertyWork page(host.mainWindow, host.componentInterface, this, &dealingtest::CRecordingSend::Send);
        const int group = page.CreatePropertyGroup(QStringLiteral("Personal information"));
        CIdsProperty settings;
        settings.memNumAccount = true;
        CLastLoginProperty item(&page, 0, group, nullptr, &settings, settings.memNumAccount,
                                QStringLiteral("Remember me"), QStringLiteral("Remember me"));
        CShownPage shown(page);
        item.inicWidget();
        QVERIFY(item.clearButton());

        CEscapingDialogs dialogs;
        dialogs.escape = answer == QLatin1String("escape");
        // The number given to click() is the button's place in the box: 0 is OK and 1 is Cancel,
        // the order checked below. The escape row queues nothing, since its box runs for real.
        if (answer == QLatin1String("ok"))
            dialogs.queueBox(fxtest::CScriptedDialogs::click(0));
        else if (answer == QLatin1String("cancel"))
            dialogs.queueBox(fxtest::CScriptedDialogs::click(1));
        // Building the page may have sent messages already; they are dropped so that only those
        // caused by the click are counted.
        host.core.sent.clear();
        QTest::mouseClick(item.clearButton(), Qt::LeftButton);
        QCOMPARE(dialogs.boxes().size(), 1);
        const fxtest::CScriptedDialogs::Box& box = dialogs.boxes().first();
        QCOMPARE(box.title, QStringLiteral("Attention"));
        QCOMPARE(box.text, QStringLiteral("Clear all remembered logins?"));
        QCOMPARE(box.buttons, (QStringList{"OK", "Cancel"}));
        // Cancel is both the default and the escape button, so neither a stray Return nor Escape
        // can clear the list.
        QCOMPARE(box.defaultButton, QStringLiteral("Cancel"));
        QCOMPARE(box.escapeButton, QStringLiteral("Cancel"));
        QVERIFY(box.hasParent);
        const QList<dealingtest::SentRecord> sent = host.core.Of(MWI_CLEAR_LIST_LAST_LOGIN);
        QCOMPARE(sent.size(), clears);
        if (clears)
            QCOMPARE(sent.first().target, host.mainWindow);
        QVERIFY(item.editor()->remember());
        QVERIFY(settings.memNumAccount);
    }

    void theSoundItemTakesTheEditorsCopy()
    {
        dealingtest::CRecordingHost host;
        CPropertyWork page(host.mainWindow, host.componentInterface, this, &dealingtest::CRecordingSend::Send);
        const int group = page.CreatePropertyGroup(QStringLiteral("Sound"));
        // The folder given here is put before the default file names, which is why item 2 is later
        // found at "/snd/GetPrice.wav".
        CIdsProperty settings(QStringLiteral("/snd"));
        CSoundProperty item(&page, 0, group, nullptr, &settings, QStringLiteral("Sound"), QStringLiteral("Sound"));
        CShownPage shown(page);
        item.inicWidget();
        CPropertySound* editor = item.editor();
        QVERIFY(editor && item.checkBox());
        QCOMPARE(editor->kindList()->count(), 9);
        // The field shows the file name alone; the full path stays in the list. The first kind is
        // selected when the editor opens.
        QCOMPARE(editor->fileEdit()->text(), QStringLiteral("startQuarne.wav"));

        // Item 3 switched off and given another file; the editor only.
        editor->kindList()->setCurrentIndex(3);
        QTest::mouseClick(editor->itemBox(), Qt::LeftButton);
        fxtest::CScriptedDialogs dialogs;
        // The answer has to be queued before the click, because the chooser is asked while the
        // click is being handled.
        dialogs.queueFileName(QStringLiteral("/mine/bell.wav"));
        QTest::mouseClick(editor->fileButton(), Qt::LeftButton);
        QCOMPARE(editor->fileEdit()->text(), QStringLiteral("bell.wav"));
        // The master switch comes last: once it is off the file button is disabled, and the choice
        // above could not be made.
        QTest::mouseClick(editor->masterBox(), Qt::LeftButton);
        QVERIFY(settings.sounds.enabledSounds);
        QVERIFY(settings.sounds.items[3].enabled);

        QVariant none;
        stateChangeProperty state;
        item.changeValue(none, state);
        QVERIFY(!settings.sounds.enabledSounds);
        QVERIFY(!settings.sounds.items[3].enabled);
        QCOMPARE(settings.sounds.items[3].path, QStringLiteral("/mine/bell.wav"));
        // The neighbouring item shows that only the selected one was written.
        QVERIFY(settings.sounds.items[2].enabled);
        QCOMPARE(settings.sounds.items[2].path, QStringLiteral("/snd/GetPrice.wav"));

        // Shown again: a fresh editor on the saved list.
        settings.sounds.enabledSounds = true;
        item.ReInicWidget();
        QVERIFY(item.checkBox()->isChecked());
        QVERIFY(!item.editor()->list().items[3].enabled);
    }

    void anEditorGoesOnlyAfterItsQuestion_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("dropped"); // the item goes; otherwise it is shown again
        QTest::newRow("sound, shown again") << "sound" << false;
        QTest::newRow("sound, item dropped") << "sound" << true;
        // There is no row for this kind being shown again: the action in the test calls
        // ReInicWidget() on the sound item, which is null here.
        QTest::newRow("remember, item dropped") << "remember" << true;
    }
    // The page is shown again or dropped (the session stops, the window
    // goes) while an editor's own question runs in its modal loop: the editor
    // and the question's dialog, whose parent it is, stay until the question
    // has returned to the editor, and go after that.
    void anEditorGoesOnlyAfterItsQuestion()
    {
        QFETCH(QString, kind);
        QFETCH(bool, dropped);
        const bool sound = kind == QLatin1String("sound");
        dealingtest::CRecordingHost host;
        CPropertyWork page(host.mainWindow, host.componentInterface, this, &dealingtest::CRecordingSend::Send);
        const int group = page.CreatePropertyGroup(QStringLiteral("Settings"));
        CIdsProperty settings(QStringLiteral("/snd"));
        // Held by a pointer so that the action can destroy the item in the middle of its editor's
        // question.
        std::unique_ptr<COneProperty> item;
        CSoundProperty* soundItem = nullptr;
        CLastLoginProperty* rememberItem = nullptr;
        if (sound)
            item.reset(soundItem = new CSoundProperty(&page, 0, group, nullptr, &settings, QStringLiteral("Sound"),
                                                      QStringLiteral("Sound")));
        else
            item.reset(rememberItem = new CLastLoginProperty(&page, 0, group, nullptr, &settings,
                                                             settings.memNumAccount, QStringLiteral("Remember me"),
                                                             QStringLiteral("Remember me")));
        CShownPage shown(page);
        item->inicWidget();
        // A QPointer turns null when the widget is destroyed, so the test can ask safely whether
        // the editor still exists.
        QPointer<QWidget> editor = sound ? static_cast<QWidget*>(soundItem->editor())
                                         : static_cast<QWidget*>(rememberItem->editor());
        QPushButton* asks = sound ? soundItem->editor()->fileButton() : rememberItem->clearButton();
        QVERIFY(editor && asks);

        CQuestionInLoop dialogs;
        bool keptWhileOpen = false;
        dialogs.whileOpen = [&] {
            if (dropped)
                item.reset();
            else
                soundItem->ReInicWidget();
            // The editor must still exist but be out of sight, since its item has already let go
            // of it.
            keptWhileOpen = editor && editor->isHidden();
        };
        // The click returns only after the question's loop has ended, so the action has run by the
        // next line.
        QTest::mouseClick(asks, Qt::LeftButton);
        QVERIFY(!dialogs.whileOpen);
        QVERIFY(keptWhileOpen);
        // The editor went on with the answer after its question returned.
        QVERIFY(editor);
        // The old editor still took the chosen file, although its item had been replaced or
        // destroyed by then.
        if (sound)
            QCOMPARE(static_cast<CPropertySound*>(editor.data())->fileEdit()->text(), QStringLiteral("bell.wav"));
        // The wait runs the event loop, which lets the pending deletion of the old editor happen.
        QTRY_VERIFY(editor.isNull());
        if (!dropped) {
            QVERIFY(soundItem->editor());
            QVERIFY(soundItem->editor()->isVisible());
            // The choice was made in the old editor and never applied, so the new one shows the
            // file from the settings.
            QCOMPARE(soundItem->editor()->fileEdit()->text(), QStringLiteral("startQuarne.wav"));
        }
    }

    // The editor on the default list: names and files in the list's order,
    // the master switch governing every other control, the play button
    // playing the selected file whatever its own switch, a cancelled
    // chooser changing nothing.
    void theSoundEditor()
    {
        CIdsProperty settings(QStringLiteral("/snd"));
        // Set before the editor takes its copy; the play button is tried on this item further
        // down.
        settings.sounds.items[5].enabled = false;
        QWidget host;
        host.resize(205, 90);
        // The editor is on the stack with the host as parent. Being declared later it is destroyed
        // first and leaves its parent, so the host does not delete it.
        CPropertySound editor(settings.sounds, &host);
        editor.setFixedSize(205, 90);
        host.show();
        QStringList names;
        for (int i = 0; i < editor.kindList()->count(); ++i)
            names << editor.kindList()->itemText(i);
        QCOMPARE(names,
                 (QStringList{"Beginning session", "Closing session", "Get price", "Other messages", "Profit fixed",
                              "Loss fixed", "Confirm operation", "Error", "Message for clients"}));
        QCOMPARE(editor.masterBox()->text(), QStringLiteral("Enable sound"));
        QCOMPARE(editor.itemBox()->text(), QStringLiteral("Sound notifications"));
        QVERIFY(editor.fileEdit()->isReadOnly());
        // Items 5 and 7, a fixed loss and an error, share one default file. Home followed by that
        // many Down keys selects them as a user would.
        for (int index : {5, 7}) {
            QTest::keyClick(editor.kindList(), Qt::Key_Home);
            for (int i = 0; i < index; ++i)
                QTest::keyClick(editor.kindList(), Qt::Key_Down);
            QCOMPARE(editor.kindList()->currentIndex(), index);
            QCOMPARE(editor.fileEdit()->text(), QStringLiteral("ConfMinus.wav"));
        }
        // Every control stands whole inside a 205-pixel host.
        for (QWidget* control : editor.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            QVERIFY(control->geometry().right() < 205 && control->geometry().bottom() < 90);
        QVERIFY(!editor.grab().isNull());

        QList<QPair<int, QString>> played;
        // The player is shared by the whole program, so the recording function replaces it for
        // this one click and is taken out before the list it writes to goes.
        dealing::setSoundPlayer([&played](int element, const QString& path) { played << qMakePair(element, path); });
        // Two steps up from item 7 lead to item 5, whose own switch is off.
        QTest::keyClick(editor.kindList(), Qt::Key_Up);
        QTest::keyClick(editor.kindList(), Qt::Key_Up);
        QCOMPARE(editor.kindList()->currentIndex(), 5);
        QVERIFY(!editor.itemBox()->isChecked());
        QTest::mouseClick(editor.playButton(), Qt::LeftButton);
        dealing::setSoundPlayer(nullptr);
        // The player receives 6 for the item at index 5: elements count from one, the list from
        // zero.
        QCOMPARE(played, (QList<QPair<int, QString>>{qMakePair(6, QStringLiteral("/snd/ConfMinus.wav"))}));

        fxtest::CScriptedDialogs dialogs;
        // No file name is queued, so the chooser is counted as asked and returns nothing, like one
        // the user cancelled.
        QTest::mouseClick(editor.fileButton(), Qt::LeftButton);
        QCOMPARE(dialogs.fileQuestions(), 1);
        QCOMPARE(editor.list().items[5].path, QStringLiteral("/snd/ConfMinus.wav"));
        QCOMPARE(editor.fileEdit()->text(), QStringLiteral("ConfMinus.wav"));

        QTest::mouseClick(editor.masterBox(), Qt::LeftButton);
        QVERIFY(!editor.list().enabledSounds);
        // The master switch itself must stay usable, or the sound could not be switched on again.
        QVERIFY(editor.masterBox()->isEnabled());
        for (QWidget* control : {static_cast<QWidget*>(editor.kindList()), static_cast<QWidget*>(editor.playButton()),
                                 static_cast<QWidget*>(editor.itemBox()), static_cast<QWidget*>(editor.fileEdit()),
                                 static_cast<QWidget*>(editor.fileButton())})
            QVERIFY(!control->isEnabled());
        // The saved list's own master switch off: the editor opens so.
        settings.sounds.enabledSounds = false;
        // A second editor is needed because the first works on its own copy and does not follow
        // the change to the settings.
        CPropertySound off(settings.sounds, &host);
        QVERIFY(!off.masterBox()->isChecked());
        QVERIFY(!off.playButton()->isEnabled());
    }

    // The service may drop its areas at any time; the items then have no
    // editor and keep their values.
    void anAreaThatWentLeavesTheValues()
    {
        dealingtest::CRecordingHost host;
        CPropertyWork page(host.mainWindow, host.componentInterface, this, &dealingtest::CRecordingSend::Send);
        const int group = page.CreatePropertyGroup(QStringLiteral("Sound"));
        CIdsProperty settings;
        CSoundProperty sounds(&page, 0, group, nullptr, &settings, QStringLiteral("Sound"), QStringLiteral("Sound"));
        market_ranges::CMarketRanges copy = Ranges(0, -1);
        CTypeDealProperty deal(nullptr, &page, 0, group, copy, QStringLiteral("Deal"), QStringLiteral("Deal"));
        {
            CShownPage shown(page);
            sounds.inicWidget();
            deal.inicWidget();
            QVERIFY(sounds.editor() && deal.editor());
            // This edit is never applied: it goes with the editor at the end of the block, and the
            // settings must still have the sound on afterwards.
            sounds.checkBox()->setChecked(false);
        }
        QVERIFY(!sounds.editor() && !deal.editor());
        QVariant none;
        stateChangeProperty state;
        // Without an editor there is nothing to take over, so applying has to leave the settings
        // and the copy as they are.
        sounds.changeValue(none, state);
        deal.changeValue(none, state);
        QVERIFY(settings.sounds.enabledSounds);
        QCOMPARE(copy.dealType, uint16_t(0));
        // The words still name the areas that went.
        sounds.inicWidget();
        deal.inicWidget();
        QVERIFY(!sounds.editor() && !deal.editor());
    }
};

// Widgets need a QApplication, which this main function creates. The class with Q_OBJECT is
// declared in this source file, so its generated moc code has to be included after it.
QTEST_MAIN(TestSettingsParts)
#include "tst_settingsparts.moc"
