/*
 * Paints widgets in the colours and pictures of the current skin, as a proxy over Qt's Windows
 * style. Qt calls the overrides, which switch on the element: the cases handled here draw with
 * skin colours, skin images or pictures from the resources, and the rest goes on to QProxyStyle.
 * Complex controls are split into control elements and those into primitives, largely by calls
 * through proxy(), so that a style wrapped around this one sees those calls. The sizes in
 * pixelMetric and sizeFromContents and the offsets in the drawing methods depend on one another
 * and have to change together.
 */
#include "modules/mainwindow/vormistyle.h"

#include "modules/mainwindow/skinterminaldata.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCalendarWidget>
#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QSpinBox>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTransform>
#include <qdrawutil.h>

#include <cmath>

namespace {
const mw::CSkinTerminalData& skin()
{
    // Looked up on every call, so no reference to a skin is held between two paints.
    return mw::CSkinTerminalData::current();
}

QColor skinColour(mw::SkinColour which)
{
    return skin().colour(which);
}

QImage skinImage(int code)
{
    // If the skin leaves the image unset it comes back null, and callers have to expect that:
    // drawStretched then paints nothing, and PE_PanelButtonCommand falls back to the shade frame.
    QImage image;
    skin().getImageByType(image, code);
    return image;
}

// Qt 6 changes how a palette tells which roles were set explicitly.
bool roleSetExplicitly(const QPalette& palette, QPalette::ColorRole role)
{
    // The resolve mask has one bit per colour role, set when the role was assigned rather than
    // taken from the default palette. For QPalette::Base this tells a background somebody chose
    // from the standard one.
    return (palette.resolve() & (1u << role)) != 0;
}

QPen borderPen(const QColor& colour)
{
    return QPen(QBrush(colour), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

void drawStretched(QPainter* painter, const QRect& target, const QImage& image)
{
    if (image.isNull() || target.isEmpty())
        return;
    // The image is first scaled to the exact target size, ignoring its proportions, so the source
    // rectangle and the target have the same size.
    painter->drawImage(target.topLeft(), image.scaled(target.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation),
                       QRect(0, 0, target.width(), target.height()), Qt::DiffuseAlphaDither);
}

bool sunkenOrOn(QStyle::State state)
{
    // drawToolButton takes a true result as the sign to fill the button with its lit colour;
    // State_DownArrow counts as pressed for that purpose.
    return state & (QStyle::State_Sunken | QStyle::State_On | QStyle::State_DownArrow);
}
} // namespace

// QProxyStyle takes ownership of the style created here, which does the work for whatever the
// overrides below hand on.
CVormiStyle::CVormiStyle() : QProxyStyle(QStyleFactory::create("Windows"))
{
    fxInitMainWindowResources();
}

int CVormiStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    // The drawing code below builds on these numbers: a PM_DefaultFrameWidth of 1 leaves the label
    // in drawToolButton a margin of 0, PM_SmallIconSize sets the menu icons and through them the
    // row height, and a PM_ToolBarSeparatorExtent of 6 puts the separator line at x 2.
    switch (metric) {
    case PM_ButtonDefaultIndicator:
    case PM_DefaultFrameWidth:
    case PM_TabBarBaseOverlap:
    case PM_MenuHMargin:
    case PM_MenuVMargin:
        return 1;
    case PM_ScrollBarExtent:
        return 13;
    case PM_ScrollBarSliderMin:
    case PM_SmallIconSize:
        return 20;
    case PM_SliderLength:
        return 9;
    case PM_TabBarTabOverlap:
    case PM_TabBarBaseHeight:
    case PM_ToolBarFrameWidth:
    case PM_ToolBarItemSpacing:
    case PM_ToolBarItemMargin:
        return 0;
    case PM_TabBarTabVSpace:
        return 3;
    case PM_SplitterWidth:
    case PM_ToolBarSeparatorExtent:
        return 6;
    case PM_ToolBarHandleExtent:
        return 10;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

int CVormiStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                           QStyleHintReturn* returnData) const
{
    // Makes a menu that is too tall for the screen scroll instead of breaking into columns.
    if (hint == SH_Menu_Scrollable)
        return 1;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

QPixmap CVormiStyle::standardPixmap(StandardPixmap picture, const QStyleOption* option, const QWidget* widget) const
{
    // standardIcon builds its message box icons from these same three pictures, so a change here
    // shows in both.
    switch (picture) {
    case SP_MessageBoxInformation:
        return QPixmap(":/mb_info.png");
    case SP_MessageBoxWarning:
        return QPixmap(":/mb_warn.png");
    case SP_MessageBoxQuestion:
        return QPixmap(":/mb_quest.png");
    default:
        return QProxyStyle::standardPixmap(picture, option, widget);
    }
}

QIcon CVormiStyle::standardIcon(StandardPixmap picture, const QStyleOption* option, const QWidget* widget) const
{
    // Message boxes ask for icons, not pixmaps.
    switch (picture) {
    case SP_MessageBoxInformation:
    case SP_MessageBoxWarning:
    case SP_MessageBoxQuestion:
        return QIcon(standardPixmap(picture, option, widget));
    case SP_TitleBarNormalButton:
    case SP_TitleBarCloseButton: {
        // The option and the widget may both be null, so the direction comes from the option if
        // there is one, else from the widget, else from the application.
        const Qt::LayoutDirection direction = option ? option->direction
                                                     : widget ? widget->layoutDirection()
                                                              : QGuiApplication::layoutDirection();
        // One slot for each pair of button and direction. The bools index as 0 or 1, so the close
        // button in a right-to-left layout is [1][1]. The first icon that is not null is kept, and
        // later calls get it whatever option or widget they pass.
        QIcon& kept = m_titleButtonIcons[picture == SP_TitleBarCloseButton][direction == Qt::RightToLeft];
        if (kept.isNull())
            kept = QProxyStyle::standardIcon(picture, option, widget);
        return kept;
    }
    default:
        return QProxyStyle::standardIcon(picture, option, widget);
    }
}

QSize CVormiStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contentsSize,
                                    const QWidget* widget) const
{
    if (type == CT_MenuItem) {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (!item)
            return contentsSize;
        // An entry with maxIconWidth 16, a tab in its text and 80 pixels of characters gives a
        // check column of 24, then 24 + 10 + 80 = 114, plus 20 for the tab and 12 at the end: 146,
        // unless the contents were wider. With a 16 pixel font the height stays 22, and an icon
        // raises it to 20 + 4 = 24.
        int w = contentsSize.width();
        int h = 22;
        if (item->menuItemType == QStyleOptionMenuItem::Separator) {
            // A separator drops the content width so that it does not widen the menu; with the 12
            // added at the end it asks for 22 by 7.
            w = 10;
            h = 7;
        } else {
            const int check = qMax(item->maxIconWidth, 24);
            if (!item->text.isNull()) {
                QString plain = item->text;
                // Label and shortcut are measured as one string without the tab, whose place the
                // extra 20 pixels take.
                plain.remove('\t');
                h = qMax(22, item->fontMetrics.height() + 4);
                w = qMax(w, check + 10 + item->fontMetrics.horizontalAdvance(plain));
                if (item->text.contains('\t'))
                    w += 20;
            }
            if (!item->icon.isNull())
                h = qMax(h, pixelMetric(PM_SmallIconSize) + 4);
            if (item->menuItemType == QStyleOptionMenuItem::SubMenu)
                w += 12;
        }
        return QSize(w + 12, h);
    }
    if (type == CT_MenuBarItem) {
        // An empty size gets no padding, otherwise an item with no content would still take up 16
        // by 5 pixels.
        if (contentsSize.width() > 0 && contentsSize.height() > 0)
            return contentsSize + QSize(16, 5);
        return contentsSize;
    }
    return QProxyStyle::sizeFromContents(type, option, contentsSize, widget);
}

QRect CVormiStyle::subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const
{
    switch (element) {
    case SE_TabWidgetTabContents: {
        const auto* frame = qstyleoption_cast<const QStyleOptionTabWidgetFrame*>(option);
        if (!frame)
            return QRect();
        // The pane comes from the base style, since SE_TabWidgetTabPane has no case here. The
        // frame costs one pixel on each side however wide it is, so a line width of 3 gives the
        // same contents as 1.
        QRect pane = subElementRect(SE_TabWidgetTabPane, option, widget);
        if (frame->lineWidth > 0)
            pane.adjust(1, 1, -1, -1);
        return pane;
    }
    case SE_TabWidgetLeftCorner:
    case SE_TabWidgetRightCorner: {
        const auto* frame = qstyleoption_cast<const QStyleOptionTabWidgetFrame*>(option);
        if (!frame)
            return QRect();
        const QRect pane = subElementRect(SE_TabWidgetTabPane, option, widget);
        const bool left = element == SE_TabWidgetLeftCorner;
        const QSize size = left ? frame->leftCornerWidgetSize : frame->rightCornerWidgetSize;
        const int x = left ? pane.left() + 2 : pane.width() - size.width() + 2;
        QRect r;
        // For tabs on top the last row of the corner widget is the first row of the pane: with the
        // pane at 24 and a height of 20 it covers rows 5 to 24. Bars at the left or right keep r
        // empty and so get no corner area.
        switch (frame->shape) {
        case QTabBar::RoundedNorth:
        case QTabBar::TriangularNorth:
            r = QRect(QPoint(x, pane.top() - size.height() + 1), size);
            break;
        case QTabBar::RoundedSouth:
        case QTabBar::TriangularSouth:
            r = QRect(QPoint(x, pane.height() + 1), size);
            break;
        default:
            break;
        }
        return visualRect(frame->direction, frame->rect, r);
    }
    case SE_TabBarTabRightButton: {
        const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option);
        if (!tab)
            return QRect();
        // The shifts are given for tabs on top and are turned below for the other sides. South
        // flips the vertical one; side bars swap the two and change signs, so a horizontal 0 and
        // vertical 2 become -2 and 0 for east and 2 and 0 for west.
        int vShift = proxy()->pixelMetric(PM_TabBarTabShiftVertical, tab, widget);
        int hShift = proxy()->pixelMetric(PM_TabBarTabShiftHorizontal, tab, widget);
        const bool vertical = tab->shape == QTabBar::RoundedWest || tab->shape == QTabBar::RoundedEast ||
            tab->shape == QTabBar::TriangularWest || tab->shape == QTabBar::TriangularEast;
        const bool south = tab->shape == QTabBar::RoundedSouth || tab->shape == QTabBar::TriangularSouth;
        const bool west = tab->shape == QTabBar::RoundedWest || tab->shape == QTabBar::TriangularWest;
        if (south)
            vShift = -vShift;
        if (vertical) {
            const int swapped = hShift;
            hShift = -vShift;
            vShift = -swapped;
            if (west)
                hShift = -hShift;
        }
        QRect tr = tab->rect;
        // An unselected tab is measured with its shift, while the selected one has it taken back
        // below. With a vShift of 2 a tab 24 high counts as 26, and a 16 pixel button sits at 5
        // instead of 4.
        tr.setRight(tr.right() + hShift);
        tr.setBottom(tr.bottom() + vShift);
        if (tab->state & State_Selected) {
            tr.setRight(tr.right() - hShift);
            tr.setBottom(tr.bottom() - vShift);
        }
        const QSize size = tab->rightButtonSize;
        // Dividing as float and rounding up puts an odd remainder above the button: 25 - 16 leaves
        // 9, and the offset becomes 5, not 4.
        const int midHeight = int(std::ceil(float(tr.height() - size.height()) / 2));
        const int midWidth = (tr.width() - size.width()) / 2;
        // With the right edge at 99 and a 16 pixel button, x is 82 and the button ends at 97.
        // visualRect mirrors this for right-to-left layouts.
        if (!vertical)
            return visualRect(tab->direction, tab->rect,
                              QRect(tab->rect.right() - size.width() - 1, midHeight, size.width(), size.height()));
        // Rotated text ends at the top on west tabs and at the bottom on east tabs, and the button
        // goes to that end.
        if (west)
            return QRect(midWidth, tr.top() + 1, size.width(), size.height());
        return QRect(midWidth, tr.top() + tab->rect.height() - 1 - size.height(), size.width(), size.height());
    }
    default:
        return QProxyStyle::subElementRect(element, option, widget);
    }
}

void CVormiStyle::fxDrawShadeButton(QPainter* painter, const QRect& rect, const QStyleOption* option) const
{
    // The type of the option picks the fill: a frame option takes it from its palette, while
    // another one, such as a button option passed on by PE_PanelButtonCommand, takes the skin's
    // background. The inside is painted as well as the border, so contents have to be drawn after
    // this call.
    painter->save();
    painter->setPen(Qt::gray);
    painter->setBrush(Qt::NoBrush);
    // A one pixel pen makes drawRect cover one pixel more than the width and height given, so both
    // are reduced to stay inside the rectangle.
    painter->drawRect(rect.adjusted(0, 0, -1, -1));
    const QRect inside = rect.adjusted(1, 1, -2, -2);
    if (qstyleoption_cast<const QStyleOptionFrame*>(option)) {
        const QPalette& pal = option->palette;
        // A Base colour set explicitly is still used when the widget is disabled; without one a
        // disabled frame takes the Window brush instead.
        if (roleSetExplicitly(pal, QPalette::Base) || (option->state & State_Enabled))
            painter->fillRect(inside, pal.brush(QPalette::Current, QPalette::Base));
        else
            painter->fillRect(inside, pal.brush(QPalette::Disabled, QPalette::Window));
    } else {
        painter->fillRect(inside, skinColour(mw::CMN_BACKGROUND_COLOR));
    }
    painter->restore();
}

void CVormiStyle::fxDrawButtonBevel(QPainter* painter, const QRect& rect) const
{
    painter->save();
    painter->setPen(skinColour(mw::TAB_ACTIVE_TEXT_COLOR));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(rect);
    painter->fillRect(rect.adjusted(1, 1, -1, -1), skinColour(mw::TAB_ACTIVE_COLOR));
    painter->restore();
}

void CVormiStyle::fxDrawHeadButton(QPainter* painter, const QRect& rect) const
{
    // Shared by tool button panels, their drop-down part and header sections. If the picture
    // cannot be loaded nothing is painted, and what was there before stays visible.
    const QImage section(":/qz_hSection.png");
    if (section.isNull() || rect.isEmpty())
        return;
    painter->drawImage(rect.topLeft(), section.scaled(rect.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation));
}

void CVormiStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                const QWidget* widget) const
{
    // The cases below use both pointers without another check, so a null one has to leave here.
    if (!option || !painter)
        return QProxyStyle::drawPrimitive(element, option, painter, widget);
    switch (element) {
    case PE_Frame:
    case PE_FrameLineEdit:
        fxDrawShadeButton(painter, option->rect, option);
        return;
    case PE_FrameDockWidget:
        if (const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option)) {
            // A line width below 1 in the option is replaced by the dock frame width from the
            // metrics, so the panel does not vanish for want of a value.
            int width = frame->lineWidth;
            if (width < 1)
                width = proxy()->pixelMetric(PM_DockWidgetFrameWidth, option, widget);
            qDrawShadePanel(painter, frame->rect, frame->palette, false, width);
        }
        return;
    case PE_FrameFocusRect:
        if (const auto* focus = qstyleoption_cast<const QStyleOptionFocusRect*>(option)) {
            painter->save();
            painter->setBackgroundMode(Qt::TransparentMode);
            // The frame takes the inverse of the background, so white gives black and (200, 100,
            // 0) gives (55, 155, 255). The callers in this class leave backgroundColor unset, and
            // then the painter's background is inverted.
            QColor colour = focus->backgroundColor;
            if (!colour.isValid())
                colour = painter->background().color();
            QBrush brush(QColor(255 - colour.red(), 255 - colour.green(), 255 - colour.blue()), Qt::Dense4Pattern);
            // The dot pattern starts at the corner of the rectangle, so it looks the same wherever
            // the focus frame lies.
            painter->setBrushOrigin(focus->rect.topLeft());
            painter->setPen(Qt::NoPen);
            const QRect r = focus->rect;
            // With no pen set, the frame is made of four filled strips one pixel thick. right()
            // and bottom() are the last pixels inside r, so the strips do not reach beyond it.
            painter->fillRect(QRect(r.left(), r.top(), r.width(), 1), brush);
            painter->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), brush);
            painter->fillRect(QRect(r.left(), r.top(), 1, r.height()), brush);
            painter->fillRect(QRect(r.right(), r.top(), 1, r.height()), brush);
            painter->restore();
        }
        return;
    case PE_PanelButtonCommand: {
        const QImage back = skinImage(mw::SkinComboBack);
        if (back.isNull()) {
            fxDrawShadeButton(painter, option->rect, option);
            return;
        }
        painter->save();
        // The picture covers the whole rectangle, so the border has to follow it.
        drawStretched(painter, option->rect, back);
        painter->setPen(borderPen(skinColour(mw::CB_BORDER_COLOR)));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
        painter->restore();
        return;
    }
    case PE_PanelButtonBevel:
        fxDrawButtonBevel(painter, option->rect);
        return;
    case PE_PanelButtonTool:
    case PE_IndicatorButtonDropDown:
        fxDrawHeadButton(painter, option->rect);
        return;
    case PE_PanelLineEdit:
        if (const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option)) {
            bool explicitBase = roleSetExplicitly(frame->palette, QPalette::Base);
            const QWidget* parent = widget ? widget->parentWidget() : nullptr;
            // For the editor inside a spin box an explicit Base on the spin box counts as well, so
            // colouring the box is enough to select the current group's brush below.
            if (parent && qobject_cast<const QAbstractSpinBox*>(parent))
                explicitBase = explicitBase || roleSetExplicitly(parent->palette(), QPalette::Base);
            const QBrush brush = (frame->state & State_Enabled) || explicitBase
                ? frame->palette.brush(QPalette::Current, QPalette::Base)
                : frame->palette.brush(QPalette::Disabled, QPalette::Base);
            QRect r = frame->rect;
            // In a number or time box the fill starts two pixels in and stops one short of the
            // bottom, so those edges keep what the box has painted there.
            if (parent && (qobject_cast<const QSpinBox*>(parent) || qobject_cast<const QTimeEdit*>(parent)))
                r.adjust(2, 2, 0, -1);
            painter->fillRect(r, brush);
            // The frame goes through fxDrawShadeButton, which fills the inside again by its own
            // rule. The brush chosen above therefore decides the whole look only when the line
            // width is 0.
            if (frame->lineWidth > 0)
                proxy()->drawPrimitive(PE_FrameLineEdit, option, painter, widget);
        }
        return;
    case PE_IndicatorArrowDown:
    case PE_IndicatorArrowLeft:
    case PE_IndicatorArrowRight:
    case PE_IndicatorArrowUp: {
        const char* name = element == PE_IndicatorArrowDown ? ":/scroll_down.png"
            : element == PE_IndicatorArrowLeft              ? ":/scroll_left.png"
            : element == PE_IndicatorArrowRight             ? ":/scroll_right.png"
                                                            : ":/scroll_up.png";
        QPixmap arrow(name);
        if (arrow.isNull())
            return;
        // There is one picture per direction, so QIcon derives the disabled look from it.
        if (!(option->state & State_Enabled))
            arrow = QIcon(arrow).pixmap(arrow.size(), QIcon::Disabled, QIcon::Off);
        // The arrow keeps its own size and is centred, with half pixels rounded up: 13 pixels of
        // space and an arrow of 8 give an offset of 3. An arrow larger than the rectangle hangs
        // over its edges instead of being scaled down.
        const QRect& r = option->rect;
        painter->drawPixmap(r.left() + int((r.width() - arrow.width()) * 0.5 + 0.5),
                            r.top() + int((r.height() - arrow.height()) * 0.5 + 0.5), arrow);
        return;
    }
    case PE_IndicatorToolBarHandle:
        drawStretched(painter, option->rect, skinImage(mw::SkinToolBarBack));
        return;
    case PE_IndicatorToolBarSeparator:
        if (option->state & State_Horizontal) {
            painter->drawPixmap(option->rect, QPixmap(":/qgm_btn_back.png"));
            // The extent of 6 gives x = 2. For a separator from row 0 to row 29 the line is 22
            // high, which leaves 4 pixels free above and below.
            const int x = pixelMetric(PM_ToolBarSeparatorExtent) / 2 - 1;
            painter->drawPixmap(QRect(x, 4, 1, option->rect.bottom() - option->rect.top() - 7),
                                QPixmap(":/separator.png"));
        } else {
            // In a vertical toolbar the etched line runs across the middle: a separator 6 pixels
            // high gives h = 3.
            const int h = (option->rect.bottom() - option->rect.top() + 1) / 2;
            qDrawShadeLine(painter, 0, h, option->rect.width(), h, option->palette, true, 1, 0);
        }
        return;
    case PE_PanelMenu:
        // Menu rows paint no background of their own unless they are separators or highlighted, so
        // this white is what the others stand on.
        painter->fillRect(option->rect, Qt::white);
        return;
    case PE_FrameMenu:
        painter->save();
        painter->setPen(option->palette.color(QPalette::Current, QPalette::Dark));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
        painter->restore();
        return;
    case PE_IndicatorMenuCheckMark: {
        // The box has a fixed size and takes only its position from the option.
        const QRect square(option->rect.topLeft(), QSize(17, 17));
        painter->save();
        painter->fillRect(square, lightSelection());
        painter->setPen(selectionBorder());
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(square.adjusted(0, 0, -1, -1));
        painter->restore();
        // Just the mark itself is left to the base style, one pixel narrower than the box. Going
        // through proxy() here would come back to this case without end.
        QStyleOption mark(*option);
        mark.rect = QRect(option->rect.topLeft(), QSize(16, 17));
        baseStyle()->drawPrimitive(element, &mark, painter, widget);
        return;
    }
    case PE_IndicatorTabClose:
        DrawPEIndicatorTabClose(option, painter, widget);
        return;
    default:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
}

