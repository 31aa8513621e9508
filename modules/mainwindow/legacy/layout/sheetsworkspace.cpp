// The sheets' workspace node, the ready-made chart sheets and the sheets
// built around given components.
#include "modules/mainwindow/legacy/layout/legacyhost.h"
#include "modules/mainwindow/legacy/layout/legacyseams.h"
#include "modules/mainwindow/legacy/layout/newsplitter.h"
#include "modules/mainwindow/legacy/layout/newtabwidget.h"
#include "modules/mainwindow/legacy/layout/splitframe.h"

#include "modkit/module/log.h"
#include "modkit/module/module.h"
#include "modkit/records/componentrecords.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/settings/xmlworkdata.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {
// Meant for catch blocks, which report here and carry on. With no module to report to, the
// exception is dropped without a trace.
void reportThrow(const char* where)
{
    if (CModule* module = GetModule())
        module->ReportUnknownThrow(where);
}

void logWarning(const QString& text)
{
    LogHelper::ShowLogInfo(LOG_SYSTEM, LOG_WARNING, text);
}

void setSheetBackground(QWidget* frame)
{
    QPalette palette = frame->palette();
    palette.setBrush(frame->backgroundRole(), QBrush(QColor(255, 251, 233)));
    frame->setPalette(palette);
}

// Clears the busy mark on every way out.
class BusyScope
{
public:
    // The destructor sets the mark to false instead of restoring an earlier value, so scopes are
    // not meant to be nested.
    explicit BusyScope(CNewTabWidget& sheets) : m_sheets(sheets) { m_sheets.setBusy(true); }
    ~BusyScope() { m_sheets.setBusy(false); }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    CNewTabWidget& m_sheets;
};

// A sheet's position picks its instrument: position 0 gives EUR and position 10 gives EURJPY.
// Reordering the table changes what a saved page without parameters comes back as.
constexpr const char* DefaultInstruments[] = {"EUR",    "GBP",    "JPY",    "CHF",    "AUD",   "NZD",
                                              "CAD",    "CADJPY", "CHFJPY", "EURCHF", "EURJPY"};
constexpr int DefaultSheetCount = int(sizeof(DefaultInstruments) / sizeof(DefaultInstruments[0]));

// Joins prefix and number into a node key, so 3 gives "PageNumberQuarne3". Keys count from 1,
// while tab and list indexes count from 0, hence the "- 1" at the places that use both.
QByteArray numbered(const char* prefix, int number)
{
    return QByteArray(prefix) + QByteArray::number(number);
}

// Hosts the component and hands it its instruments.
void hostWithList(CSplitFrame* frame, void* component, INDICATOR_DESCRIPTION_LIST* list)
{
    if (!frame || !component)
        return;
    // The component has to exist before it can take instruments. If creation fails the frame is
    // empty again and the list is not sent.
    frame->showSimpleGUIModule(component);
    if (list && !frame->isEmptyComponent())
        legacy::send(frame->hosted().handle, FX_WINDOWCOMPONENT_ADD_QNPA,
                     reinterpret_cast<intptr_t>(frame->hosted().object), reinterpret_cast<intptr_t>(list));
}
} // namespace

