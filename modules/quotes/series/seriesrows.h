// The rows of a price series' property page: each binds one setting of the
// series to one item of the page, puts the series' value into the page and
// takes the applied value back.
#pragma once

#include "modkit/gui/propertywork.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <vector>

class CBaseIndicator;
class CDependetIndicator;
#include "modules/quotes/ui/ownersymbol.h"
class CMyControlLen;
class CSeriesHost;
class CTickDataProperty;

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

// The rows below are offered for pages that edit such settings; the price
// series' own page does not use them.

// A candle field (open, high, low, close: 0..3) chosen from a list.
class CFieldListProperty : public COneProperty
{
public:
    CFieldListProperty(CPropertyWork* page, int tag, int group, bool notify, const QStringList& names,
                       int32_t* variable, const QString& name, const QString& hint);
    void changeValue(QVariant& value, stateChangeProperty& state) override;
    int AddProperty(const QString& name, const QString& hint) override;
    int SetProperty() override;

private:
    int shownIndex() const;
    QStringList m_names;
    int32_t* m_variable;
};

// A pen style (solid .. dash-dot-dot: 1..5) chosen from a list.
class CTypeLineListProperty : public COneProperty
{
public:
    CTypeLineListProperty(CPropertyWork* page, int tag, int group, bool notify, const QStringList& names,
                          int32_t* variable, const QString& name, const QString& hint);
    void changeValue(QVariant& value, stateChangeProperty& state) override;
    int AddProperty(const QString& name, const QString& hint) override;
    int SetProperty() override;

private:
    int shownIndex() const;
    QStringList m_names;
    int32_t* m_variable;
};

// The number of candles a series shows, edited in the candle-count form in
// a widget item; -1 is all data.
class CEditControlLen : public COneProperty
{
public:
    CEditControlLen(CPropertyWork* page, int* count, int tag, int group, const QString& name, const QString& hint);
    ~CEditControlLen() override;
    void changeValue(QVariant& value, stateChangeProperty& state) override;
    int AddProperty(const QString& name, const QString& hint) override;
    int SetProperty() override { return 0; }
    void inicWidget() override;
    void ReInicWidget() override { m_widget = nullptr; }

    CMyControlLen* widget() const { return m_widget; }

private:
    int* m_count;
    CMyControlLen* m_widget = nullptr;
};

// The tick-data choice of a series in a widget item: applied, it sets the
// series' limits for real-time data or for history around a moment.
class CTypeTickData : public COneProperty
{
public:
    CTypeTickData(CPropertyWork* page, int tag, int group, CDependetIndicator* series, const QString& name,
                  const QString& hint);
    ~CTypeTickData() override;
    void changeValue(QVariant& value, stateChangeProperty& state) override;
    int AddProperty(const QString& name, const QString& hint) override;
    int SetProperty() override { return 0; }
    void inicWidget() override;
    void ReInicWidget() override { m_widget = nullptr; }

    CTickDataProperty* widget() const { return m_widget; }

private:
    CDependetIndicator* m_series;
    CTickDataProperty* m_widget = nullptr;
};

// The module's own "Save as default" box, named by the module's key for it
// (the kit's row names itself by a key this module does not translate). In a
// namespace of its own, beside the kit's row of that name.
namespace quotefeed {
class CDefaultProperty : private CStartParamOwner, public ::CDefaultProperty
{
public:
    CDefaultProperty(CPropertyWork* page, int tag, int group, CBaseIndicator* series);

private:
    // Applied ticked, the series keeps its settings as the module's defaults.
    void saveStartParam() override;

    CBaseIndicator* m_series;
};
} // namespace quotefeed
