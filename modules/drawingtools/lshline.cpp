/*
 * Keeps one horizontal line on a chart: a control point with time, bar index and price, plus
 * colour, width and pen style. In getCPShape the core's copy of the point is matched with
 * controlPoint and the shape to draw is filled in. Paste, undo and the property page change
 * members or set restorePoint, pasteReset or valuePending, then send an update notice; the next
 * getCPShape applies those flags, so they are set before the notice. Saved nodes hold only the
 * time and price of the point, and its index is found again from the time.
 */
#include "modules/drawingtools/lshline.h"

#include "modkit/records/componentrecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/propertyrecords.h"
#include "modkit/records/xmlrecords.h"
#include "modkit/settings/xmlworkdata.h"
#include "modules/drawingtools/drawingtoolsmodule.h"

#include <cmath>
#include <cstring>
#include <memory>

namespace {
// A saved or pasted line is outside input: its width and pen style are taken
// only within what the page offers (widths 1 to 100, the five styles); any
// other value leaves the line's own.
int savedWidth(int value, int current)
{
    return value >= 1 && value <= 100 ? value : current;
}
eCoreTypeShowPen savedStyle(int value, eCoreTypeShowPen current)
{
    return value >= LS_PEN_SOLID && value <= LS_PEN_DASH_DOT_DOT ? eCoreTypeShowPen(value) : current;
}

intptr_t P(const void* p)
{
    return reinterpret_cast<intptr_t>(p);
}

const char kName[] = "Horizontal Line";

// Alpha is dropped, so the default blue gives 255.
uint32_t rgbOf(const QColor& colour)
{
    return uint32_t(colour.rgb() & 0xFFFFFFu);
}

// Element sizes of the item buffers whose points the line converts.
int elementSize(int type)
{
    switch (type) {
    case 0:
        return int(sizeof(lsShapeLine));
    case 1:
        return 28;
    case 2:
        return 3104;
    case 4:
        return 13;
    // Type 3, which getCPShape gives the line's own shape, lands here too. Its item is a bare
    // price without an index, so convertShapes has nothing to convert.
    default:
        return 0;
    }
}
} // namespace

CLSHLine::CLSHLine(CDrawingToolsModule* module_, fxDataPointArray* series, long backgroundColor)
    : CBaseClassLS(module_, module_ ? module_->OwnInterface() : nullptr, backgroundColor), seriesArray(series),
      lineColor(QColor::fromRgb(0, 0, 255))
{
    // InitProperty puts controlPoint.value on the page, so the point has to be zeroed first.
    std::memset(&controlPoint, 0, sizeof(controlPoint));
    InitProperty();
    if (series) {
        dataArray = new lsdata::CDataDpa(series->dpa, series);
        precision = dataArray->getDpaPrecis();
    }
}

void CLSHLine::InitProperty()
{
    // The owner handed out is the address of the CBaseClassLS part, the pointer type by which the
    // module keeps its tools. The cast matters because the derived object's own address may
    // differ.
    const CORE_OBJECT_SYSTEM owner{ownerHandle, static_cast<CBaseClassLS*>(this)};
    pageId = ReInicDatePage(trLS("C0020HLine"), trLS("LS0029"), trLS("C0020HLine"), owner);
    groupMain = CreatePropertyGroup(trLS("C0025Main"));
    itemColor = AddPropertyColorItem(groupMain, trLS("C0009Color").utf16(), trLS("C0095").utf16(), lineColor);
    itemWidth =
        AddPropertyIntItem(groupMain, trLS("G0042").utf16(), trLS("LS0057").utf16(), lineWidth, 1, 100, false);
    itemLineStyle = AddPropertyTypeLine(groupMain, trLS("LS0058"), trLS("LS0059"), lineStyle);
    groupParameters = CreatePropertyGroup(trLS("C0029Param"));
    // In the constructor dataArray is not made yet, so the digits come from the series itself, or
    // are 4 without one.
    itemValue = AddPropertyDoubleItem(groupParameters, trLS("LS0077").utf16(), trLS("LS0080").utf16(),
                                      double(controlPoint.value), false, seriesArray ? seriesArray->precision : 4,
                                      false);
}

