/*
 * Gives a chart drawing tool its common behaviour: property rows for pen style and price column,
 * rounding of its points, and price alerts. Requests to the rest of the program pass through
 * sendTo and the module's callback. The alerts record is the central state: createDefaultAlert or
 * readAlerts fills it, the list methods edit it and report each change, and delAlertList withdraws
 * and frees it. For a check, InitRecalcAlertData collects the prices, the caller supplies the
 * lines, and recalcAlert tests each alert against its line. The items array belongs to this class
 * and must come from calloc, as it is released with free.
 */
#include "modules/drawingtools/baseclassls.h"

#include "modkit/records/coremessages.h"
#include "modkit/records/interfacenames.h"
#include "modkit/records/propertyrecords.h"
#include "modkit/settings/xmlworkdata.h"
#include "modkit/text/unicodestring.h"
#include "modules/drawingtools/drawingtoolsmodule.h"
#include "modules/drawingtools/propertyframe.h"

#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>

namespace {
// An alert's border is saved as a whole number: a value whose whole part an
// int cannot hold, and inf or nan, came from no save of ours.
bool savableBorder(float border)
{
    // Converting a float outside the range of int is undefined, so writeAlerts relies on this test
    // before its cast. The limit is 2 to the power 31 and is itself excluded, on both sides of
    // zero.
    return std::isfinite(border) && std::fabs(double(border)) < 2147483648.0;
}

// Carries an address in a message parameter. Several callers pass a local or soon-freed record, so
// such an address is good only until sendTo returns.
intptr_t P(const void* p)
{
    return reinterpret_cast<intptr_t>(p);
}

// The pen styles in the order the list offers them.
struct PenEntry
{
    eCoreTypeShowPen pen;
    const char* key;
};
// The list rows are built from this table, but GetPropertyTypeLine names the keys once more, so a
// new pen has to be added in both places.
const PenEntry kPens[] = {{LS_PEN_SOLID, "C0098"},
                          {LS_PEN_DASH, "LS0061"},
                          {LS_PEN_DASH_DOT, "LS0163"},
                          {LS_PEN_DASH_DOT_DOT, "LS0063"},
                          {LS_PEN_DOT, "LS0064"}};

// The column names a tool may be bound to; offeredBindings leaves out a column with another name.
const char* const kKnownColumns[] = {"HIGH", "LOW", "CLOSE", "OPEN", "VALUE"};

// A text into a fixed UTF-16 field, cut on a character boundary and terminated.
void putText(unsigned short* field, int units, const QString& text)
{
    // Zeroing the whole field ends the text and leaves nothing of a longer earlier one behind.
    std::memset(field, 0, size_t(units) * sizeof(unsigned short));
    // One unit is kept for the terminator. With a field of 4 units and two letters followed by a
    // surrogate pair, n starts at 3, the third unit is the first half of the pair, and n drops to
    // 2.
    int n = std::min(int(text.size()), units - 1);
    if (n > 0 && n < text.size() && text.at(n - 1).isHighSurrogate())
        --n;
    std::memcpy(field, text.utf16(), size_t(n) * sizeof(unsigned short));
}

QString getText(const unsigned short* field, int units)
{
    unsigned short copy[1024];
    const int n = std::min(units, 1024);
    std::memcpy(copy, field, size_t(n) * sizeof(unsigned short));
    return fromUnicodeField(copy, n);
}

// Lists the texts a binding row can show: the "none" text first if allowed, then the known columns
// in the array's own order, each once. Without an array or columns only "none" can remain, and the
// list may be empty.
QStringList offeredBindings(fxDataPointArray* array, bool allowNone, const QString& none)
{
    QStringList offered;
    if (allowNone)
        offered << none;
    if (array && array->columns) {
        for (int i = 0; i < array->columnCount; ++i) {
            // The length is bounded, so a column name without a terminator is not read past 255
            // bytes.
            const QString name =
                QString::fromLatin1(array->columns[i].name, int(strnlen(array->columns[i].name, 255)));
            bool known = false;
            for (const char* k : kKnownColumns)
                known = known || name == QLatin1String(k);
            if (known && !offered.contains(name))
                offered << name;
        }
    }
    return offered;
}
} // namespace

