#include "modules/mainwindow/property/propertieswidget.h"

#include "modules/mainwindow/property/propertygroup.h"
#include "modules/mainwindow/property/propertyitem.h"
#include "modules/mainwindow/property/propertypage.h"
#include "modules/mainwindow/property/quarnepropertywidget.h"
#include "modules/mainwindow/skinterminaldata.h"

#include "modkit/gui/deferreddelete.h"
#include "modkit/module/module.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/propertyrecords.h"

#include <QKeyEvent>
#include <QLabel>
#include <QScreen>

#include <algorithm>
#include <cstring>

namespace {
QString text(const char* key, const char* english)
{
    CModule* module = GetModule();
    if (!module)
        return QString::fromLatin1(english);
    const QString translated = module->tr(key);
    return translated.isEmpty() || translated == QLatin1String(key) ? QString::fromLatin1(english) : translated;
}

void reportThrow(const char* where)
{
    if (CModule* module = GetModule())
        module->ReportUnknownThrow(where);
}

// The page starts below the caption and its line; the line above Apply
// and Apply take the bottom.
constexpr int PageTop = 24;
constexpr int ApplyZone = 29;
// Height of the panel beyond the page's own: caption, Apply and a margin
// that keeps the page's last row off the line above Apply.
constexpr int PanelExtra = 44;

QFrame* line(QWidget* parent)
{
    auto* frame = new QFrame(parent);
    frame->setFrameShape(QFrame::HLine);
    frame->setFrameShadow(QFrame::Sunken);
    frame->setFixedHeight(1);
    frame->setEnabled(false);
    return frame;
}
} // namespace

CPropPushButton::CPropPushButton(const QString& text, CPropertiesWidget* owner)
    : QPushButton(text, owner), m_owner(owner)
{
}

void CPropPushButton::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (m_owner)
            m_owner->OnBnClickedApply();
        return;
    }
    event->ignore();
}

CPropertiesWidget::CPropertiesWidget(QWidget* parent, CPropertyHead* head, PROPERTY_PAGE* page) : QFrame(parent)
{
    setObjectName("PropertiesPage");
    setAutoFillBackground(true);
    setFrameShape(QFrame::NoFrame);
    setFrameShadow(QFrame::Sunken);
    setLineWidth(1);
    m_top = line(this);
    m_bottom = line(this);
    m_caption = new QLabel(this);
    m_caption->setObjectName("PageCaption");
    QFont bold = font();
    bold.setWeight(75);
    m_caption->setFont(bold);
    m_caption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_caption->setText(text("M0041", "Nothing selected"));
    m_hint = new QLabel(this);
    m_hint->setObjectName("NothingSelected");
    m_hint->setTextFormat(Qt::RichText);
    m_hint->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_hint->setText(text("M0042Message", "If you select any screen element, its properties will be shown here"));
    m_apply = new CPropPushButton(text("M0039", "Apply"), this);
    m_apply->setObjectName("Apply");
    m_apply->setToolTip(text("M0040", "Apply changed object properties"));
    connect(m_apply, &QPushButton::clicked, this, &CPropertiesWidget::OnBnClickedApply);
    if (head && page)
        raisePropertyPage(head, page, false);
    else
        OnChangeShowHideStateOfEmptyPage(true);
    ApplySkinData();
}

CPropertiesWidget::~CPropertiesWidget()
{
    // The view goes without a word to its owner.
    delete m_view;
    m_view = nullptr;
}

// The owners ask for another page from wherever they are, also from inside a
// dialog that an editor of this view or the owner's widget in one of its
// areas runs: the view then goes once that dialog has returned.
void CPropertiesWidget::retireView()
{
    CPropertyPage* view = m_view;
    m_view = nullptr;
    fx::DeleteWhenNoModalRuns(view);
}

void CPropertiesWidget::layOut()
{
    const int w = width();
    const int h = height();
    m_caption->move(5, 4);
    m_caption->setFixedSize(qMax(0, w - 7), 17);
    m_top->move(3, 23);
    m_top->setFixedWidth(qMax(0, w - 5));
    if (m_view) {
        // The page ends above the line over Apply: Apply never stands over
        // a row, and a page taller than the room left scrolls.
        m_view->move(0, PageTop);
        const QSize wanted = m_view->sizeHint();
        m_view->resize(wanted.width(), qMin(wanted.height(), qMax(0, h - PageTop - ApplyZone)));
    }
    m_bottom->move(3, h - 29);
    m_bottom->setFixedWidth(qMax(0, w - 5));
    m_apply->setGeometry(5, h - 25, qMax(0, w - 10), 20);
    m_hint->setGeometry(5, 42, qMax(0, w - 27), 150);
    m_hint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_hint->setWordWrap(true);
}

