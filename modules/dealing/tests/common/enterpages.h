// Enter in the pages the dealing plug-in runs modally, as the trader presses
// it: each page runs in its own nested event loop, as in the program, and
// from inside that loop the runner presses Tab a number of times from where
// the page put the focus, then Return. A page that Return left open is ended
// and noted.
#pragma once

#include "modkit/testing/enterkeys.h"
#include "modules/dealing/modalseam.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <QTimer>

namespace dealingtest {
class CReturnPresser
{
public:
    // With `tabs` below 0 no key goes to the page: the runner only counts
    // the places Tab reaches in it (in `places`) and ends it.
    explicit CReturnPresser(int tabs) : m_tabs(tabs)
    {
        dealing::setModalRunner([this](QDialog& dialog) {
            shown << QString::fromLatin1(dialog.metaObject()->className());
            QPointer<QDialog> page(&dialog);
            QTimer::singleShot(0, &dialog, [this, page] {
                if (!page)
                    return;
                page->activateWindow();
                if (!QTest::qWaitForWindowActive(page)) {
                    ++inactive;
                    page->done(-1);
                    return;
                }
                if (m_tabs < 0) {
                    places = fxtest::tabPlaces(page);
                    page->done(-1);
                    return;
                }
                fxtest::returnAfterTabs(page, m_tabs);
                if (page && page->isVisible()) {
                    ++leftOpen;
                    page->done(-1);
                }
            });
            const int result = dialog.exec();
            results << result;
            return result;
        });
    }
    ~CReturnPresser() { dealing::setModalRunner(nullptr); }
    CReturnPresser(const CReturnPresser&) = delete;
    CReturnPresser& operator=(const CReturnPresser&) = delete;

    QStringList shown;  // the classes of the pages run, in order
    QList<int> results; // what each page's loop answered
    int places = 0;
    int leftOpen = 0; // pages Return did not end
    int inactive = 0; // pages that never became the active window

private:
    int m_tabs;
};
} // namespace dealingtest
