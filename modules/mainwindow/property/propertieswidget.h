// The Properties page of the task panel: shows one module's settings page
// (groups of typed items) on a copy of its own. Apply hands the edited copy
// back to the page's owner; Cancel puts the editors back to the copy and
// sends nothing.
#pragma once

#include "modkit/gui/propertyhead.h"

#include <QFrame>
#include <QList>

#include <memory>

class CPropertyPage;
class QLabel;
class QPushButton;
class QVBoxLayout;

class CPropertiesWidget : public QFrame
{
    Q_OBJECT

public:
    CPropertiesWidget(QWidget* parent, CPropertyHead* head, PROPERTY_PAGE* page);
    ~CPropertiesWidget() override;

    // Shows a copy of page; the same page shown already is built again only
    // when rebuild is set. head is not kept.
    void raisePropertyPage(CPropertyHead* head, const PROPERTY_PAGE* page, bool rebuild);
    void clearPropertyPage();
    void ReshowPropertyItem(const PROPERTY_PAGE* page, const PROPERTY* item);
    void RecreatePropertyItem(const PROPERTY_PAGE* page, const PROPERTY* item);
    void RecreatePropertyGroup(const PROPERTY_PAGE* page, const PROPERTY_GROUP* group);
    void hidePropertyPage(const PROPERTY_PAGE* page, const ConfirmChange* confirm);
    bool isShowNowProperty(const PROPERTY_PAGE* page) const;
    void SetTabOrders();
    void ApplySkinData();

    // The copy being edited; null when nothing is shown.
    const CPropertyHead* shownPage() const;
    CPropertyPage* view() const { return m_view; }
    QPushButton* applyButton() const { return m_apply; }
    QPushButton* cancelButton() const { return m_cancel; }
    QWidget* editor(int group, int item) const;

public slots:
    void apply();
    void cancel();

private:
    void handBack(int32_t applyFlag);
    static bool samePage(const PROPERTY_PAGE& a, const PROPERTY_PAGE& b);

    CPropertyPage* m_view = nullptr;
    QVBoxLayout* m_layout = nullptr;
    QLabel* m_caption = nullptr;
    QLabel* m_nothing = nullptr;
    QPushButton* m_apply = nullptr;
    QPushButton* m_cancel = nullptr;
};
