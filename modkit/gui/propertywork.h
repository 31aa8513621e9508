// The older property model: a page that knows the property service, editors
// that bind one setting variable of their owner to one item of the page, and
// the list that runs a page's editors together.
#pragma once

#include "modkit/gui/propertyhead.h"
#include "modkit/records/corerecords.h"
#include "modkit/records/propertyrecords.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

class CPropertyWork : public CPropertyHead
{
public:
    CPropertyWork(void* target, void* moduleHandle, void* object, FX_MESSAGE_CALLBACK send);
    ~CPropertyWork() override;
    CPropertyWork(const CPropertyWork&) = delete;
    CPropertyWork& operator=(const CPropertyWork&) = delete;

    // Writes the page and tells the service to show the item again.
    void SetPropertyMessage(int group, int item, const QVariant& value);
    void DeletePagePropertyInMain();
    void setObject(void* object) { m_object = object; }

    void* target() const { return m_target; }
    void* moduleHandle() const { return m_moduleHandle; }
    void* object() const { return m_object; }

private:
    void send(int message, FX_WPARAM wparam, FX_LPARAM lparam);

    void* m_target;
    void* m_moduleHandle;
    void* m_object;
    FX_MESSAGE_CALLBACK m_send;
};

// What the applied page changed: the first flag asks the owner to act; the
// second is a further flag with the same rule.
struct stateChangeProperty
{
    bool changed = false;
    bool changedMore = false;
};

class COneProperty
{
public:
    COneProperty(CPropertyWork* page, int tag, int group, bool notify = false);
    virtual ~COneProperty();
    COneProperty(const COneProperty&) = delete;
    COneProperty& operator=(const COneProperty&) = delete;

    // Page → setting variable.
    virtual void changeValue(QVariant& value, stateChangeProperty& state) = 0;
    virtual int AddProperty(const QString& name, const QString& hint) = 0;
    // Setting variable → page.
    virtual int SetProperty() = 0;
    virtual void inicWidget() {}
    virtual void ReInicWidget() {}

    int group() const { return m_group; }
    int item() const { return m_item; }
    int tag() const { return m_tag; }
    bool notify() const { return m_notify; }

protected:
    CPropertyWork* m_page;
    int m_group;
    int m_tag;
    int m_item = -1;
    bool m_notify;
};

class CListOnePropery
{
public:
    explicit CListOnePropery(CPropertyWork* page);
    ~CListOnePropery();
    CListOnePropery(const CListOnePropery&) = delete;
    CListOnePropery& operator=(const CListOnePropery&) = delete;

    // Takes ownership; answers the new count, or 0 when the editor was not taken.
    int addProperty(COneProperty* editor);
    int setParameters();
    void inicWidget();
    void ReInicWidget();
    void checkParameters(stateChangeProperty& state);
    int count() const { return int(m_editors.size()); }

private:
    CPropertyWork* m_page;
    std::vector<COneProperty*> m_editors;
};

class CBoolProperty : public COneProperty
{
public:
    CBoolProperty(CPropertyWork* page, int tag, int group, bool& variable, const QString& name, const QString& hint);
    void changeValue(QVariant& value, stateChangeProperty& state) override;
    int AddProperty(const QString& name, const QString& hint) override;
    int SetProperty() override;

private:
    bool& m_variable;
};

class CIntProperty : public COneProperty
{
public:
    CIntProperty(CPropertyWork* page, int tag, int group, bool notify, int minimum, int maximum, int* variable,
                 const QString& name, const QString& hint);
    void changeValue(QVariant& value, stateChangeProperty& state) override;
    int AddProperty(const QString& name, const QString& hint) override;
    int SetProperty() override;

private:
    int m_minimum;
    int m_maximum;
    int* m_variable;
};

class CDoubleProperty : public COneProperty
{
public:
    CDoubleProperty(CPropertyWork* page, int tag, int group, bool notify, double* variable, const QString& name,
                    const QString& hint, int decimals);
    void changeValue(QVariant& value, stateChangeProperty& state) override;
    int AddProperty(const QString& name, const QString& hint) override;
    int SetProperty() override;

private:
    double* m_variable;
    int m_decimals;
};

class CIntListProperty : public COneProperty
{
public:
    CIntListProperty(CPropertyWork* page, int tag, int group, bool notify, const QStringList& entries, int* variable,
                     const QString& name, const QString& hint, const QString& third = QString());
    void changeValue(QVariant& value, stateChangeProperty& state) override;
    int AddProperty(const QString& name, const QString& hint) override;
    int SetProperty() override;

private:
    QStringList m_entries;
    int* m_variable;
    QString m_third;
};

class CColorProperty : public COneProperty
{
public:
    CColorProperty(CPropertyWork* page, int tag, int group, bool notify, coreColorPoints* variable, const QString& name,
                   const QString& hint);
    CColorProperty(CPropertyWork* page, int tag, int group, bool notify, long* variable, const QString& name,
                   const QString& hint);
    void changeValue(QVariant& value, stateChangeProperty& state) override;
    int AddProperty(const QString& name, const QString& hint) override;
    int SetProperty() override;

private:
    QColor current() const;

    coreColorPoints* m_pair = nullptr;
    long* m_word = nullptr;
};

// The owner of a "save as default" box: it keeps its current settings as the
// module's defaults when the box is applied ticked.
class CStartParamOwner
{
public:
    virtual ~CStartParamOwner() = default;
    virtual void saveStartParam() = 0;
};

class CDefaultProperty : public COneProperty
{
public:
    // The box is named by the running module's text for the key; a module
    // whose texts name the row by another key passes its own.
    CDefaultProperty(CPropertyWork* page, int tag, int group, CStartParamOwner* owner, const char* key = "QF0259");
    void changeValue(QVariant& value, stateChangeProperty& state) override;
    int AddProperty(const QString& name, const QString& hint) override;
    int SetProperty() override;

private:
    CStartParamOwner* m_owner;
};
