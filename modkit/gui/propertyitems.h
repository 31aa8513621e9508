// Typed views of one property item: its raw value block read as a QVariant
// and written from one, and deep copies of the item with its block. A view
// either borrows the caller's record (writes change the page in place) or
// owns a copy of it.
#pragma once

#include "modkit/records/propertyrecords.h"

#include <QVariant>

#include <exception>
#include <string>

class PropertyException : public std::exception
{
public:
    explicit PropertyException(const std::string& text) : m_text(text) {}
    const char* what() const noexcept override { return m_text.c_str(); }

private:
    std::string m_text;
};

class CPropertyParamItem
{
public:
    virtual ~CPropertyParamItem();
    CPropertyParamItem(const CPropertyParamItem&) = delete;
    CPropertyParamItem& operator=(const CPropertyParamItem&) = delete;

    virtual QVariant GetPropertyItem() const = 0;
    virtual void SetProperty(const QVariant& value) = 0;
    // Size in bytes of the type's value block.
    virtual int GetLenItems() const = 0;

    PROPERTY* record() const { return m_record; }
    bool isBorrowed() const { return m_borrowed; }
    // Hands the record and its block over to the caller: the view frees nothing.
    void setBorrowed(bool borrowed) { m_borrowed = borrowed; }

    // The texts a view raises, by condition.
    struct Texts
    {
        const char* noBlockMemory;
        const char* wrongTypeBorrowing;
        const char* wrongTypeOwning;
        const char* setWithoutBlock;
        const char* setWrongType;
        const char* getWithoutBlock; // null: a default value instead
    };

protected:
    // Borrowing view of the caller's record.
    CPropertyParamItem(PROPERTY* record, uint32_t type, const Texts& texts);
    // Owning view: a copy of the record and of its value block of blockSize
    // bytes (a list also copies its entry table).
    CPropertyParamItem(const PROPERTY& source, uint32_t type, const Texts& texts, size_t blockSize);

    template <typename Block> Block* block() const { return static_cast<Block*>(m_block); }
    [[noreturn]] void raise(const char* text) const;
    void requireBlockForSet() const;

    PROPERTY* m_record = nullptr;
    bool m_borrowed = true;
    void* m_block = nullptr;
    const Texts& m_texts;

private:
    void freeOwned();
};

class CPropertyParamInt : public CPropertyParamItem
{
public:
    explicit CPropertyParamInt(PROPERTY* record);
    explicit CPropertyParamInt(const PROPERTY& source);
    QVariant GetPropertyItem() const override;
    void SetProperty(const QVariant& value) override;
    int GetLenItems() const override { return int(sizeof(PROPERTY_INT_VALUE)); }
};

class CPropertyParamDouble : public CPropertyParamItem
{
public:
    explicit CPropertyParamDouble(PROPERTY* record);
    explicit CPropertyParamDouble(const PROPERTY& source);
    QVariant GetPropertyItem() const override;
    void SetProperty(const QVariant& value) override;
    int GetLenItems() const override { return int(sizeof(PROPERTY_DOUBLE_VALUE)); }
};

class CPropertyParamString : public CPropertyParamItem
{
public:
    explicit CPropertyParamString(PROPERTY* record);
    explicit CPropertyParamString(const PROPERTY& source);
    QVariant GetPropertyItem() const override;
    void SetProperty(const QVariant& value) override;
    int GetLenItems() const override { return int(sizeof(PROPERTY_STRING_VALUE)); }
};

class CPropertyParamColor : public CPropertyParamItem
{
public:
    explicit CPropertyParamColor(PROPERTY* record);
    explicit CPropertyParamColor(const PROPERTY& source);
    QVariant GetPropertyItem() const override;
    void SetProperty(const QVariant& value) override;
    int GetLenItems() const override { return int(sizeof(PROPERTY_COLOR_VALUE)); }
};

class CPropertyParamFont : public CPropertyParamItem
{
public:
    explicit CPropertyParamFont(PROPERTY* record);
    explicit CPropertyParamFont(const PROPERTY& source);
    QVariant GetPropertyItem() const override;
    void SetProperty(const QVariant& value) override;
    int GetLenItems() const override { return int(sizeof(PROPERTY_FONT_VALUE)); }
};

class CPropertyParamList : public CPropertyParamItem
{
public:
    explicit CPropertyParamList(PROPERTY* record);
    explicit CPropertyParamList(const PROPERTY& source);
    ~CPropertyParamList() override;
    QVariant GetPropertyItem() const override;
    void SetProperty(const QVariant& value) override;
    int GetLenItems() const override { return int(sizeof(PROPERTY_LIST_VALUE)); }
};

// The date-time word of a page item: its moment in seconds since 1970 (-1
// for a word marked as not holding one), and the store of a moment (false,
// and the mark, for one the word cannot hold).
qint64 propertySeconds(const PROPERTY_DATETIME_VALUE& value);
bool storePropertySeconds(PROPERTY_DATETIME_VALUE& value, qint64 seconds);

class CPropertyParamDateTime : public CPropertyParamItem
{
public:
    explicit CPropertyParamDateTime(PROPERTY* record);
    explicit CPropertyParamDateTime(const PROPERTY& source);
    QVariant GetPropertyItem() const override;
    void SetProperty(const QVariant& value) override;
    int GetLenItems() const override { return int(sizeof(PROPERTY_DATETIME_VALUE)); }
};

class CPropertyParamBoolean : public CPropertyParamItem
{
public:
    explicit CPropertyParamBoolean(PROPERTY* record);
    explicit CPropertyParamBoolean(const PROPERTY& source);
    QVariant GetPropertyItem() const override;
    void SetProperty(const QVariant& value) override;
    int GetLenItems() const override { return int(sizeof(PROPERTY_BOOLEAN_VALUE)); }
};

class CPropertyParamWidget : public CPropertyParamItem
{
public:
    explicit CPropertyParamWidget(PROPERTY* record);
    explicit CPropertyParamWidget(const PROPERTY& source);
    QVariant GetPropertyItem() const override { return QVariant(); }
    void SetProperty(const QVariant&) override {}
    int GetLenItems() const override { return int(sizeof(PROPERTY_WIDGET_VALUE)); }
};

// Copies text into a UTF-16 field of `units` units: at most maxChars units
// and always a terminator; the rest of the field is zero.
void copyPropertyText(unsigned short* field, int units, const QString& text, int maxChars);
