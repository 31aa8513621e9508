/*
 * Answers the terminal's messages about drawing tools and keeps the list of tools alive, the only
 * kind created here being the horizontal line. OnMessage turns the handle in a message into a tool
 * through findTool and passes the work to that tool, while calculation enters separately through
 * the static CalcFunction. m_tools and m_live hold the same tools and must change together, since
 * a handle counts as valid only while m_live has it. OnCreateInterfaces registers the interface
 * and the texts, OnStart fetches the handles of other modules, and OnStop deletes the tools before
 * it clears those handles. A tool deleted while it calculates is only marked, and CalcFunction
 * deletes it once the calculation returns.
 */
#include "modules/drawingtools/drawingtoolsmodule.h"

#include "modkit/gui/dialogprovider.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/interfacenames.h"
#include "modkit/records/propertyrecords.h"
#include "modkit/records/xmlrecords.h"
#include "modkit/settings/xmlworkdata.h"
#include "modkit/text/unicodestring.h"
#include "modkit/ui/desktophelpers.h"
#include "modules/drawingtools/baseclassls.h"
#include "modules/drawingtools/lshline.h"
#include "modules/drawingtools/toolpictures.h"

#include <QApplication>
#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QMessageBox>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <memory>

// Both handles are set in OnStart and nulled in OnStop. getMainWindow and getDefaultXml test the
// first one and return null outside that span.
void* pGloabalMainWindow = nullptr;
void* pGlobalAlert = nullptr;

// CalcFunction is static and receives only a tool handle, so this pointer is its one way to the
// module. It is null before construction and after the destructor of the module it names.
CDrawingToolsModule* CDrawingToolsModule::s_instance = nullptr;

