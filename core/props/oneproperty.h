// The core's property editors: each binds one item of a settings page to one
// variable of the page's owner. The family derives from the kit's editor
// base, whose ReInicWidget runs the core's RefreshProperty.
#pragma once

#include "core/props/horizlinelist.h"
#include "modkit/gui/propertywork.h"
#include "modkit/records/dparecords.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <functional>

class QWidget;

namespace coreprop {

class CFxLineProp;
class CPropertyTable;

class COneProperty : public ::COneProperty
{
public:
    COneProperty(CPropertyWork* page, int code, int group, bool notify) : ::COneProperty(page, code, group, notify) {}
    void ReInicWidget() override { RefreshProperty(); }
    // Writes the variable's value into the page and asks the page service to
    // show the item again.
    virtual void RefreshProperty() = 0;

protected:
    // The host widget of this editor's Widget item, when the page service has
    // made it and it is a widget of this application; else null.
    QWidget* widgetHost(int* width, int* height) const;
};

class CIntProperty : public COneProperty
{
public:
    CIntProperty(CPropertyWork* page, int code, int group, bool notify, int minimum, int maximum, int* target,
                 const QString& name, const QString& hint);
    void changeValue(QVariant& value, stateChangeProperty& state) override;
    int AddProperty(const QString& name, const QString& hint) override;
    int SetProperty() override;
    void RefreshProperty() override;

private:
    int m_minimum;
    int m_maximum;
    int* m_target;
};

class CColorProperty : public COneProperty
{
public:
    CColorProperty(CPropertyWork* page, int code, int group, bool notify, long* colour, const QString& name,
                   const QString& hint);
    CColorProperty(CPropertyWork* page, int code, int group, bool notify, coreColorPoints* pair, const QString& name,
                   const QString& hint);
    void changeValue(QVariant& value, stateChangeProperty& state) override;
    int AddProperty(const QString& name, const QString& hint) override;
    int SetProperty() override;
    void RefreshProperty() override;

private:
    QColor current() const;

    long* m_colour = nullptr;
    coreColorPoints* m_pair = nullptr;
};

class CDoubleProperty : public COneProperty
{
public:
    CDoubleProperty(CPropertyWork* page, int code, int group, bool notify, double* target, const QString& name,
                    const QString& hint);
    void changeValue(QVariant& value, stateChangeProperty& state) override;
    int AddProperty(const QString& name, const QString& hint) override;
    int SetProperty() override;
    void RefreshProperty() override;

private:
    double* m_target;
};

// A box that sets defaults: ticked and applied, it clears itself again.
class CDefaultProperty : public COneProperty
{
public:
    CDefaultProperty(CPropertyWork* page, int code, int group, void* object);
    void changeValue(QVariant& value, stateChangeProperty& state) override;
    int AddProperty(const QString& name, const QString& hint) override;
    int SetProperty() override;
    void RefreshProperty() override;

private:
    void* m_object;
};

// The target is one above the chosen position.
class CIntListProperty : public COneProperty
{
public:
    CIntListProperty(CPropertyWork* page, int code, int group, bool notify, const QStringList& choices, int* target,
                     const QString& name, const QString& hint, const QString& third = QString());
    void changeValue(QVariant& value, stateChangeProperty& state) override;
    int AddProperty(const QString& name, const QString& hint) override;
    int SetProperty() override;
    void RefreshProperty() override;

private:
    int position() const;

