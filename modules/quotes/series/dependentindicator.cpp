/*
 * Shows a head series in one chart, either directly or as candles of a coarser period. m_data is
 * the view of the head and m_own the array handed to the chart. In the source period m_own is
 * linked to the head's points and the limits merely hide some of them; in a coarser period it is
 * unlinked and holds candles built from m_data. calculat chooses between a full rebuild and an
 * update of the newest candle, using m_lastCount and m_lastMemory to tell what has changed.
 * linkOwn and unlinkOwn move between the two states and must run before the other kind of
 * calculation.
 */
#include "modules/quotes/series/dependentindicator.h"

#include "modkit/records/coremessages.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/settings/xmlworkdata.h"
#include "modules/quotes/series/seriesrows.h"
#include "modules/quotes/symbolnames.h"

#include <QByteArray>

#include <cstring>

namespace {
// A null pointer compares as empty text, because QByteArray makes an empty array of it.
bool sameTextIgnoringCase(const char* a, const char* b)
{
    return QByteArray(a).toUpper() == QByteArray(b).toUpper();
}

QString displayName(const coreNameInstrument& identity)
{
    int n = 0;
    // The bound keeps the scan inside the name even when the field has no terminating zero.
    while (n < 255 && identity.name[n])
        ++n;
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(identity.name), n);
}

} // namespace

// The base receives the first source record and null limits, since the limits are settled in the
// body: defaults first, then the caller's values over them.
CDependetIndicator::CDependetIndicator(CSeriesHost* host, void* dpa, const coreNameInstrument& identity,
                                       const coreLimitTimeForData* limits, const coreListCreateData* sources,
                                       int viewType)
    : CBaseIndicator(host, dpa, identity, nullptr,
                     sources && sources->lines && sources->count > 0 ? sources->lines[0] : nullptr)
{
    std::memset(&m_limits, 0, sizeof(m_limits));
    m_own = std::make_unique<CCandleDpa>(dpa, identity, m_data->record(), host);
    m_sourcePeriod = time_period(m_data->record()->instrument.period);
    // Starting in the source period makes the new series simple, which matches m_own being created
    // as a linked view just above.
    m_timeFrame = m_sourcePeriod;

    fxDataPointArray* rec = m_own->record();
    int v = viewType;
    // Fewer than four columns means time, value and volume, that is ticks, so no candle style
    // applies.
    if (rec->columnCount < 4) {
        const bool green =
            sameTextIgnoringCase(identity.symbol, "Ask") || sameTextIgnoringCase(identity.symbol, "Proc");
        rec->show.colorUp = rec->show.colorDown = green ? 65280 : 16711680;
        rec->show.kind = 4;
    } else {
        // Zero asks for the host's default, or for 1 without a host. Other values outside 1 to 7
        // also become 1, so 9 gives 1.
        if (v == 0)
            v = host ? host->defaultCandleShowType() : 1;
        else if (v < 1 || v > 7)
            v = 1;
        rec->show.kind = v;
        if (v == 5) {
            rec->show.colorUp = 15397020;
            rec->show.colorDown = 9557204;
        } else {
            rec->show.colorUp = 255;
            rec->show.colorDown = 0;
        }
    }
    rec->show.viewType = 0;
    rec->show.weight = 1;
    rec->show.pen = 1;
    rec->precision = m_data->record()->precision;

    inicLimitData();
    if (limits)
        m_limits = *limits;
    setStartParam(false);
    rec->show.kind = v;
    lookFromRecord();
    inicProperty(getFullNameIndicator());
    // Remembers where the head's points are, so that calculat can notice when they have moved.
    m_lastMemory = m_data->record()->points;
}

CDependetIndicator::~CDependetIndicator()
{
    // The rows go before the arrays they point into. The own array frees its
    // memory from where it was allocated, hidden points or not, and never
    // reads the head's record here: the head may be gone already.
    m_rows.reset();
}

// Other methods test these pointers before using a row. They have to be cleared whenever the rows
// go away, or those tests would pass for rows that no longer exist.
void CDependetIndicator::forgetRows()
{
    m_tfRow = nullptr;
    m_symbolRow = nullptr;
    m_dateRow = nullptr;
}

// Ticks count as simple whatever the time frame says, so they are shown directly and are not built
// into candles.
bool CDependetIndicator::isSimple() const
{
    return m_timeFrame == m_sourcePeriod || isTickSource();
}