namespace {
// Message parameters are integers, so a pointer to a record is carried through this cast and cast
// back by the receiver.
intptr_t P(const void* p)
{
    return reinterpret_cast<intptr_t>(p);
}

const char kContext[] = "CTranslateLS";
// getNames reports this name and createObject compares against it, so a name taken from the list
// is accepted on creation. It is a key, not a displayed text; the displayed one comes from the
// translation of C0020HLine.
const char kHLineName[] = "Horizontal Line";

struct TextEntry
{
    const char* key;
    const char* english;
};

// The texts the module's own classes show, then those of tool kinds this
// plug-in does not create (registered so that a language file's entries
// have their English counterpart; where no English text is known the key
// stands for itself).
const TextEntry kTexts[] = {
    {"C0020HLine", "Horizontal line"},
    {"LS0029", "Horizontal line properties"},
    {"C0025Main", "Main"},
    {"C0029Param", "Parameters"},
    {"C0009Color", "Color"},
    {"C0095", "Select color"},
    {"G0042", "Line width"},
    {"LS0057", "Select line width"},
    {"LS0058", "Type of line"},
    {"LS0059", "Select type of line"},
    {"LS0077", "Value"},
    {"LS0080", "Value of Control Point"},
    {"LS0190", "Properties changed"},
    {"C0071Warn", "Warning"},
    {"LS0200", "You can't change properties of Line Study in create mode"},
    {"C0098", "Solid"},
    {"LS0061", "Dash"},
    {"LS0163", "Dash-dot"},
    {"LS0063", "Dash Dot Dot"},
    {"LS0064", "Dot"},
    {"G0039", "Level"},
    {"G0040", "Levels"},
    {"C0077", "No"},
    {"LS0066", "Control Point"},
    {"LS0183", "Alert management"},
    {"LS0184", "Add, remove, pause alerts"},
    {"M0053", "Undo"},
    {"M0054", "Redo"},
    {"C0109", "Cut"},
    {"C0107", "Copy"},
    {"C0108", "Paste"},
    {"M0264", "Clear"},
    {"M0177", "Select all"},
    {"C0008Chanel", "Channel"},
    {"C0013", "C0013"},
    {"C0017Font", "Font"},
    {"C0028Name", "Name"},
    {"C0035SetAsDef", "Set as default"},
    {"C0037Text", "Text"},
    {"C0043VLine", "Vertical line"},
    {"C0079", "C0079"},
    {"C0084", "C0084"},
    {"C0088", "C0088"},
    {"C0089", "C0089"},
    {"C0090", "C0090"},
    {"C0092", "C0092"},
    {"C0094", "C0094"},
    {"C0096", "C0096"},
    {"C0097", "C0097"},
    {"C0099", "C0099"},
    {"C0101", "C0101"},
    {"C0102", "C0102"},
    {"C0103", "C0103"},
    {"C0104", "C0104"},
    {"C0105", "C0105"},
    {"G0037", "G0037"},
    {"G0051", "G0051"},
    {"G0053", "G0053"},
    {"LS0003", "LS0003"},
    {"LS0004", "LS0004"},
    {"LS0005", "LS0005"},
    {"LS0006", "LS0006"},
    {"LS0010", "LS0010"},
    {"LS0011", "LS0011"},
    {"LS0014", "LS0014"},
    {"LS0015", "LS0015"},
    {"LS0016", "LS0016"},
    {"LS0020", "LS0020"},
    {"LS0022", "LS0022"},
    {"LS0024", "LS0024"},
    {"LS0026", "LS0026"},
    {"LS0032", "LS0032"},
    {"LS0034", "LS0034"},
    {"LS0036", "LS0036"},
    {"LS0038", "LS0038"},
    {"LS0040", "LS0040"},
    {"LS0041", "Fibonacci Time Zones"},
    {"LS0042", "LS0042"},
    {"LS0044", "LS0044"},
    {"LS0048", "LS0048"},
    {"LS0049", "LS0049"},
    {"LS0055", "LS0055"},
    {"LS0071", "LS0071"},
    {"LS0074", "LS0074"},
    {"LS0091", "LS0091"},
    {"LS0094", "LS0094"},
    {"LS0096", "LS0096"},
    {"LS0097", "LS0097"},
    {"LS0099", "LS0099"},
    {"LS0100", "LS0100"},
    {"LS0101", "LS0101"},
    {"LS0102", "LS0102"},
    {"LS0103", "LS0103"},
    {"LS0104", "LS0104"},
    {"LS0105", "LS0105"},
    {"LS0108", "LS0108"},
    {"LS0109", "LS0109"},
    {"LS0111", "LS0111"},
    {"LS0113", "LS0113"},
    {"LS0129", "LS0129"},
    {"LS0167", "LS0167"},
    {"LS0168", "LS0168"},
    {"LS0171", "LS0171"},
    {"LS0175", "LS0175"},
    {"LS0176", "Andrews Pitchfork"},
    {"LS0177", "LS0177"},
    {"LS0178", "LS0178"},
    {"LS0179", "LS0179"},
    {"LS0180", "LS0180"},
    {"LS0181", "LS0181"},
    {"LS0182", "LS0182"},
    {"LS0185", "LS0185"},
    {"LS0186", "LS0186"},
    {"LS0187", "LS0187"},
    {"LS0188", "LS0188"},
    {"LS0189", "LS0189"},
    {"LS0191", "LS0191"},
    {"LS0192", "LS0192"},
    {"LS0193", "PolyLine"},
    {"LS0198", "LS0198"},
    {"LS0199", "LS0199"},
    {"LS0201", "LS0201"},
    {"LS0202", "LS0202"},
    {"LS0203", "LS0203"},
    {"LS0204", "LS0204"},
};
// Adding or removing an entry above stops the build until this number is changed with it.
static_assert(sizeof(kTexts) / sizeof(kTexts[0]) == 125, "the module registers 125 texts");

// The record of CORE_ST_COPY_OBJECT and CORE_ST_PASTE_OBJECT as a tool reads it.
struct toolNodeRecord
{
    void* tool;
    coreSzNode node;
};
} // namespace

CDrawingToolsModule::CDrawingToolsModule()
    : CModule("Zerv.LineStudies module", 1, 1, 22, "CDrawingToolsModule", QStringLiteral("CTranslateLS"))
{
    std::strncpy(m_info.description, "LineStudy Quarne module", sizeof(m_info.description) - 1);
    m_info.coreVersion = 7;
    m_info.build = 51;
    // CalcFunction can find the module from here on. A module constructed later would replace this
    // one, which is why the destructor clears the pointer only if it still names its own object.
    s_instance = this;
    // No tool draws symbols, so no font file is shipped; the flag says the
    // module's own family is the one to ask for.
    m_symbolsFont = true;
}

CDrawingToolsModule::~CDrawingToolsModule()
{
    // Tools still alive are deleted at the stop, on the GUI thread; the
    // library's unload does nothing Qt-related.
    if (s_instance == this)
        s_instance = nullptr;
}