void CLSHLine::setItem(int group, int item, const QVariant& value)
{
    reshowItem(SetProperty(group, item, value));
}

// The price is left out here; getCPShape puts it on the page once the point is settled.
void CLSHLine::showSettingsOnPage()
{
    setItem(groupMain, itemWidth, QVariant(lineWidth));
    setItem(groupMain, itemColor, QVariant(lineColor));
    SetPropertyTypeLine(groupMain, itemLineStyle, lineStyle);
}

void CLSHLine::FillPropertiesByCurrentValues()
{
    showSettingsOnPage();
    setItem(groupParameters, itemValue, QVariant(double(controlPoint.value)));
}

// The notice lives on the stack, so its address is good only during the call.
void CLSHLine::sendUpdateNotice()
{
    if (!seriesArray)
        return;
    lsUpdateNotice notice{seriesArray, static_cast<CBaseClassLS*>(this), 1, 1};
    sendTo(module ? module->CoreHandle() : nullptr, CORE_UPDATE_LS, P(seriesArray->dpa), P(&notice));
}

int CLSHLine::lastIndex() const
{
    return dataArray ? dataArray->count() - 1 : -1;
}

// A point beyond the last bar is held as a distance from it. With last bar 99, an index of 3 from
// the last becomes 102 from the first, and toRelative turns 102 back into 3. An index of 99 or
// less stays counted from the first.
void CLSHLine::toAbsolute(lsPointShape& point, int last) const
{
    if (point.indexKind == LS_FROM_LAST) {
        point.index += last;
        point.indexKind = LS_FROM_FIRST;
    }
}

void CLSHLine::toRelative(lsPointShape& point, int last) const
{
    if (point.indexKind == LS_FROM_FIRST && point.index > last) {
        point.index -= last;
        point.indexKind = LS_FROM_LAST;
    }
}

// Shifts the indices inside the item buffers in place. Shapes without an owner or items, or with
// an unknown element size, are skipped.
void CLSHLine::convertShapes(lsControlPointsShapes* record, int last, bool absolute) const
{
    if (!record->shapes)
        return;
    for (int s = 0; s < record->countShapes; ++s) {
        lsShape& shape = record->shapes[s];
        const int size = elementSize(shape.type);
        if (!shape.owner || !shape.items || size == 0)
            continue;
        char* items = static_cast<char*>(shape.items);
        for (int i = 0; i < shape.countItems; ++i) {
            char* element = items + size_t(i) * size_t(size);
            // These elements are 13 bytes long, so their fields are not aligned from one element
            // to the next. They are copied out and back with memcpy, the index at offset 4 and its
            // kind at offset 9.
            if (shape.type == 4) {
                int32_t index;
                int32_t kind;
                std::memcpy(&index, element + 4, 4);
                std::memcpy(&kind, element + 9, 4);
                lsPointShape point{};
                point.index = index;
                point.indexKind = kind;
                absolute ? toAbsolute(point, last) : toRelative(point, last);
                std::memcpy(element + 4, &point.index, 4);
                std::memcpy(element + 9, &point.indexKind, 4);
                continue;
            }
            const int points = shape.type == 0 ? 2 : 1;
            for (int p = 0; p < points; ++p) {
                lsPointShape point;
                std::memcpy(&point, element + p * sizeof(lsPointShape), sizeof(point));
                absolute ? toAbsolute(point, last) : toRelative(point, last);
                std::memcpy(element + p * sizeof(lsPointShape), &point, sizeof(point));
            }
        }
    }
}