// Mode 1 loads and any other mode saves. A load throws away the present sheets and floating frames
// first, so what is on screen afterwards comes from the node or from the default sheets.
void CNewTabWidget::Serialize(CXMLWorkData* node, const char*, int mode)
{
    if (!node)
        return;
    // Declared outside the try, so the busy mark is still set while the catch block reports and is
    // cleared after it.
    BusyScope busy(*this);
    try {
        if (mode != 1) {
            // Taken before the loop, because putting full-screen frames back and forth may disturb
            // the current tab; it is set again once everything is written.
            const int current = currentIndex();
            const int sheets = count();
            node->writeInteger("VersionPage", 1);
            node->writeInteger("PageCountQuarne", sheets);
            node->writeInteger("CurrentPageQuarne", current);
            for (int i = 1; i <= sheets; ++i) {
                const QByteArray key = numbered("PageNumberQuarne", i);
                std::unique_ptr<CXMLWorkData> page(node->createNode(key.constData(), 0));
                if (!page)
                    continue;
                // The saved name is never read back; it is written as the sheet widget always has.
                page->writeString(key.constData(),
                                  QString::fromLatin1(tabText(i - 1).toLocal8Bit().constData()));
                page->writeParameters();
                // A frame shown full screen is out of its place in the split tree. It is put back
                // before the tree is written and taken out again afterwards, so the saved layout
                // is the full one and the screen ends as it was.
                CSplitFrame* alone = isFullScreenMode(i - 1) ? root(i - 1)->fullSheet().frame : nullptr;
                if (alone)
                    restoreDataFromFullScreen(root(i - 1), false);
                CNewSplitter* sheet = root(i - 1);
                std::unique_ptr<CXMLWorkData> tree(page->createNode("RootWindow", 0));
                if (tree && sheet) {
                    sheet->Serialize(tree.get(), 0);
                    tree->writeParameters();
                }
                if (alone)
                    saveDataFromFullScreen(sheet, alone);
            }
            serializeWidgetList(node, 0);
            node->writeParameters();
            setCurrentIndex(current);
            return;
        }

        // The old content goes before the node is checked, which is why each refusal of the whole
        // node below has to build the default sheets.
        while (count() > 0)
            removePageAt(0);
        delAllFromWidgetList();
        const int sheets = node->readInteger("PageCountQuarne", 0);
        // A load always leaves sheets: a count below 1 is no sheet count.
        if (node->readInteger("VersionPage", 0) != 1 || sheets <= 0) {
            SerializeDefault();
            return;
        }
        if (sheets > MaxLoadedSheets) {
            logWarning(QStringLiteral("Workspace sheets: %1 sheets is beyond %2; the default sheets are loaded")
                           .arg(sheets)
                           .arg(MaxLoadedSheets));
            SerializeDefault();
            return;
        }
        // The index is saved counting from 0. When the value is missing, 1 asks for the second
        // sheet, and the range check after the loop ignores it if there is no such sheet.
        const int current = node->readInteger("CurrentPageQuarne", 1);
        // Frames left to build for the sheets and then the floating frames,
        // and split nodes left for the sheets.
        int framesLeft = MaxLoadedFrames;
        int nodesLeft = MaxLoadedNodes;
        for (int j = 1; j <= sheets; ++j) {
            // Checked before a sheet is started: with either allowance used up, this sheet and the
            // later ones are dropped while those already added stay.
            if (framesLeft <= 0 || nodesLeft <= 0) {
                logWarning(QStringLiteral("Workspace sheets: the workspace asks for more than %1 frames or %2 "
                                          "split nodes; sheets %3 to %4 are not loaded")
                               .arg(MaxLoadedFrames)
                               .arg(MaxLoadedNodes)
                               .arg(j)
                               .arg(sheets));
                break;
            }
            const QByteArray key = numbered("PageNumberQuarne", j);
            std::unique_ptr<CXMLWorkData> page(node->createNode(key.constData(), 0));
            if (!page)
                continue;
            // A page without parameters stands for the ready-made chart at its position. Page 12
            // maps to position 11, beyond the table, and adds nothing; so the tab count is
            // compared and the allowances are charged only when a sheet appeared.
            if (page->getCountParamsInTag() == 0) {
                const int before = count();
                SerializeCreateSheet(j - 1);
                if (count() > before) {
                    --framesLeft;
                    --nodesLeft;
                }
                continue;
            }
            auto* rootNode = new CNewSplitter(m_mirror, this, Qt::Vertical, nullptr, this, "topLeft");
            std::unique_ptr<CXMLWorkData> tree(page->createNode("RootWindow", 0));
            if (tree) {
                CNewSplitter::LoadBudget budget;
                // A sheet may use its own maximum or what the whole workspace has left, whichever
                // is smaller, so one large sheet cannot exceed the shared total.
                budget.frames = qMin(int(CNewSplitter::MaxLoadFrames), framesLeft);
                budget.nodes = qMin(int(CNewSplitter::MaxLoadNodes), nodesLeft);
                const CNewSplitter::LoadBudget given = budget;
                rootNode->loadTree(tree.get(), budget);
                // What loadTree leaves in the budget is unused. Given 10 frames with 7 left over,
                // 3 are charged to the workspace.
                framesLeft -= given.frames - budget.frames;
                nodesLeft -= given.nodes - budget.nodes;
            }
            bool found = false;
            rootNode->showFullScreen(rootNode, found);
            // The title is asked of the tree after it is loaded, since it depends on the
            // components that really came up.
            QString name;
            rootNode->getNameComponentData(name);
            addTab(rootNode, name);
        }
        if (current >= 0 && current < count()) {
            setCurrentIndex(current);
            if (QWidget* page = widget(current))
                page->show();
        }
        // Floating frames come last and get the frames the sheets did not use.
        serializeWidgetList(node, 1, framesLeft);
    } catch (...) {
        reportThrow("CNewTabWidget::Serialize");
    }
}

