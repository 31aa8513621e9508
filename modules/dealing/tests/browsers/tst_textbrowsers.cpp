// The dialogs' text browsers: links through the desktop seam, the edit
// actions by id and the edit popup menu.
#include "modkit/gui/vmenu.h"
#include "modkit/testing/testenvironment.h"
#include "modkit/ui/desktophelpers.h"
#include "modules/dealing/widgets/fxtextbrowser.h"
#include "modules/dealing/widgets/textbrowsernoselection.h"

#include <QAction>
#include <QClipboard>
#include <QTextBlock>
#include <QTextCursor>
#include <QtTest>

#include <memory>

namespace {
// Every visible entry of the menu in order: its text, "|" for a separator.
QStringList visibleEntries(const QMenu& menu, QStringList* enabled)
{
    // Hidden actions are skipped, so two menus that differ only in what they hide give different
    // lists. The enabled texts are appended to the caller's list without clearing it, so the
    // caller must pass an empty one.
    QStringList entries;
    for (QAction* action : menu.actions()) {
        if (!action->isVisible())
            continue;
        entries << (action->isSeparator() ? QStringLiteral("|") : action->text());
        if (!action->isSeparator() && action->isEnabled())
            *enabled << action->text();
    }
    return entries;
}

// Selects the first occurrence of the word. The word must be in the text: a failed find gives a
// null cursor, and the edit would then have no selection to act on.
void select(QTextEdit& edit, const QString& word)
{
    edit.setTextCursor(edit.document()->find(word));
}
} // namespace

// The opener and starter installed once in initTestCase write into the two lists below, and init
// empties them before each data row, so a row sees just what its own click caused.
class TestTextBrowsers : public QObject
{
    Q_OBJECT

    std::unique_ptr<fxtest::TestEnvironment> m_env;
    QList<QUrl> m_opened;
    QStringList m_started;

private slots:
    void initTestCase()
    {
        m_env.reset(new fxtest::TestEnvironment());
        // Stands in for the desktop, so no real browser or mail program starts during the run. It
        // answers true, as if the address had been opened.
        DesktopLauncher::desktopOpener() = [this](const QUrl& url) {
            m_opened << url;
            return true;
        };
        // Reports failure on purpose: link clicks are expected to start no program, and linkClicks
        // checks that this list stays empty.
        DesktopLauncher::programStarter() = [this](const QString& program, const QStringList&) {
            m_started << program;
            return false;
        };
    }
    void init()
    {
        m_opened.clear();
        m_started.clear();
    }