CBaseClassLS::CBaseClassLS(CDrawingToolsModule* module_, void* ownerHandle_, long)
    : QObject(nullptr), CPropertyHead(), module(module_), ownerHandle(ownerHandle_)
{
    // The records start zeroed, so alerts.items is null and can be handed to free before any
    // alerts were made.
    std::memset(&changeNotice, 0, sizeof(changeNotice));
    std::memset(&alerts, 0, sizeof(alerts));
    if (module && module->SendCallback()) {
        coreNameInterface request;
        std::memset(&request, 0, sizeof(request));
        std::strcpy(request.type, iface::MainWindow);
        std::strcpy(request.owner, iface::OwnerTolmar);
        request.word = 1;
        // The address of the member itself goes out for the answer. reshowItem sends nothing while
        // mainWindow is null.
        request.pointer = &mainWindow;
        module->SendCallback()(module->CoreHandle(), CORE_GET_INTERFACE, P(&request), 0);
    }
}

// The alerts are withdrawn first, because their record carries a pointer to this tool, and the
// page is hidden while its contents still exist.
CBaseClassLS::~CBaseClassLS()
{
    delAlertList();
    if (module && module->SendCallback())
        sendTo(pGloabalMainWindow, PROPERTY_HIDE_PAGE, P(&page()), 0);
    delete dataArray;
    dataArray = nullptr;
    // The frame outlives the tool only inside a page that is being dropped.
    if (alertFrame)
        alertFrame->forgetOwner();
}

// Without a module or callback the result is 0, which a caller cannot tell from an answer of 0.
int CBaseClassLS::sendTo(void* target, int message, FX_WPARAM wparam, FX_LPARAM lparam) const
{
    if (!module || !module->SendCallback())
        return 0;
    return module->SendCallback()(target, message, wparam, lparam);
}

void CBaseClassLS::sendChangeNotice(const char* text)
{
    std::memset(&changeNotice, 0, sizeof(changeNotice));
    // One byte less than the field is copied, so the zero from the memset always ends the text.
    std::strncpy(changeNotice.status, text, sizeof(changeNotice.status) - 1);
    sendTo(pGloabalMainWindow, FX_WINDOWCOMPONENT_CHANGE_SHOW, P(&changeNotice), 0);
}

// Without a module the key itself serves as the text, so list rows stay distinct and can still be
// matched.
QString CBaseClassLS::trLS(const char* key) const
{
    return module ? module->tr(key) : QString::fromLatin1(key);
}

void CBaseClassLS::reshowItem(PROPERTY* item)
{
    if (module && mainWindow)
        sendTo(mainWindow, PROPERTY_RESHOW_ITEM, P(&page()), P(item));
}

// Gives 4 while the tool has no data array.
void CBaseClassLS::getPrecLS(int* out)
{
    if (!out)
        return;
    *out = 4;
    if (dataArray)
        *out = dataArray->getDpaPrecis();
}

// Takes the clock fields as they stand and counts them as UTC; the time zone of the moment is
// ignored, so midnight on 2 January 1970 gives 86400 in any zone. A moment before 1970 gives -1,
// just like an invalid one.
long CBaseClassLS::getDateTimeToLong(const QDateTime& moment)
{
    if (!moment.isValid())
        return -1;
    const QDate date = moment.date();
    const QTime time = moment.time();
    std::tm tm{};
    tm.tm_sec = time.second();
    tm.tm_min = time.minute();
    tm.tm_hour = time.hour();
    tm.tm_mday = date.day();
    // std::tm counts months from 0 and years from 1900, so May 2020 becomes 4 and 120.
    tm.tm_mon = date.month() - 1;
    tm.tm_year = date.year() - 1900;
    tm.tm_isdst = 0;
    const long result = long(timegm(&tm));
    return result < 0 ? -1 : result;
}

// The caller owns the returned object. A constructor that throws ends as null, so null must be
// checked for in any case.
CXMLWorkData* CBaseClassLS::getUndoXmlWorkData(void* node)
{
    if (!node || !module)
        return nullptr;
    try {
        return new CXMLWorkData(module->CoreHandle(), node, "UndoLS", module->SendCallback());
    } catch (...) {
        return nullptr;
    }
}

int CBaseClassLS::SetPropertyEnable(bool enable)
{
    PROPERTY_PAGE& p = page();
    const int32_t word = enable ? 1 : 0;
    for (int i = 0; i < p.groupCount && p.groups; ++i) {
        PROPERTY_GROUP& group = p.groups[i];
        // A rebuilt group drops what the user typed into a shown page: only
        // a real change is announced.
        if (group.enabled == word)
            continue;
        // Stored before the message goes out, since the receiver is given a pointer to this group
        // and may read it.
        group.enabled = word;
        sendTo(pGloabalMainWindow, PROPERTY_RECREATE_GROUP, P(&p), P(&group));
    }
    return 0;
}