void CVormiStyle::DrawPEIndicatorTabClose(const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    // Pictures for normal, pressed and hover are supplied but none for disabled, so QIcon makes
    // that one from the others.
    QIcon icon;
    icon.addPixmap(QPixmap(":/vormi_closetab.png"), QIcon::Normal, QIcon::Off);
    icon.addPixmap(QPixmap(":/vormi_closetabdown.png"), QIcon::Normal, QIcon::On);
    icon.addPixmap(QPixmap(":/vormi_closetabhover.png"), QIcon::Active, QIcon::Off);
    const int size = proxy()->pixelMetric(PM_SmallIconSize, option, widget);
    const bool enabled = option->state & State_Enabled;
    QIcon::Mode mode;
    // Raised is tested first and gives the hover picture's mode. A button that is neither raised,
    // sunken nor on the selected tab is shown greyed even when it is enabled, so the close buttons
    // of background tabs look inactive until they are raised.
    if (option->state & State_Raised)
        mode = enabled ? QIcon::Active : QIcon::Disabled;
    else
        mode = (option->state & (State_Sunken | State_Selected)) && enabled ? QIcon::Normal : QIcon::Disabled;
    const QIcon::State state = option->state & State_Sunken ? QIcon::On : QIcon::Off;
    proxy()->drawItemPixmap(painter, option->rect, Qt::AlignCenter, icon.pixmap(size, mode, state));
}

