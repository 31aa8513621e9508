/*
 * Turns the trader's sentence, a currency, a direction and a counter-currency, into an instrument
 * and a buy or sell in the shared WizardParams. The source box lists the currencies that can still
 * form a tradable pair, and the destination box is rebuilt from the selected source. Each choice
 * made in a box passes through a slot to ShowLabelOperation, which resolves the pair and writes
 * the result, and then to the picture and the chart. SetPositionData does the same from code, and
 * it has to, because the combo boxes' activated signals answer only to the user.
 */
#include "modules/dealing/wizard/wizardstepone.h"

#include "modules/dealing/deal/basedeal.h"
#include "modules/dealing/deal/confirmpagekit.h"
#include "modules/dealing/deal/formmessage.h"
#include "modules/dealing/deal/formresources.h"
#include "modules/dealing/dealinghost.h"
#include "modules/dealing/modalseam.h"
#include "modules/dealing/model/instrument.h"
#include "modules/dealing/model/positions.h"
#include "modules/dealing/protocol/idslog.h"
#include "modules/dealing/session/idsobject.h"
#include "modules/dealing/wizard/labelaction.h"
#include "modules/dealing/wizard/wizardwidgets.h"

#include "modkit/ui/desktophelpers.h"

#include <QComboBox>
#include <QLabel>

