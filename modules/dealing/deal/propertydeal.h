// The trader's choice of execution mode and, for instant execution, of the
// price range a deal may move before the dealer requotes it. The page edits
// its own copy of the session's market ranges; its owner copies the record
// back when the settings are applied, and the switch itself is the dealing
// window's business.
#pragma once

#include "modules/dealing/deal/rangespin.h"
#include "modules/dealing/model/userinfo.h"

#include <QWidget>

class QComboBox;
class QRadioButton;
namespace gui {
class CFxButtonGroup;
}

class CPropertyDeal : public QWidget
{
    Q_OBJECT
public:
    // List items: instant execution first, request-quote second.
    enum { ItemInstant = 0, ItemFixedPrice = 1 };

    CPropertyDeal(const market_ranges::CMarketRanges& ranges, QWidget* parent);

    void FillData();
    void UpdateResult();
    void TestEnabledData();
    int getTypeDeal() const;

    QComboBox* modeList() const { return m_list; }
    QRadioButton* rangeButton() const { return m_rangeButton; }
    CRangeSpin* rangeBox() const { return m_rangeBox; }
    QRadioButton* anyPriceButton() const { return m_anyPrice; }
    gui::CFxButtonGroup* rangeGroup() const { return m_group; }

public slots:
    void ChangeList(int);
    void ChangeRange(bool);

private:
    void changed();

    QComboBox* m_list;
    gui::CFxButtonGroup* m_group;
    QRadioButton* m_rangeButton;
    CRangeSpin* m_rangeBox;
    QRadioButton* m_anyPrice;
    int32_t m_filling = 1;

public:
    // The page's result, read by the owner directly.
    market_ranges::CMarketRanges ranges;
};
