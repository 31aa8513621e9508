// A modal runner that runs each page as the program does, in the page's own
// nested event loop, and answers it from inside that loop: packets, posted
// events, timers and deferred deletes reach the program while the page is
// open. A script may act when a page of a given class opens (a trigger) and
// name the condition that must hold before the page is answered.
#pragma once

#include "modules/dealing/modalseam.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

namespace dealingtest {
class CNestedModalRunner
{
public:
    struct Script
    {
        QString pageClass; // the class whose page triggers; empty: none
        std::function<void()> trigger;
        std::function<bool()> done; // answered once this holds (or after the bound)
    };

    CNestedModalRunner() { install(); }
    ~CNestedModalRunner() { dealing::setModalRunner(nullptr); }

    void setScript(Script script) { m_script = std::move(script); }
    // Classes of the pages run, in order.
    QStringList shown;
    // Called as each page opens, inside its loop's caller: to note what it says.
    std::function<void(QDialog&)> onShow;
    // Pages that were still open when the bound ran out.
    int timedOut = 0;

private:
    void install()
    {
        dealing::setModalRunner([this](QDialog& dialog) {
            const QString kind = QString::fromLatin1(dialog.metaObject()->className());
            shown << kind;
            if (onShow)
                onShow(dialog);
            const bool triggered = !m_script.pageClass.isEmpty() && kind.startsWith(m_script.pageClass);
            std::function<bool()> done;
            if (triggered) {
                done = m_script.done;
                auto trigger = m_script.trigger;
                m_script = Script();
                QTimer::singleShot(0, &dialog, [trigger] {
                    if (trigger)
                        trigger();
                });
            }
            auto* poll = new QTimer(&dialog);
            poll->setInterval(5);
            auto clock = std::make_shared<QElapsedTimer>();
            clock->start();
            QPointer<QDialog> page(&dialog);
            QObject::connect(poll, &QTimer::timeout, &dialog, [this, page, poll, done, clock] {
                const bool ready = !done || done();
                if (!ready && clock->elapsed() < 10000)
                    return;
                if (!ready)
                    ++timedOut;
                poll->stop();
                // One more turn of the page's loop: what the trigger posted
                // (deferred deletes included) runs while the page is open.
                QTimer::singleShot(0, page, [page] {
                    if (page)
                        page->done(QDialog::Accepted);
                });
            });
            poll->start();
            return dialog.exec();
        });
    }

    Script m_script;
};
} // namespace dealingtest
