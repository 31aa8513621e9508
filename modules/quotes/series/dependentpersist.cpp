// A dependent series' saved forms (workspace, defaults document, clipboard,
// undo snapshots) and its property page.
#include "modkit/records/coremessages.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/settings/xmlworkdata.h"
#include "modules/quotes/series/dependentindicator.h"
#include "modkit/records/componentrecords.h"
#include "modkit/records/propertyrecords.h"
#include "modules/quotes/series/seriesrows.h"

#include <QByteArray>

#include <cstring>
#include <memory>

namespace {
// The number becomes part of the node name, so 1 gives "DPA1". Saving and loading must use the
// same number, or the look is not found again.
QByteArray lookNodeName(int number)
{
    return QByteArray("DPA") + QByteArray::number(number);
}

// The name array need not hold a terminator: the scan stops at the first zero or after 255 units,
// and only the counted units are converted.
QString displayName(const coreNameInstrument& identity)
{
    int n = 0;
    while (n < 255 && identity.name[n])
        ++n;
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(identity.name), n);
}
} // namespace

// Returns 0 when the look was written and 1 when an argument is null or the node could not be
// created. Number -1 means that the core is asked for the array's number; any other number is used
// as given.
int CDependetIndicator::SerializeSaveFxDataPointArray(CXMLWorkData* node, fxDataPointArray* record, int number)
{
    if (!node || !record)
        return 1;
    if (number == -1 && m_host) {
        // Stays -1 if the core gives no answer, in which case the look goes under "DPA-1".
        int32_t found = -1;
        m_host->sendToCore(CORE_GET_NUMBER_DPA, reinterpret_cast<FX_WPARAM>(record),
                           reinterpret_cast<FX_LPARAM>(&found));
        number = found;
    }
    std::unique_ptr<CXMLWorkData> child(node->createNode(lookNodeName(number).constData(), 1));
    if (!child)
        return 1;
    child->writeInteger("ColorUp", record->show.colorUp);
    child->writeInteger("ColorDw", record->show.colorDown);
    child->writeInteger("TypeShowDataPoint", record->show.kind);
    child->writeInteger("TypePen", record->show.pen);
    child->writeInteger("Weight", record->show.weight);
    child->writeInteger("TypeSimpleShow", record->show.viewType);
    child->writeFloat("TypeBorder", record->show.border, 8);
    child->writeParameters();
    return 0;
}

// Reads back what SerializeSaveFxDataPointArray wrote, resolving -1 through the core in the same
// way. A result of 1 means the record was left untouched.
int CDependetIndicator::SerializeLoadFxDataPointArray(CXMLWorkData* node, fxDataPointArray* record, int number)
{
    if (!node || !record)
        return 1;
    if (number == -1 && m_host) {
        int32_t found = -1;
        m_host->sendToCore(CORE_GET_NUMBER_DPA, reinterpret_cast<FX_WPARAM>(record),
                           reinterpret_cast<FX_LPARAM>(&found));
        number = found;
    }
    std::unique_ptr<CXMLWorkData> child(node->getFirstNode(lookNodeName(number).constData()));
    if (!child)
        return 1;
    // Each read passes the field's present value as its default, so a value absent from the node
    // leaves that part of the look as it was.
    record->show.colorUp = child->readInteger("ColorUp", record->show.colorUp);
    record->show.colorDown = child->readInteger("ColorDw", record->show.colorDown);
    record->show.kind = child->readInteger("TypeShowDataPoint", record->show.kind);
    // The pen is not taken from the node: every load sets it to 1, whatever was saved under
    // TypePen.
    record->show.pen = 1;
    record->show.weight = child->readInteger("Weight", record->show.weight);
    record->show.viewType = child->readInteger("TypeSimpleShow", record->show.viewType);
    record->show.border = child->readFloat("TypeBorder", record->show.border);
    return 0;
}

