// The settings page's deal-type item: an area of 300 x 60 on the page in
// which the execution-mode editor works on the owner's copy of the market
// ranges. The owner compares that copy with the session's when the page is
// applied and asks the dealer for a switch when they differ.
#pragma once

#include "modkit/gui/propertywork.h"
#include "modules/dealing/deal/propertydeal.h"
#include "modules/dealing/model/userinfo.h"

#include <QPointer>
#include <QSize>

class CIdsObject;
class QWidget;

namespace dealing {
// The area the property service made for a Widget item of the page while it
// shows the page; null when it shows none or the area is gone.
QWidget* PropertyItemArea(CPropertyWork* page, int group, int item);
// The size the service gave that area (it may differ from the one asked
// for); fallback while the item has no value block.
QSize PropertyItemSize(CPropertyWork* page, int group, int item, const QSize& fallback);
} // namespace dealing

class CTypeDealProperty : public COneProperty
{
public:
    enum { Width = 300, Height = 60 };

    CTypeDealProperty(CIdsObject* session, CPropertyWork* page, int tag, int group,
                      market_ranges::CMarketRanges& ranges, const QString& name, const QString& hint);
    ~CTypeDealProperty() override;

    void changeValue(QVariant& value, stateChangeProperty& state) override;
    int AddProperty(const QString& name, const QString& hint) override;
    int SetProperty() override;
    void inicWidget() override;
    void ReInicWidget() override;

    market_ranges::CMarketRanges& ranges() { return m_ranges; }
    // The editor on the page; null while the page is not shown.
    CPropertyDeal* editor() const { return m_editor; }

private:
    void showRanges();

    CIdsObject* m_session;
    market_ranges::CMarketRanges& m_ranges;
    QPointer<CPropertyDeal> m_editor;
};
