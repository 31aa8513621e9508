// The base of the editors of one settings item: bound to the item's value
// block in the property service's copy of the page, it builds its widgets in
// the group box, writes the edited value into the block when the page is
// applied and shows a value the page's owner sends anew.
#pragma once

#include "modkit/text/helpers.h"

#include <QFontMetrics>
#include <QObject>
#include <QString>

#include <vector>

class CPropertyGroup;
class QWidget;
struct PROPERTY;

class CPropertyItem : public QObject
{
public:
    CPropertyItem(CPropertyGroup* group, PROPERTY* item);
    ~CPropertyItem() override;

    virtual void GetItem() = 0;
    virtual void SetItem(PROPERTY* item) = 0;
    virtual void ApplySkinData() = 0;
    virtual void Recreate(PROPERTY* item);
    virtual std::vector<QWidget*> GetChildrenWidgets() const = 0;

    int isIdenticalProperty(const PROPERTY* item) const;

    PROPERTY* property() const { return m_item; }
    const QString& name() const { return m_name; }
    const QString& hint() const { return m_hint; }

protected:
    // The item's value block when the record and the block exist, and the
    // record carries type.
    void* block(unsigned type) const;
    static bool carries(const PROPERTY* item, unsigned type);
    // The group box's vertical layout, null without one.
    void addToGroup(QWidget* widget) const;

    CPropertyGroup* m_group;
    QString m_name;
    QString m_hint;
    PROPERTY* m_item;
};

// Cuts a label's text to its current width less margin, with "..." at the
// end and the full text as its tool tip, when the text does not fit.
template <typename Widget> void TuneWidgetWidth(Widget* widget, int margin)
{
    const int width = widget->width() - margin;
    const QFontMetrics metrics(widget->font());
    const QString text = widget->text();
    if (metrics.horizontalAdvance(text) > width) {
        widget->setToolTip(text);
        widget->setText(CutString(text, width, metrics));
    }
}
