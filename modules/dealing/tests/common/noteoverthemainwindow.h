// A small money box over a main window that fills the screen, as the
// trader usually has it: the note of a key the field did not take must hide
// none of the box's buttons nor its field, must take a click on it for
// itself (closing, nothing more), and the press after it tells what was not
// taken and sends nothing. The window behind is a wall of buttons, so that
// a click let through anywhere is counted.
#pragma once

#include "modkit/testing/fieldnote.h"
#include "modkit/ui/fieldnote.h"
#include "modules/dealing/tests/common/nestedmodal.h"
#include "modules/dealing/tests/common/typedmoney.h"

#include <QDialog>
#include <QFont>
#include <QGuiApplication>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTimer>
#include <QToolTip>
#include <QtTest>

namespace dealingtest {
struct NoteOverTheMainWindow
{
    int result = -1; // of the box's own loop: 3 when every step was reached
    QString hidden = QStringLiteral("no note shown"); // what the note hid, empty: nothing
    bool through = true; // the note let clicks through
    QString clicked; // what went wrong with the click on the note, empty: nothing
    int toldAtTheNote = -1; // notices told by the click on the note
    QStringList told; // captions and texts of the notices, in turn
    QStringList shown; // classes of the pages the nested loop met
    int timedOut = -1;
    int pressedBehind = 0; // clicks that reached the window behind
};

// Types `typed` key by key into the dialog's money field, with the tool-tip
// font at `points` (0: as it is), then clicks on the note and on `press`,
// all within the dialog's own loop; `clearOf` names what the note must not
// hide.
inline NoteOverTheMainWindow noteOverTheMainWindow(QDialog& dialog, QWidget* field, QPushButton* press,
                                                   const QList<QWidget*>& clearOf, const QString& typed, int points)
{
    const QFont font = QToolTip::font();
    const auto restore = qScopeGuard([font] { QToolTip::setFont(font); });
    if (points > 0) {
        QFont larger = font;
        larger.setPointSize(points);
        QToolTip::setFont(larger);
    }
    NoteOverTheMainWindow seen;
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget behind;
    behind.resize(screen.size());
    for (int y = 0; y < behind.height(); y += 30)
        for (int x = 0; x < behind.width(); x += 100) {
            auto* button = new QPushButton(QStringLiteral("Settings"), &behind);
            button->setGeometry(x, y, 100, 30);
            QObject::connect(button, &QPushButton::clicked, [&seen] { ++seen.pressedBehind; });
        }
    behind.showMaximized();
    if (!QTest::qWaitForWindowExposed(&behind))
        return seen;
    dialog.move(screen.center() - QPoint(dialog.width() / 2, dialog.height() / 2));
    CNestedModalRunner runner;
    QTimer::singleShot(0, &dialog, [&] {
        if (!QTest::qWaitForWindowExposed(&dialog))
            return dialog.done(2);
        enterMoney(field, typed, false);
        if (!QTest::qWaitFor([] { return fxtest::shownNote() != nullptr; }, 5000))
            return dialog.done(2);
        seen.hidden = fxtest::hiddenByTheNote(clearOf);
        CFieldNote* note = fxtest::shownNote();
        seen.through = note->letsClicksThrough();
        watchFieldNotices(runner, seen.told);
        QWidget* took = fxtest::clickOnScreen(note->frameGeometry().center(), {&dialog, &behind});
        if (took != note)
            seen.clicked = QStringLiteral("the click on the note went to a %1")
                               .arg(QString::fromLatin1(took ? took->metaObject()->className() : "nothing"));
        else if (!QTest::qWaitFor([] { return fxtest::shownNote() == nullptr; }, 5000))
            seen.clicked = QStringLiteral("the note stayed");
        seen.toldAtTheNote = seen.told.size();
        fxtest::clickOnScreen(press->mapToGlobal(press->rect().center()), {&dialog, &behind});
        dialog.done(3);
    });
    seen.result = dialog.exec();
    seen.shown = runner.shown;
    seen.timedOut = runner.timedOut;
    return seen;
}
} // namespace dealingtest
