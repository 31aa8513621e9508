#include "modules/dealing/widgets/focusback.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QSpinBox>

namespace {
QLineEdit* editOf(QWidget* field)
{
    if (auto* edit = qobject_cast<QLineEdit*>(field))
        return edit;
    if (qobject_cast<QAbstractSpinBox*>(field))
        return field->findChild<QLineEdit*>();
    return nullptr;
}

// The end of the figure: a spin box's unit after it is not the trader's.
int figureEnd(QWidget* field, const QLineEdit* edit)
{
    int end = edit->text().size();
    QString suffix;
    if (auto* box = qobject_cast<QSpinBox*>(field))
        suffix = box->suffix();
    else if (auto* box = qobject_cast<QDoubleSpinBox*>(field))
        suffix = box->suffix();
    if (!suffix.isEmpty() && edit->text().endsWith(suffix))
        end -= suffix.size();
    return end;
}

void caretToEnd(QWidget* field)
{
    if (QLineEdit* edit = editOf(field)) {
        edit->deselect();
        edit->setCursorPosition(figureEnd(field, edit));
    }
}

// Keeps the focus in the field a notice named until the trader's next key
// or click: one at a time, the newest notice's.
class CNamedFieldKeeper : public QObject
{
public:
    static void keep(QWidget* field)
    {
        delete current();
        if (!qApp)
            return;
        current() = new CNamedFieldKeeper(field);
        qApp->installEventFilter(current());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        try {
            return filter(watched, event);
        } catch (...) {
            finish();
            return false;
        }
    }

private:
    explicit CNamedFieldKeeper(QWidget* field) : m_field(field) {}
    ~CNamedFieldKeeper() override
    {
        if (current() == this)
            current() = nullptr;
    }
    static CNamedFieldKeeper*& current()
    {
        static CNamedFieldKeeper* keeper = nullptr;
        return keeper;
    }

    bool usable() const
    {
        return m_field && m_field->isVisible() && m_field->isEnabled() && m_field->window()->isVisible();
    }
    bool inField(QObject* watched) const
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        return widget && (widget == m_field || m_field->isAncestorOf(widget));
    }
    // A control of the field's own window, the window included: not a
    // notice or page over it.
    bool inWindow(QObject* watched) const
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        return widget && widget->window() == m_field->window();
    }
    // Where a key meant for the field would go astray: a button of its
    // window (a blank presses it) or the window itself (the key is lost).
    // Another field the program gave the focus to is left alone.
    bool astray(QObject* watched) const
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        return widget && inWindow(widget) && (widget == m_field->window() || qobject_cast<QAbstractButton*>(widget));
    }
    // A notice or page runs over the field's window.
    bool covered() const
    {
        QWidget* modal = QApplication::activeModalWidget();
        return modal && modal != m_field->window();
    }
    void finish()
    {
        if (m_done)
            return;
        m_done = true;
        qApp->removeEventFilter(this);
        deleteLater();
    }

    bool filter(QObject* watched, QEvent* event)
    {
        // A key the field does not use goes on to its window, as any key
        // the field leaves does.
        if (m_done || m_redirecting)
            return false;
        if (!m_field) {
            finish();
            return false;
        }
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
            // The trader moves on by himself; a press on a notice or page
            // over the window answers it and changes nothing here.
            if (inWindow(watched) || !covered())
                finish();
            return false;
        case QEvent::FocusIn:
            if (!usable()) {
                finish();
                return false;
            }
            if (astray(watched) && !covered()) {
                m_field->setFocus(Qt::OtherFocusReason);
                caretToEnd(m_field);
            }
            return false;
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            if (!usable()) {
                finish();
                return false;
            }
            if (inField(watched)) {
                if (event->type() == QEvent::KeyPress)
                    finish();
                return false;
            }
            if (!astray(watched) || covered())
                return false;
            // Meant for the field: a blank must not press the button that
            // has the focus, a digit must not go nowhere.
            auto* key = static_cast<QKeyEvent*>(event);
            QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->nativeScanCode(),
                           key->nativeVirtualKey(), key->nativeModifiers(), key->text(), key->isAutoRepeat(),
                           ushort(key->count()));
            m_field->setFocus(Qt::OtherFocusReason);
            QWidget* target = QApplication::focusWidget() && inField(QApplication::focusWidget())
                ? QApplication::focusWidget()
                : m_field.data();
            m_redirecting = true;
            QCoreApplication::sendEvent(target, &copy);
            m_redirecting = false;
            if (event->type() == QEvent::KeyPress)
                finish();
            return true;
        }
        default:
            return false;
        }
    }

    QPointer<QWidget> m_field;
    bool m_done = false;
    bool m_redirecting = false;
};
} // namespace

CFocusBack::CFocusBack(QWidget* field) : m_field(field)
{
    if (!field || !field->hasFocus())
        return;
    m_had = true;
    field->clearFocus();
}

CFocusBack::~CFocusBack()
{
    try {
        if (m_named)
            backToNamed(m_field);
        else if (m_had)
            giveBack(m_field);
    } catch (...) {
    }
}

void CFocusBack::holdFocus(QWidget* button, QWidget* holder)
{
    if (button && holder && button->hasFocus())
        holder->setFocus(Qt::OtherFocusReason);
}

void CFocusBack::holderReleases(QWidget* holder, QWidget* button)
{
    if (holder && holder->hasFocus())
        giveBack(button);
}

void CFocusBack::giveBack(QWidget* control)
{
    if (!control || !control->isVisible() || !control->isEnabled() || !control->window()->isVisible())
        return;
    // Not a Tab: a field keeps its cursor and selection as they were.
    control->setFocus(Qt::OtherFocusReason);
}

void CFocusBack::backToNamed(QWidget* field)
{
    if (!field || !field->isVisible() || !field->isEnabled() || !field->window()->isVisible())
        return;
    field->setFocus(Qt::OtherFocusReason);
    caretToEnd(field);
    CNamedFieldKeeper::keep(field);
}
