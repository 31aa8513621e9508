// The view of one settings page that both property hosts put on screen (the
// task panel's Properties page and the modal property dialog): a scroll area
// with one group box per group and one editor per item, bound to a copy of
// the page that the view owns. The caller's page is never edited.
#pragma once

#include "modkit/gui/propertyhead.h"

#include <QList>
#include <QScrollArea>
#include <QVariant>

class CPropertyPage : public QScrollArea
{
    Q_OBJECT

public:
    // Builds the view of a copy of page.
    CPropertyPage(const PROPERTY_PAGE& page, QWidget* parent);
    ~CPropertyPage() override;

    // The view's copy: the values the editors were built from, and after
    // GetItem() the values they show.
    CPropertyHead& head() { return m_head; }
    const CPropertyHead& head() const { return m_head; }

    // Takes the editors' values into the copy.
    void GetItem();
    // Shows the copy's values again in every editor (or one item's).
    void showValues();
    void showValue(int group, int item);
    // True when no group is enabled (also for a page without groups).
    bool IsAllGroupsDisabled() const;
    QWidget* editor(int group, int item) const;
    // The editors in page order.
    QList<QWidget*> GetItemsWidgets() const;

private:
    struct Editor
    {
        int group;
        int item;
        QWidget* widget;
    };
    void build();
    void showValue(const Editor& editor);
    QVariant editedValue(const Editor& editor) const;

    CPropertyHead m_head;
    QList<Editor> m_editors;
};