// Saves or loads the floating frames under one WidgetList node. The frame allowance matters only
// when loading.
void CNewTabWidget::serializeWidgetList(CXMLWorkData* node, int mode, int framesLeft)
{
    if (!node)
        return;
    std::unique_ptr<CXMLWorkData> list(node->createNode("WidgetList", 0));
    if (!list)
        return;
    if (mode != 1) {
        list->writeInteger("CountWidgetList", m_floating.size());
        for (int k = 1; k <= m_floating.size(); ++k) {
            const QByteArray key = numbered("WidgetItem", k);
            std::unique_ptr<CXMLWorkData> item(list->createNode(key.constData(), 0));
            // An entry that is no CSplitFrame still gets its numbered item, so the numbering keeps
            // in step with the count written above.
            if (!item)
                continue;
            if (auto* frame = qobject_cast<CSplitFrame*>(m_floating.at(k - 1)))
                frame->Serialize(item.get(), mode);
            item->writeParameters();
        }
        list->writeParameters();
        return;
    }
    const int floating = list->readInteger("CountWidgetList", 0);
    // Too large a count rejects the whole list, whereas running out of frames in the loop keeps
    // those already loaded. A count of 0 or less simply loads nothing.
    if (floating > MaxLoadedFloating) {
        logWarning(QStringLiteral("Workspace sheets: %1 floating frames is beyond %2; none is loaded")
                       .arg(floating)
                       .arg(MaxLoadedFloating));
        return;
    }
    for (int k = 1; k <= floating; ++k) {
        // One item builds one frame, so k is also the number of frames needed so far. With 2 left
        // and 5 saved, items 1 and 2 load and the warning names 3 to 5.
        if (k > framesLeft) {
            logWarning(QStringLiteral("Workspace sheets: the frames of the workspace are beyond %1; floating frames "
                                      "%2 to %3 are not loaded")
                           .arg(MaxLoadedFrames)
                           .arg(k)
                           .arg(floating));
            break;
        }
        const QByteArray key = numbered("WidgetItem", k);
        std::unique_ptr<CXMLWorkData> item(list->createNode(key.constData(), 0));
        if (!item)
            continue;
        auto* frame = new CSplitFrame(m_mirror, this, nullptr, "topLeft");
        frame->Serialize(item.get(), 1);
        addInWidgetList(frame);
        // A frame no sheet could take out is not left without an owner.
        if (!m_floating.contains(frame))
            delete frame;
    }
}

// Appends to an array that the sheets may have partly filled: count is the next free slot on entry
// and on return, and capacity bounds it.
void CNewTabWidget::fillNumberGidWidgetList(CSplitFrame** frames, int capacity, int& count) const
{
    if (!frames)
        return;
    for (QWidget* item : m_floating) {
        if (count < 0 || count >= capacity)
            return;
        if (auto* frame = qobject_cast<CSplitFrame*>(item))
            frames[count++] = frame;
    }
}

