// The rows of a price series' property page: each binds one setting of the
// series to one item of the page, puts the series' value into the page and
// takes the applied value back.
#pragma once

#include "modkit/gui/propertywork.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <vector>

class CDependetIndicator;
#include "modules/quotes/ui/ownersymbol.h"
class CSeriesHost;

// "Change symbol": the instrument chooser in a widget item.
class CListOwnerProperty : public COneProperty
{
public:
    CListOwnerProperty(CPropertyWork* page, int tag, int group, bool notify, CSeriesHost* host, const QString& current,
                       const QString& name, const QString& hint);
    ~CListOwnerProperty() override;
    void changeValue(QVariant& value, stateChangeProperty& state) override;
    int AddProperty(const QString& name, const QString& hint) override;
    int SetProperty() override { return 0; }
    void inicWidget() override;
    void ReInicWidget() override;

    bool changedMark() const { return m_mark; }
    const QString& chosen() const { return m_name; }
    void setCurrent(const QString& name) { m_name = name; }
    COwnerSymbol* widget() const { return m_widget; }
    // The chooser shows the given name as the current one and forgets the mark.
    void ReCreateListName(const QString& name);

private:
    CSeriesHost* m_host;
    QString m_name;
    bool m_mark = false;
    QPointer<COwnerSymbol> m_widget;
};

// A list whose entries stand for codes: the view type.
class CIntListToListProperty : public COneProperty
{
public:
    CIntListToListProperty(CPropertyWork* page, int tag, int group, bool notify, const QStringList& names,
                           const std::vector<int>& codes, int32_t* variable, const QString& name, const QString& hint);
    void changeValue(QVariant& value, stateChangeProperty& state) override;
    int AddProperty(const QString& name, const QString& hint) override;
    int SetProperty() override;

private:
    int indexOfCurrent() const;
    QStringList m_names;
    std::vector<int> m_codes;
    int32_t* m_variable;
};

// "First Date": the series' start limit.
class CDateTimeProperty : public COneProperty
{
public:
    CDateTimeProperty(CPropertyWork* page, int tag, int group, CDependetIndicator* series, const QString& name,
                      const QString& hint);
    void changeValue(QVariant& value, stateChangeProperty& state) override;
    int AddProperty(const QString& name, const QString& hint) override;
    int SetProperty() override;
    int RefreshProperty();

private:
    CDependetIndicator* m_series;
};

// "Periodicty": the series' time frame among its period list.
class CTimeFrameListProperty : public COneProperty
{
public:
    CTimeFrameListProperty(CPropertyWork* page, int tag, int group, bool notify, const QStringList& names,
                           CDependetIndicator* series, const QString& name, const QString& hint);
    void changeValue(QVariant& value, stateChangeProperty& state) override;
    int AddProperty(const QString& name, const QString& hint) override;
    int SetProperty() override;
    void RecreateProperty(const QStringList& names, int count);

private:
    QStringList m_names;
    CDependetIndicator* m_series;
    int m_index = 0;
};

// A colour kept as one 32-bit RGB word of an array record.
class CColorWordProperty : public COneProperty
{
public:
    CColorWordProperty(CPropertyWork* page, int tag, int group, bool notify, int32_t* variable, const QString& name,
                       const QString& hint);
    void changeValue(QVariant& value, stateChangeProperty& state) override;
    int AddProperty(const QString& name, const QString& hint) override;
    int SetProperty() override;

private:
    int32_t* m_variable;
};