// Matches the core's point with controlPoint, then fills the shape. It returns -1 without a record
// or any point buffer and 0 otherwise, also when it stops early because there is no data or the
// record does not hold exactly one point.
int CLSHLine::getCPShape(lsControlPointsShapes* record)
{
    if (!record || (!record->cp && !record->outCP))
        return -1;
    lsPointShape* cp = record->cp;
    // After a paste the core's points no longer count. Zeroing them and setting kind 1 leaves the
    // time at 0, which meets the condition below that copies the pasted controlPoint in.
    if (pasteReset && cp) {
        for (int i = 0; i < record->countCP; ++i) {
            std::memset(&cp[i], 0, sizeof(lsPointShape));
            cp[i].kind = 1;
        }
    }
    pasteReset = false;
    if (cp && record->countCP > 0 && cp[record->countCP - 1].kind == 1)
        ready = true;
    for (int i = 0; cp && i < record->countCP; ++i)
        if (cp[i].index < 0)
            record->state = 2;
    // A line whose view could not be made has no data either.
    if (record->countCP != 1 || !cp || !dataArray || dataArray->getLastDateTime() == -1)
        return 0;

    lsPointShape& point = cp[0];
    // The stored point wins when the core's is of kind 1 but has no time, when a restore was asked
    // for, or when its index is negative.
    if ((point.kind == 1 && point.time < 1) || restorePoint || point.index < 0) {
        point.time = controlPoint.time;
        point.index = controlPoint.index;
        point.value = controlPoint.value;
        point.indexKind = controlPoint.indexKind;
        restorePoint = false;
    }
    record->countOutCP = 1;
    lsPointShape* out = record->outCP;
    if (out) {
        out[0] = point;
        if (point.kind == 1) {
            controlPoint.time = point.time;
            controlPoint.index = point.index;
            controlPoint.value = point.value;
            controlPoint.indexKind = point.indexKind;
        }
        // This comes after the copy above, which would otherwise put the core's old price back.
        // The price goes to all three places so that they agree. Without an output buffer the flag
        // stays set for a later call.
        if (valuePending) {
            valuePending = false;
            controlPoint.value = out[0].value = point.value = pendingValue;
        }
    }
    sendChangeNotice("Change CP");

    // From here until the conversion back, indices count from the first bar. The early returns all
    // lie above this point, so none of them leaves the core's points in that form.
    const int last = lastIndex();
    for (int i = 0; i < record->countCP; ++i)
        toAbsolute(cp[i], last);
    for (int i = 0; out && i < record->countOutCP; ++i)
        toAbsolute(out[i], last);
    convertShapes(record, last, true);

    const lsPointShape& result = out ? out[0] : point;
    if (record->countShapes == 1 && record->shapes) {
        lsShape& shape = record->shapes[0];
        std::memset(&shape.titleLine, 0, sizeof(shape.titleLine));
        shape.owner = static_cast<CBaseClassLS*>(this);
        shape.type = 3;
        shape.penStyle = lineStyle;
        shape.color = shape.penColor = rgbOf(lineColor);
        std::memset(shape.name, 0, sizeof(shape.name));
        std::strcpy(shape.name, "HLine");
        shape.countItems = 1;
        shape.title.anchor = 1;
        shape.title.align = 17;
        shape.penWidth = lineWidth;
        const QByteArray text = floatToStr(precision, result.value).toLocal8Bit();
        std::memset(shape.title.text, 0, sizeof(shape.title.text));
        // Copying at most one byte less than the zeroed buffer keeps the text terminated.
        std::memcpy(shape.title.text, text.constData(),
                    std::min(size_t(text.size()), sizeof(shape.title.text) - 1));
        if (out)
            cp[0] = out[0];
        // The item is one float, the 4 bytes announced by getCountOutShape.
        if (shape.items) {
            const float value = result.value;
            std::memcpy(shape.items, &value, sizeof(value));
        }
    }

    for (int i = 0; i < record->countCP; ++i)
        toRelative(cp[i], last);
    for (int i = 0; out && i < record->countOutCP; ++i)
        toRelative(out[i], last);
    convertShapes(record, last, false);

    setItem(groupParameters, itemValue, QVariant(double(result.value)));
    return 0;
}

void CLSHLine::getCountOutShape(lsSizeOutShape* sizes)
{
    if (!sizes)
        return;
    sizes->count = 1;
    if (sizes->sizes)
        sizes->sizes[0] = 4;
}

// Finds the bar from the time, because an index means something only for the bars now loaded.
// Without data the index becomes -1.
void CLSHLine::placeFromTime(lsPointShape& point)
{
    long time = point.time;
    const int index = dataArray ? dataArray->findIndexForTime(time) : -1;
    const int last = lastIndex();
    point.index = index;
    point.indexKind = LS_FROM_FIRST;
    toRelative(point, last);
}

