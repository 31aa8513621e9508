#include "modkit/ui/typingrun.h"
#include "modkit/ui/fieldnote.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QSpinBox>
#include <QTimer>
#include <QValidator>

namespace {
// A mark that separates decimals in one convention or the other.
bool isDecimalMark(const QString& typed, const QLocale& locale)
{
    return typed.size() == 1 &&
        (typed.at(0) == QLatin1Char('.') || typed.at(0) == QLatin1Char(',') || typed.at(0) == locale.decimalPoint());
}

// A key that ends the trader's typing where it stands: it deletes, moves
// the cursor or the selection, undoes, or leaves the field or its window.
// A key that does none of those (Super, F1, Insert, a copy) leaves the run
// as it was: what is typed after it is typed where the run was.
bool endsTyping(const QKeyEvent* key)
{
    switch (key->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return true;
    default:
        break;
    }
    // The platform's own keys for the same (Ctrl+A, Ctrl+E, Ctrl+K, ...).
    static const QKeySequence::StandardKey ending[] = {
        QKeySequence::SelectAll,
        QKeySequence::Deselect,
        QKeySequence::Cut,
        QKeySequence::Undo,
        QKeySequence::Redo,
        QKeySequence::Delete,
        QKeySequence::Backspace,
        QKeySequence::DeleteStartOfWord,
        QKeySequence::DeleteEndOfWord,
        QKeySequence::DeleteEndOfLine,
        QKeySequence::DeleteCompleteLine,
        QKeySequence::MoveToNextChar,
        QKeySequence::MoveToPreviousChar,
        QKeySequence::MoveToNextWord,
        QKeySequence::MoveToPreviousWord,
        QKeySequence::MoveToStartOfLine,
        QKeySequence::MoveToEndOfLine,
        QKeySequence::MoveToStartOfBlock,
        QKeySequence::MoveToEndOfBlock,
        QKeySequence::MoveToStartOfDocument,
        QKeySequence::MoveToEndOfDocument,
        QKeySequence::SelectNextChar,
        QKeySequence::SelectPreviousChar,
        QKeySequence::SelectNextWord,
        QKeySequence::SelectPreviousWord,
        QKeySequence::SelectStartOfLine,
        QKeySequence::SelectEndOfLine,
        QKeySequence::SelectStartOfBlock,
        QKeySequence::SelectEndOfBlock,
        QKeySequence::SelectStartOfDocument,
        QKeySequence::SelectEndOfDocument,
    };
    for (const QKeySequence::StandardKey standard : ending)
        if (key->matches(standard))
            return true;
    return false;
}

// Text the line edit types for the key: it types every printable text but
// under Ctrl alone (Ctrl with Alt is AltGr on some keyboards).
bool typesText(const QKeyEvent* key)
{
    const QString text = key->text();
    const Qt::KeyboardModifiers modifiers = key->modifiers();
    const bool command = (modifiers & Qt::ControlModifier) && !(modifiers & Qt::AltModifier);
    return !command && text.size() == 1 && text.at(0).isPrint();
}
} // namespace

