/*
 * Implements the amount slider, the header band and the linked message line of the order wizard,
 * plus the rule and article addresses they open. In the slider, pixels and amounts are converted
 * through one pair of functions: dragging moves the handle freely and reports the snapped value,
 * and releasing puts the handle back on a place that stands for that value. The message line
 * measures its text while painting and leaves the link's rectangle for the mouse handlers to test.
 * Event handlers that paint, emit or open the browser catch and log exceptions, because none may
 * travel through Qt's event loop.
 */
#include "modules/dealing/wizard/wizardwidgets.h"

#include "modules/dealing/dealingservices.h"
#include "modules/dealing/deal/formresources.h"
#include "modules/dealing/deal/fxidsfont.h"
#include "modules/dealing/protocol/idslog.h"
#include "modules/dealing/texts/links.h"

#include "modkit/ui/desktophelpers.h"

#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include <cstdlib>

// Kept at global scope because Q_INIT_RESOURCE declares an external function and cannot be used
// inside a namespace.
static void initWizardPictures()
{
    Q_INIT_RESOURCE(wizard);
}

namespace dealing {
void InitWizardResources()
{
    // The initialiser of a function-local static runs once, on the first call, so every widget
    // constructor can call this freely.
    static const bool once = (initWizardPictures(), true);
    Q_UNUSED(once);
}

namespace {
const CDealingLinks& links()
{
    // The fallback is static because a reference to it is returned and must outlive the call. The
    // module is looked up on each call, so its own links are used as soon as it exists.
    static const CDealingLinks builtIn;
    IDealingServices* module = Services();
    return module ? module->links() : builtIn;
}
} // namespace

QString WizardRulesLink()
{
    QString link;
    return links().GetRulDealing(link);
}

QString WizardArticle100()
{
    QString link;
    return links().GetArticle100(link);
}

QString WizardArticle200()
{
    QString link;
    return links().GetArticle200(link);
}
} // namespace dealing