void CLSHLine::recalculateCPData(unsigned)
{
    placeFromTime(controlPoint);
}

// Moves the line to another series: time and price stay, while bar index and precision are taken
// anew. A null series leaves the line without data, and getCPShape then returns early.
void CLSHLine::reBined(lsReBined* record)
{
    if (!record)
        return;
    seriesArray = record->dataArray;
    delete dataArray;
    dataArray = nullptr;
    if (!seriesArray)
        return;
    dataArray = new lsdata::CDataDpa(seriesArray->dpa, seriesArray);
    precision = dataArray->getDpaPrecis();
    dataArray->synchronize();
    if (dataArray->count() <= 0)
        return;
    lsControlPointsShapes* shapes = record->shapes;
    if (shapes && shapes->cp && shapes->countCP >= 1) {
        lsPointShape& point = shapes->cp[0];
        point.time = controlPoint.time;
        placeFromTime(point);
        point.value = controlPoint.value;
    }
    if (shapes)
        getCPShape(shapes);
}

void CLSHLine::calculat(unsigned kind)
{
    if (!dataArray)
        return;
    dataArray->synchronize();
    if (dataArray->count() <= 0)
        return;
    // The bars may have shifted, so the index is searched again, and restorePoint makes getCPShape
    // prefer it to the core's.
    if (kind == 1) {
        recalculateCPData(kind);
        restorePoint = true;
        sendUpdateNotice();
    } else if (kind == 3) {
        const long first = dataArray->getFirstDateTime();
        // A point older than the first bar is moved onto it and its old time is not kept: with a
        // first time of 1000, a point at 400 becomes 1000.
        if (controlPoint.time < first) {
            controlPoint.time = int32_t(first);
            recalculateCPData(kind);
        }
        sendUpdateNotice();
    }
    RecalculateAlerts();
}

void CLSHLine::getNameLS(lsName* out)
{
    if (out && module)
        module->getPictureLS(*out, trLS("C0020HLine"), QString::fromLatin1(kName), QStringLiteral("hLine.png"),
                             false);
}

// The point's own node is completed here, but the caller must still call writeParameters on the
// node it passed in. The index is not written, since it depends on the bars loaded.
void CLSHLine::writeKeys(CXMLWorkData& node, bool withPoint)
{
    node.writeInteger("CountCP", getCountCP());
    node.writeInteger("Color", int(rgbOf(lineColor)));
    node.writeInteger("Width", lineWidth);
    node.writeInteger("LineType", lineStyle);
    if (!withPoint)
        return;
    std::unique_ptr<CXMLWorkData> point(node.createNode("ControlPoint", 1));
    if (!point)
        return;
    point->writeDouble("Value", double(controlPoint.value), 8);
    point->writeInteger("Time", controlPoint.time);
    point->writeParameters();
}

// A missing key keeps the present value, which is passed as the default. The time must be read
// before recalculateCPData, which derives the index from it.
void CLSHLine::readKeys(CXMLWorkData& node)
{
    lineColor = QColor::fromRgb(QRgb(uint32_t(node.readInteger("Color", int(rgbOf(lineColor))))));
    lineWidth = savedWidth(node.readInteger("Width", lineWidth), lineWidth);
    lineStyle = savedStyle(node.readInteger("LineType", lineStyle), lineStyle);
    std::unique_ptr<CXMLWorkData> point(node.getFirstNode("ControlPoint"));
    if (point) {
        controlPoint.value = float(point->readDouble("Value", double(controlPoint.value)));
        controlPoint.time = point->readInteger("Time", controlPoint.time);
        recalculateCPData();
        controlPoint.kind = 1;
    }
    showSettingsOnPage();
}

void CLSHLine::serializeLS(CXMLWorkData* data, bool save)
{
    if (!data)
        return;
    std::unique_ptr<CXMLWorkData> child(data->createNode("LineStudies", 0));
    if (!child)
        return;
    if (save) {
        child->clearNode();
        writeKeys(*child, true);
        child->writeParameters();
    } else {
        readKeys(*child);
        pageShown = false;
    }
}