// A pen outside the table gives an empty text, which the callers turn into position -1.
QString CBaseClassLS::penText(eCoreTypeShowPen pen) const
{
    for (const PenEntry& entry : kPens)
        if (entry.pen == pen)
            return trLS(entry.key);
    return QString();
}

int CBaseClassLS::AddPropertyTypeLine(int group, const QString& name, const QString& hint, eCoreTypeShowPen pen)
{
    for (const PenEntry& entry : kPens)
        penStyleTexts << trLS(entry.key);
    // The selection is found by its translated text. As long as the five translations differ,
    // LS_PEN_DASH_DOT gives position 2, its place in the table.
    const QString wanted = penText(pen);
    const int selected = wanted.isEmpty() ? -1 : int(penStyleTexts.indexOf(wanted));
    return AddPropertyListItem(group, name.utf16(), hint.utf16(), penStyleTexts, selected);
}

// Goes from position to text and from text to pen. The texts must still be in the language the
// list was filled in, as a text that matches no key reads as solid, and so does a position outside
// the list.
eCoreTypeShowPen CBaseClassLS::GetPropertyTypeLine(int group, int item)
{
    const int position = GetPropertyItem(group, item).toInt();
    if (position < 0 || position >= penStyleTexts.size())
        return LS_PEN_SOLID;
    const QString text = penStyleTexts.at(position);
    if (text == trLS("LS0064"))
        return LS_PEN_DOT;
    if (text == trLS("LS0063"))
        return LS_PEN_DASH_DOT_DOT;
    if (text == trLS("LS0163"))
        return LS_PEN_DASH_DOT;
    if (text == trLS("LS0061"))
        return LS_PEN_DASH;
    return LS_PEN_SOLID;
}

void CBaseClassLS::SetPropertyTypeLine(int group, int item, eCoreTypeShowPen pen)
{
    const QString text = penText(pen);
    // The row holds a position in penStyleTexts, the form GetPropertyTypeLine reads. A pen outside
    // the table is stored as -1 and reads back as solid.
    const int position = text.isEmpty() ? -1 : int(penStyleTexts.indexOf(text));
    PROPERTY* changed = SetProperty(group, item, QVariant(position));
    reshowItem(changed);
}

int CBaseClassLS::AddPropertyBinding(int group, const QString& name, const QString& hint, fxDataPointArray* array,
                                     eCandleField field, bool allowNone)
{
    const QString none = trLS("C0077");
    // All binding rows of the tool share bindingTexts. New texts are only appended, so the
    // positions held by earlier rows stay valid: if the first row gave "none", OPEN and CLOSE, a
    // HIGH from a second one gets position 3.
    for (const QString& text : offeredBindings(array, allowNone, none))
        if (!bindingTexts.contains(text))
            bindingTexts << text;
    const QString named = candleFieldName(field);
    const QString wanted = named.isEmpty() ? none : named;
    // A field the list does not hold falls back to the first text. With an empty list the position
    // passed on is -1.
    QString selected = wanted;
    if (!bindingTexts.contains(wanted))
        selected = bindingTexts.isEmpty() ? none : bindingTexts.first();
    return AddPropertyListItem(group, name.utf16(), hint.utf16(), bindingTexts, int(bindingTexts.indexOf(selected)));
}

eCandleField CBaseClassLS::GetPropertyBinding(int group, int item)
{
    const int position = GetPropertyItem(group, item).toInt();
    if (position < 0 || position >= bindingTexts.size())
        return CF_NONE;
    // The position counts in the shared bindingTexts, not in the columns of one array.
    return candleFieldOf(bindingTexts.at(position));
}

void CBaseClassLS::SetPropertyBinding(int group, int item, eCandleField field)
{
    const QString named = candleFieldName(field);
    PROPERTY* changed = SetProperty(group, item, QVariant(named.isEmpty() ? trLS("C0077") : named));
    reshowItem(changed);
}

