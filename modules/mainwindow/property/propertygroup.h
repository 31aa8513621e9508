// One group of a settings page: a flat group box holding one editor per item
// of the group, bound to the group record in the page view's copy.
#pragma once

#include <QGroupBox>

#include <vector>

class CPropertyItem;
class CPropertyPage;
struct PROPERTY;
struct PROPERTY_GROUP;

class CPropertyGroup : public QGroupBox
{
    Q_OBJECT

public:
    CPropertyGroup();
    // Throws when an editor cannot be built; nothing built stays behind.
    CPropertyGroup(PROPERTY_GROUP* group, CPropertyPage* view, const QString& name);
    ~CPropertyGroup() override;

    // A new editor for the item's type, or null for no item or an unknown type.
    CPropertyItem* createItem(PROPERTY* item);
    void createListProperty();
    void clearListGroup();
    void GetItem();
    void ApplySkinData();
    // Takes the enabled flag of group into the box and its record.
    void Recreate(const PROPERTY_GROUP* group);
    bool isIdenticalGroup(const PROPERTY* item) const;
    bool isIdenticalGroups(const PROPERTY_GROUP* group) const;
    bool IsEnable() const;
    CPropertyItem* findProperty(const PROPERTY* item) const;
    const std::vector<CPropertyItem*>& items() const { return m_items; }
    PROPERTY_GROUP* group() const { return m_group; }

    QSize sizeHint() const override;

private:
    PROPERTY_GROUP* m_group = nullptr;
    CPropertyPage* m_view = nullptr;
    std::vector<CPropertyItem*> m_items;
};
