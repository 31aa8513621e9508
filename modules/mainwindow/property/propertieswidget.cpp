#include "modules/mainwindow/property/propertieswidget.h"

#include "modules/mainwindow/property/propertypage.h"
#include "modules/mainwindow/property/quarnepropertywidget.h"
#include "modules/mainwindow/skinterminaldata.h"

#include "modkit/module/module.h"
#include "modkit/records/coremessages.h"
#include "modkit/text/unicodestring.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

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
} // namespace

CPropertiesWidget::CPropertiesWidget(QWidget* parent, CPropertyHead* head, PROPERTY_PAGE* page) : QFrame(parent)
{
    setObjectName("PropertiesPage");
    setAutoFillBackground(true);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(2, 2, 2, 2);
    m_layout->setSpacing(4);
    m_caption = new QLabel(this);
    m_caption->setObjectName("PageCaption");
    m_caption->setWordWrap(true);
    m_layout->addWidget(m_caption);
    m_nothing = new QLabel(text("M0041", "Nothing selected"), this);
    m_nothing->setObjectName("NothingSelected");
    m_nothing->setAlignment(Qt::AlignCenter);
    m_layout->addWidget(m_nothing, 1);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    m_apply = new QPushButton(text("M0039", "Apply"), this);
    m_apply->setObjectName("Apply");
    m_cancel = new QPushButton(text("C0007Cancel", "Cancel"), this);
    m_cancel->setObjectName("Cancel");
    buttons->addWidget(m_apply);
    buttons->addWidget(m_cancel);
    m_layout->addLayout(buttons);
    connect(m_apply, &QPushButton::clicked, this, &CPropertiesWidget::apply);
    connect(m_cancel, &QPushButton::clicked, this, &CPropertiesWidget::cancel);
    ApplySkinData();
    if (page)
        raisePropertyPage(head, page, true);
    else
        clearPropertyPage();
}

CPropertiesWidget::~CPropertiesWidget() = default;

const CPropertyHead* CPropertiesWidget::shownPage() const
{
    return m_view ? &m_view->head() : nullptr;
}

bool CPropertiesWidget::samePage(const PROPERTY_PAGE& a, const PROPERTY_PAGE& b)
{
    return a.pageId == b.pageId && a.owner.handle == b.owner.handle && a.owner.object == b.owner.object;
}

bool CPropertiesWidget::isShowNowProperty(const PROPERTY_PAGE* page) const
{
    return page && m_view && samePage(m_view->head().page(), *page);
}

void CPropertiesWidget::raisePropertyPage(CPropertyHead*, const PROPERTY_PAGE* page, bool rebuild)
{
    if (!page) {
        clearPropertyPage();
        return;
    }
    if (isShowNowProperty(page) && !rebuild)
        return;
    try {
        auto* view = new CPropertyPage(*page, this);
        delete m_view;
        m_view = view;
        m_layout->insertWidget(2, m_view, 1);
        const QString caption = fromUnicodeField(m_view->head().page().caption, PROPERTY_TEXT_UNITS);
        m_caption->setText(caption);
        m_caption->setVisible(!caption.isEmpty());
        m_nothing->hide();
        m_view->show();
        m_apply->show();
        m_apply->setEnabled(!m_view->IsAllGroupsDisabled());
        m_cancel->show();
    } catch (...) {
        reportThrow("CPropertiesWidget::raisePropertyPage");
        clearPropertyPage();
    }
}

void CPropertiesWidget::clearPropertyPage()
{
    delete m_view;
    m_view = nullptr;
    m_caption->clear();
    m_caption->hide();
    m_apply->hide();
    m_cancel->hide();
    m_nothing->show();
}

QWidget* CPropertiesWidget::editor(int group, int item) const
{
    return m_view ? m_view->editor(group, item) : nullptr;
}

void CPropertiesWidget::apply()
{
    try {
        if (!m_view)
            return;
        m_view->GetItem();
        handBack(1);
    } catch (...) {
        reportThrow("CPropertiesWidget::apply");
    }
}

void CPropertiesWidget::cancel()
{
    try {
        if (m_view)
            m_view->showValues();
    } catch (...) {
        reportThrow("CPropertiesWidget::cancel");
    }
}

void CPropertiesWidget::handBack(int32_t applyFlag)
{
    CModule* module = GetModule();
    if (!m_view || !module || !module->SendCallback())
        return;
    PROPERTY_PAGE& page = m_view->head().page();
    if (!page.owner.handle)
        return;
    PROPERTY_CHANGE change;
    std::memset(&change, 0, sizeof(change));
    change.page = &page;
    change.object = page.owner.object;
    change.apply = applyFlag;
    change.dialog = 0;
    module->SendCallback()(page.owner.handle, PROPERTY_CHANGE_DATA, reinterpret_cast<FX_WPARAM>(&change), 0);
    // An owner that keeps the values refused writes another kind: the window
    // stays for the user to correct them.
    if (applyFlag == 1 && change.apply == 1)
        if (auto* holder = qobject_cast<CQuarnePropertyWidget*>(window()); holder && holder->isVisible())
            holder->close();
}

void CPropertiesWidget::ReshowPropertyItem(const PROPERTY_PAGE* page, const PROPERTY* item)
{
    if (!isShowNowProperty(page) || !item)
        return;
    try {
        // The owner changed one value: take it into the copy and show it.
        CPropertyHead& own = m_view->head();
        PROPERTY* mine = own.getPropertyItem(item->groupIndex, item->itemIndex);
        if (!mine || mine->type != item->type)
            return;
        const QVariant value = CPropertyHead(*page).GetPropertyItem(item->groupIndex, item->itemIndex);
        own.SetProperty(item->groupIndex, item->itemIndex, value);
        m_view->showValue(item->groupIndex, item->itemIndex);
    } catch (...) {
        reportThrow("CPropertiesWidget::ReshowPropertyItem");
    }
}

void CPropertiesWidget::RecreatePropertyItem(const PROPERTY_PAGE* page, const PROPERTY*)
{
    if (isShowNowProperty(page))
        raisePropertyPage(nullptr, page, true);
}

void CPropertiesWidget::RecreatePropertyGroup(const PROPERTY_PAGE* page, const PROPERTY_GROUP*)
{
    if (isShowNowProperty(page))
        raisePropertyPage(nullptr, page, true);
}

void CPropertiesWidget::hidePropertyPage(const PROPERTY_PAGE* page, const ConfirmChange* confirm)
{
    if (!isShowNowProperty(page))
        return;
    if (confirm && confirm->apply)
        apply();
    clearPropertyPage();
}

void CPropertiesWidget::SetTabOrders()
{
    QWidget* previous = nullptr;
    for (QWidget* widget : m_view ? m_view->GetItemsWidgets() : QList<QWidget*>()) {
        if (previous)
            setTabOrder(previous, widget);
        previous = widget;
    }
    if (previous) {
        setTabOrder(previous, m_apply);
        setTabOrder(m_apply, m_cancel);
    }
}

void CPropertiesWidget::ApplySkinData()
{
    const mw::CSkinTerminalData& skin = mw::CSkinTerminalData::current();
    QPalette colours = palette();
    colours.setColor(QPalette::Window, skin.colour(mw::PR_BACK_COLOR));
    colours.setColor(QPalette::WindowText, skin.colour(mw::PR_FRONT_COLOR));
    setPalette(colours);
}
