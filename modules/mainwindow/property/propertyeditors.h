// The editors of the plain item types: switch, whole number, text, choice
// list, colour and the area a page's owner fills with a widget of its own.
#pragma once

#include "modules/mainwindow/property/propertyitem.h"

#include <QColor>
#include <QWidget>

// Declares editors that CPropertyGroup::createItem() picks by a record's type and builds in the
// group box. An editor keeps a typed pointer for the record's value beside pointers to its
// widgets, so the record has to outlive it. On apply the page view runs GetItem() through its
// groups, while SetItem() is the way in for a record sent anew. The colour editor and the
// owner-filled area leave GetItem() empty, so that pass changes nothing in their records.
class CFxATopComboBox;
class CFxIntPropSpinBox;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QVBoxLayout;
struct PROPERTY_INT_VALUE;
struct PROPERTY_LIST_VALUE;
struct PROPERTY_STRING_VALUE;
struct PROPERTY_COLOR_VALUE;
struct PROPERTY_BOOLEAN_VALUE;
struct PROPERTY_WIDGET_VALUE;
// A second name for the same struct: a PROPERTY_LIST_VALUE record goes into
// ChangePropertyListItem() without conversion.
typedef PROPERTY_LIST_VALUE LIST_PROPERTY_DATA;

class CPropertyBoolItem : public CPropertyItem
{
public:
    CPropertyBoolItem(CPropertyGroup* group, PROPERTY* item);
    ~CPropertyBoolItem() override;
    void GetItem() override;
    void SetItem(PROPERTY* item) override;
    // The base declares this pure virtual, so the empty body is needed for the class to be created
    // at all; a skin change does nothing here.
    void ApplySkinData() override {}
    std::vector<QWidget*> GetChildrenWidgets() const override;
    QCheckBox* checkBox() const { return m_check; }

private:
    // Points at the value and holds no copy of it. The page view deletes its editors before its
    // copy of the page, and that order has to stay.
    PROPERTY_BOOLEAN_VALUE* m_value;
    QCheckBox* m_check;
};

class CPropertyIntItem : public CPropertyItem
{
public:
    CPropertyIntItem(CPropertyGroup* group, PROPERTY* item);
    ~CPropertyIntItem() override;
    void GetItem() override;
    void SetItem(PROPERTY* item) override;
    void ApplySkinData() override {}
    std::vector<QWidget*> GetChildrenWidgets() const override;
    QLabel* label() const { return m_label; }
    CFxIntPropSpinBox* spinBox() const { return m_spin; }

private:
    PROPERTY_INT_VALUE* m_value;
    QLabel* m_label;
    CFxIntPropSpinBox* m_spin;
    QWidget* m_container;
    QHBoxLayout* m_layout;
};

class CPropertyTextItem : public CPropertyItem
{
public:
    CPropertyTextItem(CPropertyGroup* group, PROPERTY* item);
    ~CPropertyTextItem() override;
    void GetItem() override;
    void SetItem(PROPERTY* item) override;
    void ApplySkinData() override {}
    std::vector<QWidget*> GetChildrenWidgets() const override;
    QLineEdit* lineEdit() const { return m_edit; }

private:
    PROPERTY_STRING_VALUE* m_value;
    QLabel* m_label;
    QLineEdit* m_edit;
};

class CPropertyListItem : public CPropertyItem
{
public:
    CPropertyListItem(CPropertyGroup* group, PROPERTY* item);
    ~CPropertyListItem() override;
    void GetItem() override;
    void SetItem(PROPERTY* item) override;
    void ApplySkinData() override {}
    // The base version does nothing, and of the editors declared here just this one replaces it.
    // Called through a CPropertyItem pointer, it therefore has an effect of its own only for a
    // choice list.
    void Recreate(PROPERTY* item) override;
    std::vector<QWidget*> GetChildrenWidgets() const override;
    CFxATopComboBox* comboBox() const { return m_combo; }

    // Replaces the target's choices by copies of the source's, with the first
    // one selected; 1 for a missing record or a count outside 0..10000.
    static int ChangePropertyListItem(LIST_PROPERTY_DATA* target, const LIST_PROPERTY_DATA* source);

private:
    void fill();

    LIST_PROPERTY_DATA* m_value;
    QLabel* m_label;
    CFxATopComboBox* m_combo;
    QVBoxLayout* m_layout;
};

// Declared ahead because the two classes point at each other: the swatch at its editor, the editor
// at its swatch.
class CPropertyColorItem;

// The colour swatch of a colour setting; a click opens the colour dialog.
class CColorPreviewFrame : public QWidget
{
public:
    CColorPreviewFrame(QWidget* parent, CPropertyColorItem* item);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    CPropertyColorItem* m_item;
};

// Carries Q_OBJECT, which the other editors here do without, because it declares a slot.
class CPropertyColorItem : public CPropertyItem
{
    Q_OBJECT

public:
    CPropertyColorItem(CPropertyGroup* group, PROPERTY* item);
    ~CPropertyColorItem() override;
    // Empty, so the group's collecting pass leaves the colour record as it is; a newly picked
    // colour cannot count on that pass to reach the record.
    void GetItem() override {}
    void SetItem(PROPERTY* item) override;
    void ApplySkinData() override {}
    std::vector<QWidget*> GetChildrenWidgets() const override;
    CColorPreviewFrame* swatch() const { return m_swatch; }

public slots:
    void OnBnClickedChangeColor();

private:
    void paintSwatch(const QColor& colour);

    PROPERTY_COLOR_VALUE* m_value;
    QWidget* m_container;
    QHBoxLayout* m_layout;
    QLabel* m_label;
    CColorPreviewFrame* m_swatch;
};

// The area of a Widget item, sized for the owner's own widget.
class CUserWidget : public QWidget
{
public:
    CUserWidget(QWidget* parent, int width, int height);
    QSize sizeHint() const override;

private:
    int m_width;
    int m_height;
};

// Edits no value itself but offers an area to the page's owner. CEditTypeLot shows the other side:
// it takes the area's widget from the record's window field and creates its form there.
class CPropertyUserWidget : public CPropertyItem
{
public:
    // Throws when the item has no value block.
    CPropertyUserWidget(CPropertyGroup* group, PROPERTY* item);
    ~CPropertyUserWidget() override;
    // Nothing to collect: the owner reads its own widget, as CEditTypeLot::changeValue() does with
    // the proxy form.
    void GetItem() override {}
    void SetItem(PROPERTY* item) override;
    void ApplySkinData() override {}
    std::vector<QWidget*> GetChildrenWidgets() const override;
    CUserWidget* host() const { return m_host; }

    // Equal to CEditTypeLot::Width. A group box is fixed at 240 with a left layout margin of 9,
    // which leaves at most 231, so an area of 205 fits.
    enum { HostWidth = 205 };

private:
    PROPERTY_WIDGET_VALUE* m_value;
    CUserWidget* m_host = nullptr;
};