// Writes the settings into a child named by the source, DepDpaTick or DepDpaCandle, so tick and
// candle series keep separate sets in one document. Serves both the defaults and the undo
// snapshot; the caller writes the parent node's parameters afterwards.
void CDependetIndicator::SaveStartParam(CXMLWorkData* node)
{
    if (!node || !m_own)
        return;
    std::unique_ptr<CXMLWorkData> child(node->createNode(startParamName(), 1));
    if (!child)
        return;
    child->writeInteger("LIMIT_STATE", m_limits.kind);
    child->writeInteger("LIMIT_TIME_START", m_limits.first);
    child->writeInteger("LIMIT_TIME_STOP", m_limits.second);
    // The fixed number 1 is used instead of the core's number, because these settings may be read
    // back by a different series. WriteStartParam passes the same 1.
    SerializeSaveFxDataPointArray(child.get(), m_own->record(), 1);
    child->writeInteger("EnabledQuantityCandle", m_shown);
    // The unit letter is stored as its character code, through unsigned char so that it is never
    // negative. The letter H, for example, would be stored as 72, and readTimeFrame casts it back.
    child->writeInteger("IntrevalName", int(static_cast<unsigned char>(m_timeFrame.unit())));
    child->writeInteger("IntrevalLen", m_timeFrame.count());
    child->writeInteger("IntrevalStart", m_timeFrame.extra());
    child->writeParameters();
}

// Shared by both saved forms, which use the same parameter names. A limit absent from the node
// keeps its present value, but is still put through the repair below.
void CDependetIndicator::readLimits(CXMLWorkData* node)
{
    m_limits.kind = node->readInteger("LIMIT_STATE", m_limits.kind);
    m_limits.first = node->readInteger("LIMIT_TIME_START", m_limits.first);
    m_limits.second = node->readInteger("LIMIT_TIME_STOP", m_limits.second);
    // Limits from a file are repaired: a start at least one day in, a stop after it.
    if (m_limits.first < 86400)
        m_limits.first = 86400;
    // With both limits read as 0, the start has just become 86400; the stop is then below it and
    // becomes 172800, one day later.
    if (m_limits.second < m_limits.first)
        m_limits.second = m_limits.first + 86400;
}

// Only builds the candidate and changes no member; each caller decides whether to accept it. A
// missing part falls back to the source period, so a node with none of the three yields the source
// period itself.
time_period CDependetIndicator::readTimeFrame(CXMLWorkData* node) const
{
    const int letter = node->readInteger("IntrevalName", static_cast<unsigned char>(m_sourcePeriod.unit()));
    const int count = node->readInteger("IntrevalLen", m_sourcePeriod.count());
    const int extra = node->readInteger("IntrevalStart", m_sourcePeriod.extra());
    return time_period(char(letter), count, extra);
}

// Despite its name this loads: it is the counterpart of SaveStartParam and puts the node's
// settings into the series. A missing or empty child leaves the series unchanged. With applyLimits
// false only the look and the shown count are taken.
void CDependetIndicator::WriteStartParam(CXMLWorkData* node, bool applyLimits)
{
    if (!node || !m_own)
        return;
    std::unique_ptr<CXMLWorkData> child(node->getFirstNode(startParamName()));
    if (!child || child->getCountParamsInTag() == 0)
        return;
    fxDataPointArray* rec = m_own->record();
    // Copied before the load overwrites the record, so that a kind outside 1 to 7 can be put back.
    // If the node holds 9 and the series had 2, it stays 2.
    const coreTypeShow before = rec->show;
    SerializeLoadFxDataPointArray(child.get(), rec, 1);
    // Unlike the look, a missing count does not keep the present value but goes to DefaultShown,
    // 1000.
    m_shown = child->readInteger("EnabledQuantityCandle", DefaultShown);
    if (!applyLimits) {
        if (rec->show.kind < 1 || rec->show.kind > 7)
            rec->show.kind = before.kind;
    } else {
        readLimits(child.get());
        const time_period frame = readTimeFrame(child.get());
        // A tick frame is accepted only if the source itself is ticks, since ticks cannot be
        // rebuilt from candles. On refusal the old frame stays, while the limits read above remain
        // in force.
        if (!frame.isTicks() || m_sourcePeriod.isTicks()) {
            m_timeFrame = frame;
            // Only a frame that differs from the source is rebuilt here. For an equal frame
            // coreCreateUndoRead does the work itself, with linkOwn in place of unlinkOwn.
            if (m_timeFrame != m_sourcePeriod) {
                unlinkOwn();
                m_tfIndex = getCurrentIndexForListPeriod();
                applyTimeFrameToOwnRecord();
                calculat(1);
            }
        }
    }
    refreshRows();
}