bool CTypingRun::holdsDigits(const QString& text)
{
    for (const QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            return true;
    return false;
}

void CTypingRun::showNote(QWidget* field, const QString& note)
{
    QPointer<QWidget> shown(field);
    QTimer::singleShot(0, field, [shown, note] {
        try {
            if (shown && shown->isVisible())
                CFieldNote::showAt(shown, note);
        } catch (...) {
        }
    });
}

void CTypingRun::hideNote(QWidget* field)
{
    CFieldNote::hideAt(field);
}

void CTypingRun::keepClearOfNotes(QWidget* widget)
{
    CFieldNote::keepClear(widget);
}

bool CTypingRun::pastesSelection(const QKeyEvent& key, const QString& platform)
{
    // The line edit pastes X11's selection for this key alone, however the
    // platform's key bindings name it.
    return platform == QLatin1String("xcb") && key.modifiers() == (Qt::ControlModifier | Qt::ShiftModifier) &&
        key.key() == Qt::Key_Insert;
}

bool CTypingRun::focusLeftForOwnMenu(const QEvent* event) const
{
    return static_cast<const QFocusEvent*>(event)->reason() == Qt::PopupFocusReason && m_menu &&
        QApplication::activePopupWidget() == m_menu;
}

CTypingRun::CTypingRun(QLineEdit* edit, QWidget* keyTarget)
    : QObject(edit), m_edit(edit), m_target(keyTarget ? keyTarget : edit), m_editObject(edit),
      m_targetObject(m_target.data())
{
    m_target->installEventFilter(this);
    if (m_target != m_edit)
        m_edit->installEventFilter(this);
    connect(edit, &QLineEdit::textChanged, this, &CTypingRun::textChanged);
    // A spin box writes the value it steps to into the edit with the edit's
    // signals blocked: its own signal says the text changed.
    if (auto* box = qobject_cast<QSpinBox*>(keyTarget))
        connect(box, qOverload<int>(&QSpinBox::valueChanged), this, &CTypingRun::valueShown);
    else if (auto* box = qobject_cast<QDoubleSpinBox*>(keyTarget))
        connect(box, qOverload<double>(&QDoubleSpinBox::valueChanged), this, &CTypingRun::valueShown);
    // A spin box left empty puts the text of its value back, also with the
    // edit's signals blocked and no new value; it says so only as the
    // editing ends.
    if (auto* box = qobject_cast<QAbstractSpinBox*>(keyTarget))
        connect(box, &QAbstractSpinBox::editingFinished, this, &CTypingRun::settledByBox);
    m_lastText = edit->text();
    watchWindow();
}

void CTypingRun::watchWindow()
{
    QWidget* window = m_edit ? m_edit->window() : nullptr;
    // Taken again once shown: a window still being built is not yet of
    // its own class.
    m_windowClass = window ? window->metaObject() : nullptr;
    if (window == m_window)
        return;
    if (m_window && m_window != m_edit && m_window != m_target)
        m_window->removeEventFilter(this);
    m_window = window;
    if (window && window != m_edit && window != m_target)
        window->installEventFilter(this);
}

bool CTypingRun::windowClosedBy(const QEvent* event) const
{
    // A minimised window is hidden by the system and stays open; the
    // program's own hide of the window (Escape, Cancel, a deal done) closes
    // it. A page or the field hidden within the open window is no closing.
    return event->type() == QEvent::Hide && !event->spontaneous() && m_window && !m_window->isVisible();
}

void CTypingRun::drop()
{
    m_refusals.clear();
    m_putBackText.clear();
    m_steppedSince = false;
    m_inRun = false;
    m_startedAnew = false;
    m_awaitsChange = false;
    m_toldText.clear();
    m_toldNotice.clear();
}

void CTypingRun::forget()
{
    drop();
    // The program's text replaces the edit's undo history too.
    m_kept.clear();
    m_keptOrder.clear();
    m_keptDropped = false;
    m_everRefusals.clear();
    m_lastRefusals.clear();
    if (m_edit)
        m_lastText = m_edit->text();
}

void CTypingRun::told(const QString& notice)
{
    const bool stepped = m_steppedSince;
    if (!m_refusals.isEmpty() && !stepped)
        m_lastRefusals = m_refusals;
    drop();
    if (!m_edit)
        return;
    // The trader stepped to the amount after what was not taken: it is his,
    // the change a notice asks for made already.
    if (stepped) {
        m_lastText = m_edit->text();
        return;
    }
    m_awaitsChange = true;
    m_toldText = m_edit->text();
    m_lastText = m_toldText;
    m_toldNotice = notice;
    // Marked with the hold at once: told, the refusals are past, and the
    // text comes back held.
    keep(m_toldText, false);
}

void CTypingRun::takenOver()
{
    const bool stepped = m_steppedSince;
    if (m_edit)
        keep(m_edit->text(), true);
    if (!m_refusals.isEmpty() && !stepped)
        m_lastRefusals = m_refusals;
    drop();
    // The field tells the keys itself, with the step after them.
    m_steppedSince = stepped;
    if (m_edit)
        m_lastText = m_edit->text();
}

bool CTypingRun::putBackByBox() const
{
    return !m_putBackText.isEmpty() && m_edit && m_edit->text() == m_putBackText;
}

void CTypingRun::keep(const QString& text, bool withRefusals)
{
    const bool told = m_awaitsChange && text == m_toldText;
    const bool refused = withRefusals && !m_refusals.isEmpty();
    if (!told && !refused)
        return;
    // Only added to: a clean state never erases a mark, as the same text
    // typed again (and left) would.
    Kept& kept = keptFor(text);
    if (refused) {
        kept.refusals = m_refusals;
        m_everRefusals = m_refusals;
    }
    if (told) {
        kept.told = true;
        kept.notice = m_toldNotice;
    }
}

CTypingRun::Kept& CTypingRun::keptFor(const QString& text)
{
    // Only texts that held refusals or a hold are marked, a keystroke not
    // taken for each at least; a bound all the same, as the edit's history
    // is unbounded. The oldest go first.
    if (!m_kept.contains(text)) {
        while (m_keptOrder.size() >= 512) {
            m_kept.remove(m_keptOrder.takeFirst());
            m_keptDropped = true;
        }
        m_keptOrder.append(text);
    }
    return m_kept[text];
}

void CTypingRun::remember(const QString& text)
{
    // What the text holds as it is left, added to its mark: undo and redo
    // bring it back, whichever edits left it, as the edit groups them (all
    // the keys of a deletion are one step).
    if (!m_refusals.isEmpty())
        m_lastRefusals = m_refusals;
    keep(text, true);
}

void CTypingRun::liftHold()
{
    if (!m_awaitsChange)
        return;
    // An undo may bring the text the notice named back.
    keep(m_toldText, false);
    m_awaitsChange = false;
    m_toldText.clear();
    m_toldNotice.clear();
}

void CTypingRun::forgetByTrader(const QString& text)
{
    const bool had = !m_refusals.isEmpty();
    keep(text, true);
    drop();
    if (!had)
        return;
    // The note at the field named what is past now.
    hideNote(m_edit);
    emit retyped();
}

void CTypingRun::restoreBy(bool redo)
{
    m_inRun = false;
    m_startedAnew = false;
    m_restoring = true;
    try {
        if (redo)
            m_edit->redo();
        else
            m_edit->undo();
    } catch (...) {
    }
    m_restoring = false;
}

void CTypingRun::restored(const QString& before, const QString& text)
{
    // The text left may be brought back by a redo (or another undo).
    remember(before);
    m_putBackText.clear();
    m_deletedTo.clear();
    const auto kept = m_kept.constFind(text);
    if (kept == m_kept.constEnd()) {
        // A text that never held keys not taken nor a hold: it comes back
        // clean (what the text left held stays with that text). Unless its
        // mark may have gone past the bound: then it is told, to be sure.
        m_refusals.clear();
        m_steppedSince = false;
        if (m_keptDropped)
            m_refusals = m_everRefusals;
        if (text != m_toldText)
            liftHold();
        return;
    }
    m_steppedSince = false;
    // Told once, a text comes back held: what it held is past the telling.
    m_refusals = kept->told ? QList<Refusal>() : kept->refusals;
    m_awaitsChange = kept->told;
    m_toldText = kept->told ? text : QString();
    m_toldNotice = kept->told ? kept->notice : QString();
}

void CTypingRun::valueShown()
{
    if (!m_edit || m_restoring)
        return;
    // A value the box wrote itself (stepped to, or the program's): the edit
    // is unmodified then. The trader's typing goes through textChanged,
    // which comes after the box's own signal: what the text left held is
    // taken there.
    if (m_edit->isModified())
        return;
    const QString text = m_edit->text();
    // A text the box cannot read (the trader emptied it) is put back by
    // the box as the text of its value, at Enter or at a step from it:
    // not a value the trader chose, but a text brought back.
    if (text != m_lastText && boxCannotRead(m_lastText)) {
        putBack(text);
        return;
    }
    if (text != m_lastText)
        remember(m_lastText);
    if (m_awaitsChange && text != m_toldText) {
        liftHold();
        m_inRun = false;
    }
    m_lastText = text;
}

void CTypingRun::stepped()
{
    // The keys not taken are still to be told at the press; the amount it
    // finds is the one the trader chose after them. Those of an amount
    // emptied before are past: the box's value is his now.
    m_lastRefusals.clear();
    if (!m_refusals.isEmpty())
        m_steppedSince = true;
}

bool CTypingRun::boxCannotRead(const QString& text) const
{
    auto* box = qobject_cast<QAbstractSpinBox*>(m_target.data());
    if (!box)
        return false;
    if (!holdsDigits(text))
        return true;
    QString input = text;
    int pos = input.size();
    return box->validate(input, pos) != QValidator::Acceptable;
}

void CTypingRun::settledByBox()
{
    if (!m_edit || m_restoring)
        return;
    const QString text = m_edit->text();
    if (text == m_lastText)
        return;
    putBack(text);
}

void CTypingRun::boxStepped()
{
    catchUp();
}

void CTypingRun::catchUp()
{
    if (!m_edit || m_restoring || m_changing)
        return;
    const QString text = m_edit->text();
    if (text != m_lastText && boxCannotRead(m_lastText))
        putBack(text);
}

void CTypingRun::putBack(const QString& text)
{
    // The box put back the text of its value in place of the one the trader
    // left (emptied): a text brought back, with what it held when he left
    // it. What was refused in the emptied field stays to be told.
    const QString before = m_lastText;
    const QList<Refusal> earlier = m_lastRefusals;
    m_lastText = text;
    remember(before);
    m_inRun = false;
    m_startedAnew = false;
    const bool deletedTo = !m_deletedTo.isEmpty() && text == m_deletedTo;
    m_deletedTo.clear();
    const auto kept = m_kept.constFind(text);
    if (kept == m_kept.constEnd() || (kept->refusals.isEmpty() && !kept->told)) {
        // A text the trader passed through as he emptied the field (the
        // box's value follows his deletions): not his amount. What the
        // amount he emptied had not taken is told with it at the press.
        m_refusals = earlier + m_refusals;
        if (m_keptDropped && m_refusals.isEmpty())
            m_refusals = m_everRefusals;
        if (!m_refusals.isEmpty())
            m_putBackText = text;
        if (text != m_toldText)
            liftHold();
        return;
    }
    if (deletedTo)
        m_putBackText = text;
    if (!kept->told)
        m_refusals = kept->refusals + m_refusals;
    if (kept->told) {
        m_awaitsChange = true;
        m_toldText = text;
        m_toldNotice = kept->notice;
    } else if (text != m_toldText) {
        liftHold();
    }
}

void CTypingRun::textChanged(const QString& text)
{
    const QString before = m_lastText;
    m_lastText = text;
    if (m_restoring) {
        restored(before, text);
        return;
    }
    // What the text left held, added to its mark for the undo that brings
    // it back.
    remember(before);
    m_putBackText.clear();
    // A figure the trader's deletions made: put back by the box, it is its
    // own, none he typed.
    if (holdsDigits(text))
        m_deletedTo = text.size() < before.size() ? text : QString();
    // Digits typed into a field that held none: a new amount.
    if (!holdsDigits(before) && holdsDigits(text) && !m_changing)
        m_lastRefusals.clear();
    // Typed, deleted or pasted into: the field reads another amount than
    // the one the notice named, the trader's to send. The same text again
    // (a key that changed nothing, a value set to what it was) is none.
    if (m_awaitsChange && text != m_toldText)
        liftHold();
    if (m_changing)
        return;
    // A change the run did not make (a deletion from the menu, a value set
    // by the program) ends it: what comes next is meant where it goes.
    m_inRun = false;
    // Emptied of its digits: what is typed next is a new amount.
    if (!holdsDigits(text) && !m_refusals.isEmpty() && m_edit && m_edit->isModified())
        forgetByTrader(before);
}

bool CTypingRun::typed(const QString& text, bool paste)
{
    if (m_inRun) {
        m_refusals.last().run += text;
        emit refused(true);
        return true;
    }
    if (text.isEmpty())
        return false;
    const QString before = m_edit->text();
    int at = m_edit->cursorPosition();
    int replaced = 0;
    if (m_edit->hasSelectedText()) {
        at = m_edit->selectionStart();
        replaced = m_edit->selectedText().size();
    }
    const QString head = before.left(at);
    const QString tail = before.mid(at + replaced);
    // Over all the digits the field holds, the typing starts the amount
    // anew, as when the trader clears the field first.
    const bool overAll = holdsDigits(before) && !holdsDigits(head + tail);
    if (overAll && !m_startedAnew) {
        forgetByTrader(before);
        m_lastRefusals.clear();
    }
    QString candidate = head + text + tail;
    int pos = at + text.size();
    const QValidator* validator = m_edit->validator();
    if (!validator || validator->validate(candidate, pos) != QValidator::Invalid) {
        m_startedAnew = false;
        return false;
    }
    Refusal refusal;
    refusal.run = text;
    refusal.head = head;
    refusal.tail = tail;
    refusal.candidate = head + text + tail;
    // After digits, or after a decimal mark, what follows would be decimals
    // or a power of ten: the run is not taken.
    refusal.isRun = !paste && (holdsDigits(head + tail) || isDecimalMark(text, validator->locale()));
    if (refusal.isRun && replaced > 0 && !holdsDigits(tail)) {
        // The trader typed over the end of the amount: it is not his any
        // more, and the field reads what he kept of it. With digits after
        // the selection, deleting it would join the digits on either side
        // into an amount he never typed: the text stays as it was.
        m_changing = true;
        m_edit->del();
        m_changing = false;
    }
    // Refused after a step: the step was before this mistake.
    m_steppedSince = false;
    m_inRun = refusal.isRun;
    m_startedAnew = overAll;
    m_refusals.append(refusal);
    // The text it leaves is marked at once, whatever comes next.
    keep(m_edit->text(), true);
    emit refused(false);
    return true;
}

bool CTypingRun::pasted(bool selection)
{
    return typed(QGuiApplication::clipboard()->text(selection ? QClipboard::Selection : QClipboard::Clipboard), true);
}

void CTypingRun::showMenu(const QPoint& at)
{
    if (m_menu)
        m_menu->close();
    QMenu* menu = m_edit->createStandardContextMenu();
    if (!menu)
        return;
    m_menu = menu;
    // Shown without a loop of its own, as the field shows it: the field (a
    // dialog closed by a packet) may go while the menu is open, and the
    // menu goes with it.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The menu's paste would reach the field past the rule: a refused text
    // would go without a word, and the amount read would not be the one
    // the trader pasted.
    for (QAction* action : menu->actions()) {
        // The menu's actions carry no names: the paste is the one that
        // calls the field's paste.
        if (!QObject::disconnect(action, SIGNAL(triggered()), m_edit.data(), SLOT(paste())))
            continue;
        QPointer<CTypingRun> self(this);
        connect(action, &QAction::triggered, this, [self] {
            if (self && self->m_edit && !self->pasted(false))
                self->m_edit->paste();
        });
    }
    // Its undo and redo bring back what was kept of the text, as the keys do.
    for (QAction* action : menu->actions()) {
        for (const bool redo : {false, true}) {
            if (!QObject::disconnect(action, SIGNAL(triggered()), m_edit.data(), redo ? SLOT(redo()) : SLOT(undo())))
                continue;
            QPointer<CTypingRun> self(this);
            connect(action, &QAction::triggered, this, [self, redo] {
                if (self && self->m_edit)
                    self->restoreBy(redo);
            });
        }
    }
    menu->popup(at);
}

bool CTypingRun::typeKeypadPoint(const QKeyEvent* key)
{
    // The keypad's decimal key is the decimal point of the amount, as in
    // spreadsheets: a layout that puts the other convention's mark on it
    // (a French one's ".", a German one's "," under an English locale)
    // would otherwise have the field refuse it, or group the digits.
    if (!(key->modifiers() & Qt::KeypadModifier) || !m_target)
        return false;
    const QString text = key->text();
    if (text != QLatin1String(".") && text != QLatin1String(","))
        return false;
    const QString point(m_target->locale().decimalPoint());
    if (text == point)
        return false;
    QKeyEvent typed(QEvent::KeyPress, key->key(), key->modifiers(), point, key->isAutoRepeat(), key->count());
    QCoreApplication::sendEvent(m_target, &typed);
    return true;
}

bool CTypingRun::keyPress(const QKeyEvent* key)
{
    if (key->matches(QKeySequence::Paste))
        return pasted(pastesSelection(*key, QGuiApplication::platformName()));
    if (typeKeypadPoint(key))
        return true;
    if (typesText(key))
        return typed(key->text(), false);
    if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)) {
        // As the edit itself undoes, with what was kept of the text.
        restoreBy(key->matches(QKeySequence::Redo));
        return true;
    }
    if (endsTyping(key)) {
        // A deletion, a cursor move, a step, Enter or leaving: typing goes
        // on anew.
        m_inRun = false;
        m_startedAnew = false;
    }
    return false;
}