// The position of a tool in m_tools, in order of creation, or -1 for null and for a handle no
// longer held. Positions after a deleted tool move down by one, so a number is good only until the
// next deletion.
int CDrawingToolsModule::getNumLS(const void* handle) const
{
    if (!handle || !m_live.contains(handle))
        return -1;
    const auto it = std::find(m_tools.begin(), m_tools.end(), handle);
    return it == m_tools.end() ? -1 : int(it - m_tools.begin());
}

// Checks a handle by its address alone and never reads through it, so a handle to a tool already
// deleted can be passed in. Callers get null for it and must stop there.
CBaseClassLS* CDrawingToolsModule::findTool(const void* handle) const
{
    if (!handle || !m_live.contains(handle))
        return nullptr;
    // The cast back from void* is valid because createObject stores and hands out the address of
    // the CBaseClassLS part, not that of the derived object.
    return static_cast<CBaseClassLS*>(const_cast<void*>(handle));
}

int CDrawingToolsModule::OnCreateInterfaces(int, char**)
{
    SetOwnInterface(RegisterInterface(iface::LineStudies, iface::OwnerTolmar, iface::LineStudiesObject, this));
    addTranslations();
    return 0;
}

void CDrawingToolsModule::addTranslations()
{
    for (const TextEntry& entry : kTexts)
        InsertTranslate(kContext, entry.key, entry.english);
}

// m_alerts and pGlobalAlert hold the same handle, so they are set together here and cleared
// together in OnStop.
int CDrawingToolsModule::OnStart(int, char**)
{
    pGloabalMainWindow = getInterface(iface::MainWindow, QString(), iface::OwnerTolmar);
    m_alerts = getInterface(iface::Alerts, iface::AlertsObject, iface::OwnerTolmar);
    pGlobalAlert = m_alerts;
    return 0;
}

int CDrawingToolsModule::OnStop()
{
    // The tools go first, while the handles are still set, so that code run by their destructors
    // can still see them.
    deleteAllTools();
    // The handles belong to this run of the core.
    pGloabalMainWindow = nullptr;
    pGlobalAlert = nullptr;
    m_alerts = nullptr;
    return 0;
}

void CDrawingToolsModule::deleteAllTools()
{
    std::vector<CBaseClassLS*> tools;
    // Both containers are empty before the first delete. A message that arrives during a
    // destructor then finds no tool, and the loop runs over a local list that nobody else can
    // change.
    tools.swap(m_tools);
    m_live.clear();
    for (CBaseClassLS* tool : tools) {
        // A tool in the middle of calculat is still in use further up the call stack. It is only
        // marked, and CalcFunction deletes it when the calculation returns.
        if (tool->calculating)
            tool->deleteRequested = true;
        else
            delete tool;
    }
}