void CDependetIndicator::unlinkOwn()
{
    if (!m_own)
        return;
    // Hidden points are brought back before the link changes, so the array is whole when its state
    // is switched; linkOwn keeps the same order.
    m_own->unhide();
    m_own->changeStateExData(nullptr);
}

// Makes m_own a full view of the head again with nothing hidden. An existing link is just brought
// up to date; otherwise the array's own candles are released before the head's record takes their
// place.
void CDependetIndicator::linkOwn()
{
    if (!m_own || !m_data)
        return;
    m_own->unhide();
    if (m_own->isLinked()) {
        m_own->synchronize();
        return;
    }
    m_own->freeMemoForObject();
    m_own->changeStateExData(m_data->record());
}

void CDependetIndicator::lookFromRecord()
{
    if (!m_own)
        return;
    const coreTypeShow show = m_own->record()->show;
    m_viewType = show.kind;
    // One colour is kept, the one for falling candles. lookToRecord writes back that one alone, so
    // colorUp is unaffected by the round trip.
    m_colour = show.colorDown;
    m_weight = show.weight;
}

void CDependetIndicator::lookToRecord()
{
    if (!m_own)
        return;
    fxDataPointArray* rec = m_own->record();
    rec->show.kind = m_viewType;
    rec->show.colorDown = m_colour;
    rec->show.weight = m_weight;
}

void CDependetIndicator::refreshRows()
{
    // The members are reloaded from the record first, because the record is where the look has
    // just been changed.
    lookFromRecord();
    if (m_rows)
        m_rows->setParameters();
}

// Linking and rebuilding can leave the source's period in the record, so this is called after them
// to make it name the period shown.
void CDependetIndicator::applyTimeFrameToOwnRecord()
{
    if (m_own)
        m_own->record()->instrument.period = m_timeFrame.toNamePeriod();
}

int CDependetIndicator::getInfoAboutDpa(coreListCreateData* out)
{
    if (!out || !m_own)
        return 1;
    // A caller may pass no lines or a count of 0 to learn the number first; the count comes back
    // as 1 either way.
    if (out->lines && out->count >= 1)
        out->lines[0] = m_own->record();
    out->count = 1;
    return 0;
}

void* CDependetIndicator::getCoreHandle() const
{
    return m_own ? m_own->record()->dpa : nullptr;
}

int CDependetIndicator::getName(coreNameInstrument& out) const
{
    if (m_own) {
        m_own->getName(out);
        return 0;
    }
    return CBaseIndicator::getName(out);
}

int32_t CDependetIndicator::getLastDateTime() const
{
    // Without an own array the time is -1, which callers have to tell apart from a candle time.
    return m_own ? m_own->getLastDateTime() : -1;
}

int32_t CDependetIndicator::getFirstDateTime() const
{
    return m_own ? m_own->getFirstDateTime() : -1;
}

void CDependetIndicator::getLimitDate(coreLimitTimeForData* out) const
{
    if (out)
        *out = m_limits;
}

void CDependetIndicator::GetWorkTimePeriod(namePeriod* out) const
{
    if (out)
        *out = m_timeFrame.toNamePeriod();
}

// Chooses how far back a new chart reaches, in seconds before the present. The limit starts as
// kind 1, open towards the future, so second has no effect until the kind changes. A period
// without a case of its own, such as W, keeps the start at 86400, one day after the epoch, and so
// shows practically all history.
void CDependetIndicator::inicLimitData()
{
    const time_t now = m_host ? m_host->now() : time(nullptr);
    m_limits.kind = 1;
    m_limits.first = 86400;
    m_limits.second = int32_t(now + 86400);
    m_limits.flag = 1;
    if (!m_data)
        return;
    if (m_data->record()->columnCount < 4) {
        // Ticks are dense, so their window goes back one day.
        m_limits.first = int32_t(now - 86400);
        return;
    }
    const namePeriod& period = m_data->record()->instrument.period;
    if (period.letter == 'D') {
        // 63072000 seconds are 730 days, about two years of daily candles.
        m_limits.first = int32_t(now - 63072000);
    } else if (period.letter == 'I') {
        // Counts 1, 5 and 10 reach back 432000 seconds, which is five days; 60 and 180 reach back
        // 2592000 seconds, which is thirty.
        if (period.count == 1 || period.count == 5 || period.count == 10)
            m_limits.first = int32_t(now - 432000);
        else if (period.count == 60 || period.count == 180)
            m_limits.first = int32_t(now - 2592000);
    }
}