void CPropertiesWidget::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    layOut();
}

void CPropertiesWidget::OnChangeShowHideStateOfEmptyPage(bool empty)
{
    m_apply->setVisible(!empty);
    m_hint->setVisible(empty);
    m_top->setVisible(!empty);
    m_bottom->setVisible(!empty);
}

void CPropertiesWidget::UpdateWidget()
{
    if (!m_view)
        return;
    m_caption->setText(m_view->windowTitle());
    layOut();
    const int height = neededHeight();
    // The panel follows the page; in the floating window it fills the
    // window instead, which grows for a page that needs more.
    if (QWidget* panel = parentWidget()) {
        QWidget* holder = panel->parentWidget();
        if (!panel->isWindow() && !(holder && holder->inherits("CQuarnePropertyWidget")))
            panel->setFixedHeight(height);
        if (holder && !holder->isWindow() && !panel->isWindow())
            holder->setFixedHeight(height);
    }
    fitWindow();
    layOut();
    OnChangeShowHideStateOfEmptyPage(false);
    update();
}

int CPropertiesWidget::neededHeight() const
{
    return m_view ? m_view->sizeHint().height() + PanelExtra : 0;
}

// The floating window opens at the size its command gives; a page taller
// than that would lie partly outside it, its last rows under Apply or
// below the window, out of the mouse's reach. The window then takes the
// room the page needs, as far as the screen's free area has it; there a
// page taller still scrolls.
void CPropertiesWidget::fitWindow()
{
    QWidget* holder = window();
    if (!m_view || !holder || holder == this || !holder->inherits("CQuarnePropertyWidget"))
        return;
    QWidget* panel = parentWidget();
    const int top = panel && panel != holder ? panel->y() : 0;
    int wanted = qMax(holder->height(), top + neededHeight());
    QScreen* screen = holder->screen();
    const QRect free = screen ? screen->availableGeometry() : QRect();
    // The frame is known once the window is shown: fitted again then.
    if (screen)
        wanted = qMin(wanted, free.height() - (holder->frameGeometry().height() - holder->height()));
    if (wanted != holder->height())
        holder->setFixedHeight(wanted);
    // The panel fills the window: a panel shorter than the window would
    // cut Apply off at its bottom.
    if (panel && panel != holder)
        panel->setFixedHeight(holder->height() - top);
    // Grown while shown: kept on the screen.
    if (screen && holder->isVisible() && holder->frameGeometry().bottom() > free.bottom())
        holder->move(holder->x(), qMax(free.top(), free.bottom() + 1 - holder->frameGeometry().height()));
}

void CPropertiesWidget::raisePropertyPage(CPropertyHead* head, PROPERTY_PAGE* page, bool force)
{
    if (!head || !page)
        return;
    if (!force && page == m_page)
        return;
    if (m_view) {
        if (page != m_page)
            SendMessageOfType(0);
        retireView();
    }
    m_page = page;
    try {
        m_view = new CPropertyPage(*head, this);
    } catch (...) {
        // The owner's next request builds the page again.
        m_page = nullptr;
        m_view = nullptr;
        OnChangeShowHideStateOfEmptyPage(true);
        m_caption->setText(text("M0041", "Nothing selected"));
        throw;
    }
    m_view->lower();
    UpdateWidget();
    m_view->head().CopyWidgetParam(*page);
    m_apply->setEnabled(!m_view->IsAllGroupsDisabled());
    m_view->show();
}

void CPropertiesWidget::SendMessageOfType(int kind)
{
    if (!m_view)
        return;
    PROPERTY_PAGE& copy = m_view->head().page();
    PROPERTY_CHANGE change;
    std::memset(&change, 0, sizeof(change));
    change.page = &copy;
    change.object = copy.owner.object;
    change.apply = kind;
    change.dialog = 0;
    CModule* module = GetModule();
    if (module && module->SendCallback())
        module->SendCallback()(copy.owner.handle, PROPERTY_CHANGE_DATA, reinterpret_cast<FX_WPARAM>(&change), 0);
    // An owner that refuses the values writes another kind: the window stays
    // for the user to correct them.
    if (change.apply == 1)
        if (auto* holder = qobject_cast<CQuarnePropertyWidget*>(window()))
            holder->close();
}

