// A widget dropped while a modal dialog runs its loop: at once when no dialog
// can have been asked from inside it, otherwise only after the code that
// asked has had the answer and returned, also when the drop comes from a box
// opened over that dialog.
#include "modkit/gui/deferreddelete.h"

#include <QDialog>
#include <QPointer>
#include <QPushButton>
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
        QTest::newRow("dropped in the dialog's loop") << false;
        QTest::newRow("dropped in a box over the dialog") << true;
    }
    // The widget's button asks with a dialog of its own and goes on with
    // itself after the answer; the widget is dropped while the dialog runs.
    void afterTheAskingCodeReturned()
    {
        QFETCH(bool, boxOverTheDialog);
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
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(resumed);
        QVERIFY(hiddenWhileOpen);
        QCOMPARE(thereAfterTheBox, boxOverTheDialog);
        QTRY_VERIFY(widget.isNull());
    }
};

QTEST_MAIN(TestDeferredDelete)
#include "tst_deferreddelete.moc"