// ---- calculation ------------------------------------------------------------

int CDependetIndicator::calculat(unsigned kind)
{
    // Kind 0 is a live update. A window with flag 0 shows history alone and ignores it, but a full
    // recalculation still goes through.
    if (kind == 0 && m_limits.flag == 0)
        return 0;
    if (!m_data || !m_own)
        return 1;
    m_data->synchronize();
    // The head has moved its points to other memory, so even a live update becomes a full rebuild.
    // The check follows synchronize, which brings the view up to date with the head.
    if (m_data->record()->points != m_lastMemory) {
        m_lastMemory = m_data->record()->points;
        kind = 1;
    }
    if (kind == 0)
        updateLastValue();
    else if (kind == 1)
        recalcAllData();
    return 0;
}

void CDependetIndicator::updateLastValue()
{
    // Kind 4 is a fixed window around a moment, so new candles do not concern it.
    if (m_limits.kind == 4)
        return;
    // Once the chart holds more than the allowed number, a full pass is needed to trim its front
    // again. CheckLenData cuts below the limit, so this does not recur with each new candle.
    if (m_shown > 0 && m_own->count() > m_shown) {
        recalcAllData();
        return;
    }
    if (isSimple())
        updateLastValueSimple();
    else
        updateLastForTimeFrame();
    // Stored after the update, because updateLastForTimeFrame starts from the previous count.
    m_lastCount = headCount();
}

void CDependetIndicator::updateLastValueSimple()
{
    m_lastCount = headCount();
    // In the simple case the chart must share the head's points; an own copy would miss new
    // candles, so the link is restored by a full pass.
    if (!m_own->isLinked()) {
        recalcAllData();
        return;
    }
    const int hidden = m_own->hidden();
    // The window has a fixed end and the head has already passed it, so the extra candles stay out
    // of view.
    if (m_limits.kind == 0 && m_own->count() + hidden < headCount() && m_data->getLastDateTime() > m_limits.second)
        return;
    // The visible count follows the head: 1000 points with 300 hidden show 700, and one more
    // candle makes it 701.
    m_own->setShownCount(headCount() - hidden);
}

int CDependetIndicator::updateLastForTimeFrame()
{
    if (!m_own || !m_data)
        return 1;
    // Starts at the last source candle already used, since it may have grown. A previous count of
    // 0 gives -1, which updateForTimeFrame treats as the beginning.
    return m_own->updateForTimeFrame(m_data->record(), m_lastCount - 1, m_timeFrame, m_limits);
}

void CDependetIndicator::recalcAllData()
{
    if (isSimple()) {
        if (m_host)
            m_host->log(1, 0, QStringLiteral("Start recalc <<simple candles>> <<CDependetIndicator::recalcAllData>>"));
        recalcAllDataSimple();
    } else {
        if (m_host)
            m_host->log(1, 0,
                        QStringLiteral("Start recalc <<timeframe candles>> <<CDependetIndicator::recalcAllData>>"));
        recalcAllForTimeFrame();
    }
    // The next incremental update continues from this count.
    m_lastCount = headCount();
}

int CDependetIndicator::recalcAllDataSimple()
{
    if (!m_own || !m_data)
        return 1;
    // Linking also brings back hidden points, so the search for the start below covers the whole
    // head.
    linkOwn();
    // These kinds set no time bounds, so the whole head stays visible.
    if (m_limits.kind == 2 || m_limits.kind == 3)
        return 0;
    int32_t distance = 0;
    int h = m_own->findNearestCandle(m_limits.first, 0, distance);
    // With no candle found for the start, a host mode other than 0 carries on from the first
    // candle, so the end limit still applies; in mode 0 the function leaves the head untrimmed.
    if (h < 0 && m_host && m_host->mode() != 0)
        h = 0;
    if (h < 0)
        return 0;
    m_own->setStopCommand(0);
    m_own->hideFront(h);
    if (m_limits.kind == 0 || m_limits.kind == 4) {
        // The end is looked up after the front is hidden, so c counts from the first visible
        // candle and c + 1 is the number to show.
        const int c = m_own->findNearestCandle(m_limits.second, 1, distance);
        if (c >= 0)
            m_own->setShownCount(c + 1);
    }
    CheckLenData(false);
    m_own->setStartCommand(0);
    return 0;
}