// Besides the settings, the copy carries the source's period and its precision, which pasteLS
// needs to scale the price offset.
void CLSHLine::copyLS(CXMLWorkData* data)
{
    if (!data)
        return;
    std::unique_ptr<CXMLWorkData> child(data->createNode("LineStudies", 0));
    if (!child)
        return;
    child->clearNode();
    writeKeys(*child, false);
    child->writeInteger("DpaPrecis", precision);
    const namePeriod period = seriesArray ? seriesArray->instrument.period : namePeriod{};
    child->writeString("Period", QString(QChar::fromLatin1(period.letter ? period.letter : ' ')).trimmed());
    child->writeInteger("LenPeriod", period.count);
    std::unique_ptr<CXMLWorkData> point(child->createNode("ControlPoint", 1));
    if (point) {
        point->writeDouble("Value", double(controlPoint.value), 8);
        point->writeInteger("Time", controlPoint.time);
        point->writeParameters();
    }
    child->writeParameters();
}

void CLSHLine::pasteLS(CXMLWorkData* data, lsListControlPoints* positions)
{
    if (!data)
        return;
    std::unique_ptr<CXMLWorkData> child(data->createNode("LineStudies", 0));
    if (!child)
        return;
    lineColor = QColor::fromRgb(QRgb(uint32_t(child->readInteger("Color", int(rgbOf(lineColor))))));
    lineWidth = savedWidth(child->readInteger("Width", lineWidth), lineWidth);
    lineStyle = savedStyle(child->readInteger("LineType", lineStyle), lineStyle);
    const int sourcePrecision = child->readInteger("DpaPrecis", precision);

    lsPointShape copied{};
    std::unique_ptr<CXMLWorkData> point(child->getFirstNode("ControlPoint"));
    if (point) {
        copied.value = float(point->readDouble("Value", 0));
        copied.time = point->readInteger("Time", 0);
        placeFromTime(copied);
        copied.kind = 1;
    }
    if (positions) {
        // The two positions are the start and the end of the move. Any other count leaves the
        // stored point as it was.
        if (positions->count != 2 || !positions->points)
            return;
        const lsPointShape from = positions->points[0];
        const lsPointShape to = positions->points[1];
        // The offset in whole points of the source's price scale, applied
        // in the target's: 3- and 5-digit prices keep their last digit.
        const double scaled = (double(copied.value) - double(from.value)) * std::pow(10.0, sourcePrecision);
        // A value of 1.5 copied from 1.25 at source precision 2 is 25 points. At target precision
        // 3 that is 0.025, so a target price of 100 gives 100.025. Rounding to a millionth first
        // keeps 24.9999999 from being cut to 24.
        const double shift = std::trunc(std::round(scaled * 1e6) / 1e6);
        std::memset(&controlPoint, 0, sizeof(controlPoint));
        controlPoint.kind = 1;
        long time = long(copied.time) + to.time - from.time;
        controlPoint.index = dataArray ? dataArray->findIndexForTime(time) : -1;
        controlPoint.time = int32_t(time);
        controlPoint.value = float(double(to.value) + shift / std::pow(10.0, precision));
        controlPoint.indexKind = LS_FROM_FIRST;
        toRelative(controlPoint, lastIndex());
    } else {
        controlPoint = copied;
    }
    restorePoint = true;
    showSettingsOnPage();
    pasteReset = true;
    sendUpdateNotice();
}

void CLSHLine::ApplyPropertyPage()
{
    // The undo step is written first, while the members still hold the old settings.
    createUndo();
    const QVariant colour = GetPropertyItem(groupMain, itemColor);
    lineColor = colour.canConvert<QColor>() ? colour.value<QColor>() : QColor();
    lineWidth = GetPropertyItem(groupMain, itemWidth).toInt();
    lineStyle = GetPropertyTypeLine(groupMain, itemLineStyle);
    const double shown = GetPropertyItem(groupParameters, itemValue).toDouble();
    // An unchanged price keeps every digit it has, not the ones shown.
    if (QString::asprintf("%0.*f", precision, shown) == floatToStr(precision, controlPoint.value))
        pendingValue = controlPoint.value;
    else
        pendingValue = float(shown);
    sendChangeNotice("Change Parameters");
    valuePending = true;
    sendUpdateNotice();
}