// Fits a binding to the columns an array has now. A field still offered is kept; otherwise the
// first offered text decides, which is "none" where that is allowed. A binding to VALUE on an
// array with only HIGH and LOW, and no "none", becomes HIGH.
eCandleField CBaseClassLS::GetCurrentBinding(fxDataPointArray* array, eCandleField field, bool allowNone)
{
    const QStringList offered = offeredBindings(array, allowNone, trLS("C0077"));
    const QString named = candleFieldName(field);
    if (!named.isEmpty() && offered.contains(named))
        return field;
    if (offered.isEmpty())
        return CF_NONE;
    return candleFieldOf(offered.first());
}

QString CBaseClassLS::floatToStr(int precision, float value)
{
    // The asterisk takes the precision from the argument, so 1.23456 with precision 4 becomes
    // 1.2346. A negative precision counts as 0.
    return QString::asprintf("%0.*f", precision < 0 ? 0 : precision, double(value));
}

// Rounds the points in place by printing and reading back, so each stored value is the float
// nearest to the decimal that is shown: 1.2345 with precision 2 becomes 1.23.
void CBaseClassLS::roundCP(int precision, lsControlPointsShapes* shapes)
{
    if (!shapes)
        return;
    for (int i = 0; shapes->cp && i < shapes->countCP; ++i)
        shapes->cp[i].value = floatToStr(precision, shapes->cp[i].value).toFloat();
    for (int i = 0; shapes->outCP && i < shapes->countOutCP; ++i)
        shapes->outCP[i].value = floatToStr(precision, shapes->outCP[i].value).toFloat();
}

void CBaseClassLS::roundShape(int precision, lsControlPointsShapes* shapes)
{
    if (!shapes || !shapes->shapes)
        return;
    for (int i = 0; i < shapes->countShapes; ++i) {
        void* items = shapes->shapes[i].items;
        if (!items)
            continue;
        // The items of a shape are untyped here and are treated as one lsShapeLine, so each must
        // point to at least that many bytes. Copying out and back avoids relying on their
        // alignment.
        lsShapeLine line;
        std::memcpy(&line, items, sizeof(line));
        line.first.value = floatToStr(precision, line.first.value).toFloat();
        line.second.value = floatToStr(precision, line.second.value).toFloat();
        std::memcpy(items, &line, sizeof(line));
    }
}

QString& CBaseClassLS::CreateNameForCP(QString& out, int index)
{
    out = trLS("LS0066");
    // A negative index asks for the bare name; 2 appends a space and the number.
    if (index >= 0)
        out += QString::asprintf(" %d", index);
    return out;
}

void CBaseClassLS::copyStringToUsn(unsigned short* dest, const char* text, unsigned length)
{
    if (!dest || !text || length == 0)
        return;
    CUnicodeString unicode(text);
    unicode.toUnicodeC(dest, long(length));
}

int CBaseClassLS::AddPropertyWidget(int group, const QString& name, const QString& hint, int width, int height)
{
    return CPropertyHead::AddPropertyWidget(group, name.utf16(), hint.utf16(), width, height);
}

// ---- price alerts -----------------------------------------------------------------------

void CBaseClassLS::getCountAlerts(alertItem* request)
{
    if (!request)
        return;
    request->count = alerts.count;
    std::memcpy(request->name, alerts.name, sizeof(request->name));
}

void CBaseClassLS::getListAlerts(alertItem* request)
{
    if (!request || !request->items || request->count < 0)
        return;
    // The caller's array holds count entries, whatever the tool has.
    const int32_t copied = std::min(request->count, alerts.items ? alerts.count : 0);
    if (copied > 0)
        std::memcpy(request->items, alerts.items, size_t(copied) * sizeof(alertItemData));
    request->count = copied;
}

// Alerts are switched off rather than taken out of the array. Their positions therefore keep
// matching the lines recalcAlert is given, and changeAlertList can switch them on again. The whole
// given list is passed on, including ids the tool does not know.
void CBaseClassLS::delListAlerts(alertItem* given)
{
    if (!given || !given->items || given->count < 0)
        return;
    for (int32_t i = 0; i < given->count; ++i) {
        const int32_t id = given->items[i].alertId;
        for (int32_t j = 0; alerts.items && j < alerts.count; ++j) {
            if (alerts.items[j].alertId == id) {
                alerts.items[j].enable = 0;
                break;
            }
        }
    }
    sendTo(pGlobalAlert, ALERT_DELETE, P(given), given->count);
}

