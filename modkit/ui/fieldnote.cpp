#include "modkit/ui/fieldnote.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMargins>
#include <QMouseEvent>
#include <QRegion>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QStylePainter>
#include <QTimerEvent>
#include <QToolTip>
#include <QVector>
#include <QWindow>

namespace {
// The property that keeps a widget clear of notes.
const char KeepClearOfNotes[] = "fxKeepClearOfNotes";
// The name every note goes by, whichever module shows it.
const char NoteName[] = "fxFieldNote";
// Between a note and what it keeps clear of.
const int NoteGap = 2;
// A note wrapped narrower than this is more lines than words.
const int NarrowestNote = 120;
// Text flags the note is drawn and measured with.
const int TextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

QRect globalRect(const QWidget* widget, const QRect& local)
{
    return QRect(widget->mapToGlobal(local.topLeft()), local.size());
}

// What a note at field leaves to be seen and pressed, on the screen: the
// field, its window's title bar, the buttons and fields the trader may
// press next, and what is kept clear of notes.
QVector<QRect> keptClear(QWidget* field)
{
    QVector<QRect> kept{globalRect(field, field->rect())};
    QWidget* window = field->window();
    const QRect frame = window->frameGeometry();
    const QRect inside = window->geometry();
    if (inside.top() > frame.top())
        kept << QRect(frame.left(), frame.top(), frame.width(), inside.top() - frame.top());
    const QList<QWidget*> children = window->findChildren<QWidget*>();
    for (QWidget* child : children) {
        if (child->window() != window || !child->isVisible())
            continue;
        const bool input = child->isEnabled() &&
            (qobject_cast<QLineEdit*>(child) || qobject_cast<QAbstractSpinBox*>(child) ||
             qobject_cast<QComboBox*>(child));
        if (!input && !qobject_cast<QAbstractButton*>(child) && !child->property(KeepClearOfNotes).toBool())
            continue;
        const QRect seen = child->visibleRegion().boundingRect();
        if (!seen.isEmpty())
            kept << globalRect(child, seen);
    }
    return kept;
}

// What note hides of kept; the field (the first) counts four times over:
// the trader is to see what he typed.
qint64 hiddenArea(const QRect& note, const QVector<QRect>& kept)
{
    qint64 hidden = 0;
    for (int i = 0; i < kept.size(); ++i) {
        const QRect both = note & kept.at(i);
        hidden += qint64(both.width()) * both.height() * (i == 0 ? 4 : 1);
    }
    return hidden;
}

// How far apart two rectangles lie, across and down; 0 when they touch.
int distance(const QRect& a, const QRect& b)
{
    const int across = qMax(0, qMax(a.left() - b.right(), b.left() - a.right()));
    const int down = qMax(0, qMax(a.top() - b.bottom(), b.top() - a.bottom()));
    return across + down;
}

// The other windows of the program, which a note beside its own window is
// not to stand over.
QVector<QRect> otherWindows(const QWidget* window)
{
    QVector<QRect> others;
    const QList<QWidget*> windows = QApplication::topLevelWidgets();
    for (const QWidget* other : windows) {
        if (other == window || !other->isVisible() || other->isMinimized() ||
            other->objectName() == QLatin1String(NoteName))
            continue;
        const Qt::WindowType type = other->windowType();
        if (type == Qt::ToolTip || type == Qt::Popup || type == Qt::Desktop)
            continue;
        others << other->frameGeometry();
    }
    return others;
}

struct Place
{
    QRect rect;
    qint64 hidden = -1;
    qint64 cost = 0;

