// The module-side view of one node of an XML document that the core holds:
// its attributes and child list copied locally, typed readers and writers,
// and child nodes opened as objects of their own.
#pragma once

#include "modkit/records/corerecords.h"
#include "modkit/records/xmlrecords.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <set>
#include <vector>

class CFxFontBase;
struct coreDemandsIndicator;
struct fxDataPointArray;

// One parameter as the module keeps it; ordered by name.
class CCoreSzItem
{
public:
    CCoreSzItem() = default;
    CCoreSzItem(const QString& name_, const QString& value_, void* node_) : name(name_), value(value_), node(node_) {}
    // The value and node take no part in the order, so a set holds at most one item per name and a
    // changed value has to replace the old item.
    bool operator<(const CCoreSzItem& other) const { return name < other.name; }

    QString name;
    QString value;
    // Handle the core gave for this entry, or the owning node for an attribute set locally.
    // getNode opens a child through it; the item does not free it.
    void* node = nullptr;
};

// One instance stands for one node at a time. A default-constructed one has no callback: its
// readers return defaults and its writers change just the local copy until inicParameters attaches
// it.
class CXMLWorkData
{
public:
    CXMLWorkData();
    CXMLWorkData(void* core, void* document, void* node, FX_MESSAGE_CALLBACK send);
    CXMLWorkData(void* core, void* document, const char* name, FX_MESSAGE_CALLBACK send);
    ~CXMLWorkData();

    // The two overloads differ in the third argument alone, so a literal nullptr there is
    // ambiguous and must be cast to the type meant.
    int inicParameters(void* core, void* document, void* node, FX_MESSAGE_CALLBACK send);
    int inicParameters(void* core, void* document, const char* name, FX_MESSAGE_CALLBACK send);

    int readParameters();
    int writeParameters() const;
    void clearNode();
    int getCountParamsInTag() const;
    void fillNodeData(coreSzNode& record) const;

    QString& readString(const char* name, const QString& defaultValue, QString& target) const;
    unsigned short* readString(const char* name, const unsigned short* defaultValue, unsigned short* target,
                               int n) const;
    char* readString(const char* name, const char* defaultValue, char* target, int n) const;
    int readInteger(const char* name, int defaultValue) const;
    qint64 readInt64(const char* name, qint64 defaultValue) const;
    bool readBool(const char* name, bool defaultValue) const;
    double readDouble(const char* name, double defaultValue) const;
    float readFloat(const char* name, float defaultValue) const;
    QColor readColor(const char* name, const QColor& defaultValue) const;
    QColor readColorString(const char* name, const QColor& defaultValue) const;

    int writeString(const char* name, const QString& value);
    int writeString(const char* name, const unsigned short* value);
    int writeString(const char* name, const char* value);
    int writeInteger(const char* name, int value);
    int writeInt64(const char* name, qint64 value);
    int writeBool(const char* name, bool value);
    int writeDouble(const char* name, double value, int precision);
    int writeFloat(const char* name, float value, int precision);
    int writeColor(const char* name, const QColor& value);

    int writeHeadNode(void* interfaceHandle);
    int readHeadNode(char* type, char* owner, char* name) const;

    // Identity of an array's output line: enough to ask for the same array
    // again (CORE_CREATE_DPA) and to find the line in it.
    int writeDpaInfo(fxDataPointArray* line);
    int readDpaInfo(coreDemandsIndicator* target, int* lineNumber) const;

    // The caller owns the returned object and must delete it; null means no node was made. mode is
    // handed to the core as the request's force field.
    CXMLWorkData* createNode(const char* name, int mode);
    // Call this first, then getNextNode until it returns null. Each object returned belongs to the
    // caller.
    CXMLWorkData* getFirstNode(const char* name) const;
    CXMLWorkData* getNode() const;
    CXMLWorkData* getNextNode() const;

    int writeFont(const char* name, const QFont& font);
    QFont readFont(const char* name, const QFont& defaultValue);
    // Fonts kept with the size the program asked for.
    int writeFont(const char* name, const CFxFontBase& font);
    void readFont(const char* name, CFxFontBase& target, const CFxFontBase& defaultValue);

    void* document() const { return m_document; }
    void* node() const { return m_node; }
    // Refers to the live list, so references and iterators into it end with the next
    // readParameters or clearNode.
    const std::vector<CCoreSzItem>& children() const { return m_children; }
    const std::set<CCoreSzItem>& attributes() const { return m_attributes; }

private:
    const CCoreSzItem* findAttribute(const char* name) const;
    bool attributeText(const char* name, QString& text) const;
    void setAttribute(const char* name, const QString& value);
    int send(int message, FX_WPARAM wparam, FX_LPARAM lparam) const;

    // The document, node and core pointers are borrowed: the destructor frees none of them, so
    // they must stay valid while this object sends messages.
    void* m_document = nullptr;
    void* m_node = nullptr;
    void* m_core = nullptr;
    FX_MESSAGE_CALLBACK m_send = nullptr;
    std::vector<CCoreSzItem> m_children;
    std::set<CCoreSzItem> m_attributes;
    // Index into m_children, from 0 up to its size, where the size means no match. It is mutable
    // because searching is const, so two interleaved searches on one object disturb each other.
    mutable size_t m_cursor = 0;
    mutable QString m_searchName;
};