namespace gui {
namespace {
// Each slot ends in a catch-all that calls this, since Qt does not support exceptions passing from
// a slot into its event loop.
void logThrow(const char* where)
{
    dealproto::LogMessage(QStringLiteral("Unknown throw in <WizardStepOne::%1>").arg(QLatin1String(where)), 0);
}

// The account's own currency and its description, one for all pages.
const QString& baseCode()
{
    static const QString code = QStringLiteral("USD");
    return code;
}

// Returned as a writable reference: the constructor stores the host's text here and both list
// builders read it.
QString& baseDescription()
{
    static QString description;
    return description;
}

// Reverses addItem: "EUR (Euro)" gives "EUR". Text without a space comes back whole, and empty
// text stays empty, which is what an unselected box yields.
QString codeOf(const QString& itemText)
{
    return itemText.section(QLatin1Char(' '), 0, 0);
}

// Without a host the description is empty, so an item would read "USD ()" and codeOf would still
// find its code.
QString hostDescription(const QString& symbol)
{
    IDealingHost* host = dealing::Host();
    return host ? host->ReadDescSymbol(symbol) : QString();
}

// The item of that currency code; -1 when the box has none.
int indexOfCode(const QComboBox* box, const QString& code)
{
    if (!box)
        return -1;
    // Compares codes, not whole item texts, so the same currency is found whatever description it
    // was listed with. The comparison is case-sensitive.
    for (int i = 0; i < box->count(); ++i)
        if (codeOf(box->itemText(i)) == code)
            return i;
    return -1;
}
} // namespace

// The list builders ask this before adding, because a currency takes part in several instruments
// but must appear once.
bool isExistNameInComboSource(const QComboBox* box, const QString& code)
{
    return indexOfCode(box, code) >= 0;
}

// The page keeps a reference to params, so that object must outlive it. Construction fills the
// boxes but leaves the pair in params and the sentence label unset; SetPositionData resolves them.
WizardStepOne::WizardStepOne(WizardParams& params, CMyWizardDlg* frame, CIdsObject* session, QWidget* parent)
    : QWidget(parent), m_frame(frame), m_session(session), m_params(params)
{
    // The empty name comes first for ShowPicture: with both boxes empty it contains both empty
    // codes, so the header gets an empty logo name and not the first currency picture.
    m_pictures << QString();
    dealing::pages::MakeWhite(this);
    // ShowPicture searches these names for the two currency codes, so a picture added here must
    // carry both codes in its name; their order and case don't matter.
    for (const char* name : {":/aud_usd.png", ":/cad_jpy.png", ":/chf_jpy.png", ":/eur_chf.png", ":/eur_jpy.png",
                             ":/eur_usd.png", ":/gbp_usd.png", ":/nzd_usd.png", ":/usd_cad.png", ":/usd_chf.png",
                             ":/usd_jpy.png"})
        m_pictures << QString::fromLatin1(name);
    m_header = new WizardUppComponent(this);
    const QFont module10 = dealing::FormFont(font().family(), 10);
    QFont plain10 = font();
    plain10.setPointSize(10);
    auto label = [this, &module10](int x, int y, int w, int h, Qt::Alignment alignment) {
        auto* l = new QLabel(this);
        l->setGeometry(x, y, w, h);
        l->setFont(module10);
        l->setAlignment(alignment);
        return l;
    };
    auto box = [this, &plain10](int x, int y, int w, int h) {
        auto* b = new QComboBox(this);
        b->setGeometry(x, y, w, h);
        b->setFont(plain10);
        // With no free text, the current text is either empty or an item built by addItem, which
        // codeOf relies on.
        b->setEditable(false);
        return b;
    };
    m_expect = label(65, 140, 140, 17, Qt::AlignRight | Qt::AlignVCenter);
    m_source = box(211, 140, 240, 18);
    m_willGo = label(136, 170, 69, 17, Qt::AlignRight | Qt::AlignVCenter);
    m_direction = box(211, 170, 110, 18);
    m_against = label(100, 200, 106, 17, Qt::AlignRight | Qt::AlignVCenter);
    m_destination = box(212, 200, 240, 18);
    m_willBe = label(0, 220, 535, 33, Qt::AlignCenter);
    m_sentence = label(0, 245, 535, 43, Qt::AlignCenter);
    QFont bold = dealing::FormFont(font().family(), 12);
    bold.setWeight(75);
    m_sentence->setFont(bold);
    m_help = new LabelAction(this, Qt::white);
    m_help->setGeometry(0, 280, 535, 16);
    QFont underlined = module10;
    underlined.setUnderline(true);
    m_help->setFont(underlined);
    m_help->setCursor(Qt::PointingHandCursor);
    QPalette linkColours = m_help->palette();
    // The brush is set in every colour group, so the link stays blue when the window is inactive
    // or the label disabled.
    for (int group = 0; group < QPalette::NColorGroups; ++group)
        linkColours.setBrush(QPalette::ColorGroup(group), m_help->foregroundRole(), QBrush(Qt::blue));
    m_help->setPalette(linkColours);

    createListInstrSource();
    baseDescription() = hostDescription(baseCode());
    createOperationData();
    // Selecting an item from code emits no activated signal, so the destination list has to be
    // built here by hand, after the source list it depends on.
    if (m_source->count() > 0)
        createListInstrDestion(m_source->itemText(m_source->currentIndex() >= 0 ? m_source->currentIndex() : 0));
    m_header->setText(dealing::Text("EX0111",
                                    "On Forex you can make (or lose) money by trading currencies against one "
                                    "another. Which currencies do you want to trade?"),
                      dealing::Text("EX0112", "Trade parameters will be set up according to your choice."));
    m_expect->setText(dealing::Text("EX0113", "I expect that"));
    m_willGo->setText(dealing::Text("EX0114", "will go"));
    m_against->setText(dealing::Text("EX0115", "against"));
    m_willBe->setText(dealing::Text("EX0118", "Your trade will be:"));
    m_help->setText(dealing::Text("EX0460", "How to make money on FOREX?"));

    // Only choices made by the user arrive through these signals. Direction and destination each
    // run two slots, in the order connected: the first updates the sentence and the chart, the
    // second the sentence and the picture.
    connect(m_source, &QComboBox::textActivated, this, &WizardStepOne::ChangeSource);
    connect(m_source, qOverload<int>(&QComboBox::activated), this, &WizardStepOne::ChangeOperationData);
    connect(m_direction, qOverload<int>(&QComboBox::activated), this, &WizardStepOne::ChangeDestion);
    connect(m_direction, qOverload<int>(&QComboBox::activated), this, &WizardStepOne::ChangeOperationData);
    connect(m_destination, qOverload<int>(&QComboBox::activated), this, &WizardStepOne::ChangeDestion);
    connect(m_destination, qOverload<int>(&QComboBox::activated), this, &WizardStepOne::ChangeOperationData);
    connect(m_help, &QPushButton::released, this, &WizardStepOne::BtnHelpPressed);
}

// Tests one order of the names only: "EUR/USD" may pass where "USD/EUR" is unknown to the session,
// so callers try both orders. Without a session nothing can be chosen.
bool WizardStepOne::isEnableAddSymbol(const QString& first, const QString& second) const
{
    if (!m_session)
        return false;
    const QString name = first + QLatin1Char('/') + second;
    const QByteArray bytes = name.toLatin1();
    if (!m_session->getInstrumentForName(bytes.constData(), true))
        return false;
    // A pair with an open position or a pending order is never offered.
    for (const CPositionNlf& p : m_session->getDataPos().live()) {
        // An entry without an instrument has no name to compare and cannot block a pair.
        if (!p.instrument)
            continue;
        QString full;
        if (p.instrument->GetFullName(full) == name)
            return false;
    }
    return true;
}

// Tells whether a currency has at least one partner left. The account's currency is tried first,
// then each listed instrument's name, both ways round; the first hit ends the search. This keeps a
// source out of the list when its destination list would have nothing to offer.
bool WizardStepOne::isTestNameForEnabled(const QString& code) const
{
    if (isEnableAddSymbol(code, baseCode()) || isEnableAddSymbol(baseCode(), code))
        return true;
    if (!m_session)
        return false;
    const CListInstrument& list = *m_session->Instruments();
    for (int i = 0; i < list.count(); ++i) {
        const QString symbol = list[i]->name();
        if (isEnableAddSymbol(code, symbol) || isEnableAddSymbol(symbol, code))
            return true;
    }
    return false;
}

// The code must come first and be followed by a space, because codeOf cuts the item there.
void WizardStepOne::addItem(QComboBox* box, const QString& code, const QString& description)
{
    box->addItem(code + QStringLiteral(" (") + description + QLatin1Char(')'));
}

// The account's currency goes first when it can be traded, then the currencies of the session's
// instruments in list order. Selects the first item, or none when the list is empty, which
// TestShow reads as having nothing to trade.
void WizardStepOne::createListInstrSource()
{
    m_source->clear();
    if (isTestNameForEnabled(baseCode()))
        addItem(m_source, baseCode(), baseDescription());
    if (m_session) {
        const CListInstrument& list = *m_session->Instruments();
        for (int i = 0; i < list.count(); ++i) {
            const CInstrument* instrument = list[i];
            QStringList codes;
            // A cross brings two currencies of its own, so both are candidates; another instrument
            // brings just its name.
            if (instrument->isCross()) {
                QString first, second;
                instrument->GetFullTwoName(first, second);
                codes << first << second;
            } else {
                codes << instrument->name();
            }
            for (const QString& code : codes)
                if (isTestNameForEnabled(code) && !isExistNameInComboSource(m_source, code))
                    addItem(m_source, code, instrument->description());
        }
    }
    m_source->setCurrentIndex(m_source->count() > 0 ? 0 : -1);
}

// Takes a whole item text and lists what can be traded against its currency. Unlike the source
// list, which asks for any partner, a candidate must form a pair with this one source, in either
// order.
void WizardStepOne::createListInstrDestion(const QString& text)
{
    const QString source = codeOf(text);
    m_destination->clear();
    if (isEnableAddSymbol(source, baseCode()) || isEnableAddSymbol(baseCode(), source))
        addItem(m_destination, baseCode(), baseDescription());
    if (m_session) {
        const CListInstrument& list = *m_session->Instruments();
        for (int i = 0; i < list.count(); ++i) {
            const CInstrument* instrument = list[i];
            QStringList codes;
            if (instrument->isCross()) {
                QString first, second;
                instrument->GetFullTwoName(first, second);
                codes << first << second;
            } else {
                codes << instrument->name();
            }
            for (const QString& code : codes)
                if ((isEnableAddSymbol(source, code) || isEnableAddSymbol(code, source)) &&
                    !isExistNameInComboSource(m_destination, code))
                    addItem(m_destination, code, instrument->description());
        }
    }
    m_destination->setCurrentIndex(m_destination->count() > 0 ? 0 : -1);
}

// Item order matters: getOperationInstr reads index 0 as "up" and any other index as "down".
// Rebuilding always returns the choice to "up".
void WizardStepOne::createOperationData()
{
    m_direction->clear();
    m_direction->addItem(dealing::Text("EX0116", "up"));
    m_direction->addItem(dealing::Text("EX0117", "down"));
    m_direction->setCurrentIndex(0);
}

QString WizardStepOne::getSourceInstrText() const
{
    return codeOf(m_source->currentText());
}

QString WizardStepOne::getDestionInstrText() const
{
    return codeOf(m_destination->currentText());
}

// Finds the instrument for the two boxes and the side to trade. On success source and destination
// come back in the instrument's own order; when nothing is found the result is null and operation
// keeps the value the caller gave it.
const CInstrument* WizardStepOne::getOperationInstr(CurrentOperation& operation, QString& source,
                                                     QString& destination) const
{
    source = getSourceInstrText();
    destination = getDestionInstrText();
    if (!m_session)
        return nullptr;
    const bool up = m_direction->currentIndex() == 0;
    const QByteArray direct = QString::asprintf("%s/%s", source.toLatin1().constData(),
                                                destination.toLatin1().constData())
                                  .toLatin1();
    // The pair is quoted as the trader said it, so "up" is a buy: EUR up against USD buys EUR/USD.
    if (const CInstrument* instrument = m_session->getInstrumentForName(direct.constData(), true)) {
        operation = up ? OpBuy : OpSell;
        return instrument;
    }
    // Otherwise the pair is quoted the other way round and the side flips. USD up against EUR
    // finds no USD/EUR, finds EUR/USD, swaps the names and gives a sell, since a rising USD means
    // a falling EUR/USD.
    const QByteArray reverse = QString::asprintf("%s/%s", destination.toLatin1().constData(),
                                                 source.toLatin1().constData())
                                   .toLatin1();
    if (const CInstrument* instrument = m_session->getInstrumentForName(reverse.constData(), true)) {
        std::swap(source, destination);
        operation = up ? OpSell : OpBuy;
        return instrument;
    }
    return nullptr;
}

// The one place on this page that writes the chosen pair and side to the shared parameters. It
// must run after any change to the boxes.
void WizardStepOne::ShowLabelOperation()
{
    QString source, destination;
    m_params.instrument = getOperationInstr(m_params.operation, source, destination);
    // Without an instrument the sentence is emptied, and the two currency names in the parameters
    // keep their earlier values.
    if (!m_params.instrument || m_params.operation == OpNone) {
        m_sentence->clear();
        return;
    }
    m_params.baseCurrency = source;
    m_params.quoteCurrency = destination;
    const QString verb =
        m_params.operation == OpSell ? dealing::Text("EX0120", "Sell") : dealing::Text("EX0119", "Buy");
    m_sentence->setText(verb + QLatin1Char(' ') + source.toUpper() + QLatin1Char(' ') +
                        dealing::Text("EX0121", "vs.") + QLatin1Char(' ') + destination.toUpper());
}

// Takes the first picture whose name holds both codes, so USD with EUR and EUR with USD both give
// eur_usd. A pair with no picture leaves the header's logo as it is.
void WizardStepOne::ShowPicture()
{
    const QString source = getSourceInstrText();
    const QString destination = getDestionInstrText();
    for (const QString& name : m_pictures) {
        if (name.contains(source, Qt::CaseInsensitive) && name.contains(destination, Qt::CaseInsensitive)) {
            m_header->setLogo(name);
            return;
        }
    }
}

void WizardStepOne::SetInstrToGraph()
{
    // Works on local variables, so showing the chart never alters the parameters. The name is
    // built from the instrument itself and so follows its quoted order, not the order of the
    // boxes.
    CurrentOperation operation = OpNone;
    QString source, destination;
    const CInstrument* instrument = getOperationInstr(operation, source, destination);
    if (!instrument)
        return;
    QString first, second;
    instrument->GetFullTwoName(first, second);
    dealing::AttShowPageFromMain(first + QLatin1Char('/') + second);
}

// Rebuilds everything from the session's present state, since positions and orders opened
// meanwhile change which pairs are on offer. The source must be selected before the destination
// list is built from it.
void WizardStepOne::SetPositionData(const CInstrument* instrument)
{
    createListInstrSource();
    if (m_source->count() > 0) {
        QString first, second;
        // By the currency code alone: an item's description comes from
        // whichever instrument listed the currency first.
        if (instrument) {
            instrument->GetFullTwoName(first, second);
            m_source->setCurrentIndex(indexOfCode(m_source, first));
        }
        // The instrument's currency may be absent from the list, which leaves the index at -1; the
        // first item then serves as the source.
        createListInstrDestion(m_source->itemText(m_source->currentIndex() >= 0 ? m_source->currentIndex() : 0));
        if (instrument)
            m_destination->setCurrentIndex(indexOfCode(m_destination, second));
    }
    // The direction is reset before the sentence is worked out, because the side depends on it.
    createOperationData();
    ShowPicture();
    ShowLabelOperation();
    SetInstrToGraph();
}

// Judges by the source list as last built and does not refresh it. The message runs modally, so
// the call returns only after the trader has closed it.
bool WizardStepOne::TestShow()
{
    if (m_source->count() > 0)
        return true;
    CMyFormMessage form(m_session, FMS_ERROR, 0,
                        dealing::Text("EX0108",
                                      "Impossible to make a new trade! You must close one of the open "
                                      "positions first."),
                        QString());
    dealing::runModal(form);
    return false;
}

// The destination list is rebuilt first, because the steps after it read the pair from both boxes.
void WizardStepOne::ChangeSource(const QString& text)
{
    try {
        createListInstrDestion(text);
        ShowLabelOperation();
        ShowPicture();
        SetInstrToGraph();
    } catch (...) {
        logThrow("ChangeSource");
    }
}

void WizardStepOne::ChangeDestion(int)
{
    try {
        ShowLabelOperation();
        SetInstrToGraph();
    } catch (...) {
        logThrow("ChangeDestion");
    }
}

// Leaves the chart alone; ChangeSource and ChangeDestion take care of that.
void WizardStepOne::ChangeOperationData(int)
{
    try {
        ShowLabelOperation();
        ShowPicture();
    } catch (...) {
        logThrow("ChangeOperationData");
    }
}

void WizardStepOne::BtnHelpPressed()
{
    try {
        OpenBrowser(dealing::WizardArticle100());
    } catch (...) {
        logThrow("BtnHelpPressed");
    }
}
} // namespace gui