void CVormiStyle::fxDrawPopupMenuQuarne(QPainter* painter, const QWidget*, const QRect& rect,
                                        const QStyleOptionMenuItem* item) const
{
    const int x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height();
    const int tab = item->tabWidth;
    // Has to be worked out as in sizeFromContents, otherwise the text would start at a column the
    // requested width did not allow for.
    const int check = qMax(item->maxIconWidth, 24);
    const bool checked = item->checkType != QStyleOptionMenuItem::NotCheckable && item->checked;
    const bool highlighted = item->state & State_Selected;
    const bool disabled = !(item->state & State_Enabled);

    if (item->menuItemType == QStyleOptionMenuItem::Separator) {
        // The row paints its own background and ends here, before icon and text. The line starts
        // 30 pixels in, past a check column of the minimum width of 24.
        painter->fillRect(rect, Qt::white);
        painter->save();
        painter->setPen(separatorLine());
        painter->drawLine(x + 30, y, x + w, y);
        painter->restore();
        return;
    }
    if (highlighted) {
        // The band comes first because icon, check mark and text are drawn over it.
        const QRect band = rect.adjusted(1, 1, -2, -2);
        painter->save();
        painter->fillRect(band, selectionBand());
        painter->setPen(selectionBorder());
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(band);
        painter->restore();
    }
    const QRect checkRect(x, y, check, h);
    const int iconSize = pixelMetric(PM_SmallIconSize);
    const QPixmap icon = item->icon.pixmap(iconSize, iconSize, disabled ? QIcon::Disabled : QIcon::Normal, QIcon::Off);
    if (!icon.isNull()) {
        // On a dense screen the pixmap has more pixels than the space it covers: 40 pixels at a
        // ratio of 2 take up 20, and centring needs the 20.
        QRect place(QPoint(0, 0), icon.size() / icon.devicePixelRatio());
        place.moveCenter(checkRect.center());
        painter->drawPixmap(place.topLeft(), icon);
    } else if (checked) {
        // Reached only without an icon, so a checked entry that has one shows its state just by
        // the bold text further down. The state is rebuilt so that nothing but the enabled and
        // highlighted flags reaches the check mark.
        QStyleOptionMenuItem mark(*item);
        mark.state = disabled ? State_None : State_Enabled;
        if (highlighted)
            mark.state |= State_On;
        // With a check column of 24 and a height of 22 this covers columns 2 to 21 and rows 2 to
        // 19, enough for the fixed box of 17 pixels.
        mark.rect = QRect(QPoint(x + 2, y + 2), QPoint(x + check - 3, y + h - 3));
        drawPrimitive(PE_IndicatorMenuCheckMark, &mark, painter, nullptr);
    }
    painter->setPen(skinColour(mw::CMN_FOREGROUND_COLOR));
    const QRect textRect(x + check + 3, y + 2, w - check - 1 - tab, h - 4);
    if (item->text.isNull()) {
        // An entry with a null text has its icon drawn again in the text area. A text that is
        // empty but not null takes the other branch.
        if (!icon.isNull()) {
            // A pixmap one bit deep would leave its unset pixels unpainted, so the background is
            // made opaque for it and switched back afterwards.
            if (icon.depth() == 1)
                painter->setBackgroundMode(Qt::OpaqueMode);
            painter->drawPixmap(textRect.topLeft(), icon);
            painter->setBackgroundMode(Qt::TransparentMode);
        }
    } else {
        int flags = (QApplication::layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) |
            Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip | Qt::TextShowMnemonic;
        QString text = item->text;
        // Where the style hint asks for it, disabled text is dulled by a dot pattern in the
        // background colour, which has to be laid over the text after drawing.
        const bool dither = proxy()->styleHint(SH_DitherDisabledText) != 0;
        painter->save();
        if (checked) {
            QFont bold = painter->font();
            // 75 is bold on the font weight scale that ends at 99. The painter's old font comes
            // back with the restore below.
            bold.setWeight(75);
            painter->setFont(bold);
        }
        const int tabAt = text.indexOf('\t');
        if (tabAt >= 0) {
            // The part after the tab is the shortcut and has a column of its own: in a row 200
            // wide with a tab width of 60 it runs from 115 to 174, which leaves 25 pixels at the
            // end for the submenu arrow. It is drawn before the label's pen is set and so keeps
            // the skin's foreground colour.
            const QRect shortcut = visualRect(item->direction, rect, QRect(x + w - 25 - tab, y + 2, tab, h - 4));
            painter->drawText(shortcut, flags, text.mid(tabAt + 1));
            if (disabled && dither)
                painter->fillRect(shortcut, QBrush(painter->background().color(), Qt::Dense5Pattern));
            // Only the part before the tab goes on to the label, otherwise the shortcut would be
            // drawn twice.
            text = text.left(tabAt);
        }
        // Disabled is tested before highlighted, so a disabled entry under the cursor stays grey
        // and does not turn white.
        painter->setPen(disabled          ? QColor(Qt::gray)
                            : highlighted ? QColor(Qt::white)
                                          : item->palette.color(QPalette::Current, QPalette::Text));
        painter->drawText(textRect, flags, text);
        painter->restore();
        if (disabled && dither)
            painter->fillRect(textRect, QBrush(painter->background().color(), Qt::Dense5Pattern));
    }
    if (item->menuItemType == QStyleOptionMenuItem::SubMenu) {
        // d only places the arrow, which keeps its own size. A row 22 high gives d = 9, so the
        // arrow starts 19 pixels before the right edge and 11 - 4 = 7 pixels down.
        const int d = (h - 4) / 2;
        painter->drawPixmap(x + w - 10 - d, y + h / 2 - d / 2, QPixmap(":/scroll_right.png"));
    }
}

