/*
 * Builds the page from its copy of the market ranges and keeps that copy in step with the
 * controls. FillData carries the record into the controls, and UpdateResult carries them back. The
 * list and both radio buttons lead to changed(), which stores the choice, shows the controls that
 * fit it and asks the host for a new tab order.
 */
#include "modules/dealing/deal/propertydeal.h"

#include "modkit/records/propertyrecords.h"
#include "modules/dealing/dealinghost.h"
#include "modules/dealing/protocol/idslog.h"
#include "modules/dealing/wizard/fxbuttongroup.h"

#include <QComboBox>
#include <QRadioButton>
#include <QSpinBox>

#include <algorithm>

CPropertyDeal::CPropertyDeal(const market_ranges::CMarketRanges& source, QWidget* parent)
    : QWidget(parent), ranges(source)
{
    m_filling = 1;
    m_list = new QComboBox(this);
    m_list->addItem(dealing::Text("EX0457", "Instant execution"));
    m_list->addItem(dealing::Text("EX0456", "Fixed Price"));
    m_list->setGeometry(0, 0, 203, 20);

    m_group = new gui::CFxButtonGroup(this);
    m_group->setFrameShape(QFrame::NoFrame);
    m_group->setGeometry(0, 23, 203, 42);

    m_rangeButton = new QRadioButton(dealing::Text("EX0458", "Market range"), m_group);
    const int w = m_rangeButton->fontMetrics().horizontalAdvance(m_rangeButton->text());
    m_rangeButton->setGeometry(0, 0, w + 30, 20);
    m_rangeButton->setFocusPolicy(Qt::NoFocus);

    m_rangeBox = new CRangeSpin(m_group);
    m_rangeBox->setGeometry(w + 40, 0, 40, 20);
    // The limits go in before the value, because a spin box clamps a value to the range it has at
    // that moment.
    m_rangeBox->setMinimum(ranges.minimumRange);
    m_rangeBox->setMaximum(ranges.maximumRange);
    m_rangeBox->setSingleStep(1);
    m_rangeBox->setValue(ranges.marketRange);

    m_anyPrice = new QRadioButton(dealing::Text("EX0459", "Actual price"), m_group);
    m_anyPrice->setGeometry(0, 20, 203, 20);
    m_anyPrice->setFocusPolicy(Qt::NoFocus);

    resize(std::max(minimumSizeHint().width(), 200), std::max(minimumSizeHint().height(), 24));
    setAttribute(Qt::WA_WState_Polished);

    FillData();
    TestEnabledData();
    // Connected only after the first fill, so that filling the controls sends nothing to the host.
    connect(m_list, qOverload<int>(&QComboBox::activated), this, &CPropertyDeal::ChangeList);
    connect(m_rangeBox, qOverload<int>(&QSpinBox::valueChanged), this, &CPropertyDeal::ChangeList);
    connect(m_anyPrice, &QRadioButton::toggled, this, &CPropertyDeal::ChangeRange);
    connect(m_rangeButton, &QRadioButton::toggled, this, &CPropertyDeal::ChangeRange);
    m_filling = 0;
}

void CPropertyDeal::FillData()
{
    m_filling = 1;
    // Deal type and list index run opposite ways: type 0 selects item 1, type 1 selects item 0.
    // Another type leaves the selection alone.
    if (ranges.dealType == 0)
        m_list->setCurrentIndex(ItemFixedPrice);
    else if (ranges.dealType == 1)
        m_list->setCurrentIndex(ItemInstant);
    // A range of -1 stands for any price; the spin box then keeps its own value.
    if (ranges.marketRange == -1) {
        m_anyPrice->setChecked(true);
    } else {
        m_rangeButton->setChecked(true);
        m_rangeBox->setValue(ranges.marketRange);
    }
}

void CPropertyDeal::UpdateResult()
{
    if (m_filling == 1)
        return;
    ranges.dealType = uint16_t(getTypeDeal());
    ranges.marketRange =
        m_anyPrice->isChecked() ? int16_t(-1) : int16_t(std::min(m_rangeBox->value(), int(ranges.maximumRange)));
}

void CPropertyDeal::TestEnabledData()
{
    if (ranges.dealType == 0) {
        m_anyPrice->hide();
        m_rangeBox->hide();
        m_rangeButton->hide();
    } else if (ranges.dealType == 1) {
        m_anyPrice->show();
        m_rangeButton->show();
        // The range figure matters only while a limited range is chosen, so it hides under the
        // any-price button.
        m_rangeBox->setVisible(!m_anyPrice->isChecked());
    }
}

int CPropertyDeal::getTypeDeal() const
{
    return m_list->currentIndex() == ItemInstant ? 1 : 0;
}

void CPropertyDeal::ChangeList(int)
{
    // An exception must not leave a slot and pass through Qt's event handling, so it ends here in
    // the log.
    try {
        changed();
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <CPropertyDeal::ChangeList>"), 0);
    }
}

void CPropertyDeal::ChangeRange(bool)
{
    try {
        changed();
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <CPropertyDeal::ChangeRange>"), 0);
    }
}

// The page may now show other controls, so the settings widget takes its
// keyboard order again.
void CPropertyDeal::changed()
{
    // The record is updated first, since TestEnabledData decides visibility from ranges.dealType
    // and not from the list.
    UpdateResult();
    TestEnabledData();
    IDealingHost* host = dealing::Host();
    FX_MESSAGE_CALLBACK send = host ? host->SendCallback() : nullptr;
    // Without a host or its callback the choice is still stored; only the tab order request is
    // skipped.
    if (send)
        send(host->MainWindowInterface(), PROPERTY_SET_TAB_ORDERS, 0, 0);
}