int CDependetIndicator::recalcAllForTimeFrame()
{
    if (!m_own || !m_data)
        return 1;
    m_own->setStopCommand(0);
    // New candles need memory of the array's own, so any link to the head has to be cut before the
    // build.
    if (m_own->hidden() != 0 || m_own->isLinked())
        unlinkOwn();
    m_own->createDataForTimeFrame(m_data->record(), m_timeFrame, m_limits);
    applyTimeFrameToOwnRecord();
    // The length is cut after the build, because the limit counts coarse candles and not source
    // ones. No notice is asked for, as this function already brackets the change.
    CheckLenData(false);
    m_own->setStartCommand(0);
    return 0;
}

// Trims the oldest candles with a reserve of 100. With a limit of 500 and 501 candles the cut is
// 501 - 500 + 100 = 101, which leaves 400 and room to grow before the next trim. A negative limit,
// fewer than 100 candles or a count below the limit changes nothing.
void CDependetIndicator::CheckLenData(bool notify)
{
    const int n = m_shown;
    const int count = m_own ? m_own->count() : 0;
    if (n < 0 || count <= 99 || count < n)
        return;
    int cut = count - n + 100;
    // A limit under 100 would cut more than there is: for 50 and 200 candles the cut comes to 250,
    // so it is set to 190 and ten candles remain.
    if (cut > count)
        cut = count - 10;
    if (notify)
        m_own->setStopCommand(0);
    m_own->hideFront(cut);
    if (notify)
        m_own->setStartCommand(0);
}

// ---- limits, counts, look ---------------------------------------------------

int CDependetIndicator::changeLimitData(int32_t start, int32_t stop, bool setStart, bool setStop)
{
    bool changed = false;
    if (setStart && start != m_limits.first) {
        // A start of 1 means from the beginning and is stored as 86400, the same earliest start
        // that inicLimitData uses.
        m_limits.first = start == 1 ? 86400 : start;
        changed = true;
    }
    if (setStop && stop != m_limits.second) {
        m_limits.second = stop;
        changed = true;
    }
    // The row is refreshed even when nothing changed, which replaces a value the user typed with
    // the one in force.
    if (m_dateRow)
        m_dateRow->SetProperty();
    // The core is told of real changes alone, so setting the same dates again causes no message.
    if (changed && m_host)
        m_host->sendToCore(CORE_CHANGE_LIMIT_DATE, reinterpret_cast<FX_WPARAM>(m_dpa), 0);
    return 0;
}

void CDependetIndicator::ChangeLimitDataForTick(int type, int32_t time)
{
    if (type == 1) {
        // History only, the hour either side of the moment.
        m_limits.flag = 0;
        // Kind and flag are set before changeLimitData, because that call may message the core,
        // which should then find the window complete.
        m_limits.kind = 4;
        // The sums use 64 bits, so a moment near the end of the 32-bit range is clamped and does
        // not wrap. A moment of 1000000 gives 996400 to 1003600.
        const int64_t start = int64_t(time) - 3600;
        const int64_t stop = int64_t(time) + 3600;
        changeLimitData(int32_t(qMax<int64_t>(start, 1)), int32_t(qMin<int64_t>(stop, INT32_MAX)), true, true);
    } else {
        // Returns to live data with an open end. The dates stay as they were and no message is
        // sent from here.
        m_limits.flag = 1;
        m_limits.kind = 1;
    }
}

// Moves the start back by the given seconds and stops at 86400. A start of 1000000 less 86400
// becomes 913600, while a start of 50000 is smaller than the step and becomes 86400.
int CDependetIndicator::changeLimitStartData(int32_t seconds)
{
    const int64_t start = int64_t(m_limits.first) - seconds;
    if (m_limits.first < seconds || start == 1)
        m_limits.first = 86400;
    else
        m_limits.first = int32_t(start);
    refreshRows();
    if (m_dateRow)
        m_dateRow->RefreshProperty();
    if (m_host)
        m_host->sendToCore(CORE_CHANGE_LIMIT_DATE, reinterpret_cast<FX_WPARAM>(m_dpa), 0);
    return 0;
}

int CDependetIndicator::ChangeEnableLenCount(int count)
{
    // The new length takes effect at the next calculation; no candle is hidden here.
    m_shown = count;
    refreshRows();
    return 0;
}

void CDependetIndicator::changeViewType(int type)
{
    if (!m_own)
        return;
    // The record is changed first, because refreshRows copies the look from it into the members.
    m_own->record()->show.kind = type;
    refreshRows();
}