void CVormiStyle::drawPushButtonLabel(const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    if (!button)
        return;
    painter->save();
    // The label may reach two pixels beyond the rectangle it was given on each side, and the clip
    // cuts off text that is longer than that.
    const QRect grown = button->rect.adjusted(-2, -2, 2, 2);
    painter->setClipRect(grown);
    QRect textRect = grown;
    int flags = Qt::AlignVCenter | Qt::TextShowMnemonic;
    if (!proxy()->styleHint(SH_UnderlineShortcut, button, widget))
        flags |= Qt::TextHideMnemonic;
    const int shiftX = proxy()->pixelMetric(PM_ButtonShiftHorizontal, button, widget);
    const int shiftY = proxy()->pixelMetric(PM_ButtonShiftVertical, button, widget);
    if (button->state & (State_Sunken | State_On))
        textRect.translate(shiftX, shiftY);
    // A button that is not raised gives up one pixel at the left and top, and two more at the left
    // without an icon, which pushes the label a little away from that corner.
    if (!(button->state & State_Raised)) {
        textRect.setLeft(textRect.left() + 1);
        textRect.setTop(textRect.top() + 1);
        if (button->icon.isNull())
            textRect.setLeft(textRect.left() + 2);
    }
    if (button->icon.isNull()) {
        flags |= Qt::AlignHCenter;
    } else {
        const QIcon::Mode mode = !(button->state & State_Enabled) ? QIcon::Disabled
            : (button->state & State_HasFocus)                    ? QIcon::Active
                                                                  : QIcon::Normal;
        const QIcon::State state = button->state & State_On ? QIcon::On : QIcon::Off;
        const QPixmap picture = button->icon.pixmap(button->iconSize, mode, state);
        // The layout counts in logical pixels, so a picture 32 pixels wide at a ratio of 2 takes
        // up 16.
        const int pictureWidth = int(picture.width() / picture.devicePixelRatio());
        const int pictureHeight = int(picture.height() / picture.devicePixelRatio());
        int labelWidth = pictureWidth;
        if (!button->text.isEmpty())
            labelWidth += painter->boundingRect(button->rect, flags, button->text).width() + 4;
        // Icon and text are centred as one group: in 100 pixels an icon of 16 and a text of 40
        // make 60 with the gap of 4, so the icon starts at 20 and the text at 40.
        QRect iconRect(textRect.left() + (textRect.width() - labelWidth) / 2,
                       textRect.top() + (textRect.height() - pictureHeight) / 2, pictureWidth, pictureHeight);
        iconRect = visualRect(button->direction, textRect, iconRect);
        // visualRect has moved the icon to the right in this case, so the text area is cut at its
        // right end instead of its left.
        if (button->direction == Qt::RightToLeft)
            textRect.setRight(iconRect.left() - 4);
        else
            textRect.setLeft(iconRect.right() + 5);
        if (button->state & (State_Sunken | State_On))
            iconRect.translate(shiftX, shiftY);
        painter->drawPixmap(iconRect, picture);
        flags |= Qt::AlignLeft;
    }
    if (button->features & QStyleOptionButton::HasMenu) {
        const int indicator = proxy()->pixelMetric(PM_MenuButtonIndicator, button, widget);
        if (button->direction == Qt::LeftToRight)
            textRect.setRight(textRect.right() - indicator);
        else
            textRect.setLeft(textRect.left() + indicator);
    }
    painter->setPen(button->state & State_Enabled ? button->palette.color(QPalette::Current, QPalette::ButtonText)
                                                  : QColor(Qt::gray));
    painter->drawText(textRect, flags, button->text);
    painter->restore();
}