void CBaseClassLS::changeAlertList(alertItem* given)
{
    if (!given || !given->items || given->count < 0)
        return;
    for (int32_t i = 0; i < given->count; ++i) {
        const alertItemData& incoming = given->items[i];
        for (int32_t j = 0; alerts.items && j < alerts.count; ++j) {
            alertItemData& own = alerts.items[j];
            if (own.alertId != incoming.alertId)
                continue;
            // Compared before the copy overwrites the old flag. An alert whose flag stays the same
            // is reported as changed, one going from 0 to 1 as added, and one going from 1 to 0 as
            // deleted.
            const bool same = own.enable == incoming.enable;
            std::memcpy(&own, &incoming, sizeof(own));
            if (same)
                chgAlert(&own);
            else if (incoming.enable)
                addAlert(&own);
            else
                delAlert(&own);
        }
    }
}

// Wraps one alert in a list record of its own, with the tool's handles and display name. Both heap
// records are freed on return, so the receiver has to take what it needs during the call. If
// memory runs out, the notice is dropped without a report.
void CBaseClassLS::oneAlertNotice(int message, const alertItemData* alert)
{
    if (!alert)
        return;
    std::unique_ptr<alertItem> record(new (std::nothrow) alertItem);
    if (!record)
        return;
    std::memset(record.get(), 0, sizeof(alertItem));
    record->ownerHandle = alerts.ownerHandle;
    record->tool = alerts.tool;
    record->ownerType = 1;
    std::memcpy(record->name, alerts.name, sizeof(record->name));
    std::unique_ptr<alertItemData> copy(new (std::nothrow) alertItemData);
    if (!copy)
        return;
    // The copy keeps the receiver's hands off the tool's own entry.
    std::memcpy(copy.get(), alert, sizeof(alertItemData));
    record->count = 1;
    record->items = copy.get();
    sendTo(pGlobalAlert, message, P(record.get()), 1);
}

void CBaseClassLS::addAlert(const alertItemData* alert)
{
    oneAlertNotice(ALERT_ADD, alert);
}

void CBaseClassLS::delAlert(const alertItemData* alert)
{
    oneAlertNotice(ALERT_DELETE, alert);
}

void CBaseClassLS::chgAlert(const alertItemData* alert)
{
    oneAlertNotice(ALERT_CHANGE, alert);
}

void CBaseClassLS::addAlertList()
{
    sendTo(pGlobalAlert, ALERT_ADD, P(&alerts), alerts.count);
}

void CBaseClassLS::delAlertList()
{
    // Sent while the items still exist, as the message points at them. count keeps its value after
    // the free, so a loop over the alerts has to test items as well.
    sendTo(pGlobalAlert, ALERT_DELETE, P(&alerts), alerts.count);
    std::free(alerts.items);
    alerts.items = nullptr;
}

void CBaseClassLS::setAlert()
{
    sendTo(pGlobalAlert, ALERT_SET, P(&alerts), alerts.count);
}

void CBaseClassLS::clickAlertButton()
{
    // Runs as a Qt slot, so an exception is reported here instead of passing through the event
    // loop.
    try {
        setAlert();
    } catch (...) {
        if (module)
            module->ReportUnknownThrow("CDrawingToolsModule");
    }
}

void CBaseClassLS::setPropertyAlertButton(int, int)
{
    try {
        PROPERTY* item = getPropertyItem(alertButtonGroup, alertButtonItem);
        if (!item || item->type != PROPERTY_WIDGET || !item->value)
            return;
        // The property row carries its widget as a number; 0 and -1 both mean that there is none
        // yet.
        const intptr_t window = static_cast<PROPERTY_WIDGET_VALUE*>(item->value)->window;
        if (window == -1 || window == 0)
            return;
        QWidget* host = reinterpret_cast<QWidget*>(window);
        // The number may belong to a widget already deleted. Looking it up among the live widgets
        // compares addresses only, so nothing is dereferenced before it is found.
        if (!QApplication::allWidgets().contains(host))
            return;
        alertFrame = new CMyPropertyFrame(this, host);
        // The row is 205 wide: the label takes x 5 to 154 and the button 155 to 199. Both are
        // children of the frame and are deleted with it.
        alertFrame->setFixedSize(205, 30);
        alertLabel = new QLabel(alertFrame);
        alertLabel->setFixedSize(150, 20);
        alertLabel->move(5, 5);
        alertLabel->setText(trLS("LS0183"));
        alertLabel->setWindowTitle(trLS("LS0184"));
        alertButton = new QPushButton(alertFrame);
        alertButton->resize(45, 15);
        alertButton->move(155, 5);
        alertButton->setText(QStringLiteral("..."));
        alertButton->setWindowTitle(trLS("LS0184"));
        connect(alertButton, &QPushButton::clicked, this, &CBaseClassLS::clickAlertButton);
        // A child added to a parent already on screen stays hidden until it is shown explicitly.
        alertFrame->setVisible(true);
        alertButton->setVisible(true);
    } catch (...) {
    }
}