// ---- time frames ------------------------------------------------------------

void CDependetIndicator::createMyListPeriod(QStringList& names)
{
    // The periods, their keys and the caller's names are filled in step, so one index serves all
    // three. The two members are emptied here, but names is appended to and should arrive empty.
    m_periods.clear();
    m_periodKeys.clear();
    bool started = false;
    for (int i = 0; i < WORK_PERIOD_COUNT; ++i) {
        const time_period period(arrPeriod[i].period);
        // Table entries before the source period are passed over, as candles cannot be split into
        // finer ones. A source period that is not in the table leaves the list empty.
        if (!started) {
            if (period != m_sourcePeriod)
                continue;
            started = true;
        }
        // A coarse candle must be made of whole source candles, so periods that do not divide
        // evenly are left out.
        if (!period.isDivisibleTime(m_sourcePeriod))
            continue;
        // The size before the push is the index this period is about to get.
        if (period == m_timeFrame)
            m_tfIndex = int(m_periods.size());
        m_periods.push_back(period);
        m_periodKeys << QString::fromLatin1(arrPeriod[i].key);
        names << (m_host ? m_host->tr(arrPeriod[i].key) : QString::fromLatin1(arrPeriod[i].english));
    }
}

int CDependetIndicator::getCurrentIndexForListPeriod() const
{
    for (size_t i = 0; i < m_periods.size(); ++i)
        if (m_periods[i] == m_timeFrame)
            return int(i);
    // A time frame missing from the list falls back to the first entry, the source period.
    return 0;
}

int CDependetIndicator::GetCurrentNameIndexTimeFrame(QString* name) const
{
    // With an index outside the list the name is left as it was, though the index is still
    // returned.
    if (name && m_tfIndex >= 0 && m_tfIndex < m_periodKeys.size())
        *name = m_host ? m_host->tr(m_periodKeys[m_tfIndex].toLatin1().constData()) : m_periodKeys[m_tfIndex];
    return m_tfIndex;
}

// Switches the state and the record but calculates nothing; the caller has to ask for the
// recalculation, as ChangeNameTimeFrameForOwner does.
void CDependetIndicator::ChangeNameIndexTimeFrame(int index, bool notify)
{
    if (index == m_tfIndex || index < 0 || index >= int(m_periods.size()))
        return;
    // Entry 0 is the source period and can show the head directly; the others need memory for
    // candles of their own.
    if (index != 0)
        unlinkOwn();
    else
        linkOwn();
    m_tfIndex = index;
    m_timeFrame = m_periods[size_t(index)];
    applyTimeFrameToOwnRecord();
    if (notify && m_host) {
        // The message carries the address of this local, so the receiver has to read it during the
        // call.
        namePeriod period = m_timeFrame.toNamePeriod();
        m_host->sendToCore(CORE_CREATE_UNDO_READ, reinterpret_cast<FX_WPARAM>(m_dpa),
                           reinterpret_cast<FX_LPARAM>(&period));
    }
}

int CDependetIndicator::ChangeNameTimeFrameForOwner(const namePeriod& period)
{
    const time_period wanted(period);
    for (size_t i = 0; i < m_periods.size(); ++i) {
        if (m_periods[i] == wanted && int(i) != m_tfIndex) {
            ChangeNameIndexTimeFrame(int(i), true);
            // The calculation is requested before the update, so that the chart is refreshed with
            // candles of the new period.
            sendCalc(1);
            sendUpdate(1);
            return 1;
        }
    }
    return 0;
}

// ---- renaming ---------------------------------------------------------------

int CDependetIndicator::ChangeNameDateType(void* dpa, const coreNameInstrument& identity, fxDataPointArray* source)
{
    if (!m_own)
        return 1;
    coreNameInstrument current;
    m_own->getName(current);
    // With the same symbol text the new identity is taken as it stands, period included. With a
    // different one the chart keeps its source period and its chosen time frame.
    if (sameTextIgnoringCase(identity.symbol, current.symbol))
        return ChangeNameDateTypeDirect(dpa, identity, source);
    // Saved now because the direct rename sets the index back to 0.
    const int previous = m_tfIndex;
    coreNameInstrument renamed = identity;
    // The incoming period is replaced, so that the list of time frames stays the same and the
    // saved index still points to the same entry.
    renamed.period = m_sourcePeriod.toNamePeriod();
    ChangeNameDateTypeDirect(dpa, renamed, source);
    ChangeNameIndexTimeFrame(previous, true);
    QStringList names;
    createMyListPeriod(names);
    if (m_tfRow) {
        if (m_page)
            m_page->ReNameDatePage(getFullNameIndicator());
        m_tfRow->RecreateProperty(names, names.size());
    }
    sendUpdate(1);
    return 0;
}

