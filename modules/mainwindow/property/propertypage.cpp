/*
 * Shows one settings page as a scrolled column of group boxes. The constructor copies the page
 * into m_head, builds a box for each group record found there and then colours the view. GetItem()
 * goes down through boxes and editors so that edited values land in m_head, where the caller picks
 * them up. Lookups take the same path: first the box by group index, then the editor inside it.
 */
#include "modules/mainwindow/property/propertypage.h"

#include "modules/mainwindow/property/propertygroup.h"
#include "modules/mainwindow/property/propertyitem.h"
#include "modules/mainwindow/skinterminaldata.h"

#include "modkit/text/unicodestring.h"

#include <QMenu>
#include <QResizeEvent>
#include <QScrollBar>
#include <QVBoxLayout>

CPropertyPage::CPropertyPage(const CPropertyHead& page, QWidget* parent) : QScrollArea(parent), m_head(page)
{
    setObjectName("PropertyPageView");
    setWindowTitle(fromUnicodeField(m_head.page().name, PROPERTY_NAME_UNITS));
    setLineWidth(1);
    m_container = new QWidget(viewport());
    m_layout = new QVBoxLayout(m_container);
    m_container->setContentsMargins(0, 0, 0, 0);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_spacing = m_layout->spacing();
    m_container->setMinimumWidth(235);
    setFixedWidth(235);
    setWidget(m_container);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
    // The line sits on the view above the scrolled page: the viewport covers
    // the view's own face.
    m_line = new QWidget(this);
    m_line->setObjectName("LeftLine");
    m_line->setAutoFillBackground(true);
    // After a throw the destructor body does not run. Without this cleanup the boxes would be
    // deleted as child widgets by the base class, when m_head is already gone.
    try {
        createListGroup();
    } catch (...) {
        clearListGroup();
        throw;
    }
    // Comes after the groups are built, because the left line is shown only when there are some.
    ApplySkinData();
}

CPropertyPage::~CPropertyPage()
{
    // The editors go before the copy their values live in.
    clearListGroup();
}

void CPropertyPage::createListGroup()
{
    int total = 0;
    for (int index = 0; index < m_head.page().groupCount; ++index) {
        PROPERTY_GROUP* record = m_head.getPropertyGroup(index);
        if (!record)
            continue;
        auto* group = new CPropertyGroup(record, this, fromUnicodeField(record->name, PROPERTY_NAME_UNITS));
        m_groups.push_back(group);
        m_layout->addWidget(group, 0);
        total += group->sizeHint().height() + m_spacing;
    }
    m_layout->addStretch();
    // Measured once, here: with a spacing of 0, two groups with hints of 80 and 50 give 130. A
    // group whose hint changes later does not alter it.
    m_container->setFixedHeight(total);
}

void CPropertyPage::clearListGroup()
{
    // Deleting a box also takes it out of its layout and its parent, so Qt does not delete it
    // again.
    for (CPropertyGroup* group : m_groups)
        delete group;
    m_groups.clear();
}

void CPropertyPage::GetItem()
{
    for (CPropertyGroup* group : m_groups)
        group->GetItem();
}

void CPropertyPage::ApplySkinData()
{
    for (CPropertyGroup* group : m_groups)
        if (group)
            group->ApplySkinData();
    QPalette colours = m_line->palette();
    colours.setColor(QPalette::Window, mw::CSkinTerminalData::current().colour(mw::PR_BACK_COLOR));
    m_line->setPalette(colours);
    m_line->setGeometry(0, 0, 1, height());
    m_line->setVisible(!m_groups.empty());
    m_line->raise();
}

CPropertyGroup* CPropertyPage::findGroup(const PROPERTY_GROUP* group) const
{
    for (CPropertyGroup* box : m_groups)
        if (box->isIdenticalGroups(group))
            return box;
    return nullptr;
}

CPropertyItem* CPropertyPage::findProperty(const PROPERTY* item) const
{
    // The first box with the item's group index decides: if it lacks the item, the answer is null
    // and no further box is tried.
    for (CPropertyGroup* box : m_groups)
        if (box->isIdenticalGroup(item))
            return box->findProperty(item);
    return nullptr;
}

bool CPropertyPage::IsAllGroupsDisabled() const
{
    for (CPropertyGroup* box : m_groups)
        if (box->IsEnable())
            return false;
    // Also the answer for a page without groups.
    return true;
}

std::vector<QWidget*> CPropertyPage::GetItemsWidgets() const
{
    std::vector<QWidget*> widgets;
    for (CPropertyGroup* box : m_groups)
        for (CPropertyItem* editor : box->items()) {
            // The result follows the page: group by group, and within a group in the order of its
            // editors.
            const std::vector<QWidget*> own = editor->GetChildrenWidgets();
            widgets.insert(widgets.end(), own.begin(), own.end());
        }
    return widgets;
}

QSize CPropertyPage::sizeHint() const
{
    // A layout hint of 130 gives 253 by 155. The width is only a hint, as the view itself is fixed
    // at 235.
    return QSize(253, m_container->sizeHint().height() + 25);
}

void CPropertyPage::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    // The scroll area is not set to resize its widget, so the width is passed on by hand. With a
    // viewport of 220 the container still stays at its minimum of 235.
    m_container->resize(event->size().width(), m_container->height());
    m_line->setGeometry(0, 0, 1, height());
    m_line->raise();
}