// Replaces the tool's alerts with those of the list, whose entries must number at least count. A
// null list leaves the present alerts alone.
void CBaseClassLS::createDefaultAlert(const defaultAlertsList* list)
{
    if (!list || !list->entries)
        return;
    // Has to come before the memset, which would lose the only pointer to the old array.
    std::free(alerts.items);
    std::memset(&alerts, 0, sizeof(alerts));
    alerts.ownerType = 1;
    alerts.ownerHandle = module ? module->OwnInterface() : nullptr;
    alerts.tool = this;
    alerts.count = std::max(list->count, 0);
    // These three texts are kept untranslated, so that readAlerts can build the display name again
    // in the language then in use.
    putText(alerts.alertName, 1024, list->alertName);
    putText(alerts.toolName, 1024, list->toolName);
    putText(alerts.instrument, 1024, list->instrument);
    // Without a module, the texts Price, Line and EURUSD give "Price(Line,EURUSD)".
    const QString name = (module ? module->tr(list->alertName) : list->alertName) + "(" +
                         (module ? module->tr(list->toolName) : list->toolName) + "," +
                         (module ? module->tr(list->instrument) : list->instrument) + ")";
    putText(alerts.name, 1024, name);
    // At least one entry is requested, because calloc may return null for a size of zero and that
    // would look like a failure. The zeroed memory also leaves fields not set below, such as
    // pathApp, empty.
    alerts.items = static_cast<alertItemData*>(std::calloc(size_t(std::max(alerts.count, 1)), sizeof(alertItemData)));
    if (!alerts.items) {
        alerts.count = 0;
        return;
    }
    const QString soundFolder = module ? module->soundFolder() : QString();
    for (int32_t i = 0; i < alerts.count; ++i) {
        const defaultAlertEntry& entry = list->entries[i];
        alertItemData& alert = alerts.items[i];
        alert.enable = entry.enable;
        alert.hit = 0;
        // State 1 with no hit is what recalcAlert needs to test an alert, provided it is enabled.
        alert.state = 1;
        // The id is the alert's position in the list, unique within this tool.
        alert.alertId = i;
        putText(alert.name, 1024, entry.name);
        putText(alert.nameCode, 1024, entry.code);
        alert.condition = entry.condition;
        alert.direct = entry.direct;
        alert.abrasion = 0;
        alert.border = 0;
        alert.sound = 1;
        putText(alert.pathSound, 256, soundFolder + "/alert.wav");
        alert.windowMessage = 1;
        putText(alert.textMessage, 256, module ? module->tr(entry.name) : entry.name);
        alert.runApp = 0;
    }
}

void CBaseClassLS::writeAlerts(CXMLWorkData* node)
{
    if (!node)
        return;
    node->writeInteger("Count", alerts.count);
    // Tells readAlerts that the untranslated texts are present and that names are to be rebuilt
    // from them.
    node->writeBool("ReadNewAlertNames", true);
    node->writeString("Name", getText(alerts.name, 1024));
    node->writeString("NameAlert", getText(alerts.alertName, 1024));
    node->writeString("NameLS", getText(alerts.toolName, 1024));
    node->writeString("NameInstrument", getText(alerts.instrument, 1024));
    node->writeInteger("OwnerType", alerts.ownerType);
    for (int32_t i = 0; alerts.items && i < alerts.count; ++i) {
        const alertItemData& alert = alerts.items[i];
        // The child object is owned here and released at the end of each round, after its
        // parameters have been written. An alert whose node cannot be made is skipped, though
        // Count still includes it.
        std::unique_ptr<CXMLWorkData> child(node->createNode("AlertItem", 1));
        if (!child)
            continue;
        child->writeBool("Enable", alert.enable != 0);
        child->writeBool("HitCondition", alert.hit != 0);
        child->writeString("Name", getText(alert.name, 1024));
        child->writeString("NameCode", getText(alert.nameCode, 1024));
        child->writeInteger("OffsetAlert", alert.alertId);
        child->writeInteger("State", alert.state);
        child->writeBool("RunApp", alert.runApp != 0);
        child->writeString("PathApp", getText(alert.pathApp, 256));
        child->writeBool("Sound", alert.sound != 0);
        child->writeString("PathSound", getText(alert.pathSound, 256));
        child->writeBool("WindowMessage", alert.windowMessage != 0);
        child->writeString("TextMessage", getText(alert.textMessage, 256));
        child->writeInteger("Condition", alert.condition);
        child->writeInteger("Direct", alert.direct);
        // The alerts service may hand back any value; only a savable one is kept.
        child->writeInteger("Boreder", savableBorder(alert.border) ? int(alert.border) : 0);
        child->writeInteger("Abrasion", alert.abrasion);
        child->writeParameters();
    }
    node->writeParameters();
}