void CVormiStyle::drawHeaderLabel(const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    const auto* header = qstyleoption_cast<const QStyleOptionHeader*>(option);
    if (!header)
        return;
    QRect rect = header->rect;
    if (!header->icon.isNull()) {
        const int size = proxy()->pixelMetric(PM_SmallIconSize, header, widget);
        const QPixmap picture =
            header->icon.pixmap(size, size, header->state & State_Enabled ? QIcon::Normal : QIcon::Disabled);
        const QRect place = alignedRect(header->direction, header->iconAlignment, QSize(size, size), rect);
        // The icon may be larger than the header: 20 pixels centred in 12 rows start at -4, so
        // rows 0 to 11 are painted from rows 4 to 15 of the picture. The shift by the corner of
        // place keeps the two in step without scaling.
        const QRect inside = place.intersected(rect);
        painter->drawPixmap(inside, picture, inside.translated(-place.topLeft()));
        // The text begins after the icon and a gap of 2, thus 22 pixels in for an icon of 20,
        // counted from the side where reading starts.
        if (header->direction == Qt::LeftToRight)
            rect.setLeft(rect.left() + size + 2);
        else
            rect.setRight(rect.right() - size - 2);
    }
    painter->save();
    if (header->state & (State_On | State_Sunken | State_Selected)) {
        QFont bold = painter->font();
        bold.setWeight(75);
        painter->setFont(bold);
    }
    proxy()->drawItemText(painter, rect, int(header->textAlignment), header->palette, header->state & State_Enabled,
                          header->text, QPalette::ButtonText);
    painter->restore();
}

void CVormiStyle::drawTab(QPainter* painter, const QWidget* widget, const QRect& rect, const QStyleOptionTab* tab) const
{
    const bool selected = tab->state & State_Selected;
    const QColor fill = skinColour(selected ? mw::TAB_ACTIVE_COLOR : mw::TAB_INACTIVE_COLOR);
    const QColor outline = skinColour(selected ? mw::TAB_ACTIVE_TEXT_COLOR : mw::TAB_INACTIVE_TEXT_COLOR);
    // right() and bottom() are the last pixels inside the tab, so the outline stays within it. The
    // shape for tabs at the bottom cuts two pixels off both lower corners and keeps the upper ones
    // square, where the tab meets the page.
    const int L = rect.left(), T = rect.top(), R = rect.right(), B = rect.bottom();
    const QPolygon south(
        {QPoint(L, T), QPoint(R, T), QPoint(R, B - 2), QPoint(R - 2, B), QPoint(L + 2, B), QPoint(L, B - 2)});
    painter->save();
    painter->setBrush(QBrush(fill));
    painter->setPen(outline);
    // The side the tabs are on is read from the QTabWidget around the bar. A bar used without one
    // gets the shape for tabs at the bottom.
    const auto* tabWidget = widget ? qobject_cast<const QTabWidget*>(widget->parentWidget()) : nullptr;
    if (tabWidget) {
        switch (tabWidget->tabPosition()) {
        case QTabWidget::South:
            painter->drawPolygon(south, Qt::OddEvenFill);
            // A line in the fill colour over the top edge opens the selected tab towards its page,
            // while the others keep their outline as a border. It has to follow the polygon, which
            // draws that edge.
            if (selected) {
                painter->setPen(skinColour(mw::TAB_ACTIVE_COLOR));
                painter->drawLine(L, T, R, T);
            }
            break;
        case QTabWidget::North:
            painter->drawPolygon(QPolygon({QPoint(L, T + 2), QPoint(L + 2, T), QPoint(R - 2, T), QPoint(R, T + 2),
                                           QPoint(R, B), QPoint(L, B)}),
                                 Qt::OddEvenFill);
            if (selected) {
                painter->setPen(QColor(255, 200, 60));
                // The accent runs from L + 2 to R - 2 because the polygon's top edge lies only
                // between the two cut corners.
                painter->drawLine(L + 2, T, R - 2, T);
            }
            break;
        default:
            break;
        }
    } else {
        painter->drawPolygon(south, Qt::OddEvenFill);
        // Here the top edge takes the active tab colour for unselected tabs too.
        painter->setPen(skinColour(mw::TAB_ACTIVE_COLOR));
        painter->drawLine(L, T, R, T);
    }
    painter->restore();
}

