/*
 * Works the terminal's dealing window from inside the same process: widgets are found by class
 * name and driven with key and mouse events sent to them directly. A deal goes through the dialog
 * in a fixed order: open it, step to the pair, type the amount, press the default button, then
 * wait for a new row in the position tree. The wait also needs the modal confirmation page gone,
 * which is why a ConfirmationAcceptor should be alive while dealPair runs.
 */
#include "core/bench/terminal/dealer.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QMetaObject>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>

namespace fxbench {

// Matches by meta-object name, subclasses included, so the terminal's headers are not needed; with
// several matches, whichever allWidgets() lists first is returned.
QWidget* findWidget(const char* className, bool visibleOnly)
{
    for (QWidget* widget : QApplication::allWidgets())
        if (widget->inherits(className) && (!visibleOnly || widget->isVisible()))
            return widget;
    return nullptr;
}

QTreeWidget* positionTree()
{
    return qobject_cast<QTreeWidget*>(findWidget("CPositionTree", true));
}

void pressKey(QWidget* widget, int key)
{
    // The event carries no text, so this suits navigation and editing keys but cannot type a
    // character.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

void click(QWidget* widget)
{
    const QPoint middle = widget->rect().center();
    QMouseEvent press(QEvent::MouseButtonPress, middle, widget->mapToGlobal(middle), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    // The held buttons are those after the event, hence none on release.
    QMouseEvent release(QEvent::MouseButtonRelease, middle, widget->mapToGlobal(middle), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

QList<QWidget*> chartButtons()
{
    QList<QWidget*> buttons;
    if (QWidget* strip = findWidget("CListGraphArea", true))
        for (QWidget* child : strip->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (child->inherits("CGraphButton"))
                buttons << child;
    // Children come in no promised screen order; sorting by x makes first() the leftmost button.
    std::sort(buttons.begin(), buttons.end(), [](QWidget* a, QWidget* b) { return a->x() < b->x(); });
    return buttons;
}

QComboBox* openDealDialog()
{
    QWidget* window = findWidget("CWidgetIdsStandart", false);
    if (!window || !QMetaObject::invokeMethod(window, "ShowDealDlg"))
        return nullptr;
    QWidget* dialog = nullptr;
    if (!waitFor([&dialog] { return (dialog = findWidget("BaseDeal", true)) != nullptr; }, 5000))
        return nullptr;
    // The pair list is recognised by its current text, such as "EUR vs. USD".
    for (QComboBox* box : dialog->findChildren<QComboBox*>())
        if (box->currentText().contains(QStringLiteral(" vs. ")))
            return box;
    return nullptr;
}

// Triggering a checkable action toggles it, so one already checked is skipped and a repeated call
// changes nothing.
void useDealDialog()
{
    for (QWidget* widget : QApplication::allWidgets())
        if (widget->objectName() == QLatin1String("dealMenu"))
            for (QAction* action : widget->actions())
                if (action->text() == QLatin1String("don't use wizard") && !action->isChecked())
                    action->trigger();
}

QStringList dealablePairs()
{
    QStringList pairs;
    if (QComboBox* box = openDealDialog())
        for (int i = 0; i < box->count(); ++i)
            pairs << box->itemText(i);
    return pairs;
}

bool dealPair(const QString& pair)
{
    QComboBox* pairs = openDealDialog();
    if (!pairs)
        return false;
    // From the first entry, the pair at index 3 takes three Downs; the count bounds the loop when
    // the pair is not listed. Keys make the box report a user's choice, which setting the index
    // would not.
    pressKey(pairs, Qt::Key_Home);
    for (int i = 0; i < pairs->count() && pairs->currentText() != pair; ++i)
        pressKey(pairs, Qt::Key_Down);
    if (pairs->currentText() != pair)
        return false;
    QWidget* dialog = pairs->window();
    // The smallest trade: the position is there to be carried, not to win.
    for (QSpinBox* amount : dialog->findChildren<QSpinBox*>())
        if (amount->inherits("CQspinbox") && amount->isVisible()) {
            amount->setFocus();
            amount->selectAll();
            pressKey(amount, Qt::Key_Delete);
            // With the old amount cleared, a minimum of 100 is typed as "1", "0", "0".
            for (const QChar digit : QString::number(amount->minimum())) {
                QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(digit));
                QApplication::sendEvent(amount, &key);
            }
        }
    QAbstractButton* button = nullptr;
    for (QPushButton* candidate : dialog->findChildren<QPushButton*>())
        if (candidate->inherits("CTevoFrame") && candidate->isDefault())
            button = candidate;
    if (!button || !waitFor([button] { return button->isEnabled(); }, 10000))
        return false;
    // Counted before the click, as the new row is recognised by the count growing; a missing tree
    // counts as 0.
    const int rows = positionTree() ? positionTree()->topLevelItemCount() : 0;
    button->click();
    // Dealt once the row is there and the confirmation page has gone.
    return waitFor(
        [rows] {
            return positionTree() && positionTree()->topLevelItemCount() > rows && !QApplication::activeModalWidget();
        },
        10000);
}

ConfirmationAcceptor::ConfirmationAcceptor()
{
    QApplication::instance()->installEventFilter(this);
}

ConfirmationAcceptor::~ConfirmationAcceptor()
{
    // The application may already be gone when this is destroyed.
    if (QApplication::instance())
        QApplication::instance()->removeEventFilter(this);
}

bool ConfirmationAcceptor::eventFilter(QObject* watched, QEvent* event)
{
    // Accepted from the page's own loop, once its exec() runs.
    if (event->type() == QEvent::Show && watched->inherits("CMyConfirmDealPage")) {
        QPointer<QDialog> page = static_cast<QDialog*>(watched);
        // With the page as context, the timer is dropped if the page is destroyed first.
        QTimer::singleShot(0, page, [page] {
            if (page && page->isVisible())
                page->accept();
        });
    }
    return false;
}

} // namespace fxbench