// Restores what writeAlerts saved, under the same keys. The owner handle and the tool pointer are
// not part of the document and keep their earlier values, those createDefaultAlert sets.
void CBaseClassLS::readAlerts(CXMLWorkData* node)
{
    if (!node)
        return;
    // The count comes from a saved document: a tool has a few alerts, and a
    // count beyond any real one is not allocated for.
    const int32_t kMaxAlerts = 1000;
    // A saved -5 becomes 0 and 5000 becomes 1000.
    const int32_t count = std::clamp(node->readInteger("Count", 0), int32_t(0), kMaxAlerts);
    const bool newNames = node->readBool("ReadNewAlertNames", false);
    QString text;
    if (newNames) {
        const QString alertName = node->readString("NameAlert", QString(), text);
        const QString toolName = node->readString("NameLS", QString(), text);
        const QString instrument = node->readString("NameInstrument", QString(), text);
        putText(alerts.alertName, 1024, alertName);
        putText(alerts.toolName, 1024, toolName);
        putText(alerts.instrument, 1024, instrument);
        const QString name = (module ? module->tr(alertName) : alertName) + "(" +
                             (module ? module->tr(toolName) : toolName) + "," + instrument + ")";
        putText(alerts.name, 1024, name);
    } else {
        // A document without the flag holds only the finished display name, which is taken over as
        // it is.
        putText(alerts.name, 1024, node->readString("Name", QString(), text));
    }
    alerts.ownerType = node->readInteger("OwnerType", 0);
    std::free(alerts.items);
    // If the allocation fails, the count becomes 0 and no item is read.
    alerts.items = static_cast<alertItemData*>(std::calloc(size_t(std::max(count, 1)), sizeof(alertItemData)));
    alerts.count = alerts.items ? count : 0;
    std::unique_ptr<CXMLWorkData> child(node->getFirstNode("AlertItem"));
    // Ends early if the document has fewer items than its count. The remaining entries stay zeroed
    // and so disabled, and recalcAlert passes over them.
    for (int32_t i = 0; child && i < alerts.count; ++i) {
        alertItemData& alert = alerts.items[i];
        alert.enable = child->readBool("Enable", true) ? 1 : 0;
        alert.hit = child->readBool("HitCondition", true) ? 1 : 0;
        // With the flag set, the name is translated afresh from its code; otherwise the saved name
        // is used.
        const QString name = newNames ? (module ? module->tr(child->readString("NameCode", QString(), text))
                                                : child->readString("NameCode", QString(), text))
                                      : child->readString("Name", QString(), text);
        putText(alert.name, 1024, name);
        alert.alertId = child->readInteger("OffsetAlert", 0);
        alert.state = child->readInteger("State", 0);
        // Workspace and undo files carry these; a missing flag never asks
        // the alerts service to start a program.
        alert.runApp = child->readBool("RunApp", false) ? 1 : 0;
        putText(alert.pathApp, 256, child->readString("PathApp", QString(), text));
        alert.sound = child->readBool("Sound", true) ? 1 : 0;
        putText(alert.pathSound, 256, child->readString("PathSound", QString(), text));
        alert.windowMessage = child->readBool("WindowMessage", true) ? 1 : 0;
        putText(alert.textMessage, 256, child->readString("TextMessage", QString(), text));
        alert.condition = child->readInteger("Condition", 0);
        alert.direct = child->readInteger("Direct", 0);
        // The key must stay spelled as in writeAlerts. A border of 12.7 was saved as 12, and a
        // value that is not savable is read as 0.
        const float border = child->readFloat("Boreder", 0);
        alert.border = savableBorder(border) ? border : 0;
        alert.abrasion = child->readInteger("Abrasion", 0);
        child.reset(node->getNextNode());
    }
}

