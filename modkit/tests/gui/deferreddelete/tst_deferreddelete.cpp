// A widget dropped while a modal dialog runs its loop: at once when no dialog
// can have been asked from inside it, otherwise only after the code that
// asked has had the answer and returned, also when the drop comes from a box
// opened over that dialog.
#include "modkit/gui/deferreddelete.h"

#include <QDialog>
#include <QEventLoop>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {
// Runs a dialog of the parent's in its own loop; the action runs inside the
// loop, then the dialog is accepted.
int runWhileOpen(QWidget* parent, const std::function<void()>& action)
{
    QDialog dialog(parent);
    QTimer::singleShot(0, &dialog, [&dialog, action] {
        action();
        QTimer::singleShot(0, &dialog, [&dialog] { dialog.accept(); });
    });
    return dialog.exec();
}
} // namespace

class TestDeferredDelete : public QObject
{
    Q_OBJECT

private slots:
    void withoutADialogAtOnce()
    {
        QPointer<QWidget> widget = new QWidget;
        widget->show();
        QVERIFY(!fx::ModalRunsOver(widget));
        fx::DeleteWhenNoModalRuns(widget);
        QVERIFY(widget.isNull());
    }

    // A modal window that holds the widget runs nothing of the widget's.
    void insideTheModalWindowAtOnce()
    {
        QDialog holder;
        QPointer<QWidget> widget = new QWidget(&holder);
        QPointer<QWidget> gone;
        QTimer::singleShot(0, &holder, [&] {
            fx::DeleteWhenNoModalRuns(widget);
            gone = widget;
            holder.accept();
        });
        holder.exec();
        QVERIFY(widget.isNull());
        QVERIFY(gone.isNull());
    }

    void afterTheAskingCodeReturned_data()
    {
        QTest::addColumn<bool>("boxOverTheDialog");
        QTest::addColumn<bool>("inTheProgramLoop");
        QTest::newRow("dropped in the dialog's loop") << false << false;
        QTest::newRow("dropped in a box over the dialog") << true << false;
        QTest::newRow("program loop, dropped in the dialog's loop") << false << true;
        QTest::newRow("program loop, dropped in a box over the dialog") << true << true;
    }
    // The widget's button asks with a dialog of its own and goes on with
    // itself after the answer; the widget is dropped while the dialog runs.
    // The click comes from the test itself or, as a user's does, from the
    // program's own loop, which runs on after the widget has gone.
    void afterTheAskingCodeReturned()
    {
        QFETCH(bool, boxOverTheDialog);
        QFETCH(bool, inTheProgramLoop);
        QPointer<QWidget> widget = new QWidget;
        auto* button = new QPushButton("...", widget);
        widget->show();
        bool hiddenWhileOpen = false;
        bool thereAfterTheBox = false;
        bool resumed = false;
        auto drop = [&] {
            fx::DeleteWhenNoModalRuns(widget);
            hiddenWhileOpen = widget && widget->isHidden();
        };
        connect(button, &QPushButton::clicked, button, [&, button] {
            const int answer = runWhileOpen(button, [&] {
                if (!boxOverTheDialog)
                    return drop();
                runWhileOpen(button, drop);
                thereAfterTheBox = !widget.isNull();
            });
            QCOMPARE(answer, int(QDialog::Accepted));
            QVERIFY(widget);
            button->setText("answered");
            resumed = true;
        });
        if (inTheProgramLoop) {
            QEventLoop programLoop;
            QTimer::singleShot(0, &programLoop, [button] { QTest::mouseClick(button, Qt::LeftButton); });
            connect(widget.data(), &QObject::destroyed, &programLoop, &QEventLoop::quit);
            // The bound of the wait: the widget goes long before.
            QTimer::singleShot(10000, &programLoop, &QEventLoop::quit);
            programLoop.exec();
            QVERIFY(widget.isNull());
        } else {
            QTest::mouseClick(button, Qt::LeftButton);
        }
        QVERIFY(resumed);
        QVERIFY(hiddenWhileOpen);
        QCOMPARE(thereAfterTheBox, boxOverTheDialog);
        QTRY_VERIFY(widget.isNull());
    }

    // A modal window shown without a loop of its own (setModal and show),
    // the widget dropped in the program's own loop: kept while the window is
    // up, deleted once it has closed while that loop runs on.
    void underAModalWindowWithoutItsOwnLoop()
    {
        QEventLoop programLoop;
        QDialog modal;
        modal.setModal(true);
        QPointer<QWidget> widget = new QWidget;
        widget->show();
        int levelAtTheDrop = -1;
        bool hiddenWhileOpen = false;
        bool keptUntilItCloses = false;
        QTimer::singleShot(0, &programLoop, [&] {
            modal.show();
            levelAtTheDrop = QThread::currentThread()->loopLevel();
            fx::DeleteWhenNoModalRuns(widget);
            hiddenWhileOpen = widget && widget->isHidden();
            QTimer::singleShot(0, &modal, [&] {
                keptUntilItCloses = !widget.isNull();
                modal.accept();
            });
        });
        bool deletedInTheLoop = false;
        connect(widget.data(), &QObject::destroyed, &programLoop, [&] {
            deletedInTheLoop = QThread::currentThread()->loopLevel() == 1;
            programLoop.quit();
        });
        // The bound of the wait: the widget goes long before.
        QTimer::singleShot(10000, &programLoop, &QEventLoop::quit);
        programLoop.exec();
        QCOMPARE(levelAtTheDrop, 1);
        QVERIFY(hiddenWhileOpen);
        QVERIFY(keptUntilItCloses);
        QVERIFY(widget.isNull());
        QVERIFY(deletedInTheLoop);
    }
};

QTEST_MAIN(TestDeferredDelete)
#include "tst_deferreddelete.moc"