    bool found() const { return hidden >= 0; }
    void consider(const QRect& at, qint64 hides, qint64 costs)
    {
        if (hidden < 0 || hides < hidden || (hides == hidden && costs < cost)) {
            rect = at;
            hidden = hides;
            cost = costs;
        }
    }
};

// The nearest place to the field (at) within area for a note of one of
// sizes, by what it hides of kept first: under the field, above it, beside
// it, or next to what is kept clear.
Place placeWithin(const QRect& area, const QRect& at, const QVector<QRect>& kept, const QVector<QSize>& sizes)
{
    Place best;
    for (const QSize& size : sizes) {
        if (size.width() > area.width() || size.height() > area.height())
            continue;
        const int w = size.width();
        const int h = size.height();
        QVector<int> rows{at.bottom() + 1 + NoteGap, at.top() - NoteGap - h, at.center().y() - h / 2, area.top(),
                          area.bottom() + 1 - h};
        QVector<int> columns{at.left(), at.right() + 1 - w, at.center().x() - w / 2, area.left(), area.right() + 1 - w};
        for (const QRect& rect : kept) {
            rows << rect.bottom() + 1 + NoteGap << rect.top() - NoteGap - h;
            columns << rect.right() + 1 + NoteGap << rect.left() - NoteGap - w;
        }
        for (const int row : qAsConst(rows)) {
            const int y = qBound(area.top(), row, area.bottom() + 1 - h);
            for (const int column : qAsConst(columns)) {
                const int x = qBound(area.left(), column, area.right() + 1 - w);
                const QRect note(QPoint(x, y), size);
                // Nearest first; under the field rather than above it; and
                // of two as near, the one of fewer lines.
                const qint64 cost = 8 * qint64(distance(note, at)) + (note.top() < at.top() ? 2 : 0) + h / 2;
                best.consider(note, hiddenArea(note, kept), cost);
            }
        }
    }
    return best;
}

// A place beside the window (frame) on the screen (area), over none of
// others (the program's other windows), as near the field (at) as there is.
Place placeBeside(const QRect& area, const QRect& at, const QRect& frame, const QVector<QRect>& others,
                  const QVector<QSize>& sizes)
{
    Place best;
    for (const QSize& size : sizes) {
        if (size.width() > area.width() || size.height() > area.height())
            continue;
        const int w = size.width();
        const int h = size.height();
        const int rows[] = {frame.bottom() + 1 + NoteGap, frame.top() - NoteGap - h, at.top(), at.center().y() - h / 2};
        const int columns[] = {at.left(), frame.left(), frame.right() + 1 + NoteGap, frame.left() - NoteGap - w,
                               at.right() + 1 - w};
        for (const int row : rows) {
            const int y = qBound(area.top(), row, area.bottom() + 1 - h);
            for (const int column : columns) {
                const int x = qBound(area.left(), column, area.right() + 1 - w);
                const QRect note(QPoint(x, y), size);
                if (note.intersects(frame))
                    continue;
                bool overAnother = false;
                for (const QRect& other : others)
                    overAnother = overAnother || note.intersects(other);
                if (!overAnother)
                    best.consider(note, 0, qint64(distance(note, at)) + h / 2);
            }
        }
    }
    return best;
}
} // namespace

CFieldNote::CFieldNote(QWidget* window) : QWidget(window, Qt::ToolTip | Qt::FramelessWindowHint)
{
    setObjectName(QLatin1String(NoteName));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setForegroundRole(QPalette::ToolTipText);
    setBackgroundRole(QPalette::ToolTipBase);
}

void CFieldNote::showAt(QWidget* field, const QString& note)
{
    if (!field)
        return;
    QWidget* window = field->window();
    CFieldNote* own = nullptr;
    for (QObject* child : window->children())
        if (auto* candidate = qobject_cast<CFieldNote*>(child))
            own = candidate;
    // One note at a time, whichever module showed the one before.
    const QList<QWidget*> windows = QApplication::topLevelWidgets();
    for (QWidget* other : windows)
        if (other != own && other->isVisible() && other->objectName() == QLatin1String(NoteName))
            other->hide();
    if (!own)
        own = new CFieldNote(window);
    own->present(field, note);
}

void CFieldNote::hideAt(QWidget* field)
{
    if (!field)
        return;
    const QList<QWidget*> windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        auto* note = qobject_cast<CFieldNote*>(window);
        if (!note || !note->isVisible() || !note->m_field)
            continue;
        QWidget* at = note->m_field;
        if (at == field || field->isAncestorOf(at) || at->isAncestorOf(field))
            note->dismiss();
    }
}

void CFieldNote::keepClear(QWidget* widget)
{
    if (widget)
        widget->setProperty(KeepClearOfNotes, true);
}

int CFieldNote::padding() const
{
    // As a tool tip keeps its text from its edge.
    return 1 + style()->pixelMetric(QStyle::PM_ToolTipLabelFrameWidth, nullptr, this);
}

QSize CFieldNote::sizeAt(int width) const
{
    const int pad = padding();
    const QRect text =
        QFontMetrics(font()).boundingRect(QRect(0, 0, qMax(1, width - 2 * pad - 1), 1 << 20), TextFlags, m_text);
    // One pixel more across, so that the lines break where they were measured.
    return QSize(text.width() + 2 * pad + 1, text.height() + 2 * pad);
}

int CFieldNote::naturalWidth() const
{
    const QRect text = QFontMetrics(font()).boundingRect(QRect(0, 0, 1 << 20, 1 << 20), Qt::AlignLeft, m_text);
    return text.width() + 2 * padding() + 1;
}

int CFieldNote::widestWord() const
{
    const QFontMetrics metrics(font());
    int widest = 0;
    const QStringList words = m_text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    for (const QString& word : words)
        widest = qMax(widest, metrics.horizontalAdvance(word));
    return widest + 2 * padding() + 1;
}