// Mode 1 loads and any other mode saves. The result is 0 on every path, so it does not tell the
// caller whether a node was found or written.
int CDependetIndicator::Serialize(CXMLWorkData* node, int mode, int)
{
    if (!node || !m_own)
        return 0;
    fxDataPointArray* rec = m_own->record();
    if (mode != 1) {
        std::unique_ptr<CXMLWorkData> child(node->createNode("fxCandle", 1));
        if (!child)
            return 0;
        // Here the look is numbered by the core, not fixed at 1 as in the start parameters. The
        // load below passes -1 too, so both sides resolve the number alike.
        SerializeSaveFxDataPointArray(child.get(), rec, -1);
        child->writeInteger("LIMIT_STATE", m_limits.kind);
        child->writeInteger("LIMIT_TIME_START", m_limits.first);
        child->writeInteger("LIMIT_TIME_STOP", m_limits.second);
        child->writeInteger("IntrevalName", int(static_cast<unsigned char>(m_timeFrame.unit())));
        child->writeInteger("IntrevalLen", m_timeFrame.count());
        child->writeInteger("IntrevalStart", m_timeFrame.extra());
        child->writeInteger("EnabledQuantityCandle", m_shown);
        child->writeParameters();
        return 0;
    }
    std::unique_ptr<CXMLWorkData> child(node->getFirstNode("fxCandle"));
    if (!child)
        return 0;
    int32_t number = -1;
    if (m_host)
        m_host->sendToCore(CORE_GET_DPA_SYSTEM_NUMBER, reinterpret_cast<FX_WPARAM>(m_dpa),
                           reinterpret_cast<FX_LPARAM>(&number));
    // A series whose core number equals m_systemNumberMark takes nothing from the node, not even
    // the look.
    if (number == m_systemNumberMark)
        return 0;
    SerializeLoadFxDataPointArray(child.get(), rec, -1);
    readLimits(child.get());
    // The frame is taken only if it passes all the tests below. Otherwise the present frame stays,
    // though the look and limits already read are kept.
    const time_period frame = readTimeFrame(child.get());
    // A saved time frame finer than the current one is not taken.
    if (!m_timeFrame.isTicks() && m_timeFrame <= frame && frame.isDivisibleTime(m_sourcePeriod))
        m_timeFrame = frame;
    m_shown = child->readInteger("EnabledQuantityCandle", DefaultShown);
    m_tfIndex = getCurrentIndexForListPeriod();
    if (m_timeFrame != m_sourcePeriod) {
        unlinkOwn();
        applyTimeFrameToOwnRecord();
        // This local ends with the block, so the core has to use the period during the call.
        namePeriod period = m_timeFrame.toNamePeriod();
        if (m_host)
            m_host->sendToCore(CORE_CREATE_UNDO_READ, reinterpret_cast<FX_WPARAM>(m_dpa),
                               reinterpret_cast<FX_LPARAM>(&period));
    } else {
        linkOwn();
    }
    refreshRows();
    return 0;
}

// Applies the stored defaults to this series. The document obtained from getDefaultXml is handed
// back through saveDefaultXml even though it was only read, as saveStartParam also does.
void CDependetIndicator::setStartParam(bool applyLimits)
{
    if (!m_host)
        return;
    CXMLWorkData* node = m_host->getDefaultXml();
    if (!node)
        return;
    WriteStartParam(node, applyLimits);
    m_host->saveDefaultXml(node);
}

// Stores the present settings as defaults, and also gives the host the current kind as its default
// candle look. Without a defaults document neither happens.
void CDependetIndicator::saveStartParam()
{
    if (!m_host || !m_own)
        return;
    CXMLWorkData* node = m_host->getDefaultXml();
    if (!node)
        return;
    SaveStartParam(node);
    node->writeParameters();
    m_host->saveDefaultXml(node);
    m_host->setDefaultCandleShowType(m_own->record()->show.kind);
}

// ---- undo -------------------------------------------------------------------