QImage CVormiStyle::RotateImage(QImage& image)
{
    // Changes the caller's image and also returns it. Width and height trade places, so 40 by 20
    // becomes 20 by 40. drawScrollBarPart relies on the changed argument and drops the result.
    image = image.transformed(QTransform().rotate(90.0), Qt::FastTransformation);
    return image;
}

void CVormiStyle::drawScrollBarPart(ControlElement element, const QStyleOption* option, QPainter* painter,
                                    const QWidget* widget) const
{
    const bool horizontal = option->state & State_Horizontal;
    const QPen pen = borderPen(option->state & State_Sunken ? skinColour(mw::CB_ACTIVE_BORDER_COLOR)
                                                            : skinColour(mw::CB_BORDER_COLOR));
    const QRect& r = option->rect;
    QImage back = skinImage(mw::SkinToolBarBack);
    // One skin picture serves both directions, and a vertical bar turns it so that it lies the
    // same way along the bar. A null image is left alone and stays null for the checks further
    // down.
    if (!horizontal && !back.isNull())
        RotateImage(back);
    switch (element) {
    case CE_ScrollBarAddLine:
    case CE_ScrollBarSubLine: {
        drawStretched(painter, r, back);
        painter->save();
        painter->setPen(pen);
        // Qt::RelativeSize makes 25 a percentage, so the rounding grows with the button. right() -
        // left() is one less than the width, which keeps the pen inside the rectangle.
        painter->drawRoundedRect(QRectF(r.left(), r.top(), r.right() - r.left(), r.bottom() - r.top()), 25, 25,
                                 Qt::RelativeSize);
        painter->restore();
        const bool add = element == CE_ScrollBarAddLine;
        PrimitiveElement arrow;
        // The add button moves towards the maximum, which lies at the left in a horizontal
        // right-to-left bar, so the two arrows change places there. A vertical bar does not depend
        // on the direction.
        if (!horizontal)
            arrow = add ? PE_IndicatorArrowDown : PE_IndicatorArrowUp;
        else if (option->direction == Qt::RightToLeft)
            arrow = add ? PE_IndicatorArrowLeft : PE_IndicatorArrowRight;
        else
            arrow = add ? PE_IndicatorArrowRight : PE_IndicatorArrowLeft;
        QStyleOption copy(*option);
        // The inset is equal on all sides and so keeps the centre, where the arrow picture is
        // drawn in its own size.
        copy.rect = r.adjusted(4, 4, -4, -4);
        proxy()->drawPrimitive(arrow, &copy, painter, widget);
        return;
    }
    case CE_ScrollBarAddPage:
    case CE_ScrollBarSubPage:
        painter->fillRect(r, skinColour(mw::CMN_BACKGROUND_COLOR));
        return;
    case CE_ScrollBarSlider: {
        const int w = r.width(), h = r.height();
        if (!back.isNull() && w > 0 && h > 0)
            painter->drawImage(r.topLeft(), back.scaled(w, h, Qt::IgnoreAspectRatio, Qt::FastTransformation),
                               QRect(1, 1, w, h), Qt::DiffuseAlphaDither);
        painter->save();
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(r.adjusted(0, 0, -1, -1));
        painter->setPen(QPen(QBrush(Qt::black), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        // Grip marks need a slider longer than 16 pixels. They stand 3 pixels apart around the
        // middle: on a slider 40 wide they are 17, 20 and 23 pixels from its left edge.
        if (horizontal && w > 16) {
            for (int dx : {-3, 0, 3})
                painter->drawLine(r.left() + w / 2 + dx, r.top() + 4, r.left() + w / 2 + dx, r.top() + h - 4);
        } else if (!horizontal && h > 16) {
            for (int dy : {-3, 0, 3})
                painter->drawLine(r.left() + 4, r.top() + h / 2 + dy, w - 4, r.top() + h / 2 + dy);
        }
        painter->restore();
        return;
    }
    default:
        QProxyStyle::drawControl(element, option, painter, widget);
    }
}

void CVormiStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                              const QWidget* widget) const
{
    if (!option || !painter)
        return QProxyStyle::drawControl(element, option, painter, widget);
    switch (element) {
    case CE_PushButton:
        if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option)) {
            // Bevel, label and focus frame are drawn in this order because each paints over the
            // one before.
            proxy()->drawControl(CE_PushButtonBevel, button, painter, widget);
            QStyleOptionButton label(*button);
            label.rect = subElementRect(SE_PushButtonContents, button, widget);
            proxy()->drawControl(CE_PushButtonLabel, &label, painter, widget);
            if (button->state & State_HasFocus) {
                QStyleOptionFocusRect focus;
                // Assigning through the base class copies state, direction, rectangle and palette
                // but leaves the option's type alone. PE_FrameFocusRect casts to
                // QStyleOptionFocusRect and would draw nothing if the type had changed.
                focus.QStyleOption::operator=(*button);
                focus.rect = subElementRect(SE_PushButtonFocusRect, button, widget);
                proxy()->drawPrimitive(PE_FrameFocusRect, &focus, painter, widget);
            }
        }
        return;
    case CE_PushButtonBevel:
        if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option)) {
            QRect bevel = button->rect;
            const int dbi = proxy()->pixelMetric(PM_ButtonDefaultIndicator, button, widget);
            if (button->features & QStyleOptionButton::DefaultButton)
                proxy()->drawPrimitive(PE_FrameDefaultButton, option, painter, widget);
            // The default frame above uses the whole rectangle. With an indicator of 1 the panel
            // of an auto-default button is one pixel smaller on each side, so the frame is not
            // covered by it.
            if (button->features & QStyleOptionButton::AutoDefaultButton)
                bevel.adjust(dbi, dbi, -dbi, -dbi);
            const bool flatOrLink =
                button->features & (QStyleOptionButton::Flat | QStyleOptionButton::CommandLinkButton);
            const bool linkHovered =
                (button->features & QStyleOptionButton::CommandLinkButton) && (button->state & State_MouseOver);
            // A flat button gets a panel only while it is pressed or on, a command link also under
            // the mouse. In the other cases whatever lies behind the button shows through.
            if (!flatOrLink || (button->state & (State_Sunken | State_On)) || linkHovered) {
                QStyleOptionButton panel(*button);
                panel.rect = bevel;
                proxy()->drawPrimitive(PE_PanelButtonCommand, &panel, painter, widget);
            }
            if (button->features & QStyleOptionButton::HasMenu) {
                const int mbi = proxy()->pixelMetric(PM_MenuButtonIndicator, button, widget);
                const QRect r = button->rect;
                QStyleOptionButton arrow(*button);
                // An indicator of 12 gives a square of 6 by 6 that starts 10 pixels before the
                // button's right edge, and the arrow picture is centred in it.
                arrow.rect = QRect(r.right() - mbi + 2, r.height() / 2 - mbi / 2 + 3, mbi - 6, mbi - 6);
                proxy()->drawPrimitive(PE_IndicatorArrowDown, &arrow, painter, widget);
            }
        }
        return;
    case CE_PushButtonLabel:
        drawPushButtonLabel(option, painter, widget);
        return;
    case CE_Header:
        if (const auto* header = qstyleoption_cast<const QStyleOptionHeader*>(option)) {
            // Region and switch are saved apart because the painter may hold a clip region that is
            // turned off.
            const QRegion clip = painter->clipRegion();
            const bool clipped = painter->hasClipping();
            painter->setClipRect(option->rect);
            // A first section without text is filled with the plain window brush and gets no
            // section picture, label or sort arrow.
            if (header->section == 0 && header->text.isEmpty()) {
                painter->fillRect(header->rect.adjusted(0, 0, -1, -1), header->palette.brush(QPalette::Window));
            } else {
                proxy()->drawControl(CE_HeaderSection, header, painter, widget);
                QStyleOptionHeader label(*header);
                label.rect = subElementRect(SE_HeaderLabel, header, widget);
                if (label.rect.isValid())
                    proxy()->drawControl(CE_HeaderLabel, &label, painter, widget);
                if (header->sortIndicator != QStyleOptionHeader::None) {
                    // The label option is used again with another rectangle, since the arrow
                    // primitive needs the header fields, sortIndicator among them.
                    label.rect = subElementRect(SE_HeaderArrow, header, widget);
                    proxy()->drawPrimitive(PE_IndicatorHeaderArrow, &label, painter, widget);
                }
            }
            // setClipRegion turns clipping on, so the old switch has to be put back after it.
            painter->setClipRegion(clip);
            painter->setClipping(clipped);
        }
        return;
    case CE_HeaderSection:
        fxDrawHeadButton(painter, option->rect);
        return;
    case CE_HeaderLabel:
        drawHeaderLabel(option, painter, widget);
        return;
    case CE_Splitter: {
        const QRect& r = option->rect;
        painter->save();
        painter->fillRect(r, QColor(236, 236, 236));
        painter->setPen(QColor(143, 143, 143));
        painter->drawLine(r.left(), r.top(), r.width(), r.top());
        painter->setPen(QColor(255, 255, 255));
        painter->drawLine(r.left(), r.top() + 1, r.width(), r.top() + 1);
        painter->setPen(QColor(86, 86, 86));
        painter->drawLine(r.left(), r.bottom(), r.width(), r.bottom());
        // The grip is stretched to the full height and comes last, over the lines drawn before.
        painter->drawPixmap(QRect(r.width() / 2 - 30, 0, 60, r.height()), QPixmap(":/central_splitter.png"));
        painter->restore();
        return;
    }
    case CE_MenuItem:
        if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option))
            fxDrawPopupMenuQuarne(painter, widget, item->rect, item);
        return;
    case CE_MenuBarItem: {
        const QRect r = option->rect.adjusted(0, 0, -1, -1);
        painter->fillRect(r, option->palette.brush(QPalette::Current, QPalette::Button));
        const bool selected = option->state & State_Selected;
        // The light box marks an item that is selected with focus but not pressed; a sunken one
        // keeps the plain button fill from above.
        if (selected && (option->state & State_HasFocus) && !(option->state & State_Sunken)) {
            painter->save();
            painter->fillRect(r, lightSelection());
            painter->setPen(selectionBorder());
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(r);
            painter->restore();
        }
        // An item neither selected nor focused is left to the base style, text included. Without
        // the return its text would be drawn a second time below.
        if (!selected && !(option->state & State_HasFocus)) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
            int flags = Qt::AlignCenter | Qt::TextShowMnemonic | Qt::TextDontClip | Qt::TextSingleLine;
            if (!styleHint(SH_UnderlineShortcut, item, widget))
                flags |= Qt::TextHideMnemonic;
            drawItemText(painter, item->rect, flags, item->palette, true, item->text, QPalette::Text);
        }
        return;
    }
    case CE_TabBarTabShape:
        // The shape depends on the QTabWidget around the bar, which is found through the widget,
        // so nothing is drawn without one.
        if (const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option))
            if (widget)
                drawTab(painter, widget, tab->rect, tab);
        return;
    case CE_ScrollBarAddLine:
    case CE_ScrollBarSubLine:
    case CE_ScrollBarAddPage:
    case CE_ScrollBarSubPage:
    case CE_ScrollBarSlider:
        drawScrollBarPart(element, option, painter, widget);
        return;
    default:
        QProxyStyle::drawControl(element, option, painter, widget);
    }
}