void CFieldNote::present(QWidget* field, const QString& note)
{
    m_field = field;
    m_window = field->window();
    m_text = note;
    setFont(QToolTip::font());
    setPalette(QToolTip::palette());

    const QRect at = globalRect(field, field->rect());
    const QVector<QRect> kept = keptClear(field);
    const QScreen* screen = QGuiApplication::screenAt(at.center());
    if (!screen)
        screen = field->screen();
    const QRect screenArea =
        screen ? screen->availableGeometry() : QRect(at.topLeft() - QPoint(1 << 14, 1 << 14), QSize(1 << 15, 1 << 15));
    const QRect inside = m_window->geometry().adjusted(NoteGap, NoteGap, -NoteGap, -NoteGap) & screenArea;
    const int narrowest = qMax(NarrowestNote, widestWord());
    // The frame the window system may give the note, counted in its place.
    if (!windowHandle())
        create();
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    const QSize framing(frame.left() + frame.right(), frame.top() + frame.bottom());
    // As wide as the text, or the window, wraps it; narrower where that
    // finds a place the wider did not. Sizes with the frame.
    const auto widthsUpTo = [this, narrowest, framing](int widest) {
        QVector<QSize> sizes;
        const int first = qMin(naturalWidth(), widest - framing.width());
        for (const int width : {first, first * 3 / 4, first / 2, first / 3})
            if (width >= narrowest || width == first) {
                const QSize size = sizeAt(width) + framing;
                if (!sizes.contains(size))
                    sizes << size;
            }
        return sizes;
    };
    Place place = placeWithin(inside, at, kept, widthsUpTo(qMax(1, inside.width())));
    m_through = false;
    if (!place.found() || place.hidden > 0) {
        const QRect windowFrame = m_window->frameGeometry();
        const Place beside =
            placeBeside(screenArea, at, windowFrame, otherWindows(m_window),
                        widthsUpTo(qMin(screenArea.width(), qMax(windowFrame.width(), 2 * NarrowestNote))));
        // Beside the window over another of the program's (the main window
        // a dialog stands over, maximised as it usually is), as a tool tip
        // may stand: that hides nothing the trader is to press next in the
        // window he types in, and a click on it only closes it.
        const Place overOthers = beside.found()
            ? beside
            : placeBeside(screenArea, at, windowFrame, QVector<QRect>(),
                          widthsUpTo(qMin(screenArea.width(), qMax(windowFrame.width(), 2 * NarrowestNote))));
        if (overOthers.found()) {
            place = overOthers;
        } else if (place.found()) {
            // Nowhere clear: within the window over what it hides least,
            // which a click still reaches there (the note closes at any
            // click); nothing of another window is under it.
            m_through = true;
        } else {
            // The window is smaller than the note: from its top left, over
            // as little of anything else as there is. A click on it closes
            // it, and reaches nothing under it.
            const QSize size = sizeAt(qMin(naturalWidth(), qMax(inside.width(), narrowest))) + framing;
            const QPoint topLeft(qBound(screenArea.left(), inside.left(),
                                        qMax(screenArea.left(), screenArea.right() + 1 - size.width())),
                                 qBound(screenArea.top(), inside.top(),
                                        qMax(screenArea.top(), screenArea.bottom() + 1 - size.height())));
            place.rect = QRect(topLeft, size);
        }
    }

    if (QWindow* handle = windowHandle())
        handle->setFlag(Qt::WindowTransparentForInput, m_through);
    setGeometry(place.rect.marginsRemoved(frame));
    show();
    raise();
    update();
    // As long as a tool tip of the same text stays.
    m_expiry.start(10000 + 40 * qMax(0, m_text.size() - 100), this);
    if (!m_watching) {
        qApp->installEventFilter(this);
        m_watching = true;
    }
}

void CFieldNote::dismiss()
{
    hide();
}

void CFieldNote::hideEvent(QHideEvent* event)
{
    m_expiry.stop();
    if (m_watching) {
        qApp->removeEventFilter(this);
        m_watching = false;
    }
    QWidget::hideEvent(event);
}

void CFieldNote::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_expiry.timerId())
        dismiss();
    else
        QWidget::timerEvent(event);
}

bool CFieldNote::eventFilter(QObject* watched, QEvent* event)
{
    try {
        if (!isVisible())
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::Wheel:
            // Its own click closes it where it lands.
            if (watched != this && watched != windowHandle())
                dismiss();
            break;
        case QEvent::FocusIn:
        case QEvent::FocusOut:
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate:
            dismiss();
            break;
        case QEvent::Hide:
            if (watched == m_window || watched == m_field)
                dismiss();
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Close:
        case QEvent::WindowStateChange:
            if (watched == m_window)
                dismiss();
            break;
        default:
            break;
        }
    } catch (...) {
    }
    return false;
}

void CFieldNote::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionFrame frame;
    frame.initFrom(this);
    painter.drawPrimitive(QStyle::PE_PanelTipLabel, frame);
    painter.setPen(palette().color(QPalette::ToolTipText));
    const int pad = padding();
    painter.drawText(rect().adjusted(pad, pad, -pad, -pad), TextFlags, m_text);
}

void CFieldNote::mousePressEvent(QMouseEvent* event)
{
    // The trader clicks a note to make it go; nothing under it is meant.
    event->accept();
    dismiss();
}

void CFieldNote::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

void CFieldNote::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
    dismiss();
}