// Collects the frames of all sheets and then the floating ones, and runs Serialize on them after
// the collecting is done.
void CNewTabWidget::fillNumberGid(CXMLWorkData* node, int mode)
{
    int total = m_floating.size();
    for (int i = 0; i < count(); ++i)
        if (CNewSplitter* sheet = sheetRoot(i))
            total += sheet->getCount();
    if (total <= 0)
        return;
    std::vector<CSplitFrame*> frames;
    try {
        // Slots start as null because total is an upper bound: a floating widget that is no
        // CSplitFrame is counted but fills no slot. The last loop skips these.
        frames.assign(size_t(total), nullptr);
    } catch (const std::bad_alloc&) {
        return;
    }
    int reached = 0;
    for (int i = 0; i < count(); ++i)
        if (CNewSplitter* sheet = sheetRoot(i))
            sheet->fillNumberGid(frames.data(), total, reached);
    fillNumberGidWidgetList(frames.data(), total, reached);
    for (CSplitFrame* frame : frames)
        if (frame)
            frame->Serialize(node, mode);
}

void CNewTabWidget::addOneTabQuarne(void* component, INDICATOR_DESCRIPTION_LIST* list)
{
    addTabQuarne(component, list, nullptr, nullptr);
}

void CNewTabWidget::addTabQuarne(void* left, INDICATOR_DESCRIPTION_LIST* leftList, void* right,
                                 INDICATOR_DESCRIPTION_LIST* rightList)
{
    // One split node is counted per frame, so two components ask for 1 sheet, 2 frames and 2
    // nodes. The check comes before anything is created, so a refusal leaves nothing to undo.
    Growth growth;
    growth.sheets = 1;
    growth.frames = right ? 2 : 1;
    growth.nodes = growth.frames;
    if (!mayGrow(growth))
        return;
    auto* leftFrame = new CSplitFrame(m_mirror, this, nullptr, "Left");
    setSheetBackground(leftFrame);
    leftFrame->setWidgestInFocus(true);
    CSplitFrame* rightFrame = nullptr;
    if (right) {
        rightFrame = new CSplitFrame(m_mirror, this, nullptr, "Right");
        setSheetBackground(rightFrame);
    }
    auto* rootNode = new CNewSplitter(m_mirror, this, Qt::Horizontal, nullptr, this, "topLeft");
    // A frame sits in its own inner splitter under the root, which leaves the root's two sides
    // free to be split further on their own.
    rootNode->insertFirst(new CNewSplitter(m_mirror, this, Qt::Vertical, leftFrame, rootNode, "topLeft2"));
    if (rightFrame) {
        rootNode->insertSecond(new CNewSplitter(m_mirror, this, Qt::Vertical, rightFrame, rootNode, "topLeft2"));
        const int half = int(width() * 0.5);
        rootNode->setSizes({half, half});
    }
    try {
        hostWithList(leftFrame, left, leftList);
        hostWithList(rightFrame, right, rightList);
    } catch (...) {
        // The sheet is added all the same.
        reportThrow("CNewTabWidget::addTabQuarne");
    }
    // Read after hosting, so that the title can reflect the components. The new sheet then becomes
    // the current one.
    QString name;
    rootNode->getNameComponentData(name);
    setCurrentIndex(addTab(rootNode, name));
}

void CNewTabWidget::SerializeCreateSheet(int position)
{
    if (position < 0 || position >= DefaultSheetCount)
        return;
    INDICATOR_DESCRIPTION description;
    // The zeroed record also ends the name: the copy below takes the characters without a
    // terminator, 12 bytes for "CADJPY".
    std::memset(&description, 0, sizeof(description));
    CLegacyHost& host = legacy::Host();
    description.provider = host.quoteProviderHandle();
    const QString instrument = QString::fromLatin1(DefaultInstruments[position]);
    std::memcpy(description.name, instrument.utf16(), size_t(instrument.size()) * sizeof(unsigned short));
    std::strcpy(description.quoteType, "Middle");
    description.period.letter = 'I';
    // The list points at a local record, so its address is good only until this function returns.
    INDICATOR_DESCRIPTION_LIST list{1, &description};
    addOneTabQuarne(host.chartComponentHandle(), &list);
}

void CNewTabWidget::SerializeDefault()
{
    // Removes page 0 as many times as there were pages at the start, so the loop ends even if a
    // removal leaves the count unchanged.
    for (int n = count(); n > 0; --n)
        removePageAt(0);
    for (int p = 0; p < DefaultSheetCount; ++p)
        SerializeCreateSheet(p);
    // Adding a sheet makes it current, which would leave the last one in front.
    setCurrentIndex(0);
}