// Works in two stages. The first switch holds the messages whose wparam has a layout of its own,
// mostly a record with the tool's handle inside; the rest fall through to the second switch, where
// wparam is the handle itself and lparam a record or the place for the answer. A handle that
// findTool does not know ends in 0 with no tool called.
int CDrawingToolsModule::OnMessage(void*, int message, FX_WPARAM wparam, FX_LPARAM lparam)
{
    CBaseClassLS* tool = nullptr;
    switch (message) {
    case CORE_LOAD_REQUEST:
    case CORE_SAVE_REQUEST:
        if ((tool = findTool(reinterpret_cast<void*>(wparam))) && lparam)
            return withNode(message, tool, reinterpret_cast<const coreSzNode*>(lparam), nullptr);
        return 0;
    case CORE_CHANGE_GLOBAL_PARAMETERS:
        return wparam ? 0 : 1;
    case CORE_ST_COPY_OBJECT:
    case CORE_ST_PASTE_OBJECT: {
        const auto* record = reinterpret_cast<const toolNodeRecord*>(wparam);
        if (!record || !(tool = findTool(record->tool)))
            return 0;
        // The node is copied out of the sender's record, so withNode works on a value that stays
        // the same even if the record changes during the call.
        const coreSzNode node = record->node;
        return withNode(message, tool, &node, reinterpret_cast<lsListControlPoints*>(lparam));
    }
    case CORE_UNDO_START: {
        const auto* record = reinterpret_cast<const coreUndoStart*>(wparam);
        if (!record)
            return 0;
        if ((tool = findTool(record->object)))
            tool->readUndo(record->document);
        // Sent whether or not the tool was found, so the step of a tool deleted in the meantime is
        // dropped as well. It comes after readUndo, which still needs the document.
        SendCallback()(CoreHandle(), CORE_DROP_UNDO_STEP, P(record->step), 0);
        return 0;
    }
    case CORE_UNDO_COPY:
    case CORE_UNDO_PASTE: {
        const auto* record = reinterpret_cast<const coreUndoEntry*>(wparam);
        if (!record || !(tool = findTool(record->object)))
            return 0;
        if (message == CORE_UNDO_COPY)
            tool->writeUndo(record->document, nullptr);
        else
            tool->readUndo(record->document);
        return 0;
    }
    case LS_CREATE_OBJECT:
        createObject(reinterpret_cast<lsCreateObject*>(wparam));
        return 0;
    case LS_DELETE_OBJECT:
        deleteObject(reinterpret_cast<void*>(wparam));
        return 0;
    case LS_IS_ENABLED: {
        auto* request = reinterpret_cast<lsGetName*>(wparam);
        // Only the unnamed group is answered. For any other group count stays as the sender set
        // it.
        if (request && request->group[0] == 0)
            request->count = 1;
        return 0;
    }
    case LS_GET_NAMES:
        return getNames(reinterpret_cast<lsGetName*>(wparam));
    case LS_SET_FOCUS: {
        const auto* focus = reinterpret_cast<const lsFocus*>(wparam);
        if (focus && (tool = findTool(focus->object)))
            tool->setFocus(focus->focused != 0, long(focus->color));
        return 0;
    }
    case LS_SHOW_PROPERTIES:
    case LS_ROLLBACK_PROPERTY_CHANGES:
        return 0;
    case PROPERTY_CHANGE_DATA: {
        const auto* change = reinterpret_cast<const PROPERTY_CHANGE*>(wparam);
        if (!change || !(tool = findTool(change->object)))
            return 0;
        // Any value but 1 ends the page without applying anything. With 1, a ready tool first
        // takes over the page's values, if a page came along, and then applies them; without a
        // page it applies what it already holds. A tool still being created refuses the change.
        if (change->apply != 1) {
            tool->pageShown = false;
            tool->isDelProperty();
        } else if (tool->IsReady()) {
            if (change->page)
                tool->CopyPage(*change->page);
            tool->ApplyPropertyPage();
        } else {
            refuseInCreateMode(tool);
        }
        return 0;
    }
    case ALERT_GET_COUNT:
    case ALERT_GET_LIST:
    case ALERT_DEL_LIST:
    case ALERT_SWITCH:
        return routeAlert(message, reinterpret_cast<alertItem*>(wparam));
    default:
        break;
    }

    // The remaining messages name a tool in wparam.
    tool = findTool(reinterpret_cast<void*>(wparam));
    // Every case below may use tool without a null test because of this return.
    if (!tool)
        return 0;
    switch (message) {
    case LS_GET_COUNT_CP:
        if (lparam)
            *reinterpret_cast<int32_t*>(lparam) = tool->getCountCP();
        return 0;
    case LS_GET_COUNT_SHAPES:
        if (lparam)
            *reinterpret_cast<int32_t*>(lparam) = tool->getCountShapes();
        return 0;
    case LS_GET_COUNT_OUT_SHAPE:
        tool->getCountOutShape(reinterpret_cast<lsSizeOutShape*>(lparam));
        return 0;
    case LS_REBIND:
        tool->reBined(reinterpret_cast<lsReBined*>(lparam));
        return 0;
    // IsReady is asked after getCPShape, so the properties are enabled according to the state that
    // call leaves behind.
    case LS_GET_CP_SHAPE:
        tool->getCPShape(reinterpret_cast<lsControlPointsShapes*>(lparam));
        if (tool->IsReady())
            tool->SetPropertyEnable(true);
        return 0;
    case LS_UPDATE:
        tool->updateLS(reinterpret_cast<lsControlPointsShapes*>(lparam));
        return 0;
    // The sender receives a plain function address and later calls it with a tool handle, without
    // passing through OnMessage. That is why CalcFunction checks the handle again itself.
    case LS_GET_CALC_FUNCTION:
        if (lparam)
            *reinterpret_cast<FX_LS_CALC_FUNCTION*>(lparam) = &CDrawingToolsModule::CalcFunction;
        return 0;
    case LS_GET_NAME:
        tool->getNameLS(reinterpret_cast<lsName*>(lparam));
        return 0;
    case LS_GET_PRECISION:
        tool->getPrecLS(reinterpret_cast<int*>(lparam));
        return 0;
    case PROPERTY_APPLY_PAGE:
        if (tool->IsReady())
            tool->ApplyPropertyPage();
        else
            refuseInCreateMode(tool);
        return 0;
    default:
        return 0;
    }
}