bool CTypingRun::eventFilter(QObject* watched, QEvent* event)
{
    try {
        // The edit being destroyed is sent a last focus-out while it is no
        // longer a line edit; nothing of it may be asked then.
        const bool own = watched == m_editObject || watched == m_targetObject;
        if (!own && (!m_window || watched != m_window.data()))
            return false;
        if (!qobject_cast<QLineEdit*>(m_editObject)) {
            m_inRun = false;
            return false;
        }
        if (watched == m_window.data() && windowClosedBy(event)) {
            if (m_menu)
                m_menu->close();
            forget();
            // A window being destroyed is hidden once its own class is gone
            // (the field itself, when it is its window): nothing of it may
            // be called then.
            if (m_window->metaObject() == m_windowClass)
                emit windowClosed();
        }
        if (!own)
            return false;
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::InputMethod:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::ContextMenu:
        case QEvent::Wheel:
            // What the trader does next is done to the text the field shows.
            catchUp();
            break;
        default:
            break;
        }
        switch (event->type()) {
        case QEvent::KeyPress: {
            if (m_edit->isReadOnly() || !m_edit->isEnabled())
                return false;
            return keyPress(static_cast<QKeyEvent*>(event));
        }
        case QEvent::InputMethod: {
            // Text an input method commits (a composed or dead key) is typed
            // as a key is, without a key event.
            if (m_edit->isReadOnly() || !m_edit->isEnabled())
                return false;
            const auto* input = static_cast<QInputMethodEvent*>(event);
            if (input->commitString().isEmpty())
                return false;
            return typed(input->commitString(), false);
        }
        case QEvent::ContextMenu:
            if (m_edit->isReadOnly() || !m_edit->isEnabled())
                return false;
            showMenu(static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            event->ignore();
            return true;
        case QEvent::MouseButtonRelease:
            // The middle button pastes the selection where the system keeps one.
            if (watched == m_editObject && static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton &&
                QGuiApplication::clipboard()->supportsSelection() && !m_edit->isReadOnly() && m_edit->isEnabled()) {
                // It goes in at the cursor, the selection kept as it stands.
                m_edit->deselect();
                return pasted(true);
            }
            break;
        case QEvent::MouseButtonPress:
            // A click puts the cursor where the trader means to type next.
            m_inRun = false;
            m_startedAnew = false;
            break;
        case QEvent::FocusOut:
            m_inRun = false;
            // Not left: a spin box would settle its text (an emptied one to
            // its last value) before the menu's paste goes in.
            if (focusLeftForOwnMenu(event))
                return true;
            break;
        case QEvent::Hide:
            // The dialog that holds the field was hidden: the field's menu
            // goes with it, its paste to reach nothing hidden.
            if (m_menu)
                m_menu->close();
            break;
        case QEvent::Show:
        case QEvent::ParentChange:
            // Shown in the window it is in now: the one whose closing ends
            // what was typed here.
            watchWindow();
            break;
        default:
            break;
        }
    } catch (...) {
        m_inRun = false;
    }
    return false;
}
