// The module-side owner and builder of one property page: groups, typed
// items with their value blocks, deep copies, and one item's value as a
// QVariant through the typed views.
#pragma once

#include "modkit/gui/propertyitems.h"
#include "modkit/records/propertyrecords.h"

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QStringList>
#include <QVariant>

// Works on one PROPERTY_PAGE held by value. Copying is spelled out for both a head and a bare page
// as source, because property records point to separately allocated value blocks, and a memberwise
// copy would leave two pages sharing one block.
class CPropertyHead
{
public:
    CPropertyHead();
    CPropertyHead(const unsigned short* name, const unsigned short* description, const unsigned short* caption,
                  const CORE_OBJECT_SYSTEM& owner);
    // Explicit, so a bare page does not silently turn into a head when passed as an argument;
    // assignment from a page needs no cast.
    explicit CPropertyHead(const PROPERTY_PAGE& source);
    CPropertyHead(const CPropertyHead& source);
    CPropertyHead& operator=(const PROPERTY_PAGE& source);
    CPropertyHead& operator=(const CPropertyHead& source);
    virtual ~CPropertyHead();

    int ReInicDatePage(const QString& name, const QString& description, const QString& caption,
                       const CORE_OBJECT_SYSTEM& owner);
    void ReNameDatePage(const QString& name);
    void getInterface(CORE_OBJECT_SYSTEM& owner) const;

    int CreatePropertyGroup(const QString& name);
    int addGroup(const PROPERTY_GROUP& group);
    PROPERTY_GROUP* getPropertyGroup(int group) const;
    int getCountPropertyInGroup(int group) const;
    PROPERTY* getPropertyItem(int group, int item) const;

    int AddPropertyIntItem(int group, const unsigned short* name, const unsigned short* hint, int value, int minimum,
                           int maximum, bool disabled);
    // The bool before decimals has no name in this declaration and is easily confused with the
    // trailing disabled flag, as the compiler accepts either order.
    int AddPropertyDoubleItem(int group, const unsigned short* name, const unsigned short* hint, double value, bool,
                              int decimals, bool disabled);
    int AddPropertyTextItem(int group, const unsigned short* name, const unsigned short* hint,
                            const unsigned short* text);
    int AddPropertyColorItem(int group, const unsigned short* name, const unsigned short* hint, const QColor& colour);
    int AddPropertyFontItem(int group, const unsigned short* name, const unsigned short* hint, const QFont& font);
    int AddPropertyListItem(int group, const unsigned short* name, const unsigned short* hint,
                            const QStringList& entries, int selected);
    int AddPropertyDateTimeItem(int group, const unsigned short* name, const unsigned short* hint,
                                const QDateTime& moment);
    int AddPropertyBoolItem(int group, const unsigned short* name, const unsigned short* hint, bool value);
    int AddPropertyWidget(int group, const unsigned short* name, const unsigned short* hint, int width, int height);

    int addProperty(int group, const PROPERTY& record);
    static PROPERTY* copyProperty(const PROPERTY* record);
    // The typed views come in two forms: one borrows the record and writes straight into its
    // block, so it must not outlive it; the other works on its own copy, and changes to that do
    // not reach the source.
    static CPropertyParamItem* createData(PROPERTY* record, bool copy);

    QVariant GetPropertyItem(int group, int item) const;
    // The variant must carry a type the item's view accepts: a List takes an int index or an
    // entry's text, a Color takes an int or a QColor.
    PROPERTY* SetProperty(int group, int item, const QVariant& value);
    // Replaces a List item's entries with the first count of them; a count
    // outside 0..entries.size() is refused.
    int ChangePropertyListItem(int item, int group, const QStringList& entries, int count);

    int CopyPage(const PROPERTY_PAGE& source);
    static int CopyGroup(const LIST_PROPERTY& source, LIST_PROPERTY& target, int group);
    void CopyWidgetParam(PROPERTY_PAGE& other) const;
    void freeMemoAllGroup();
    static void freeMemoAllProperty(LIST_PROPERTY& list);

    // Hands out the page itself, not a copy: the reference is valid as long as the head lives, and
    // writes through it bypass the methods above.
    PROPERTY_PAGE& page() { return m_page; }
    const PROPERTY_PAGE& page() const { return m_page; }

private:
    PROPERTY_PAGE m_page;
};
