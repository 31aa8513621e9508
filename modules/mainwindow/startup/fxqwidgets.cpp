/*
 * Implements three small parts of the start window: two widgets that turn a mouse event into a
 * signal, and a list item that keeps its own copy of the shown text.
 */
#include "modules/mainwindow/startup/desktopitem.h"
#include "modules/mainwindow/startup/fxqlabel.h"
#include "modules/mainwindow/startup/fxqradiobutton.h"

fxQRadioButton::fxQRadioButton(const QString& text, QWidget* parent, const char* name) : QRadioButton(text, parent)
{
    setObjectName(QString::fromLatin1(name));
}

void fxQRadioButton::mouseDoubleClickEvent(QMouseEvent*)
{
    emit mouseDdlClickSignal();
}

fxQLabel::fxQLabel(const QString& text, QWidget* parent, const char* name, Qt::WindowFlags flags)
    : QLabel(text, parent, flags)
{
    setObjectName(QString::fromLatin1(name));
}

// The base handler is not called, so the label's own press handling does not run.
void fxQLabel::mousePressEvent(QMouseEvent*)
{
    emit mousePressSignal();
}

CDesktopItem::CDesktopItem(QListWidget*, const QPixmap& icon, const QString& text, const QString& folder, int demo)
    : QListWidgetItem(QIcon(icon), text), m_folder(folder), m_text(text), m_demo(demo)
{
}

CDesktopItem::~CDesktopItem() = default;

// Returns a reference to m_name, which the next call rewrites. "Demo - Main" gives "Main"; 7 is
// the prefix's length.
const QString& CDesktopItem::getName()
{
    m_name = m_text;
    const int at = m_name.indexOf(QLatin1String("Demo - "));
    if (at >= 0)
        m_name.remove(at, 7);
    return m_name;
}

bool CDesktopItem::operator==(const QString& text) const
{
    // Two null strings do not match here, though QString compares them as equal.
    return !m_text.isNull() && !text.isNull() && m_text == text;
}