    // A click always tells the dialog; only http, https and mailto addresses
    // reach the desktop, and only while the browser is asked to open links.
    void linkClicks_data()
    {
        QTest::addColumn<QString>("href");
        QTest::addColumn<bool>("openLinks");
        QTest::addColumn<QString>("expectedOpened"); // empty: nothing opened

        QTest::newRow("http, flag set") << "http://www.example.com/rules" << true << "http://www.example.com/rules";
        // The same address as the row above with the flag cleared: the signal is still expected,
        // but nothing may reach the opener.
        QTest::newRow("http, flag cleared") << "http://www.example.com/rules" << false << "";
        QTest::newRow("mailto, flag set") << "mailto:desk@example.com" << true << "mailto:desk@example.com";
        QTest::newRow("file address") << "file:///etc/passwd" << true << "";
        QTest::newRow("local path") << "/etc/passwd" << true << "";
        QTest::newRow("program") << "file:///bin/sh" << true << "";
    }
    void linkClicks()
    {
        QFETCH(QString, href);
        QFETCH(bool, openLinks);
        QFETCH(QString, expectedOpened);

        // Without a parent and on the stack, the browser is a window of its own and goes away with
        // the row.
        TextBrowserNoSelection browser(nullptr);
        browser.SetOpenLinks(openLinks);
        QCOMPARE(browser.GetOpenLinks(), openLinks);
        browser.resize(300, 60);
        // The address is escaped because it is put inside a quoted attribute, where a quote or
        // ampersand would change the markup.
        browser.setHtml(QStringLiteral("See <a href=\"%1\">here</a> now.").arg(href.toHtmlEscaped()));
        browser.show();
        // The click is aimed by the laid-out text, so the window has to be on screen before any
        // position is asked for.
        QVERIFY(QTest::qWaitForWindowExposed(&browser));
        QSignalSpy clicked(&browser, &TextBrowserNoSelection::LinkClicked);

        QTextCursor cursor = browser.document()->find(QStringLiteral("here"));
        // In "See here now." the word starts at 4, so the cursor goes to 5, between "h" and "e".
        // At the very start the point could fall on the edge of the link.
        cursor.setPosition(cursor.selectionStart() + 1);
        // cursorRect answers in viewport coordinates, so the click goes to the viewport and not to
        // the browser itself.
        QTest::mouseClick(browser.viewport(), Qt::LeftButton, Qt::NoModifier, browser.cursorRect(cursor).center());

        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.at(0).at(0).toUrl(), QUrl(href));
        QCOMPARE(m_opened, expectedOpened.isEmpty() ? QList<QUrl>{} : QList<QUrl>{QUrl(expectedOpened)});
        QVERIFY(m_started.isEmpty());
        // An empty source shows that the browser did not load the link as its own page, which is
        // what a plain text browser does with a click.
        QVERIFY(browser.source().isEmpty());
    }

    // Each id does its edit on an editable browser holding "alpha beta" with
    // "beta" selected (" beta" typed after "alpha", so it can be undone);
    // ids outside the table change nothing.
    void clickMenuItem_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("undoFirst");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("clipboard");

        // The step undone is the typed " beta", which leaves "alpha"; the clipboard keeps the
        // "before" it was given.
        QTest::newRow("undo") << 0 << false << "alpha"
                              << ""
                              << "before";
        // Redo needs something undone first, hence the true; the text is then back to "alpha
        // beta".
        QTest::newRow("redo") << 1 << true << "alpha beta"
                              << ""
                              << "before";
        // Just "beta" is selected, so the space before it stays in the text.
        QTest::newRow("cut") << 2 << false << "alpha "
                             << ""
                             << "beta";
        QTest::newRow("copy") << 3 << false << "alpha beta"
                              << "beta"
                              << "beta";
        // Pasting replaces the selected "beta" with the clipboard's "before".
        QTest::newRow("paste") << 4 << false << "alpha before"
                               << ""
                               << "before";
        // Clear empties the whole text, not just the selection, and unlike Cut leaves the
        // clipboard alone.
        QTest::newRow("clear") << 5 << false << ""
                               << ""
                               << "before";
        QTest::newRow("select all") << 6 << false << "alpha beta"
                                    << "alpha beta"
                                    << "before";
        // The valid ids run from 0 to 6, so 7 is the first one past the end and -1 the one before
        // the start.
        QTest::newRow("id 7") << 7 << false << "alpha beta"
                              << "beta"
                              << "before";
        QTest::newRow("id -1") << -1 << false << "alpha beta"
                               << "beta"
                               << "before";
    }
    void clickMenuItem()
    {
        QFETCH(int, id);
        QFETCH(bool, undoFirst);
        QFETCH(QString, text);
        QFETCH(QString, selected);
        QFETCH(QString, clipboard);

        CFxTextBrowser browser(nullptr, "notes");
        QCOMPARE(browser.objectName(), QStringLiteral("notes"));
        browser.setReadOnly(false);
        browser.setPlainText(QStringLiteral("alpha"));
        // A text browser keeps no undo steps by itself.
        browser.document()->setUndoRedoEnabled(true);
        // Undo is on by now and "alpha" was set before it, so this insertion is the one step that
        // Undo can take back.
        QTextCursor end(browser.document());
        end.movePosition(QTextCursor::End);
        end.insertText(QStringLiteral(" beta"));
        if (undoFirst) {
            browser.undo();
            QCOMPARE(browser.toPlainText(), QStringLiteral("alpha"));
        } else {
            select(browser, QStringLiteral("beta"));
        }
        // Set last before the call, so that "before" afterwards means the action did not touch the
        // clipboard.
        QApplication::clipboard()->setText(QStringLiteral("before"));

        browser.clickMenuItem(id);

        QCOMPARE(browser.toPlainText(), text);
        QCOMPARE(browser.textCursor().selectedText(), selected);
        QCOMPARE(QApplication::clipboard()->text(), clipboard);
    }

    void popupMenu_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<QString>("selectWord"); // empty: no selection, "*": everything
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("enabled");

        // The full menu in its order. A read-only browser hides the editing entries and the
        // separators, which leaves two.
        const QStringList all{"Undo", "Redo", "|", "Cut", "Copy", "Paste", "Clear", "|", "Select all"};
        // With everything selected already, Select all has nothing left to do and is disabled.
        QTest::newRow("read-only, all selected")
            << true << "*" << QStringList{"Copy", "Select all"} << QStringList{"Copy"};
        QTest::newRow("read-only, nothing selected")
            << true << "" << QStringList{"Copy", "Select all"} << QStringList{"Select all"};
        // Undo and Redo are missing from the enabled texts because the text was set in one go and
        // there is no edit to take back.
        QTest::newRow("editable, word selected")
            << false << "beta" << all << QStringList{"Cut", "Copy", "Paste", "Clear", "Select all"};
        QTest::newRow("editable, nothing selected")
            << false << "" << all << QStringList{"Paste", "Clear", "Select all"};
    }
    void popupMenu()
    {
        QFETCH(bool, readOnly);
        QFETCH(QString, selectWord);
        QFETCH(QStringList, entries);
        QFETCH(QStringList, enabled);

        CFxTextBrowser browser(nullptr, "blocked");
        browser.setReadOnly(readOnly);
        browser.setPlainText(QStringLiteral("alpha beta"));
        if (selectWord == QLatin1String("*"))
            browser.selectAll();
        else if (!selectWord.isEmpty())
            select(browser, selectWord);
        // Paste is expected to be enabled in both editable rows, so the clipboard must hold text.
        QApplication::clipboard()->setText(QStringLiteral("pasted"));

        // The caller owns the menu. Declared after the browser, it is destroyed first, while the
        // browser its entries act on still exists.
        std::unique_ptr<CVMenu> menu(browser.createPopupMenu(QPoint(5, 5)));
        QStringList actualEnabled;
        QCOMPARE(visibleEntries(*menu, &actualEnabled), entries);
        QCOMPARE(actualEnabled, enabled);
        // Looked up in the read-only rows too, where Undo is not visible: hidden entries stay in
        // the menu and keep their ids and shortcuts.
        QCOMPARE(menu->findActionForId(CFxTextBrowser::Undo)->shortcut(), QKeySequence(QStringLiteral("Ctrl+Z")));
        QCOMPARE(menu->findActionForId(CFxTextBrowser::Clear)->shortcut(), QKeySequence());

        // An entry does the edit of its id.
        menu->findActionForId(CFxTextBrowser::SelectAll)->trigger();
        // In the first row Select all is disabled and triggering it does nothing, but there the
        // whole text was selected beforehand.
        QCOMPARE(browser.textCursor().selectedText(), QStringLiteral("alpha beta"));
    }

    void menuTexts()
    {
        CFxTextBrowser browser(nullptr, "texts");
        // The texts come in the order of the ids. A null string keeps the built-in text, as for
        // Redo and Paste, while an empty but non-null one is taken as given and blanks Clear.
        browser.setPopupMenuText(QStringLiteral("Rückgängig"), QString(), QStringLiteral("Ausschneiden"),
                                 QStringLiteral("Kopieren"), QString(), QString(""), QStringLiteral("Alles"));
        std::unique_ptr<CVMenu> menu(browser.createPopupMenu(QPoint()));
        const QStringList expected{"Rückgängig", "Redo", "Ausschneiden", "Kopieren", "Paste", "", "Alles"};
        // The list of expected texts is indexed by id, so it needs one entry for each id below
        // MenuItemCount.
        for (int id = 0; id < CFxTextBrowser::MenuItemCount; ++id)
            QCOMPARE(menu->findActionForId(id)->text(), expected.at(id));
    }
};

// Makes the QApplication that the widgets and the clipboard need. The moc output is included below
// because the class with Q_OBJECT is declared in a source file.
QTEST_MAIN(TestTextBrowsers)
#include "tst_textbrowsers.moc"