// Collects the prices for one alert check and returns the index of the last candle. With 10
// candles the last is 9, index1 is 8 and index2 is 7, the two candles before it. It returns -1
// without a data array.
int CBaseClassLS::InitRecalcAlertData(recalcAlertData& data, double& lastClose)
{
    const int n = dataArray ? dataArray->count() : 0;
    auto closeOf = [this](int index) {
        double value = 0;
        if (dataArray)
            dataArray->getValueFromCandle(index, CF_CLOSE, &value);
        return value;
    };
    lastClose = closeOf(n - 1);
    // 9999999.0 marks a previous price not yet known. Starting it at the last close means that the
    // first check sees no movement and cannot report a crossing. This method does not move
    // prevPrice on afterwards.
    if (prevPrice == 9999999.0)
        prevPrice = lastClose;
    // This also clears data.lines, so the caller has to set the lines after this call and before
    // recalcAlert.
    std::memset(&data, 0, sizeof(data));
    data.index1 = n - 2;
    data.close1 = closeOf(n - 2);
    data.index2 = n - 3;
    data.close2 = closeOf(n - 3);
    data.prevPrice = float(prevPrice);
    data.lastPrice = float(lastClose);
    double time = 0;
    if (dataArray)
        dataArray->getValueFromCandle(n - 1, CF_TIME, &time);
    data.lastTime = time;
    return n - 1;
}

// Tests each active alert against the line at the same position, so data->lines must hold an entry
// for every alert. A crossing needs the earlier price strictly on one side and the later one on or
// past the line, so a price that starts on the line does not count.
void CBaseClassLS::recalcAlert(recalcAlertData* data)
{
    if (!data || !data->lines)
        return;
    const float a = float(data->close1);
    const float b = float(data->close2);
    const float prev = data->prevPrice;
    const float current = data->lastPrice;
    for (int32_t i = 0; alerts.items && i < alerts.count; ++i) {
        alertItemData& alert = alerts.items[i];
        if (alert.enable != 1 || alert.state != 1)
            continue;
        // An alert that has already hit is tested again only with abrasion 1; a hit value other
        // than 0 or 1 is never tested.
        if ((alert.hit == 1 && alert.abrasion != 1) || (alert.hit != 0 && alert.hit != 1))
            continue;
        const alertLine& line = data->lines[i];
        bool triggered = false;
        if (alert.condition == 0) {
            // Condition 0 compares the closes of the two candles before the last. With intercept
            // 100, slope 1 and indices 8 and 7, the line is at 108 and 107; closes of 106 and then
            // 109 cross it upwards and trigger direct 0. Direct 1 is the same test downwards.
            const double y1 = double(line.intercept) + double(line.slope) * data->index1;
            const double y2 = double(line.intercept) + double(line.slope) * data->index2;
            triggered = alert.direct == 0 ? (y2 > b && a >= y1) : (alert.direct == 1 && b > y2 && y1 >= a);
        } else if (alert.condition == 1) {
            // Condition 1 uses the line at the last candle, one past index1, and compares the
            // previous price with the current one. With the line at 109, a move from 108.5 to 109
            // triggers direct 0, as touching it is enough.
            const float y = line.intercept + line.slope * float(data->index1 + 1);
            triggered = alert.direct == 0 ? (y > prev && current >= y) : (alert.direct == 1 && prev > y && y >= current);
        } else if (alert.condition == 2) {
            // Here level is a time, and direct plays no part.
            triggered = data->lastTime >= line.level;
        }
        if (!triggered)
            continue;
        // Set before the messages go out, so the alert already counts as hit if the receiver asks
        // for the list.
        alert.hit = 1;
        alertOn notice{alerts.ownerHandle, alerts.tool, alert.alertId, int32_t(data->lastTime)};
        sendTo(pGlobalAlert, ALERT_RECALC, P(&notice), 0);
        // A repeating alert sends a second message after the first, reusing the record with its
        // time replaced by 1. As hit does not stop it, it can trigger again on the next check.
        if (alert.abrasion == 1) {
            notice.time = 1;
            sendTo(pGlobalAlert, ALERT_RECALC_END, P(&notice), 0);
        }
    }
}