// The record is zeroed, so document and step stay null if the core fills in nothing, and writeUndo
// then does nothing.
void CLSHLine::createUndo()
{
    coreCreateUndo record;
    std::memset(&record, 0, sizeof(record));
    const QString name = trLS("LS0190") + " " + trLS("C0020HLine");
    // At most 254 of the 255 units are used, which leaves a closing zero. If the cut would split a
    // surrogate pair, its first half is dropped too, so a 300-unit name keeps 254 units or 253.
    int n = std::min(int(name.size()), 254);
    if (n > 0 && n < name.size() && name.at(n - 1).isHighSurrogate())
        --n;
    unsigned short units[255] = {};
    std::memcpy(units, name.utf16(), size_t(n) * sizeof(unsigned short));
    std::memcpy(record.name, units, sizeof(units));
    record.objectHandle = module ? module->OwnInterface() : nullptr;
    record.object = static_cast<CBaseClassLS*>(this);
    sendTo(module ? module->CoreHandle() : nullptr, CORE_CREATE_UNDO, P(&record), 0);
    writeUndo(record.document, record.step);
}

// The node object is released before CORE_WRITE_UNDO is sent. If the node cannot be opened, the
// step is not sent either.
void CLSHLine::writeUndo(void* node, void* step)
{
    if (node) {
        std::unique_ptr<CXMLWorkData> data(getUndoXmlWorkData(node));
        if (!data)
            return;
        data->clearNode();
        writeKeys(*data, true);
        data->writeParameters();
    }
    if (step)
        sendTo(module ? module->CoreHandle() : nullptr, CORE_WRITE_UNDO, P(step), 0);
}

void CLSHLine::readUndo(void* node)
{
    std::unique_ptr<CXMLWorkData> data(getUndoXmlWorkData(node));
    if (!data)
        return;
    if (!data->attributes().empty())
        readKeys(*data);
    data.reset();
    // The price goes through pendingValue because getCPShape would otherwise take over the one in
    // the core's record.
    pendingValue = controlPoint.value;
    valuePending = true;
    sendUpdateNotice();
}

// The first call only clears firstShow and shows nothing. Later calls ask the main window whether
// the page is up; shown starts at 0, so a request left unanswered counts as not shown.
void CLSHLine::ShowPropertyPage()
{
    if (firstShow) {
        firstShow = false;
        return;
    }
    int32_t shown = 0;
    sendTo(mainWindow, PROPERTY_IS_SHOW, P(&page()), P(&shown));
    if (shown != 1)
        sendTo(mainWindow, PROPERTY_SHOW_PAGE, P(&page()), 0);
    pageShown = true;
}

// Gives the line the stored default look; an empty node leaves the present one. saveDefaultXml is
// called although only reading took place, so a successful getDefaultXml is followed by it here as
// in saveStartParam.
void CLSHLine::setStartParam()
{
    CXMLWorkData* defaults = module ? module->getDefaultXml() : nullptr;
    if (!defaults)
        return;
    {
        std::unique_ptr<CXMLWorkData> child(defaults->createNode("LSHLINE", 0));
        if (child && !child->attributes().empty()) {
            lineColor = QColor::fromRgb(QRgb(uint32_t(child->readInteger("Color", int(rgbOf(lineColor))))));
            lineWidth = savedWidth(child->readInteger("Width", lineWidth), lineWidth);
            lineStyle = savedStyle(child->readInteger("LineType", lineStyle), lineStyle);
        }
    }
    defaults->writeParameters();
    module->saveDefaultXml(defaults);
}

void CLSHLine::saveStartParam()
{
    CXMLWorkData* defaults = module ? module->getDefaultXml() : nullptr;
    if (!defaults)
        return;
    {
        // The inner block ends the child node's life before the parent's writeParameters runs.
        // Only the look is stored, not the point.
        std::unique_ptr<CXMLWorkData> child(defaults->createNode("LSHLINE", 0));
        if (child) {
            child->clearNode();
            child->writeInteger("Color", int(rgbOf(lineColor)));
            child->writeInteger("Width", lineWidth);
            child->writeInteger("LineType", lineStyle);
            child->writeParameters();
        }
    }
    defaults->writeParameters();
    module->saveDefaultXml(defaults);
}
