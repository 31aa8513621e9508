// The Properties page of the task panel: shows one module's settings page on
// a copy of its own, with a caption and an Apply button that hands the edited
// copy back to the page's owner. A page left without Apply is reported to its
// owner as not applied.
#pragma once

#include <QFrame>
#include <QPushButton>

class CPropertiesWidget;
class CPropertyHead;
class CPropertyPage;
class QLabel;
struct ConfirmChange;
struct PROPERTY;
struct PROPERTY_GROUP;
struct PROPERTY_PAGE;

// Apply on Enter or Return only: Space does not press it.
class CPropPushButton : public QPushButton
{
    Q_OBJECT

public:
    CPropPushButton(const QString& text, CPropertiesWidget* owner);

protected slots:
    void keyPressEvent(QKeyEvent* event) override;

private:
    CPropertiesWidget* m_owner;
};

class CPropertiesWidget : public QFrame
{
    Q_OBJECT

public:
    CPropertiesWidget(QWidget* parent, CPropertyHead* head, PROPERTY_PAGE* page);
    ~CPropertiesWidget() override;

    // Shows a view of head; page is the owner's record, its identity. The
    // page shown already is built again only when force is set.
    void raisePropertyPage(CPropertyHead* head, PROPERTY_PAGE* page, bool force);
    void clearPropertyPage();
    void hidePropertyPage(const PROPERTY_PAGE* page, const ConfirmChange* confirm);
    int isShowNowProperty(const PROPERTY_PAGE* page) const;
    void RecreatePropertyGroup(const PROPERTY_PAGE* page, PROPERTY_GROUP* group);
    void RecreatePropertyItem(const PROPERTY_PAGE* page, PROPERTY* item);
    void ReshowPropertyItem(const PROPERTY_PAGE* page, PROPERTY* item);
    void ApplySkinData();
    void SetTabOrders();
    void SendMessageOfType(int kind);
    void OnChangeShowHideStateOfEmptyPage(bool empty);

    CPropertyPage* view() const { return m_view; }
    const PROPERTY_PAGE* shownPage() const { return m_page; }
    QPushButton* applyButton() const { return m_apply; }
    QLabel* caption() const { return m_caption; }
    QLabel* hint() const { return m_hint; }
    // The widget of an editor by group and item position, for look-ups.
    QWidget* editor(int group, int item) const;
    // The height that shows the whole page with Apply below it; 0 without
    // a page.
    int neededHeight() const;
    // The floating window that holds the panel grows to show the whole
    // page, within the screen's free area; any other holder is left alone.
    void fitWindow();

public slots:
    void OnBnClickedApply();

protected slots:
    void UpdateWidget();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layOut();
    void retireView();

    QLabel* m_caption = nullptr;
    QLabel* m_hint = nullptr;
    CPropPushButton* m_apply = nullptr;
    CPropertyPage* m_view = nullptr;
    const PROPERTY_PAGE* m_page = nullptr;
    QFrame* m_top = nullptr;
    QFrame* m_bottom = nullptr;
};