void CDependetIndicator::coreCreateUndoStart()
{
    // Opens an undo step in the core, writes the settings into the document the core supplies,
    // then closes the step with CORE_WRITE_UNDO. The step is closed even when no document came
    // back.
    if (!m_host)
        return;
    coreCreateUndo record;
    // The zero fill makes an unanswered request show as a null document, and it also terminates
    // the name, as the loop below copies at most 254 units and no terminator.
    std::memset(&record, 0, sizeof(record));
    const QString name = m_host->tr("Tra0032");
    const int n = std::min(name.size(), 254);
    for (int i = 0; i < n; ++i)
        record.name[i] = name.at(i).unicode();
    record.objectHandle = m_host->ownInterface();
    record.object = getCoreHandle();
    m_host->sendToCore(CORE_CREATE_UNDO, reinterpret_cast<FX_WPARAM>(&record), 0);
    if (record.document) {
        try {
            CXMLWorkData node(m_host->coreHandle(), record.document, "UndoCandle", m_host->sendCallback());
            SaveStartParam(&node);
            node.writeParameters();
        } catch (const std::exception& e) {
            m_host->log(1, 4, QStringLiteral("Error in <coreCreateUndoStart>") + QString::fromLocal8Bit(e.what()));
            // The step is closed before the exception goes on, so a failed snapshot does not leave
            // it open. Callers must expect the exception.
            m_host->sendToCore(CORE_WRITE_UNDO, reinterpret_cast<FX_WPARAM>(record.step), 0);
            throw;
        }
    }
    m_host->sendToCore(CORE_WRITE_UNDO, reinterpret_cast<FX_WPARAM>(record.step), 0);
}

// Restores a snapshot made by coreCreateUndoStart, then tells the core, the visible page and the
// chart. Without a document the settings stay as they are, but the remaining steps still run.
void CDependetIndicator::coreCreateUndoRead(const coreUndoStart* record)
{
    if (!record || !m_host)
        return;
    if (record->document) {
        CXMLWorkData node(m_host->coreHandle(), record->document, "UndoCandle", m_host->sendCallback());
        WriteStartParam(&node, true);
    }
    // Covers the case WriteStartParam leaves out: a series back at its source period is linked
    // again and recalculated.
    if (m_timeFrame == m_sourcePeriod) {
        linkOwn();
        m_tfIndex = getCurrentIndexForListPeriod();
        applyTimeFrameToOwnRecord();
        calculat(1);
        refreshRows();
    }
    namePeriod period = m_timeFrame.toNamePeriod();
    m_host->sendToCore(CORE_CREATE_UNDO_READ, reinterpret_cast<FX_WPARAM>(m_dpa), reinterpret_cast<FX_LPARAM>(&period));
    if (m_page && m_host->mainWindow()) {
        // Preset to 0, so a main window that does not answer counts as the page not being shown.
        int32_t shown = 0;
        m_host->sendTo(m_host->mainWindow(), PROPERTY_IS_SHOW, reinterpret_cast<FX_WPARAM>(&m_page->page()),
                       reinterpret_cast<FX_LPARAM>(&shown));
        if (shown == 1) {
            m_host->sendTo(m_host->mainWindow(), PROPERTY_RESHOW_PAGE,
                           reinterpret_cast<FX_WPARAM>(&m_page->page()), 0);
            if (m_rows)
                m_rows->inicWidget();
        }
    }
    sendUpdate(1);
    // Sent last, after the step's document has been read.
    m_host->sendToCore(CORE_DROP_UNDO_STEP, reinterpret_cast<FX_WPARAM>(record->step), 0);
}

// ---- property page ----------------------------------------------------------