    QStringList m_choices;
    QString m_third;
    int* m_target;
};

// The target is the code of the chosen position.
class CIntListToListProperty : public COneProperty
{
public:
    CIntListToListProperty(CPropertyWork* page, int code, int group, bool notify, const QStringList& choices,
                           const int32_t* codes, int count, int* target, const QString& name, const QString& hint);
    ~CIntListToListProperty() override;
    void changeValue(QVariant& value, stateChangeProperty& state) override;
    int AddProperty(const QString& name, const QString& hint) override;
    int SetProperty() override;
    void RefreshProperty() override;
    int getStrForCode() const;

private:
    QStringList m_choices;
    int* m_target;
    int32_t* m_codes = nullptr;
    int m_codeCount = 0;
};

// The target is a pen-style code, 0 (no line) to 5, chosen by its text.
class CTypeLineListProperty : public COneProperty
{
public:
    CTypeLineListProperty(CPropertyWork* page, int code, int group, bool notify, const QStringList& choices,
                          int* target, const QString& name, const QString& hint);
    void changeValue(QVariant& value, stateChangeProperty& state) override;
    int AddProperty(const QString& name, const QString& hint) override;
    int SetProperty() override { return 0; }
    void RefreshProperty() override {}

private:
    QStringList m_choices;
    int* m_target;
};

#pragma pack(push, 1)
// One price field offered by CFieldListProperty.
struct FieldListEntry
{
    char name[256];
    int32_t code;
    char reserved[8];
};
#pragma pack(pop)
static_assert(sizeof(FieldListEntry) == 268, "FieldListEntry");

class CFieldListProperty : public COneProperty
{
public:
    // The table is the caller's and must outlive the editor.
    CFieldListProperty(CPropertyWork* page, int code, int group, bool notify, const FieldListEntry* fields, int count,
                       int* target, const QString& name, const QString& hint);
    void changeValue(QVariant& value, stateChangeProperty& state) override;
    int AddProperty(const QString& name, const QString& hint) override;
    int SetProperty() override;
    void RefreshProperty() override;

private:
    int position() const;

    QStringList m_choices;
    int* m_target;
    const FieldListEntry* m_fields;
    int m_count;
};

// A check box that stands for one of two integers; it never reports a change.
class CCheckIntProperty : public COneProperty
{
public:
    CCheckIntProperty(CPropertyWork* page, int code, int group, bool notify, int* target, int on, int off,
                      const QString& name, const QString& hint);
    void changeValue(QVariant& value, stateChangeProperty& state) override;
    int AddProperty(const QString& name, const QString& hint) override;
    int SetProperty() override { return 0; }
    void RefreshProperty() override;

private:
    int m_on;
    int m_off;
    int* m_target;
};

// The levels table in a Widget item.
class CControlLineProperty : public COneProperty
{
public:
    CControlLineProperty(CPropertyWork* page, int code, int group, CHorizLineList* levels, const QString& name,
                         const QString& hint);
    ~CControlLineProperty() override;
    void changeValue(QVariant& value, stateChangeProperty& state) override;
    int AddProperty(const QString& name, const QString& hint) override;
    int SetProperty() override;
    void inicWidget() override;
    void RefreshProperty() override;
    // Called by the table when it is destroyed.
    void tableGone() { m_table = nullptr; }
    CPropertyTable* table() const { return m_table; }

private:
    CHorizLineList* m_levels;
    CPropertyTable* m_table = nullptr;
};

// The line editor in a Widget item.
class CEditTypeShow : public COneProperty
{
public:
    // Throws "Error memo in CEditTypeShow" when the copy of the line pointers
    // cannot be made.
    CEditTypeShow(CPropertyWork* page, int code, int group, fxDataPointArray** lines, int count, const QString& name,
                  const QString& hint);
    ~CEditTypeShow() override;
    void changeValue(QVariant& value, stateChangeProperty& state) override;
    int AddProperty(const QString& name, const QString& hint) override;
    int SetProperty() override { return 0; }
    void inicWidget() override;
    void RefreshProperty() override;
    // Called by the widget when it is destroyed.
    void widgetGone() { m_widget = nullptr; }
    CFxLineProp* widget() const { return m_widget; }

    // Where the copy of the line pointers comes from; a test makes it fail.
    static std::function<fxDataPointArray**(int count)>& allocator();

private:
    fxDataPointArray** m_lines = nullptr;
    int m_count = 0;
    CFxLineProp* m_widget = nullptr;
};

// Texts of codes: each writes the text into the string and returns it.
QString& getMovCode(QString& text, int code);
QString& getTypeShowLine(QString& text, int code);
QString& getFieldForCode(QString& text, int code);
// "OPEN", "HIGH", "LOW", "CLOSE" or "VALUE" in any letter case.
bool isCandleFieldName(const char* name);

} // namespace coreprop