namespace {
void logThrow(const char* where)
{
    dealproto::LogMessage(QStringLiteral("Unknown throw in <%1>").arg(QLatin1String(where)), 0);
}

QPixmap headerPicture(const QString& path)
{
    // The size equals that of the header's logo label, and the aspect ratio is ignored, so a
    // picture of other proportions is stretched to fill it. A path that cannot be loaded gives a
    // null pixmap and an empty label.
    return QPixmap(path).scaled(75, 90, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
} // namespace

// ------------------------------------------------------------------ slider

CMySlider::CMySlider(QWidget* parent) : QWidget(parent)
{
    dealing::InitWizardResources();
    // The geometry must come first, since the handle and the labels are placed from width(). At
    // 360 wide the handle starts at 180 and the middle label covers x 130 to 229. The labels are
    // not placed again if the widget is resized later.
    setGeometry(15, 180, 360, 104);
    setMouseTracking(true);
    m_handlePos = width() / 2;
    const QFont small = CFxIdsFont::sized(font(), 8);
    setFont(small);
    auto label = [this, &small](int x, int y, int w, int h, Qt::Alignment alignment) {
        auto* l = new QLabel(this);
        l->setGeometry(x, y, w, h);
        l->setAlignment(alignment);
        l->setFont(small);
        return l;
    };
    m_minLabel = label(10, 5, 100, 12, Qt::AlignLeft | Qt::AlignVCenter);
    m_leftCaption = label(10, 45, 100, 16, Qt::AlignLeft | Qt::AlignVCenter);
    m_centralLabel = label(width() / 2 - 50, 5, 100, 12, Qt::AlignCenter);
    m_maxLabel = label(width() - 110, 5, 100, 12, Qt::AlignRight | Qt::AlignVCenter);
    m_rightCaption = label(width() - 110, 45, 100, 16, Qt::AlignRight | Qt::AlignVCenter);
}

// Sets the range and its labels but normally leaves the handle where it is and emits nothing,
// although the same place may now stand for another amount. A caller that needs the new amount
// reported can follow with setCentral. The middle label shows the plain half, not snapped to the
// step.
void CMySlider::setMinMaxValue(qint64 minimum, qint64 maximum, qint64 step)
{
    m_minimum = minimum;
    m_maximum = maximum;
    m_step = step;
    m_minLabel->setText(QString::number(minimum));
    m_centralLabel->setText(QString::number((minimum + maximum) / 2));
    m_maxLabel->setText(QString::number(maximum));
    // updateSlider keeps the handle on the track, so it can lie beyond the right end only after
    // the widget has become narrower. It is then brought back and the value there reported.
    if (m_handlePos > width() - 10) {
        const int x = convertValueToX(convertXToValue(m_handlePos));
        updateSlider(x);
        changeValue(x);
    }
}

void CMySlider::setValue(int value)
{
    // While the trader drags, the mouse owns the handle, and a value written back from outside
    // would pull it away.
    if (m_dragging || value < m_minimum || value > m_maximum)
        return;
    updateSlider(convertValueToX(value));
}

void CMySlider::setCentral()
{
    m_handlePos = width() / 2;
    update();
    changeValue(m_handlePos);
}

void CMySlider::setCaption(const QString& left, const QString& right)
{
    m_leftCaption->setText(left);
    m_rightCaption->setText(right);
    m_leftCaption->update();
    m_rightCaption->update();
}

bool CMySlider::isInt() const
{
    const qint64 half = (m_maximum - m_minimum) / 2000;
    return half >= INT32_MIN && half <= INT32_MAX;
}

// Maps the track linearly onto the range and rounds towards zero to a multiple of the step,
// counted from zero and not from the minimum. With a range of 0 to 100000, step 1000 and width
// 360, x 181 gives 171/340 of the range, 50294, and so 50000. The result is an int, so the range
// must fit one.
int CMySlider::convertXToValue(int x) const
{
    const int w = width() - 20;
    // Too narrow a slider has no track: every place is the minimum.
    if (w <= 0)
        return int(m_minimum);
    const long double exact =
        (long double)m_minimum + (long double)(m_maximum - m_minimum) * (long double)(x - 10) / (long double)w;
    const qint64 v = qint64(int(exact));
    const qint64 step = m_step > 0 ? m_step : 1;
    return int(v - v % step);
}

// Finds a place that converts back to the value, as both directions round down. With 0 to 100000,
// step 1000 and width 360, the value 1000 first gives x 13, which reads back as 0; the neighbour
// 14 reads back as 1000 and wins. On a tie the earlier candidate stays.
int CMySlider::convertValueToX(int value) const
{
    const qint64 clamped = value > m_maximum ? m_maximum : value;
    // An empty range has one place: the left end of the track.
    if (m_maximum == m_minimum)
        return 10;
    const qint64 w = width() - 20;
    const int x0 = int((clamped - m_minimum) * w / (m_maximum - m_minimum) + 10);
    int best = x0;
    qint64 bestDiff = std::llabs(qint64(convertXToValue(x0)) - value);
    for (int candidate : {x0 + 1, x0 - 1, x0 + 2, x0 - 2}) {
        const qint64 diff = std::llabs(qint64(convertXToValue(candidate)) - value);
        if (diff < bestDiff) {
            best = candidate;
            bestDiff = diff;
        }
    }
    return best;
}

int CMySlider::clampX(int x) const
{
    if (x <= 9)
        x = 10;
    if (x > width() - 10)
        x = width() - 10;
    return x;
}

void CMySlider::updateSlider(int x)
{
    m_handlePos = clampX(x);
    update();
}

void CMySlider::changeValue(int x)
{
    // The place is clamped as in updateSlider, so a drag past either end reports the value at that
    // end.
    emit valueChanged(convertXToValue(clampX(x)));
}

void CMySlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_dragging = true;
}

void CMySlider::mouseMoveEvent(QMouseEvent* event)
{
    try {
        // Mouse tracking also delivers moves with no button held; those must not change the
        // amount.
        if (!m_dragging)
            return;
        updateSlider(event->x());
        changeValue(event->x());
    } catch (...) {
        logThrow("CMySlider::mouseMoveEvent");
    }
}

void CMySlider::mouseReleaseEvent(QMouseEvent* event)
{
    try {
        // Converting to a value and back settles the handle on a place for the snapped amount. As
        // a press does not move it, this is also what makes a simple click work.
        const int x = convertValueToX(convertXToValue(event->x()));
        updateSlider(x);
        changeValue(x);
        // Cleared after the signal, so a directly connected slot that answers with setValue is
        // still ignored.
        m_dragging = false;
    } catch (...) {
        m_dragging = false;
        logThrow("CMySlider::mouseReleaseEvent");
    }
}

void CMySlider::paintEvent(QPaintEvent*)
{
    try {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.translate(0, 10);
        // QRect includes both corner points, so the handle is 10 by 24 pixels. The rectangle is
        // stored in painter coordinates, which the translate above puts 10 pixels below the
        // widget's own.
        m_handleRect = QRect(QPoint(m_handlePos - 4, 12), QPoint(m_handlePos + 5, 35));
        painter.fillRect(m_handleRect, Qt::white);
        const int w = width() - 20;
        painter.drawPixmap(QRect(10, 12, w, 16), QPixmap(QStringLiteral(":/ids_wizard_slider1.png")));
        painter.drawPixmap(QRect(10, 27, w, 4), QPixmap(QStringLiteral(":/ids_wizard_slider3.png")));
        painter.drawLine(10, 5, 10, 30);
        painter.drawLine(width() - 10, 5, width() - 10, 30);
        painter.drawLine(width() / 2, 5, width() / 2, 27);
        // Drawn last so that the handle covers the track and the marks.
        painter.drawPixmap(m_handleRect, QPixmap(QStringLiteral(":/ids_wizard_slider2.png")));
    } catch (...) {
        logThrow("CMySlider::paintEvent");
    }
}

// ------------------------------------------------------------------ header

WizardUppComponent::WizardUppComponent(QWidget* parent) : QWidget(parent)
{
    dealing::InitWizardResources();
    setGeometry(0, 0, 535, 125);
    QPalette p = palette();
    const QBrush fill(QPixmap(QStringLiteral(":/ids_wizard_fill_backgr.png")));
    // The brush is set for every colour group, so the band looks the same in an inactive or
    // disabled window.
    for (int group = 0; group < QPalette::NColorGroups; ++group)
        p.setBrush(QPalette::ColorGroup(group), QPalette::Window, fill);
    setPalette(p);
    setAutoFillBackground(true);
    m_titleLabel = new QLabel(this);
    m_titleLabel->setGeometry(22, 10, 412, 35);
    m_titleLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_titleLabel->setWordWrap(true);
    m_titleLabel->setFont(dealing::FormFont(font::DealingDialogs, 10));
    m_textLabel = new QLabel(this);
    m_textLabel->setGeometry(22, 35, 412, 90);
    m_textLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_textLabel->setWordWrap(true);
    QFont text = dealing::FormFont(font::DealingDialogs, 9);
    text.setBold(false);
    m_textLabel->setFont(text);
    m_logoLabel = new QLabel(this);
    m_logoLabel->setGeometry(445, 20, 75, 90);
    setLogo(QStringLiteral(":/ids_wizard_ch.png"));
}

void WizardUppComponent::setText(const QString& title, const QString& text)
{
    m_titleLabel->setText(title);
    m_textLabel->setText(text);
}

void WizardUppComponent::setLogo(const QString& picturePath)
{
    m_logo = picturePath;
    m_logoLabel->setPixmap(headerPicture(picturePath));
    update();
}

// ------------------------------------------------------------------ message

CMyLabelMessage::CMyLabelMessage(QWidget* parent) : QWidget(parent)
{
    setGeometry(55, 245, 470, 16);
    setMouseTracking(true);
}

void CMyLabelMessage::mouseMoveEvent(QMouseEvent* event)
{
    // Only x is tested, as the strip is a single line; the cursor follows the link without a click
    // thanks to mouse tracking.
    setCursor(inLink(event->x()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void CMyLabelMessage::mousePressEvent(QMouseEvent* event)
{
    try {
        if (event->button() == Qt::LeftButton && inLink(event->x()))
            OpenBrowser(dealing::WizardRulesLink());
    } catch (...) {
        logThrow("CMyLabelMessage::mousePressEvent");
    }
}

void CMyLabelMessage::paintEvent(QPaintEvent*)
{
    try {
        QPainter painter(this);
        const QFont plain = dealing::FormFont(font::DealingDialogs, 8);
        QFont link = plain;
        link.setUnderline(true);
        // The widths include 5 pixels of padding. If the text measures 200 and the link 80, w1 is
        // 205 and w2 is 85: the text takes x 5 to 209, the link 210 to 294, and the band ends at
        // 294 too.
        const int w1 = QFontMetrics(plain).horizontalAdvance(messageText) + 5;
        const int w2 = QFontMetrics(link).horizontalAdvance(linkText) + 5;
        painter.fillRect(QRect(QPoint(0, 0), QPoint(w1 + w2 + 4, height() - 1)), QColor(254, 254, 214));
        const int flags = int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap);
        painter.setFont(plain);
        painter.setPen(textColor);
        painter.drawText(QRect(QPoint(5, 0), QPoint(w1 + 4, height() - 1)), flags, messageText);
        // The mouse handlers test this rectangle, so the clickable area is that of the last paint
        // and follows a changed text only after a repaint.
        linkRect = QRect(QPoint(w1 + 5, 0), QPoint(w1 + w2 + 4, height() - 1));
        painter.setFont(link);
        painter.setPen(Qt::blue);
        painter.drawText(linkRect, flags, linkText);
    } catch (...) {
        logThrow("CMyLabelMessage::paintEvent");
    }
}