void CPropertiesWidget::OnBnClickedApply()
{
    try {
        if (m_view)
            m_view->GetItem();
        SendMessageOfType(1);
    } catch (...) {
        reportThrow("CPropertiesWidget::OnBnClickedApply");
    }
}

void CPropertiesWidget::clearPropertyPage()
{
    if (m_view) {
        SendMessageOfType(0);
        retireView();
    }
    m_page = nullptr;
    OnChangeShowHideStateOfEmptyPage(true);
    m_caption->setText(text("M0041", "Nothing selected"));
}

void CPropertiesWidget::hidePropertyPage(const PROPERTY_PAGE* page, const ConfirmChange* confirm)
{
    if (!page || page != m_page)
        return;
    if (m_view) {
        if (confirm && confirm->apply)
            SendMessageOfType(0);
        retireView();
    }
    m_page = nullptr;
    m_apply->hide();
    OnChangeShowHideStateOfEmptyPage(true);
    m_caption->setText(text("M0041", "Nothing selected"));
}

int CPropertiesWidget::isShowNowProperty(const PROPERTY_PAGE* page) const
{
    return page && page == m_page ? 1 : 0;
}

void CPropertiesWidget::RecreatePropertyGroup(const PROPERTY_PAGE* page, PROPERTY_GROUP* group)
{
    if (!page || page != m_page || !m_view)
        return;
    if (CPropertyGroup* box = m_view->findGroup(group)) {
        box->Recreate(group);
        m_apply->setEnabled(!m_view->IsAllGroupsDisabled());
    }
}

void CPropertiesWidget::RecreatePropertyItem(const PROPERTY_PAGE* page, PROPERTY* item)
{
    if (!page || page != m_page || !m_view)
        return;
    if (CPropertyItem* editor = m_view->findProperty(item))
        editor->Recreate(item);
}

void CPropertiesWidget::ReshowPropertyItem(const PROPERTY_PAGE* page, PROPERTY* item)
{
    if (!page || page != m_page || !m_view)
        return;
    if (CPropertyItem* editor = m_view->findProperty(item))
        editor->SetItem(item);
}

void CPropertiesWidget::ApplySkinData()
{
    const mw::CSkinTerminalData& skin = mw::CSkinTerminalData::current();
    QPalette colours = palette();
    colours.setColor(QPalette::Window, skin.colour(mw::PR_BACK_COLOR));
    colours.setColor(QPalette::WindowText, skin.colour(mw::PR_FRONT_COLOR));
    setPalette(colours);
    if (m_view)
        m_view->ApplySkinData();
}

QWidget* CPropertiesWidget::editor(int group, int item) const
{
    if (!m_view)
        return nullptr;
    const PROPERTY* record = m_view->head().getPropertyItem(group, item);
    CPropertyItem* found = record ? m_view->findProperty(record) : nullptr;
    if (!found)
        return nullptr;
    const std::vector<QWidget*> widgets = found->GetChildrenWidgets();
    return widgets.empty() ? nullptr : widgets.front();
}

void CPropertiesWidget::SetTabOrders()
{
    std::vector<QWidget*> widgets = m_view ? m_view->GetItemsWidgets() : std::vector<QWidget*>();
    if (widgets.empty())
        return;
    auto corner = [](const QWidget* widget) {
        return widget && widget->parentWidget() ? widget->parentWidget()->mapToGlobal(widget->pos()) : QPoint();
    };
    std::stable_sort(widgets.begin(), widgets.end(), [&corner](const QWidget* a, const QWidget* b) {
        const QPoint pa = corner(a);
        const QPoint pb = corner(b);
        if (std::abs(pa.y() - pb.y()) <= 5)
            return pa.x() < pb.x();
        return pa.y() < pb.y();
    });
    QWidget* previous = m_apply;
    for (QWidget* widget : widgets) {
        if (previous && widget)
            setTabOrder(previous, widget);
        if (widget)
            previous = widget;
    }
    if (previous && previous != m_apply)
        setTabOrder(previous, m_apply);
}
