/*
 * Paints the two picture buttons and reads the edition type that picks one of the labels. Each
 * paint event draws the three-piece background first, then the icon, and for the real-money button
 * a label chosen by account type and, for some types, by edition. Nothing is cached, so a changed
 * account type shows at the next repaint.
 */
#include "modules/dealing/deal/helpbutton.h"

#include "modkit/records/coremessages.h"
#include "modules/dealing/deal/dealbaseresources.h"
#include "modules/dealing/deal/fxidsfont.h"
#include "modules/dealing/dealinghost.h"
#include "modules/dealing/protocol/idslog.h"
#include "modules/dealing/session/idsobject.h"

#include <QPainter>
#include <QPixmap>

#include <cstring>

namespace dealing {
// Asks the core through the host's callback, which puts a record's address into the local pointer.
// A missing host leaves the callback null, so the host is not touched after that check. A result
// of 0 may also mean that no answer came, and callers cannot tell the two apart.
int EditionType()
{
    IDealingHost* host = Host();
    FX_MESSAGE_CALLBACK send = host ? host->SendCallback() : nullptr;
    if (!send)
        return 0;
    void* record = nullptr;
    send(host->CoreInterface(), CORE_GET_CUSTOMIZE_TYPE, reinterpret_cast<FX_WPARAM>(&record), 0);
    if (!record)
        return 0;
    int32_t type = 0;
    std::memcpy(&type, record, sizeof(type));
    return type;
}
} // namespace dealing

void drawDealButtonBackground(QPainter& painter, const QSize& size, bool pressed)
{
    dealing::ensureDealBaseResources();
    const char* const normal[3] = {":/qn_btn_left_part.png", ":/qn_btn_central_part.png", ":/qn_btn_right_part.png"};
    const char* const down[3] = {":/qn_btn_press_left_part.png", ":/qn_btn_press_central_part.png",
                                 ":/qn_btn_press_right_part.png"};
    const char* const* names = pressed ? down : normal;
    const int w = size.width();
    const int h = size.height();
    // The end pieces keep a width of 3 and the middle one stretches: a button 100 wide gets 3, 94
    // and 3.
    const QRect targets[3] = {QRect(0, 0, 3, h), QRect(3, 0, w - 6, h), QRect(w - 3, 0, 3, h)};
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    for (int i = 0; i < 3; ++i) {
        const QPixmap piece(QString::fromLatin1(names[i]));
        if (!piece.isNull())
            painter.drawPixmap(targets[i], piece);
    }
}

CHelpButton::CHelpButton(QWidget* parent) : QPushButton(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void CHelpButton::paintEvent(QPaintEvent*)
{
    // An exception must not escape into Qt's event loop, so it is logged and the button stays
    // partly painted.
    try {
        QPainter painter(this);
        drawDealButtonBackground(painter, size(), isDown());
        const QPixmap mark(QStringLiteral(":/mb_quest.png"));
        if (!mark.isNull())
            painter.drawPixmap(QRect(8, 7, 30, 30), mark);
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <CHelpButton::paintEvent>"));
    }
}

// The session pointer is kept and read at each paint, so a session that is given must outlive the
// button.
CRealMoneyButton::CRealMoneyButton(CIdsObject* session, QWidget* parent) : QPushButton(parent), m_session(session)
{
    setCursor(Qt::PointingHandCursor);
}

void CRealMoneyButton::paintEvent(QPaintEvent*)
{
    try {
        QPainter painter(this);
        drawDealButtonBackground(painter, size(), isDown());
        drawButtonLabel(painter);
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <CRealMoneyButton::paintEvent>"));
    }
}

void CRealMoneyButton::drawButtonLabel(QPainter& painter)
{
    CFxIdsFont labelFont(font());
    if (CModule* module = GetModule())
        labelFont.setFamily(module->getFont(font::DealingDialogs));
    labelFont.setPointSize(9);
    QFont normal = labelFont.font();
    QFont bold = normal;
    bold.setWeight(75);

    const QPixmap icon(QStringLiteral(":/qrn_real_money_icon.png"));
    if (!icon.isNull())
        painter.drawPixmap(QRect(8, 7, 30, 30), icon);

    // Without a session the kind is 4, which is outside 1 to 3, so just the background and icon
    // appear.
    const int kind = m_session ? m_session->GetTypeAccount() : 4;
    if (kind == 0) {
        const QString text = dealing::Text("EX0409", "Deposit Funds");
        painter.setFont(bold);
        // Centred on the whole button, ignoring the icon: a text 80 wide on a button 120 wide
        // starts at 20. The 25 below is the text's baseline, not its top.
        const int x = (width() - QFontMetrics(bold).horizontalAdvance(text)) / 2;
        painter.drawText(x, 25, text);
        return;
    }
    if (kind < 1 || kind > 3)
        return;
    // Editions other than 0 and 1 get no label.
    const int edition = dealing::EditionType();
    if (edition == 0) {
        painter.setFont(normal);
        painter.drawText(45, 19, dealing::Text("EX0027", "Start trading"));
        painter.setFont(bold);
        painter.drawText(45, 34, dealing::Text("EX0346", "with real money!"));
    } else if (edition == 1) {
        painter.setFont(bold);
        painter.drawText(40, 25, dealing::Text("EX0454", "Open live account"));
    }
}