// Gives the tool an XML view of the node for the length of one call. positions matters only for a
// paste; the other messages ignore it.
int CDrawingToolsModule::withNode(int message, CBaseClassLS* tool, const coreSzNode* node,
                                  lsListControlPoints* positions)
{
    if (!node)
        return 0;
    // The wrapper lives on the stack and is gone when this method returns, so a tool must not keep
    // the pointer it is given.
    CXMLWorkData data(CoreHandle(), node->document, node->node, SendCallback());
    switch (message) {
    case CORE_LOAD_REQUEST:
        tool->serializeLS(&data, false);
        break;
    case CORE_SAVE_REQUEST:
        tool->serializeLS(&data, true);
        break;
    case CORE_ST_COPY_OBJECT:
        tool->copyLS(&data);
        break;
    case CORE_ST_PASTE_OBJECT:
        tool->pasteLS(&data, positions);
        break;
    default:
        break;
    }
    return 0;
}

// All four alert messages carry the same record, which names its tool. For an unknown tool the
// record goes back unchanged.
int CDrawingToolsModule::routeAlert(int message, alertItem* record)
{
    if (!record)
        return 0;
    CBaseClassLS* tool = findTool(record->tool);
    if (!tool)
        return 0;
    switch (message) {
    case ALERT_GET_COUNT:
        tool->getCountAlerts(record);
        break;
    case ALERT_GET_LIST:
        tool->getListAlerts(record);
        break;
    case ALERT_DEL_LIST:
        tool->delListAlerts(record);
        break;
    case ALERT_SWITCH:
        tool->changeAlertList(record);
        break;
    default:
        break;
    }
    return 0;
}

void CDrawingToolsModule::createObject(lsCreateObject* request)
{
    // The exact name, its terminator included.
    if (!request || std::memcmp(request->name, kHLineName, sizeof(kHLineName)) != 0)
        return;
    auto* line = new CLSHLine(this, static_cast<fxDataPointArray*>(request->dpa), long(request->area));
    // The cast to the base comes before the conversion to void*, because findTool casts the handle
    // straight back to CBaseClassLS. The same address goes into m_live below; a derived address
    // could differ from it.
    request->tool = static_cast<CBaseClassLS*>(line);
    request->pointCount = line->getCountCP();
    request->shapeCount = line->getCountShapes();
    // Both containers take the tool. deleteObject erases from m_tools whatever m_live confirms, so
    // an entry in only one of them would break it.
    m_tools.push_back(line);
    m_live.insert(static_cast<CBaseClassLS*>(line));
}

void CDrawingToolsModule::deleteObject(void* handle)
{
    CBaseClassLS* tool = findTool(handle);
    if (!tool)
        return;
    // The result of find is used without a test, which holds because every handle in m_live is
    // also in m_tools. The tool leaves both containers before it is deleted, so nothing can look
    // it up during its destructor.
    m_tools.erase(std::find(m_tools.begin(), m_tools.end(), tool));
    m_live.remove(tool);
    if (tool->calculating)
        tool->deleteRequested = true;
    else
        delete tool;
}

// Runs one calculation for a tool and returns 0 in every case. The catch keeps exceptions from
// travelling into the caller, which reached this function through a bare pointer.
int CDrawingToolsModule::CalcFunction(void* handle, int32_t kind)
{
    try {
        CDrawingToolsModule* self = s_instance;
        // The core keeps its own copy of the handle: one the module no
        // longer holds is never touched.
        CBaseClassLS* tool = self ? self->findTool(handle) : nullptr;
        if (!tool)
            return 0;
        // A calculation can lead back here for the same tool, and only the outermost call may end
        // it. For example, if calculat causes an LS_DELETE_OBJECT, deleteObject removes the tool
        // from the lists and sets deleteRequested; an inner call returns without touching the
        // flags, and the outermost one deletes the tool. After that delete the tool must not be
        // read, so calculating is reset only in the other branch.
        const bool outer = !tool->calculating;
        tool->calculating = true;
        tool->calculat(unsigned(kind));
        if (outer) {
            if (tool->deleteRequested)
                delete tool;
            else
                tool->calculating = false;
        }
    } catch (...) {
        if (s_instance)
            s_instance->ReportUnknownThrow("CalcFunction");
    }
    return 0;
}