int CDependetIndicator::ChangeNameDateTypeDirect(void* dpa, const coreNameInstrument& identity,
                                                 fxDataPointArray* source)
{
    if (!m_own || !m_data)
        return 1;
    if (m_own->hidden() > 0)
        unlinkOwn();
    // A coarser chart holds candles of the old instrument, which are released before the new
    // source arrives.
    if (!(m_sourcePeriod == m_timeFrame)) {
        m_own->changeStateExData(nullptr);
        m_own->freeMemoForObject();
    }
    if (m_host) {
        coreNameInstrument old;
        // The old name has to be read, and its subscription dropped, before the base call below
        // gives m_data the new identity.
        m_data->getBaseName(old);
        m_host->deleteExistSubscribe(requester(), old);
    }
    m_sourcePeriod = time_period(identity.period);
    fxDataPointArray* rec = m_own->record();
    if (m_sourcePeriod.isTicks()) {
        rec->show.kind = 4;
        rec->show.viewType = 0;
    } else {
        rec->show.kind = 3;
    }
    lookFromRecord();
    // Back to the source period before the list is rebuilt, since createMyListPeriod looks for the
    // entry equal to m_timeFrame.
    m_timeFrame = m_sourcePeriod;
    m_tfIndex = 0;
    // The base moves m_data to the new source first; m_own is then set up again from the record of
    // m_data.
    CBaseIndicator::ChangeNameDateType(dpa, identity, source);
    m_own->copyName(identity);
    m_own->changeStateExData(nullptr);
    m_own->ReinicNewData(m_dpa, identity, m_data->record());
    QStringList names;
    createMyListPeriod(names);
    if (m_tfRow) {
        if (m_page)
            m_page->ReNameDatePage(getFullNameIndicator());
        m_tfRow->RecreateProperty(names, names.size());
    }
    m_data->synchronize();
    // Without this the next calculat would compare the new head with the old one's memory.
    m_lastMemory = m_data->record()->points;
    return 0;
}

void CDependetIndicator::RenameDpaForSystem(const QString& name)
{
    coreNameInstrument record;
    int remembered = -1;
    // With a coarser time frame the rename is sent under the source's identity, so the chart is
    // put back to the source period for the duration of the message and the index is remembered.
    if (m_tfIndex != 0 && m_data && m_data->isLinked()) {
        record = m_data->source()->instrument;
        remembered = m_tfIndex;
        m_timeFrame = m_sourcePeriod;
        m_tfIndex = 0;
    } else {
        getName(record);
    }
    // The whole field is cleared and at most 254 characters are copied, so no rest of the old name
    // remains and the text ends in a zero.
    std::memset(record.name, 0, sizeof(record.name));
    const int n = std::min(name.size(), 254);
    for (int i = 0; i < n; ++i)
        record.name[i] = name.at(i).unicode();
    if (m_host)
        m_host->sendToCore(CORE_RENAME_DPA, reinterpret_cast<FX_WPARAM>(m_dpa), reinterpret_cast<FX_LPARAM>(&record));
    if (remembered >= 0) {
        // This takes effect because the index was set to 0 above; with the old index still in
        // place the call would return at once.
        ChangeNameIndexTimeFrame(remembered, true);
        if (m_tfRow)
            m_tfRow->SetProperty();
    }
}

QString CDependetIndicator::getFullNameIndicator(int length) const
{
    if (length <= 0 || !m_data)
        return QString();
    coreNameInstrument base;
    m_data->getBaseName(base);
    const QByteArray name = displayName(base).toLocal8Bit();
    QString text;
    const namePeriod& p = base.period;
    if (p.letter == 'I' && p.count > 0)
        text = QString::asprintf("%s %s %c %d", name.constData(), "Rate", 'I', int(p.count));
    else if (p.letter == 'I')
        text = QString::asprintf("%s %s", name.constData(), "Rate");
    else
        text = QString::asprintf("%s %s %c ", name.constData(), "Rate", p.letter ? p.letter : ' ');
    return text.left(length - 1);
}
