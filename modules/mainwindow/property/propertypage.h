// The view of one settings page that both property hosts put on screen (the
// task panel's Properties page and the modal property dialog): a scroll area
// with one group box per group and one editor per item, bound to a copy of
// the page that the view owns. The caller's page is never edited.
#pragma once

#include "modkit/gui/propertyhead.h"

#include <QScrollArea>

#include <vector>

class CPropertyGroup;
class CPropertyItem;
class QVBoxLayout;

class CPropertyPage : public QScrollArea
{
    Q_OBJECT

public:
    // Builds the view of a copy of page; throws when an editor cannot be
    // built (a Widget item without its value block).
    CPropertyPage(const CPropertyHead& page, QWidget* parent);
    ~CPropertyPage() override;

    // The view's copy: the values the editors were built from, and after
    // GetItem() the values they show.
    CPropertyHead& head() { return m_head; }
    const CPropertyHead& head() const { return m_head; }
    QWidget* container() const { return m_container; }
    const std::vector<CPropertyGroup*>& groups() const { return m_groups; }
    // The one-pixel line along the left edge.
    QWidget* leftLine() const { return m_line; }

    void GetItem();
    void ApplySkinData();
    void createListGroup();
    void clearListGroup();
    CPropertyGroup* findGroup(const PROPERTY_GROUP* group) const;
    CPropertyItem* findProperty(const PROPERTY* item) const;
    bool IsAllGroupsDisabled() const;
    std::vector<QWidget*> GetItemsWidgets() const;

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CPropertyHead m_head;
    QWidget* m_container = nullptr;
    QVBoxLayout* m_layout = nullptr;
    std::vector<CPropertyGroup*> m_groups;
    int m_spacing = 0;
    QWidget* m_line = nullptr;
};