void CDependetIndicator::inicProperty(const QString& name)
{
    if (!m_host)
        return;
    try {
        if (!m_page)
            m_page = std::make_unique<CPropertyWork>(m_host->mainWindow(), m_host->ownInterface(), this,
                                                     m_host->sendCallback());
        if (!m_rows)
            m_rows = std::make_unique<CListOnePropery>(m_page.get());
        // The rows created below are given the addresses of m_viewType, m_colour and m_weight, so
        // these copies must be filled before the rows are built.
        lookFromRecord();
        // These names pair by position with the values 1, 2, 3, 5, 7 passed to the list row: M0145
        // is 1, LS0006 is 3, M0149 is 7. Change both lists together.
        QStringList viewNames;
        for (const char* key : {"M0145", "M0146", "LS0006", "M0148", "M0149"})
            viewNames << m_host->tr(key);
        coreNameInstrument identity;
        getName(identity);
        const QString symbol = displayName(identity);
        if (!m_own)
            return;
        QStringList periodNames;
        createMyListPeriod(periodNames);
        CORE_OBJECT_SYSTEM owner;
        owner.handle = m_host->ownInterface();
        owner.object = this;
        m_page->ReInicDatePage(name, m_host->tr("Tra0015Message"), name, owner);
        // An array with fewer than four columns gets no view type, date or time frame row, only
        // symbol, colour and weight.
        const bool candles = m_own->record()->columnCount >= 4;
        const int symbolGroup = m_page->CreatePropertyGroup(m_host->tr("Tra0057"));
        m_symbolRow = new CListOwnerProperty(m_page.get(), m_rowTag, symbolGroup, true, m_host, symbol,
                                             m_host->tr("Tra0057"), m_host->tr("Tra0057"));
        m_rows->addProperty(m_symbolRow);
        const int propertiesGroup = m_page->CreatePropertyGroup(m_host->tr("C0030Propes"));
        if (candles) {
            m_rows->addProperty(new CIntListToListProperty(m_page.get(), m_rowTag, propertiesGroup, false, viewNames,
                                                           {1, 2, 3, 5, 7}, &m_viewType, m_host->tr("Tra0013"),
                                                           m_host->tr("Tra0013")));
            m_dateRow = new CDateTimeProperty(m_page.get(), m_rowTag, propertiesGroup, this, m_host->tr("Tra0010"),
                                              m_host->tr("Tra0010"));
            m_rows->addProperty(m_dateRow);
            m_tfRow = new CTimeFrameListProperty(m_page.get(), m_rowTag, propertiesGroup, false, periodNames, this,
                                                 m_host->tr("Tra0014"), m_host->tr("Tra0014"));
            m_rows->addProperty(m_tfRow);
        }
        const int showGroup = m_page->CreatePropertyGroup(m_host->tr("Tra0004"));
        m_rows->addProperty(new CColorWordProperty(m_page.get(), m_rowTag, showGroup, false, &m_colour,
                                                   m_host->tr("C0009Color"), m_host->tr("C0009Color")));
        m_rows->addProperty(new CIntProperty(m_page.get(), m_rowTag, showGroup, false, 1, 10, &m_weight,
                                             m_host->tr("G0042"), m_host->tr("G0042")));
    } catch (...) {
        // The exception ends here: the caller is not told, and the page keeps whatever rows were
        // added before it.
        m_host->log(1, 5, QStringLiteral("CDependetIndicator::inicProperty"));
    }
}

// Flag 0 does nothing and counts as success; 1 is returned when there is no page to apply to.
int CDependetIndicator::applyProperty(const PROPERTY_PAGE* page, int flag)
{
    if (flag == 0)
        return 0;
    if (!page || !m_page || !m_rows)
        return 1;
    // Refreshes the copies first, because lookToRecord writes them back after the check; stale
    // ones would undo changes made to the record since the page was built, such as a load.
    lookFromRecord();
    m_page->CopyPage(*page);
    fxwcChangeShow status;
    std::memset(&status, 0, sizeof(status));
    std::strncpy(status.status, "Change Symbol", sizeof(status.status) - 1);
    // The update kind is 2 unless a row or the symbol changed, which makes it 1.
    int kind = 2;
    stateChangeProperty state;
    m_rows->checkParameters(state);
    lookToRecord();
    if (state.changed) {
        // Runs after lookToRecord, so the recalculation finds the edited look in the record.
        sendCalc(1);
        kind = 1;
    }
    if (m_symbolRow && m_symbolRow->changedMark()) {
        // Held in a local, since the row's list is recreated before the name is used for the
        // renaming.
        const QString chosen = m_symbolRow->chosen();
        m_symbolRow->ReCreateListName(chosen);
        m_symbolRow->SetProperty();
        RenameDpaForSystem(chosen);
        kind = 1;
    }
    if (m_host && m_host->mainWindow())
        m_host->sendTo(m_host->mainWindow(), FX_WINDOWCOMPONENT_CHANGE_SHOW, reinterpret_cast<FX_WPARAM>(&status), 0);
    sendUpdate(kind);
    return 0;
}