void CDrawingToolsModule::refuseInCreateMode(CBaseClassLS* tool)
{
    // The page is refilled from the tool before the message appears, so the refused input is
    // already replaced while the user reads the warning.
    tool->FillPropertiesByCurrentValues();
    QMessageBox box(QMessageBox::Warning, tr("C0071Warn"), tr("LS0200"), QMessageBox::Ok, getMainWindow());
    fx::Dialogs().execMessageBox(box);
}

// Returns 0 only for a request it cannot fill. A named group gives 1 with nothing written, and the
// unnamed group gives 1 with the single entry names[0], whatever larger count was asked for.
int CDrawingToolsModule::getNames(lsGetName* request)
{
    if (!request || request->count < 1 || !request->names)
        return 0;
    if (request->group[0] != 0)
        return 1;
    getPictureLS(request->names[0], tr("C0020HLine"), QString::fromLatin1(kHLineName), QStringLiteral("hLine.png"),
                 false);
    return 1;
}

namespace {
// The built-in pictures never change: each is decoded and written as PNG
// once, not again for every chart that asks for the tool names (ten mini
// charts do at start).
QByteArray encodedToolPicture(const QString& picture)
{
    // The map lives as long as the process and is keyed by the picture's name. A picture that
    // cannot be decoded is stored as an empty array, so the attempt is not repeated either.
    static QHash<QString, QByteArray> encoded;
    const auto found = encoded.constFind(picture);
    if (found != encoded.constEnd())
        return found.value();
    QByteArray png;
    const QImage image = QImage::fromData(toolPicture(picture));
    if (!image.isNull()) {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    encoded.insert(picture, png);
    return png;
}
} // namespace

// Fills one entry of the name list: the displayed text in UTF-16, the key name in the local 8-bit
// encoding and the picture as PNG bytes. Text and name are cut to fit, the picture never is.
void CDrawingToolsModule::getPictureLS(lsName& out, const QString& text, const QString& name,
                                       const QString& picture, bool hasSubItems)
{
    unsigned short units[255];
    std::memset(units, 0, sizeof(units));
    // At most 254 of the 255 units are used, so the last one stays zero and ends the text.
    int n = std::min(int(text.size()), 254);
    // A cut must not split a surrogate pair. With a text of 300 units n starts at 254; if unit 253
    // is a high surrogate, its partner would be lost, so n drops to 253.
    if (n > 0 && n < text.size() && text.at(n - 1).isHighSurrogate())
        --n;
    std::memcpy(units, text.utf16(), size_t(n) * sizeof(unsigned short));
    std::memcpy(out.text, units, sizeof(units));
    std::memset(out.name, 0, sizeof(out.name));
    const QByteArray local = name.toLocal8Bit();
    // The limit of one byte less than the field leaves the final zero from the memset in place as
    // terminator.
    std::memcpy(out.name, local.constData(), std::min(size_t(local.size()), sizeof(out.name) - 1));
    out.hasSubItems = hasSubItems ? 1 : 0;

    const QByteArray png = encodedToolPicture(picture);
    std::memset(out.picture, 0, sizeof(out.picture));
    // A PNG larger than the field is left out whole, since a shortened one could not be decoded in
    // full. pictureSize is then 0, which tells the receiver there is no picture.
    if (!png.isEmpty() && size_t(png.size()) <= sizeof(out.picture)) {
        std::memcpy(out.picture, png.constData(), size_t(png.size()));
        out.pictureSize = int32_t(png.size());
    } else {
        out.pictureSize = 0;
    }
}

// Asks the main window's module to write its widget pointer into cell. Callers must expect null,
// and a message box given null simply has no parent.
QWidget* CDrawingToolsModule::getMainWindow()
{
    if (!pGloabalMainWindow || !SendCallback())
        return nullptr;
    intptr_t cell = 0;
    SendCallback()(pGloabalMainWindow, MWI_GET_MAINWINDOW_HANDLE, P(&cell), 0);
    QWidget* widget = reinterpret_cast<QWidget*>(cell);
    // The pointer comes as a bare integer, so it is accepted only if Qt lists a widget at that
    // address. The test compares addresses and does not read through the pointer.
    if (!widget || !QApplication::allWidgets().contains(widget))
        return nullptr;
    return widget;
}

QString CDrawingToolsModule::soundFolder()
{
    return SendCallback() ? GetPathByFolderType(SendCallback(), CoreHandle(), 4) : QString();
}

// Opens the document with the tools' default parameters. The caller owns the returned wrapper and
// hands it to saveDefaultXml, which closes the document and deletes the wrapper. Null means there
// are no stored defaults to work with: no main window, no work folder, a path that is too long, or
// a document that could not be opened.
CXMLWorkData* CDrawingToolsModule::getDefaultXml()
{
    if (!pGloabalMainWindow || !SendCallback())
        return nullptr;
    std::unique_ptr<mwiGetWorkFolder> folders(new mwiGetWorkFolder);
    // Zeroed so that an unanswered request leaves an empty path, which the test below recognises.
    std::memset(folders.get(), 0, sizeof(mwiGetWorkFolder));
    SendCallback()(pGloabalMainWindow, MWI_GET_WORK_FOLDER, P(folders.get()), 0);
    const QString folder = fromUnicodeField(folders->paths[0], 1024);
    if (folder.isEmpty()) {
        // Never a document under the file-system root.
        TextLog().addMessage(QStringLiteral("LSModule.vdd: no work folder"), 0);
        return nullptr;
    }
    const QString path = folder + QStringLiteral("/etc/LSModule.vdd");
    coreXmlFile request;
    std::memset(&request, 0, sizeof(request));
    if (path.size() > 254) {
        TextLog().addMessage(QStringLiteral("LSModule.vdd: path too long: ") + path, 0);
        return nullptr;
    }
    // The copy brings no terminator; the zeros set beforehand end the path. The same zeroing lets
    // document stay null when the core does not open the file.
    std::memcpy(request.path, path.utf16(), size_t(path.size()) * sizeof(unsigned short));
    SendCallback()(CoreHandle(), CORE_OPEN_XML, P(&request), 0);
    if (!request.document)
        return nullptr;
    try {
        return new CXMLWorkData(CoreHandle(), request.document, "DefaultParameterLS", SendCallback());
    } catch (const LineStudiesException&) {
        return nullptr;
    }
}

// Ends what getDefaultXml began, and data must not be used afterwards. Null is accepted, so the
// result of a failed getDefaultXml can be passed on unchecked.
void CDrawingToolsModule::saveDefaultXml(CXMLWorkData* data)
{
    if (!data)
        return;
    coreSzNode node;
    // The document's handle is held by the wrapper, so it is read out before the wrapper is
    // deleted.
    data->fillNodeData(node);
    if (SendCallback())
        SendCallback()(CoreHandle(), CORE_CLOSE_XML, P(node.document), 0);
    delete data;
}

// The family and the codes of GetSymbolCode depend on the same flag. A code drawn in the other
// family would show a different symbol.
QString CDrawingToolsModule::getSymbolsFontFamily() const
{
    return m_symbolsFont ? QStringLiteral("vormiSymbols") : QStringLiteral("Wingdings");
}

// Both tables are indexed by kind and must keep the same order. Kind 0, for instance, gives 48
// with the module's own family and 227 with Wingdings.
int CDrawingToolsModule::GetSymbolCode(int kind) const
{
    static const int own[SymbolCount] = {48,  49,  50,  51,  52,  53,  54, 55, 56, 57, 45, 116, 117,
                                         105, 121, 114, 101, 113, 119, 97, 115, 100, 104, 103, 102};
    static const int wingdings[SymbolCount] = {227, 229, 231, 233, 232, 234, 235, 237, 236, 238, 239, 193, 203,
                                               200, 205, 206, 207, 204, 211, 74,  76,  75,  77,  170, 40};
    // Keeps the index within both tables; a kind outside 0 to SymbolCount - 1 gives 0.
    if (kind < 0 || kind >= SymbolCount)
        return 0;
    return m_symbolsFont ? own[kind] : wingdings[kind];
}