void CVormiStyle::drawScrollBarControl(const QStyleOptionSlider* option, QPainter* painter, const QWidget* widget,
                                       SubControl part, ControlElement element) const
{
    // Turns one part of the scroll bar into a control element of its own. Parts that were not
    // asked for or have no valid rectangle are skipped.
    if (!(option->subControls & part))
        return;
    QStyleOptionSlider copy(*option);
    copy.rect = proxy()->subControlRect(CC_ScrollBar, option, part, widget);
    if (!copy.rect.isValid())
        return;
    // The state belongs to the bar as a whole, so pressed and hover are removed from every part
    // but the active one; otherwise pressing one arrow would light up both.
    if (!(option->activeSubControls & part))
        copy.state &= ~(State_Sunken | State_MouseOver);
    proxy()->drawControl(element, &copy, painter, widget);
}

void CVormiStyle::drawToolButton(const QStyleOptionComplex* option, QPainter* painter, const QWidget* widget) const
{
    const auto* tool = qstyleoption_cast<const QStyleOptionToolButton*>(option);
    if (!tool || !widget)
        return;
    const QWidget* grand = widget->parentWidget() ? widget->parentWidget()->parentWidget() : nullptr;
    // The buttons in a calendar's navigation bar have the QCalendarWidget two levels above them.
    // They get the lit fill below but no outline.
    const bool inCalendar = grand && qobject_cast<const QCalendarWidget*>(grand);
    const QRect button = proxy()->subControlRect(CC_ToolButton, tool, SC_ToolButton, widget);
    const QRect menuArea = proxy()->subControlRect(CC_ToolButton, tool, SC_ToolButtonMenu, widget);

    // Pressed is removed here and given back part by part. Pressing the arrow part leaves the
    // button part up, while pressing the button marks the menu part as well.
    State buttonFlags = tool->state & ~State_Sunken;
    State menuFlags = buttonFlags;
    // An auto-raise button counts as raised only while it is enabled and under the mouse.
    // menuFlags was copied before this and keeps State_Raised.
    if ((tool->state & State_AutoRaise) && (!(tool->state & State_MouseOver) || !(tool->state & State_Enabled)))
        buttonFlags &= ~State_Raised;
    if (tool->state & State_Sunken) {
        if (tool->activeSubControls & SC_ToolButton)
            buttonFlags |= State_Sunken;
        menuFlags |= State_Sunken;
    }
    QStyleOption plain(0);
    plain.palette = tool->palette;

    if (tool->subControls & SC_ToolButton) {
        // Raised lights the button only together with auto-raise, so an ordinary button at rest
        // gets the neutral fill.
        const bool lit = sunkenOrOn(buttonFlags) || ((buttonFlags & State_Raised) && (tool->state & State_AutoRaise));
        if (lit) {
            const QRect r = tool->rect.adjusted(0, 0, -1, -1);
            painter->fillRect(r, QColor(177, 204, 228));
            if (!inCalendar) {
                // The toolbar's extension button is recognised by its width alone and has its
                // outline end one pixel earlier.
                QRect outline = r;
                if (tool->rect.width() == proxy()->pixelMetric(PM_ToolBarExtensionExtent, tool, widget))
                    outline.setRight(outline.right() - 1);
                painter->save();
                painter->setPen(skinColour(mw::TB_ACTIVE_BORDER_COLOR));
                painter->setBrush(Qt::NoBrush);
                painter->drawRect(outline);
                painter->restore();
            }
        } else {
            painter->fillRect(tool->rect, QColor(212, 223, 224));
        }
    }
    if (tool->state & State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(*tool);
        // The rectangle came with the assignment above, so the inset has to follow it. A button
        // with a separate menu part keeps the focus frame clear of that part.
        focus.rect.adjust(3, 3, -3, -3);
        if (tool->features & QStyleOptionToolButton::MenuButtonPopup)
            focus.rect.adjust(0, 0, -proxy()->pixelMetric(PM_MenuButtonIndicator, tool, widget), 0);
        proxy()->drawPrimitive(PE_FrameFocusRect, &focus, painter, widget);
    }
    QStyleOptionToolButton label(*tool);
    label.state = buttonFlags;
    // With the frame width of 1 from pixelMetric, m is 0 and the label gets the whole button part;
    // a width of 3 would leave a margin of 2.
    const int m = qMax(proxy()->pixelMetric(PM_DefaultFrameWidth, tool, widget) - 1, 0);
    label.rect = button.adjusted(m, m, -m, -m);
    proxy()->drawControl(CE_ToolButtonLabel, &label, painter, widget);

    if (tool->subControls & SC_ToolButtonMenu) {
        plain.rect = menuArea;
        plain.state = menuFlags;
        // The background of the menu part is painted only when it is pressed, on or raised, the
        // arrow in any state.
        if (menuFlags & (State_Sunken | State_On | State_Raised))
            proxy()->drawPrimitive(PE_IndicatorButtonDropDown, &plain, painter, widget);
        proxy()->drawPrimitive(PE_IndicatorArrowDown, &plain, painter, widget);
    } else if (tool->features & QStyleOptionToolButton::HasMenu) {
        const int mbi = proxy()->pixelMetric(PM_MenuButtonIndicator, tool, widget);
        const QRect& r = tool->rect;
        QStyleOptionToolButton arrow(*tool);
        // With an indicator of 12 the arrow takes a square of 6 pixels that ends two before the
        // right and bottom edges: for a right edge at 29 it covers 22 to 27.
        arrow.rect = QRect(QPoint(r.right() - mbi + 5, r.bottom() - mbi + 5), QPoint(r.right() - 2, r.bottom() - 2));
        proxy()->drawPrimitive(PE_IndicatorArrowDown, &arrow, painter, widget);
    }
}

void CVormiStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                     const QWidget* widget) const
{
    if (!option || !painter)
        return QProxyStyle::drawComplexControl(control, option, painter, widget);
    switch (control) {
    case CC_ScrollBar:
        if (const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option)) {
            // The slider comes after these parts and so lies on top of the pages. First and Last
            // have no case in drawControl and end up in the base style.
            drawScrollBarControl(bar, painter, widget, SC_ScrollBarSubLine, CE_ScrollBarSubLine);
            drawScrollBarControl(bar, painter, widget, SC_ScrollBarAddLine, CE_ScrollBarAddLine);
            drawScrollBarControl(bar, painter, widget, SC_ScrollBarSubPage, CE_ScrollBarSubPage);
            drawScrollBarControl(bar, painter, widget, SC_ScrollBarAddPage, CE_ScrollBarAddPage);
            drawScrollBarControl(bar, painter, widget, SC_ScrollBarFirst, CE_ScrollBarFirst);
            drawScrollBarControl(bar, painter, widget, SC_ScrollBarLast, CE_ScrollBarLast);
            if (bar->subControls & SC_ScrollBarSlider) {
                QStyleOptionSlider slider(*bar);
                // Done here and not in drawScrollBarControl because the focus frame needs the
                // slider's final rectangle and state.
                slider.rect = proxy()->subControlRect(CC_ScrollBar, bar, SC_ScrollBarSlider, widget);
                if (slider.rect.isValid()) {
                    if (!(bar->activeSubControls & SC_ScrollBarSlider))
                        slider.state &= ~(State_Sunken | State_MouseOver);
                    proxy()->drawControl(CE_ScrollBarSlider, &slider, painter, widget);
                    if (bar->state & State_HasFocus) {
                        QStyleOptionFocusRect focus;
                        focus.QStyleOption::operator=(slider);
                        focus.rect = slider.rect.adjusted(2, 2, -3, -3);
                        proxy()->drawPrimitive(PE_FrameFocusRect, &focus, painter, widget);
                    }
                }
            }
        }
        return;
    case CC_Slider: {
        // The groove is a strip 6 pixels high from the widget's origin; a single line takes its
        // place if the picture cannot be loaded.
        const QImage groove(":/strid.png");
        if (!groove.isNull())
            painter->drawImage(QPoint(0, 0),
                               groove.scaled(option->rect.width(), 6, Qt::IgnoreAspectRatio, Qt::FastTransformation));
        else {
            painter->save();
            painter->setPen(option->palette.color(QPalette::Current, QPalette::Mid));
            painter->drawLine(option->rect.left() + 4, option->rect.top() + 5, option->rect.right() - 4,
                              option->rect.top() + 5);
            painter->restore();
        }
        QRect handle = subControlRect(CC_Slider, option, SC_SliderHandle, widget);
        // The handle gives up its top 6 pixels to the groove. The rest is cleared with the Window
        // colour before the picture is drawn over it in its own size.
        handle.setTop(handle.top() + 6);
        painter->fillRect(handle, option->palette.color(QPalette::Current, QPalette::Window));
        painter->drawPixmap(handle.topLeft(), QPixmap(":/sliderhandle.png"));
        return;
    }
    case CC_ToolButton:
        drawToolButton(option, painter, widget);
        return;
    case CC_SpinBox:
        if (const auto* spin = qstyleoption_cast<const QStyleOptionSpinBox*>(option)) {
            QStyleOptionSpinBox copy(*spin);
            // The application's palette replaces the widget's, so colours set on a single spin box
            // do not reach the base style's drawing of it.
            copy.palette = QApplication::palette();
            if (const auto* box = qobject_cast<const QSpinBox*>(widget)) {
                // For a QSpinBox the steps follow from its value: 10 in a range of 0 to 10 leaves
                // only the down step enabled. Other spin boxes keep the flags they came with.
                copy.stepEnabled = QAbstractSpinBox::StepNone;
                if (box->value() < box->maximum())
                    copy.stepEnabled |= QAbstractSpinBox::StepUpEnabled;
                if (box->value() > box->minimum())
                    copy.stepEnabled |= QAbstractSpinBox::StepDownEnabled;
            }
            QProxyStyle::drawComplexControl(control, &copy, painter, widget);
        }
        return;
    case CC_ComboBox:
        if (const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option)) {
            QStyleOptionComboBox copy(*combo);
            // As with spin boxes, colours set on a single combo box do not reach this drawing.
            copy.palette = QApplication::palette();
            QProxyStyle::drawComplexControl(control, &copy, painter, widget);
        }
        return;
    default:
        QProxyStyle::drawComplexControl(control, option, painter, widget);
    }
}
