/*
 * Keeps the sheets of a window as tab pages, each a split tree of frames, plus a list of frames
 * floating in windows of their own. Requests that add or move frames first describe their growth
 * to mayGrow, which measures the sheets and floating frames against the load bounds; trees and
 * lists are changed after it agrees. A sheet can show one frame alone: the leaf then is the tab
 * page and the tree's root stays hidden, so root() gives the page as shown and sheetRoot() the
 * whole tree. Frames leaving a sheet record their place in it, which later leads them back. m_busy
 * mutes focus messages and message boxes while pages are swapped or torn down.
 */
#include "modules/mainwindow/legacy/layout/newtabwidget.h"

#include "modules/mainwindow/legacy/layout/legacyhost.h"
#include "modules/mainwindow/legacy/layout/legacyseams.h"
#include "modules/mainwindow/legacy/layout/newsplitter.h"
#include "modules/mainwindow/legacy/layout/splitframe.h"

#include "modkit/gui/dialogprovider.h"
#include "modkit/module/log.h"
#include "modkit/module/module.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/dparecords.h"
#include "modkit/records/xmlrecords.h"
#include "modkit/settings/xmlworkdata.h"

#include <QAction>
#include <QCursor>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QPointer>
#include <QToolButton>

#include <algorithm>
#include <memory>

namespace {
// Meant for catch (...) handlers, so that an exception ends in a report and does not travel on
// into the Qt event loop. With no module there is nobody to report to and the call does nothing.
void reportThrow(const char* where)
{
    if (CModule* module = GetModule())
        module->ReportUnknownThrow(where);
}

// Works on a copy of the frame's palette and changes the background role alone, so the other
// colours stay as the style set them.
void setSheetBackground(QWidget* frame)
{
    QPalette palette = frame->palette();
    palette.setBrush(frame->backgroundRole(), QBrush(QColor(255, 251, 233)));
    frame->setPalette(palette);
}
} // namespace

// ---- tab bar

CFXTabBar::CFXTabBar(QWidget* parent, const char* name) : QTabBar(parent)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    setAcceptDrops(true);
    const QList<QToolButton*> buttons = findChildren<QToolButton*>();
    for (QToolButton* button : buttons)
        button->setAutoRaise(true);
}

// Returns the tab under a position in bar coordinates. A position beside the tabs gives -1 and
// leaves the current tab as it is.
int CFXTabBar::selectTab(const QPoint& position)
{
    const int tab = tabAt(position);
    if (tab != -1)
        setCurrentIndex(tab);
    return tab;
}

// Acts once per arming: the flag is cleared after the selection, so a second call without a new
// mouse press or release does nothing.
void CFXTabBar::setActiveBar(const QPoint& global)
{
    if (!m_armed)
        return;
    selectTab(mapFromGlobal(global));
    m_armed = false;
}

void CFXTabBar::mousePressEvent(QMouseEvent* event)
{
    QTabBar::mousePressEvent(event);
    // Set after the base class has handled the press; until the next setActiveBar the bar may then
    // select the tab under a given global position.
    m_armed = true;
}

void CFXTabBar::mouseReleaseEvent(QMouseEvent* event)
{
    // Armed again here, so the selection below runs even when something used up the press's arming
    // in between. The tab is chosen before the base class sees the release.
    m_armed = true;
    setActiveBar(event->globalPos());
    QTabBar::mouseReleaseEvent(event);
}

// ---- sheet-name dialog

InputDialogFixedLen::InputDialogFixedLen(QWidget* parent, const QString& caption, const QString& label,
                                         const QString& text, int maxLength, const QString& okText,
                                         const QString& cancelText)
    : QDialog(parent), m_text(text), m_maxLength(maxLength)
{
    // The positions below are fixed and fit this size: a 320 wide edit starting at 10 ends at 330,
    // leaving the same margin of 10 on the right.
    resize(340, 110);
    setWindowTitle(caption);
    setModal(true);
    auto* prompt = new QLabel(label, this);
    prompt->setWordWrap(true);
    prompt->resize(320, prompt->height());
    prompt->move(10, 10);
    m_edit = new QLineEdit(text, this);
    m_edit->setGeometry(10, 40, 320, 21);
    auto* ok = new QPushButton(okText, this);
    ok->move(80, 70);
    auto* cancel = new QPushButton(cancelText, this);
    cancel->move(190, 70);
    connect(ok, &QPushButton::clicked, this, &InputDialogFixedLen::OnOk);
    connect(cancel, &QPushButton::clicked, this, &InputDialogFixedLen::OnCancel);
    connect(m_edit, &QLineEdit::textChanged, this, &InputDialogFixedLen::OnEditChange);
}

void InputDialogFixedLen::OnOk()
{
    // The edit's text reaches m_text here alone, so after a cancel m_text still holds the text the
    // dialog was opened with.
    m_text = m_edit->text();
    accept();
}

void InputDialogFixedLen::OnCancel()
{
    reject();
}

// Enforces the length while the user types or pastes, by cutting the tail. The setText below
// raises textChanged again, but that nested call finds a text of permitted length and returns at
// once, so there is no endless loop.
void InputDialogFixedLen::OnEditChange(const QString& text)
{
    if (text.size() <= m_maxLength)
        return;
    // Read before setText, which moves the cursor to the end. With a limit of 20 and a paste that
    // makes 25 characters, a cursor at 5 stays at 5 and one at 23 ends at 20.
    const int cursor = m_edit->cursorPosition();
    m_edit->setText(text.left(m_maxLength));
    m_edit->setCursorPosition(qMin(m_maxLength, cursor));
}

int repaintChild(QWidget* widget)
{
    if (!widget)
        return 0;
    // The search is recursive, so grandchildren are repainted too. The returned count leaves out
    // the widget itself.
    const QList<QWidget*> below = widget->findChildren<QWidget*>();
    for (QWidget* child : below)
        child->repaint();
    return below.size();
}

// ---- sheets

int CNewTabWidget::contextEventType()
{
    // Registered once, on first use. The number is a wish: Qt hands out another one if it is
    // taken, so senders and customEvent must compare with this function's result and not with the
    // number.
    static const int type = QEvent::registerEventType(65432);
    return type;
}

CNewTabWidget::CNewTabWidget(QWidget* mirror, QWidget* parent, const char* name, Qt::WindowFlags flags)
    : QTabWidget(parent), m_mirror(mirror)
{
    setWindowFlags(flags);
    if (name)
        setObjectName(QString::fromLatin1(name));
    m_bar = new CFXMainTabBar(this);
    // The bar has to be in place before the first tab is added; Qt does not define what happens
    // when it is replaced later.
    setTabBar(m_bar);
    // The first sheet is made without a status message, so the widget starts with a page for the
    // methods that work on the current one.
    OnAddTab(false);
    setCurrentIndex(0);
    setTabPosition(QTabWidget::South);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &CNewTabWidget::OnCustomContextMenuRequested);
    setMovable(true);
}

CNewTabWidget::~CNewTabWidget()
{
    // Floating frames belong to no sheet, so removing the pages below would not reach them.
    delAllFromWidgetList();
    // A sheet showing one frame alone has its page in the tab stack and its
    // tree under a hidden root: each must go once, through its tree.
    m_busy = true;
    // Each round must lower count(), or the loop would not end; removePageAt does so by removing
    // the tab or deleting its page.
    while (count() > 0)
        removePageAt(0);
}

// Null for an index out of range and for a page that is no split node, so callers test the result
// instead of the index. For a sheet showing one frame alone this is that frame's leaf, not the
// root of its tree.
CNewSplitter* CNewTabWidget::root(int index) const
{
    return dynamic_cast<CNewSplitter*>(widget(index));
}

void CNewTabWidget::notify(const char* text) const
{
    CLegacyHost& host = legacy::Host();
    if (host.hasMainWindow())
        host.changeShowStatus(text);
}

// Searches the whole trees through sheetRoot, so nodes behind a frame shown alone are found as
// well. A null node ends the loop before its first round and gives null.
CNewSplitter* CNewTabWidget::sheetOf(const CNewSplitter* node) const
{
    for (int i = 0; node && i < count(); ++i)
        if (CNewSplitter* sheet = sheetRoot(i))
            if (sheet->levelOf(node) > 0)
                return sheet;
    return nullptr;
}

// Tells how deep the sheet would be if the part starting at node were below levels deep, node's
// own level included. A node on level 3 with below 2 reaches level 3 - 1 + 2 = 4; a sheet already
// 6 deep elsewhere stays at 6. A node in no sheet yields below unchanged.
int CNewTabWidget::depthWith(const CNewSplitter* node, int below) const
{
    const CNewSplitter* sheet = sheetOf(node);
    if (!sheet)
        return below;
    return qMax(sheet->savedSize().depth, sheet->levelOf(node) - 1 + below);
}

// The gate before a change to the layout: it adds the wanted growth to what exists now and
// compares with the bounds of a load. It changes no layout itself, so a caller that returns on
// false leaves everything as it was.
bool CNewTabWidget::mayGrow(const Growth& growth)
{
    // Floating frames count towards the total of frames as well as having a bound of their own.
    // That is why moving one into a sheet is described as floating -1 with frames 0.
    int frames = m_floating.size();
    int nodes = 0;
    for (int i = 0; i < count(); ++i)
        if (CNewSplitter* sheet = sheetRoot(i)) {
            const CNewSplitter::SavedSize size = sheet->savedSize();
            frames += size.frames;
            nodes += size.nodes;
        }
    bool fits = count() + growth.sheets <= MaxLoadedSheets
                && m_floating.size() + growth.floating <= MaxLoadedFloating
                && frames + growth.frames <= MaxLoadedFrames && nodes + growth.nodes <= MaxLoadedNodes
                && growth.sheetDepth <= CNewSplitter::MaxLoadDepth;
    // The bounds of a single sheet apply when the caller names the sheet that grows. They are
    // checked on top of the totals, since one sheet may be full while the layout still has room.
    if (fits && growth.sheet) {
        const CNewSplitter::SavedSize size = growth.sheet->savedSize();
        fits = size.frames + growth.sheetFrames <= CNewSplitter::MaxLoadFrames
               && size.nodes + growth.nodes <= CNewSplitter::MaxLoadNodes;
    }
    if (fits)
        return true;
    const QString text = legacy::text("LayoutFull")
                             .arg(MaxLoadedSheets)
                             .arg(CNewSplitter::MaxLoadFrames)
                             .arg(MaxLoadedFrames)
                             .arg(MaxLoadedFloating)
                             .arg(CNewSplitter::MaxLoadDepth);
    LogHelper::ShowLogInfo(LOG_SYSTEM, LOG_WARNING, text);
    // No question in the middle of a load: it keeps the same bounds anyway.
    if (!m_busy)
        legacy::tell(legacy::BoxIcon::Information, text, getParentMessageWidget());
    return false;
}

// Adds a sheet at the end and makes it current. A refusal by mayGrow is not returned to the
// caller; it shows in an unchanged count(), which OnCopyTab relies on.
void CNewTabWidget::OnAddTab(bool bSendMessage)
{
    try {
        Growth growth;
        growth.sheets = 1;
        growth.frames = 1;
        // One node: the leaf. The root is not counted, in line with savedSize, which counts the
        // nodes below it.
        growth.nodes = 1;
        if (!mayGrow(growth))
            return;
        auto* frame = new CSplitFrame(m_mirror, this, nullptr, "topLeft");
        setSheetBackground(frame);
        // The number comes from the tabs open now, not from a running counter: with two sheets
        // open the new one gets 3.
        const QString name = legacy::text("M0011") + QLatin1Char(' ') + QString::number(count() + 1);
        frame->setWidgestInFocus(true);
        auto* rootNode = new CNewSplitter(m_mirror, this, Qt::Vertical, nullptr, this, "topLeft");
        auto* leaf = new CNewSplitter(m_mirror, this, Qt::Vertical, frame, rootNode, "topLeft2");
        // A sheet's frame sits in a leaf below the root, never in the root itself. Splitting and
        // replacing need that, because they work through the leaf's parent.
        rootNode->insertFirst(leaf);
        setCurrentIndex(addTab(rootNode, name));
        frame->show();
        if (bSendMessage)
            notify("Add tab");
    } catch (...) {
        reportThrow("CNewTabWidget::OnAddTab");
    }
}

// Asks for a new label for the current tab, limited to 20 characters by the dialog. A cancel or an
// empty text keeps the old label.
void CNewTabWidget::OnRenameTab()
{
    const int index = currentIndex();
    if (index < 0)
        return;
    auto* dialog = new InputDialogFixedLen(this, legacy::text("M0015"), legacy::text("M0016"), tabText(index), 20,
                                           legacy::text("C0049Ok"), legacy::text("C0007Cancel"));
    QPointer<CNewTabWidget> self(this);
    const int result = fx::Dialogs().execDialog(*dialog);
    const QString text = dialog->text();
    delete dialog;
    if (!self || result != QDialog::Accepted || text.isEmpty())
        return;
    // The sheet may have gone while the dialog was open.
    if (index < count() && widget(index)) {
        setTabText(index, text);
        notify("Rename Tab");
    }
}

void CNewTabWidget::OnRemoveTabIndex(int index)
{
    if (index < 0 || index >= count())
        return;
    // OnRemoveTab works on the current sheet, so the wanted one is made current first; it stays
    // current when the user answers no.
    setCurrentIndex(index);
    OnRemoveTab();
}

void CNewTabWidget::OnRemoveTab()
{
    try {
        // The sheet is remembered by pointer and not by index, because tabs may be moved, switched
        // or closed while the question is open. The guarded pointer turns null if the sheet goes
        // meanwhile.
        QPointer<CNewSplitter> target(root(currentIndex()));
        const QString question = legacy::text("M0009") + QStringLiteral(" ?");
        LogHelper::ShowLogInfo(coreLogMsgType(0), coreLogMsgLevel(3), question);
        QPointer<CNewTabWidget> self(this);
        const bool yes = legacy::askYesNo(legacy::BoxIcon::Warning, question, getParentMessageWidget());
        // Tested after the answer, when the count is up to date: the last sheet is not removed
        // this way.
        if (!self || !yes || count() <= 1 || !target)
            return;
        removePage(target);
        notify("Remove Tab");
    } catch (...) {
        reportThrow("CNewTabWidget::OnRemoveTab");
    }
}

void CNewTabWidget::removePage(CNewSplitter* rootNode)
{
    if (!rootNode)
        return;
    const int index = indexOf(rootNode);
    // Taking the tab away does not delete the page, hence the explicit delete at the end.
    if (index >= 0)
        removeTab(index);
    // While a sheet shows one frame alone its page is a leaf of the tree that
    // the hidden root owns; the whole tree goes with the root.
    const CNewSplitter::FullSheet& alone = rootNode->fullSheet();
    CNewSplitter* owner = alone.frame && alone.root && alone.root != rootNode ? alone.root : rootNode;
    // Must come before the delete: floating frames that came from this tree drop their pointers to
    // it, and SplitFlyFrameWindow then finds no parent to return to.
    removeInfoHeadPageData(owner, true);
    delete owner;
}

void CNewTabWidget::removePageAt(int index)
{
    if (CNewSplitter* page = root(index))
        removePage(page);
    else if (QWidget* other = widget(index))
        delete other; // no sheet: it goes with its tab
}

// Floating frames stay open, but lose their recorded places as the sheets go. An empty sheet is
// then added, so the current page is not left missing.
void CNewTabWidget::RemoveAllTab()
{
    while (count() > 0)
        removePageAt(0);
    OnAddTab(true);
}

// Copies a sheet by saving its tree into a temporary XML document and loading that into a newly
// added sheet, so a copy holds what a save and a load carry over.
void CNewTabWidget::OnCopyTab()
{
    try {
        const int index = currentIndex();
        CModule* module = GetModule();
        if (!root(index) || !module || !module->SendCallback())
            return;
        // The copy is a sheet like its source: the bounds of one sheet hold
        // for it, the layout's must hold with it.
        const CNewSplitter::SavedSize size = sheetRoot(index)->savedSize();
        Growth growth;
        growth.sheets = 1;
        // At least one frame and one node, because the new sheet starts with an empty frame in a
        // leaf even when the source counts less.
        growth.frames = qMax(1, size.frames);
        growth.nodes = qMax(1, size.nodes);
        if (!mayGrow(growth))
            return;
        coreXmlText text{0, nullptr, nullptr};
        // The core fills in text.document. When it stays null nothing has been opened yet, so the
        // return below needs no cleaning up.
        legacy::send(legacy::core(), CORE_XML_FROM_BYTES, reinterpret_cast<intptr_t>(&text), 1);
        if (!text.document)
            return;
        coreStateLoading loading{1, 0};
        // From here on the core is told that a load is running. The early returns below therefore
        // call finish, which closes the document and takes the loading state back.
        legacy::send(legacy::core(), CORE_SYSTEM_IS_LOADING, reinterpret_cast<intptr_t>(&loading), 0);
        auto finish = [&]() {
            legacy::send(legacy::core(), CORE_CLOSE_XML, reinterpret_cast<intptr_t>(text.document), 0);
            coreStateLoading done{0, 0};
            legacy::send(legacy::core(), CORE_SYSTEM_IS_LOADING, reinterpret_cast<intptr_t>(&done), 0);
        };
        std::unique_ptr<CXMLWorkData> copy(
            new CXMLWorkData(legacy::core(), text.document, "CopyTab", module->SendCallback()));
        copy->writeInteger("TabPosition", int(tabPosition()));
        // The same key names the node and the label's entry inside it: sheet 2 is written as
        // PageNumber2 in both places.
        const QByteArray key = "PageNumber" + QByteArray::number(index);
        std::unique_ptr<CXMLWorkData> page(copy->createNode(key.constData(), 0));
        std::unique_ptr<CXMLWorkData> tree(page ? page->createNode("RootWindow", 0) : nullptr);
        // Without both nodes there is nothing to copy from: no half-built sheet.
        if (!page || !tree) {
            finish();
            return;
        }
        page->writeString(key.constData(), tabText(index));
        page->writeParameters();
        // A sheet showing one frame alone is saved as its whole tree.
        CSplitFrame* alone = isFullScreenMode(index) ? root(index)->fullSheet().frame : nullptr;
        // The save has to start at the root, while the page is just a leaf at this moment. The
        // tree is put back as the page for the save and the single frame is shown again
        // afterwards.
        if (alone)
            restoreDataFromFullScreen(root(index), false);
        // Read again, because the restore above may have put another node at this index.
        CNewSplitter* source = root(index);
        if (source)
            source->Serialize(tree.get(), 0);
        tree->writeParameters();
        if (alone)
            saveDataFromFullScreen(source, alone);
        const int before = count();
        // The copy's tab is added after the source has been saved, so the new sheet cannot
        // influence what is written.
        OnAddTab(true);
        if (count() == before) {
            finish();
            return;
        }
        // New sheets are appended, so the copy is the last tab whatever the place of its source.
        const int added = count() - 1;
        setTabText(added, QStringLiteral("Copy ") + tabText(index));
        // Read back as written: a fresh view of the node sees the children the save made.
        std::unique_ptr<CXMLWorkData> reread(
            new CXMLWorkData(legacy::core(), text.document, tree->node(), module->SendCallback()));
        CNewSplitter* target = root(added);
        if (reread && target) {
            target->Serialize(reread.get(), 1);
            bool found = false;
            target->showFullScreen(target, found);
            if (!found)
                target->ShortenSplitter(true);
        }
        setCurrentIndex(added);
        if (target)
            target->show();
        notify("Add tab");
        finish();
    } catch (...) {
        reportThrow("CNewTabWidget::OnCopyTab");
    }
}

// Selects the neighbouring sheet; despite the name the order of the tabs stays the same. At either
// end nothing happens, there is no wrapping round.
void CNewTabWidget::MovePageLeft()
{
    if (count() > 1 && currentIndex() > 0)
        setCurrentIndex(currentIndex() - 1);
}

void CNewTabWidget::MovePageRight()
{
    if (count() > 1 && currentIndex() < count() - 1)
        setCurrentIndex(currentIndex() + 1);
}

void CNewTabWidget::ActivatePage(int direction)
{
    if (direction == Left)
        MovePageLeft();
    else if (direction == Right)
        MovePageRight();
}

void CNewTabWidget::OnChangeTab(QAction* action)
{
    if (!action)
        return;
    // The action carries the tab index as its data. Tabs may have been closed since the menu was
    // built, hence the range check; data that is no number reads as 0 and selects the first sheet.
    const int index = action->data().toInt();
    if (index >= 0 && index < count())
        setCurrentIndex(index);
}

void CNewTabWidget::OnChangePage(int currentIndex)
{
    ChangeCloseButtonsOnTabs(currentIndex);
    CNewSplitter* sheet = root(currentIndex);
    // While m_busy is set, pages come and go as part of a swap or of tearing down, and focus
    // messages for those passing states are left out.
    if (sheet && !m_busy) {
        bool first = true;
        sheet->sendMessageFocus(first);
    }
}

// Overwrites the label of each tab with the name its tree reports, labels typed in OnRenameTab
// included. A page that is no split node gets an empty label.
void CNewTabWidget::UpdateNameDataForComponent()
{
    for (int i = 0; i < count(); ++i) {
        QString name;
        if (CNewSplitter* sheet = root(i))
            sheet->getNameComponentData(name);
        setTabText(i, name);
    }
}

void CNewTabWidget::ChangeCloseButtonsOnTabs(int current)
{
    if (current == -1)
        return;
    for (int t = 0; t < count(); ++t) {
        // The close button shows on the current tab, and not even there when it is the last sheet.
        // Both sides are set because the platform's style decides which side holds the button; a
        // side without one is skipped.
        const bool on = t == current && count() > 1;
        SetVisibleForCloseButtonOnTab(t, QTabBar::LeftSide, on);
        SetVisibleForCloseButtonOnTab(t, QTabBar::RightSide, on);
    }
}

void CNewTabWidget::SetVisibleForCloseButtonOnTab(int index, QTabBar::ButtonPosition side, bool visible)
{
    if (QWidget* button = tabBar()->tabButton(index, side)) {
        button->setVisible(visible);
        button->setEnabled(visible);
    }
}

void CNewTabWidget::SetCloseButtonOnTabToolTip(int index, QTabBar::ButtonPosition side, const QString& text)
{
    if (QWidget* button = tabBar()->tabButton(index, side))
        button->setToolTip(text);
}

void CNewTabWidget::tabInserted(int index)
{
    QTabWidget::tabInserted(index);
    // A second sheet makes the first one closable, so the buttons of the other tabs are refreshed
    // too and not just the new one's.
    ChangeCloseButtonsOnTabs(currentIndex());
    SetCloseButtonOnTabToolTip(index, QTabBar::RightSide, legacy::text("M0009"));
}

void CNewTabWidget::tabRemoved(int index)
{
    QTabWidget::tabRemoved(index);
    // Going from two sheets to one has to hide the button on the sheet that is left.
    ChangeCloseButtonsOnTabs(currentIndex());
}

// A focused frame in the current sheet wins over a floating one; the floating frames are asked
// when the sheet has none.
CSplitFrame* CNewTabWidget::getFocusFrame() const
{
    if (CNewSplitter* sheet = root(currentIndex()))
        if (CSplitFrame* frame = sheet->getFocusFrame())
            return frame;
    return getFocusWidgetFromList();
}

void CNewTabWidget::changeFocusFrame(bool on)
{
    if (CNewSplitter* sheet = root(currentIndex()))
        sheet->changeFocusFrame(on);
}

bool CNewTabWidget::isSplitInTab(CNewSplitter* node) const
{
    for (int i = 0; i < count(); ++i)
        if (CNewSplitter* sheet = root(i))
            if (sheet->isMyObject(node))
                return true;
    return false;
}

// Searches the pages as shown: for a sheet with one frame alone the search starts at that leaf.
// inSomeSheet searches the whole tree behind it, so the two can differ for a hidden frame.
bool CNewTabWidget::isWidgetInTab(CSplitFrame* frame) const
{
    for (int i = 0; i < count(); ++i)
        if (CNewSplitter* sheet = root(i))
            if (sheet->findFrame(frame, nullptr))
                return true;
    return false;
}

// Sheets are searched in tab order and floating frames last, so the first match in a sheet hides
// one in a window of its own.
CSplitFrame* CNewTabWidget::findFrameForInterface(const CORE_OBJECT_SYSTEM* pair) const
{
    if (!pair)
        return nullptr;
    for (int i = 0; i < count(); ++i)
        if (CNewSplitter* sheet = root(i))
            if (CSplitFrame* frame = sheet->findObjSystem(*pair))
                return frame;
    return getWidgetFromList(pair);
}

CSplitFrame* CNewTabWidget::getWidgetFromList(const CORE_OBJECT_SYSTEM* pair) const
{
    if (!pair)
        return nullptr;
    for (QWidget* widget : m_floating) {
        auto* frame = qobject_cast<CSplitFrame*>(widget);
        // Handle and object must both match, since one of them alone need not identify the hosted
        // component.
        if (frame && frame->hosted().handle == pair->handle && frame->hosted().object == pair->object)
            return frame;
    }
    return nullptr;
}

CSplitFrame* CNewTabWidget::FindOwnerForInterfaceObj(fxwcGetOwnerForObj& record) const
{
    // Asked first so that an owner in the current sheet is preferred to one in an earlier tab.
    if (CNewSplitter* sheet = root(currentIndex()))
        if (CSplitFrame* frame = sheet->findOwnerInterfaceObj(record))
            return frame;
    for (int i = 0; i < count(); ++i)
        if (CNewSplitter* sheet = root(i))
            if (CSplitFrame* frame = sheet->findOwnerInterfaceObj(record))
                return frame;
    return nullptr;
}

// The shared part of the SetActivePage methods: find is given a sheet and returns the matching
// frame in it, or null.
template <typename Find>
void CNewTabWidget::activateWhere(Find&& find)
{
    // A match in the current sheet gets the focus without any change of tab, even if other sheets
    // hold a match too.
    if (CNewSplitter* sheet = root(currentIndex()))
        if (CSplitFrame* frame = find(sheet)) {
            frame->setFocusInChild();
            return;
        }
    for (int i = 0; i < count(); ++i) {
        CNewSplitter* sheet = root(i);
        if (!sheet)
            continue;
        if (CSplitFrame* frame = find(sheet)) {
            // The tab is switched before the focus is given, so that the frame's page is the
            // visible one by then.
            setCurrentIndex(i);
            frame->setFocusInChild();
        }
    }
}

void CNewTabWidget::SetActivePageForInterfaceObj(const CORE_OBJECT_SYSTEM& object)
{
    activateWhere([&object](CNewSplitter* sheet) { return sheet->findComponentForInterfaceObj(object); });
}

void CNewTabWidget::SetActivePageForInterface(void* handle)
{
    activateWhere([handle](CNewSplitter* sheet) { return sheet->findComponentForInterface(handle); });
}

void CNewTabWidget::SetActivePageForNameContent(const QString& text)
{
    activateWhere([&text](CNewSplitter* sheet) { return sheet->findComponentForNameContent(text); });
}

// Appends the components of the floating frames behind the entries already counted, up to the
// list's capacity. With room for 10, a count of 8 and three floating frames, two are stored and
// count ends at 10. A negative count stores nothing.
void CNewTabWidget::fillObjectSystem(coreListObjectSystem* list, int& count) const
{
    if (!list || !list->list)
        return;
    for (QWidget* widget : m_floating) {
        auto* frame = qobject_cast<CSplitFrame*>(widget);
        if (frame && count >= 0 && count < list->count)
            list->list[count++] = frame->hosted();
    }
}

void CNewTabWidget::ApplySkinData()
{
    for (int i = 0; i < count(); ++i)
        if (CNewSplitter* sheet = root(i))
            sheet->ApplySkinData();
}

void CNewTabWidget::resizeEvent(QResizeEvent* event)
{
    // Comes first so that the pages have their new size when the trees adjust their frames. Sheets
    // in the background are adjusted too.
    QTabWidget::resizeEvent(event);
    try {
        for (int i = 0; i < count(); ++i)
            if (CNewSplitter* sheet = root(i))
                sheet->changeFrameSize();
    } catch (...) {
        reportThrow("CNewTabWidget::resizeEvent");
    }
}

void CNewTabWidget::setControlForFrame(QWidget* mirror)
{
    // Kept as well as passed on, because frames and nodes created later are built with it.
    m_mirror = mirror;
    for (int i = 0; i < count(); ++i)
        if (CNewSplitter* sheet = root(i))
            sheet->setControlForFrame(mirror);
}

QWidget* CNewTabWidget::getParentMessageWidget(QWidget*) const
{
    return legacy::Host().messageParent();
}

void CNewTabWidget::delAllFromWidgetList()
{
    // The list is copied and emptied before anything is deleted: each dying frame reports to
    // forgetFloating, which would otherwise change the list while it is being walked.
    const QList<QWidget*> frames = m_floating;
    m_floating.clear();
    qDeleteAll(frames);
}

// Marks the given window as focused and unmarks the rest of the list; a null widget unmarks them
// all.
void CNewTabWidget::changeFocusInList(QWidget* widget)
{
    for (QWidget* item : m_floating)
        if (auto* frame = qobject_cast<CSplitFrame*>(item))
            frame->setWidgestInFocus(item == widget);
}

CSplitFrame* CNewTabWidget::getFocusWidgetFromList() const
{
    for (QWidget* item : m_floating) {
        auto* frame = qobject_cast<CSplitFrame*>(item);
        if (frame && frame->title() && frame->title()->focusMark())
            return frame;
    }
    return nullptr;
}

// Makes floating frames forget a tree that is going away. A place is dropped when the node is
// recorded as its root or as its parent; the frame itself keeps floating. With clearIndex the
// recorded page number goes as well.
void CNewTabWidget::removeInfoHeadPageData(CNewSplitter* rootNode, bool clearIndex)
{
    for (QWidget* item : m_floating) {
        auto* frame = qobject_cast<CSplitFrame*>(item);
        if (!frame)
            continue;
        saveSplitPlace& place = frame->savedPlace();
        if (place.root == rootNode || place.parent == rootNode) {
            place.root = nullptr;
            place.parent = nullptr;
            if (clearIndex)
                place.page = -1;
        }
    }
}

void CNewTabWidget::customEvent(QEvent* event)
{
    // The event brings no position along, so the menu is asked for with a null point.
    if (event->type() == contextEventType())
        CreateContextMenu(QPoint());
}

// ---- placing frames

Qt::Orientation getTypeSplit(int kind)
{
    // Kind 1 puts the two slots side by side; any other value puts them one above the other.
    return kind == 1 ? Qt::Horizontal : Qt::Vertical;
}

CSplitFrame* CNewTabWidget::newFrame(const char* name)
{
    return new CSplitFrame(m_mirror, this, nullptr, name);
}

// The root of the sheet's whole tree, also while one of its frames is shown alone and the root is
// hidden. Counting and depth checks go through here, or hidden frames would be left out of the
// bounds.
CNewSplitter* CNewTabWidget::sheetRoot(int index) const
{
    CNewSplitter* page = root(index);
    if (page && page->fullSheet().frame && page->fullSheet().root)
        return page->fullSheet().root;
    return page;
}

bool CNewTabWidget::askReplace(const QString& current, const QString& added) const
{
    const QString text = legacy::text("M0220")
                             .arg(QLatin1Char('"') + current + QLatin1Char('"'))
                             .arg(QLatin1Char('"') + added + QLatin1Char('"'));
    return legacy::askYesNo(legacy::BoxIcon::Question, text, getParentMessageWidget());
}

void CNewTabWidget::SplitMainWindow(CSplitFrame* frame, int kind, int side, void* component)
{
    SplitTabWindow(root(currentIndex()), frame, kind, side, component);
}

// Splits a whole sheet: what the root held goes into one slot of a new node and the new leaf into
// the other, and the root keeps that node as its child. A null frame means that one is created for
// component; a frame passed in keeps what it hosts.
void CNewTabWidget::SplitTabWindow(CNewSplitter* rootNode, CSplitFrame* frame, int kind, int side, void* component)
{
    if (!rootNode)
        return;
    // Runs before the children are read, because it may rearrange the tree under the root.
    rootNode->ShortenSplitter(false);
    const bool made = frame == nullptr;
    CNewSplitter* a = rootNode->firstChild();
    CNewSplitter* b = rootNode->secondChild();
    // A frame moved here was counted by its mover.
    if (made) {
        // The whole tree goes one level down (two when the root holds two
        // subtrees), beside the new leaf on the third level.
        Growth growth;
        growth.frames = 1;
        // The new node and the leaf make two; when the root holds two subtrees, the node that
        // joins them is the third.
        growth.nodes = (a && b) ? 3 : 2;
        growth.sheet = sheetOf(rootNode);
        growth.sheetFrames = 1;
        // The new leaf lies on level 3, below the root and the new node, so the depth is at least
        // 3. A tree 4 deep becomes 5 with one subtree under the root and 6 with two.
        growth.sheetDepth = depthWith(rootNode, qMax(3, rootNode->savedSize().depth + ((a && b) ? 2 : 1)));
        if (!mayGrow(growth))
            return;
        frame = new CSplitFrame(m_mirror, this, rootNode, "Noname");
    }
    auto* node = new CNewSplitter(m_mirror, this, getTypeSplit(kind), nullptr, nullptr);
    auto* leaf = new CNewSplitter(m_mirror, this, getTypeSplit(kind), frame, nullptr);
    const int total = kind != 0 ? width() : height();
    // Whole pixels: a width of 801 gives 400 for each half.
    const int half = total / 2;
    int pos = 0;
    // Both children are taken out of the root here and inserted again below, so deleteNode must
    // leave them alive.
    rootNode->deleteNode(a, pos);
    rootNode->deleteNode(b, pos);
    // A sheet of two components keeps both: they go under one node first.
    if (a && b) {
        auto* both = new CNewSplitter(m_mirror, this, rootNode->orientation(), nullptr, nullptr);
        both->insertFirst(a);
        both->insertSecond(b);
        a = both;
    } else if (!a) {
        a = b;
    }
    // Side 0 puts the new leaf in the first slot, that is left or top; any other side puts it
    // right or bottom.
    if (side == 0) {
        node->insertFirst(leaf);
        node->insertSecond(a);
    } else {
        node->insertFirst(a);
        node->insertSecond(leaf);
    }
    rootNode->insertFirst(node);
    rootNode->setSizeMain(total, {half, half});
    if (made)
        frame->showSimpleGUIModule(component);
    frame->setFocusWidget();
    notify("Work Component");
    if (frame->control())
        frame->control()->SetState(InSheet);
}

// Splits one frame's place instead of the whole sheet: the target's leaf and the new leaf end up
// under a node that takes the leaf's former slot. When the target is not found below rootNode,
// nothing is split.
void CNewTabWidget::SplitTabFrameWindow(CNewSplitter* rootNode, CSplitFrame* target, CSplitFrame* frame, int kind,
                                        int side, void* component)
{
    if (rootNode) {
        rootNode->ShortenSplitter(false);
        CNewSplitter* parent = nullptr;
        CNewSplitter* leaf = target ? rootNode->findFrame(target, &parent) : nullptr;
        if (leaf && parent) {
            const bool made = frame == nullptr;
            // The target's leaf becomes a node over it and the new leaf. A
            // frame moved here was counted by its mover.
            if (made) {
                Growth growth;
                growth.frames = 1;
                growth.nodes = 2;
                growth.sheet = sheetOf(rootNode);
                growth.sheetFrames = 1;
                // The new node takes over the leaf's level and both leaves lie one below it: for a
                // leaf on level 3 the sheet reaches level 4.
                growth.sheetDepth = depthWith(leaf, 2);
                if (!mayGrow(growth))
                    return;
                frame = newFrame("Noname");
            }
            auto* node = new CNewSplitter(m_mirror, this, getTypeSplit(kind), nullptr, nullptr);
            auto* added = new CNewSplitter(m_mirror, this, getTypeSplit(kind), frame, nullptr);
            // Measured while the target still has its old place, since taking its leaf out may
            // change its size.
            const int total = kind != 0 ? target->width() : target->height();
            const int half = total / 2;
            int slot = 0;
            // Reports in slot where the leaf was; the new node goes back into that same slot, so
            // the neighbour in the other one keeps its side.
            parent->deleteNode(leaf, slot);
            if (side == 0) {
                node->insertFirst(added);
                node->insertSecond(leaf);
            } else {
                node->insertFirst(leaf);
                node->insertSecond(added);
            }
            parent->insertInPos(node, slot);
            parent->setSizeMain(total, {half, half});
            node->setSizes({half, half});
            if (made)
                frame->showSimpleGUIModule(component);
            frame->setFocusWidget();
            notify("Work Component");
            rootNode->ShortenSplitter(false);
        }
    }
    if (frame && frame->control())
        frame->control()->SetState(InSheet);
}

void CNewTabWidget::SplitInnerWindow(CSplitFrame* target, int kind, int side, void* component)
{
    // Kind 4 together with side -1 means that the target's content is replaced in place; any other
    // pair is a split beside the target.
    if (kind != 4 || side != -1) {
        SplitTabFrameWindow(root(currentIndex()), target, nullptr, kind, side, component);
        return;
    }
    if (!target)
        return;
    const QPointer<CNewTabWidget> self(this);
    QPointer<CSplitFrame> guard(target);
    // An empty frame has nothing to lose, so the question is asked only when the target already
    // holds a component.
    if (!target->isEmptyComponent()
        && !askReplace(legacy::GetNameComponent(target->hosted().handle), legacy::GetNameComponent(component)))
        return;
    // The frame, or the sheets with the main window, may have gone while the
    // question was open.
    if (!self || !guard)
        return;
    // The old content goes first, so that the frame does not hold two components at once.
    DeleteChild(target);
    target->showSimpleGUIModule(component);
    // Takes the focus mark away across the current sheet before the target gets it, or two frames
    // would look focused.
    changeFocusFrame(false);
    target->setWidgestInFocus(true);
    notify("Work Component");
    target->setFocusWidget();
    if (target->control())
        target->control()->SetState(InSheet);
}

bool CNewTabWidget::inSomeSheet(CSplitFrame* frame) const
{
    for (int i = 0; i < count(); ++i)
        if (CNewSplitter* sheet = sheetRoot(i))
            if (sheet->findFrame(frame, nullptr))
                return true;
    return false;
}

// Moves an existing frame to one edge of the current sheet. The order matters: count the growth,
// take the frame out of its old place, then split; SplitTabWindow leaves the counting of a moved
// frame to this method.
void CNewTabWidget::SplitExMainWindow(QWidget* fromRoot, CSplitFrame* frame, int kind, int side, void* component)
{
    CNewSplitter* current = root(currentIndex());
    // Counted before the frame leaves its place: a refused move leaves it there.
    if (current && frame) {
        const bool both = current->firstChild() && current->secondChild();
        CNewSplitter* sheet = sheetOf(current);
        Growth growth;
        growth.floating = m_floating.contains(frame) ? -1 : 0;
        // A frame that floats or already sits in a sheet is part of the total. A floating frame
        // dropped here gives floating -1, frames 0 and sheetFrames 1; one moved within the same
        // sheet gives 0 for all three.
        growth.frames = m_floating.contains(frame) || inSomeSheet(frame) ? 0 : 1;
        // The leaf that the frame leaves behind is not subtracted, so for a move between sheets
        // this errs on the high side.
        growth.nodes = both ? 3 : 2;
        growth.sheet = sheet;
        growth.sheetFrames = sheet && sheet->findFrame(frame, nullptr) ? 0 : 1;
        growth.sheetDepth = depthWith(current, qMax(3, current->savedSize().depth + (both ? 2 : 1)));
        if (!mayGrow(growth))
            return;
    }
    // The source is another tree, so the method of this class is used: it leaves an empty frame
    // behind when the moved one was the last there.
    if (auto* from = dynamic_cast<CNewSplitter*>(fromRoot))
        if (from != current)
            deleteFrame(from, frame);
    if (current && frame)
        current->deleteFrame(frame);
    // Does nothing for a frame that was not floating, so moves from a sheet can pass through here
    // too.
    delFromWidgetList(frame, InSheet);
    SplitTabWindow(current, frame, kind, side, component);
    notify("Work Component");
}

// Drops a frame onto another one: kind 4 with side -1 gives it the target's place, any other pair
// splits the target's place between the two.
void CNewTabWidget::SplitExInnerWindow(QWidget* fromRoot, CSplitFrame* target, CSplitFrame* frame, int kind,
                                       int side, void* component)
{
    const bool replacing = kind == 4 && side == -1;
    if (replacing && target && frame && target->hosted().handle && target->hosted().object) {
        const QPointer<CNewTabWidget> self(this);
        QPointer<CSplitFrame> guardTarget(target);
        QPointer<CSplitFrame> guardFrame(frame);
        // The question is evaluated first and the guards after it, because they can turn null
        // while it is open.
        if (!askReplace(target->windowTitle(), frame->windowTitle()) || !self || !guardTarget || !guardFrame)
            return;
    }
    CNewSplitter* current = root(currentIndex());
    CNewSplitter* targetLeaf = current && target ? current->findFrame(target, nullptr) : nullptr;
    // Counted before the frame leaves its place: a refused move leaves it there.
    if (!replacing && frame && targetLeaf) {
        CNewSplitter* sheet = sheetOf(current);
        Growth growth;
        growth.floating = m_floating.contains(frame) ? -1 : 0;
        growth.frames = m_floating.contains(frame) || inSomeSheet(frame) ? 0 : 1;
        growth.nodes = 2;
        growth.sheet = sheet;
        growth.sheetFrames = sheet && sheet->findFrame(frame, nullptr) ? 0 : 1;
        growth.sheetDepth = depthWith(targetLeaf, 2);
        if (!mayGrow(growth))
            return;
    }
    if (auto* from = dynamic_cast<CNewSplitter*>(fromRoot))
        if (from != current)
            deleteFrame(from, frame);
    if (current && frame)
        current->deleteFrame(frame);
    if (!replacing) {
        delFromWidgetList(frame, InSheet);
        SplitTabFrameWindow(current, target, frame, kind, side, component);
    } else if (target && frame) {
        DeleteChild(target);
        CNewSplitter* parent = nullptr;
        // Looked up afresh: taking the moved frame out may have rearranged the tree since the
        // target's leaf was first found.
        CNewSplitter* leaf = current ? current->findFrame(target, &parent) : nullptr;
        if (leaf && parent) {
            parent->replaceFrame(target, frame);
            leaf->setSplitterWindow();
            changeFocusFrame(false);
            frame->setWidgestInFocus(true);
            delFromWidgetList(frame, InSheet);
        }
        target->setParent(nullptr);
        delete target;
        // Cleared so that the closing steps of the method skip the deleted frame.
        target = nullptr;
    }
    notify("Work Component");
    if (frame)
        frame->setFocusWidget();
    if (current)
        current->ShortenSplitter(false);
    if (target && target->control())
        target->control()->SetState(InSheet);
    if (frame && frame->control())
        frame->control()->SetState(InSheet);
}

// Takes a frame out of a tree without deleting it; the caller goes on using it. If it is the last
// one, an empty frame takes over its leaf, so the sheet keeps something to show and to split.
void CNewTabWidget::deleteFrame(CNewSplitter* rootNode, CSplitFrame* frame)
{
    if (!rootNode || !frame)
        return;
    CNewSplitter* parent = nullptr;
    CNewSplitter* leaf = rootNode->findFrame(frame, &parent);
    // A root that holds a frame itself is a leaf shown alone as the page and counts as one frame.
    // It has no parent here, so the branch below then changes nothing.
    const int frames = rootNode->frame() ? 1 : rootNode->getCount();
    if (frames == 1) {
        if (leaf && parent) {
            parent->replaceFrame(frame, newFrame("topLeft"));
            leaf->setSplitterWindow();
        }
        return;
    }
    rootNode->deleteFrame(frame);
}

void CNewTabWidget::CloseSplitWindow(CSplitFrame* frame)
{
    CNewSplitter* current = root(currentIndex());
    if (!current || !frame)
        return;
    if (frame->fullScreen()) {
        // The single-frame view is left first: the page is just the leaf, and the frame has to be
        // taken out of the full tree. The page at this index is another node afterwards, hence the
        // second lookup.
        restoreDataFromFullScreen(current, false);
        current = root(currentIndex());
        if (!current)
            return;
    }
    // The last frame of a sheet is emptied and stays, so that the sheet does not lose its only
    // leaf.
    if (current->getCount() < 2) {
        frame->emptyChildWidget();
        return;
    }
    // Only a frame of this sheet is taken out and deleted.
    if (!current->deleteFrame(frame) && !current->findFrame(frame, nullptr)) {
        frame->emptyChildWidget();
        return;
    }
    DeleteChild(frame);
    frame->close();
    // Deferred to the event loop, so the frame is still there while calls that began in it return.
    frame->deleteLater();
    if (CSplitFrame* first = current->getFirstFrame())
        first->setFocusWidget();
}

void CNewTabWidget::DeleteChild(CSplitFrame* frame)
{
    if (frame)
        frame->emptyChildWidget();
}

// Lifts a frame out of the current sheet into a window of its own. Its place is recorded before
// the tree changes, because sizes and slot can be read only while the leaf is still there. A frame
// already in the list is ignored.
void CNewTabWidget::addInWidgetList(QWidget* widget)
{
    auto* frame = qobject_cast<CSplitFrame*>(widget);
    CNewSplitter* current = root(currentIndex());
    if (!frame || m_floating.contains(widget) || !current)
        return;
    {
        CNewSplitter* holder = nullptr;
        // The only frame of its sheet leaves an empty frame in its place.
        const bool alone = current->findFrame(frame, &holder) && holder && current->getCount() == 1;
        Growth growth;
        growth.floating = 1;
        // Lifting the only frame of a sheet adds one to the total, for the empty frame that stays
        // behind; a frame with neighbours adds none.
        growth.frames = (inSomeSheet(frame) ? 0 : 1) + (alone ? 1 : 0);
        if (!mayGrow(growth))
            return;
    }
    Qt::WindowFlags flags(0x47001);
    double opacity = 1.0;
    if (titleWidget* title = frame->title()) {
        // The two flag sets differ in the single bit 0x40000. A frame without a title keeps the
        // defaults set above.
        flags = Qt::WindowFlags(title->alwaysInTop ? 0x47001 : 0x7001);
        opacity = title->transparent ? 0.8 : 1.0;
    }
    CNewSplitter* parent = nullptr;
    CNewSplitter* leaf = current->findFrame(frame, &parent);
    saveSplitPlace& place = frame->savedPlace();
    place.root = current;
    place.page = currentIndex();
    place.parent = parent;
    if (leaf && parent) {
        place.sizes = parent->sizes();
        place.position = parent->getPos(leaf);
        place.orientation = int(leaf->orientation());
    }
    frame->setWindowIcon(QIcon(QStringLiteral(":/addtab.png")));
    if (current->getCount() == 1) {
        // The only frame cannot come back: its sheet keeps an empty frame.
        place.parent = nullptr;
        if (leaf && parent) {
            parent->replaceFrame(frame, newFrame("topLeft"));
            parent->setSplitterWindow();
        }
    } else {
        current->deleteFrame(frame);
    }
    frame->setParent(nullptr);
    frame->move(QCursor::pos());
    frame->setWindowFlags(flags);
    // Right for a window of its own, but it must be switched off when the frame returns to a tree;
    // SplitFlyFrameWindow does that.
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->hide();
    frame->ReShowIconForComponent();
    frame->setWindowOpacity(opacity);
    if (frame->control()) {
        frame->control()->SetState(Floating);
        // delFromWidgetList enables the button again once the frame leaves the list.
        frame->control()->setEnabledButton(false);
    }
    m_floating.append(frame);
    // Closing the window deletes the frame, and so may its sheet once it is
    // back in one: the list must never hold a frame that is gone.
    connect(frame, &QObject::destroyed, this, &CNewTabWidget::forgetFloating, Qt::UniqueConnection);
}

void CNewTabWidget::forgetFloating(QObject* frame)
{
    // Only the addresses are compared: the frame is already half destroyed.
    m_floating.erase(std::remove_if(m_floating.begin(), m_floating.end(),
                                    [frame](QWidget* item) { return static_cast<QObject*>(item) == frame; }),
                     m_floating.end());
}

// Brings a floating frame back to its recorded slot. It stays floating when it has no recorded
// parent, when that parent is in no page as shown, or when the bounds refuse.
void CNewTabWidget::SplitFlyFrameWindow(CSplitFrame* frame)
{
    if (!frame || !frame->savedPlace().parent)
        return;
    saveSplitPlace& place = frame->savedPlace();
    // The place may belong to a sheet that is gone.
    if (!isSplitInTab(place.parent))
        return;
    {
        // Into an empty slot the leaf comes one level below its parent; into
        // a full one a new node holds both.
        CNewSplitter* parent = place.parent;
        // Position 0 stands for the first slot, anything else for the second.
        const CNewSplitter* occupant = place.position == 0 ? parent->firstChild() : parent->secondChild();
        const int below = parent->savedSize().depth;
        Growth growth;
        growth.floating = m_floating.contains(frame) ? -1 : 0;
        growth.frames = m_floating.contains(frame) || inSomeSheet(frame) ? 0 : 1;
        growth.nodes = occupant ? 2 : 1;
        growth.sheet = sheetOf(parent);
        growth.sheetFrames = 1;
        // Levels are counted from the parent as 1. An occupant 3 deep moves down under the joining
        // node and ends at level 5; into an empty slot the leaf comes at level 2. Deeper parts
        // already under the parent keep the larger value.
        growth.sheetDepth =
            depthWith(parent, occupant ? qMax(below, occupant->savedSize().depth + 2) : qMax(below, 2));
        if (!mayGrow(growth))
            return;
    }
    const Qt::Orientation orientation = place.orientation == int(Qt::Vertical) ? Qt::Vertical : Qt::Horizontal;
    auto* leaf = new CNewSplitter(m_mirror, this, orientation, frame, nullptr);
    place.parent->insertInPos(leaf, place.position);
    // Set after the insertion, since the recorded sizes include the slot the frame has just taken
    // again.
    place.parent->setSizes(place.sizes);
    frame->setFocusWidget();
    notify("Work Component");
    if (CNewSplitter* current = root(currentIndex()))
        current->ShortenSplitter(false);
    // Back in a sheet it is no floating frame any more: a save would write it
    // twice, and closing it must not delete it under its tree.
    frame->setAttribute(Qt::WA_DeleteOnClose, false);
    delFromWidgetList(frame, InSheet);
    if (frame->control())
        frame->control()->SetState(InSheet);
}

// Undoes the registration made by addInWidgetList: the control learns its new state, its button
// works again and the destroyed signal no longer reports here. The frame itself is neither moved
// nor deleted.
void CNewTabWidget::delFromWidgetList(QWidget* widget, int state)
{
    if (!widget || !m_floating.contains(widget))
        return;
    if (auto* frame = qobject_cast<CSplitFrame*>(widget))
        if (frame->control()) {
            frame->control()->SetState(InnerWidgetPosition(state));
            frame->control()->setEnabledButton(true);
        }
    m_floating.removeAll(widget);
    disconnect(widget, &QObject::destroyed, this, &CNewTabWidget::forgetFloating);
}

bool CNewTabWidget::isFullScreenMode(int index) const
{
    CNewSplitter* page = root(index);
    return page && page->fullSheet().frame;
}

// Shows one frame alone by swapping the tab page from the tree's root to the frame's leaf. The
// record lies in the leaf because the leaf becomes the page, where isFullScreenMode and
// restoreDataFromFullScreen look for it.
void CNewTabWidget::saveDataFromFullScreen(CNewSplitter* rootNode, CSplitFrame* frame)
{
    if (!rootNode || isFullScreenMode())
        return;
    CNewSplitter* parent = nullptr;
    CNewSplitter* leaf = rootNode->findFrame(frame, &parent);
    if (!leaf)
        return;
    const int index = indexOf(rootNode);
    if (index < 0)
        return;
    CNewSplitter::FullSheet& record = leaf->fullSheet();
    record.root = rootNode;
    record.tab = index;
    record.leaf = leaf;
    record.frame = frame;
    record.parent = parent;
    // Read before the leaf leaves its splitter, so that the restore can give back the same
    // proportions.
    record.sizes = parent ? parent->sizes() : QList<int>();
    // The label goes with the removed tab, so it is kept here for the new one at the same index.
    const QString name = tabText(index);
    m_busy = true;
    removeTab(index);
    // The root stays alive while the sheet shows one frame; it is no tab page.
    rootNode->setParent(this);
    rootNode->hide();
    insertTab(index, leaf, name);
    setCurrentIndex(index);
    m_busy = false;
    frame->sendMessageShow();
    frame->sendMessageResize();
}

// The way back: the leaf returns to its parent splitter and the root becomes the tab page again,
// under the same label and index. Pages that do not show a frame alone are left untouched.
void CNewTabWidget::restoreDataFromFullScreen(CNewSplitter* page, bool clear)
{
    if (!page)
        return;
    const int index = indexOf(page);
    if (index < 0 || !isFullScreenMode(index))
        return;
    const QString name = tabText(index);
    // Refers into the leaf, which stays alive throughout; removing its tab does not delete it.
    CNewSplitter::FullSheet& record = page->fullSheet();
    m_busy = true;
    removeTab(index);
    if (record.parent) {
        page->setParent(record.parent);
        page->move(0, 0);
        page->show();
        record.parent->setSplitterWindow();
        // The sizes come last, because they fit the splitter only when the leaf is among its
        // children again.
        record.parent->setSizes(record.sizes);
    }
    insertTab(index, record.root, name);
    setCurrentIndex(index);
    m_busy = false;
    if (record.frame) {
        record.frame->sendMessageShow();
        record.root->changeFrameSize();
        record.frame->setFullScreen(false);
        if (record.frame->control())
            record.frame->control()->upDateFullScreenIcon();
    }
    // Without clear the record stays in the leaf. With the leaf back under its parent that does no
    // harm to isFullScreenMode, which asks the new page, the root, for its own record.
    if (clear) {
        record.root = nullptr;
        record.parent = nullptr;
        record.leaf = nullptr;
        record.frame = nullptr;
        record.tab = -1;
    }
}

// Goes through the control's button, so the request takes the same path as a click on it.
void CNewTabWidget::FullScreen()
{
    CSplitFrame* frame = getFocusFrame();
    if (frame && frame->control())
        frame->control()->clickedScreenButton();
}

void CNewTabWidget::getFrameRect(QRect& rect) const
{
    int bottom = height() - 1;
    if (tabBar())
        bottom -= tabBar()->height();
    // Corners are inclusive: a widget of 800 by 600 with a bar 24 high gives (0, 0) to (799, 575),
    // an area 576 high that leaves out the bar at the bottom.
    rect.setCoords(0, 0, width() - 1, bottom);
}

CSplitFrame* CNewTabWidget::findFrameForPoint(const QPoint& global) const
{
    CNewSplitter* current = root(currentIndex());
    return current ? current->findFrameForPoint(global) : nullptr;
}

int CNewTabWidget::getCountDataOnPage() const
{
    CNewSplitter* current = root(currentIndex());
    if (!current)
        return 0;
    // A page that is itself a leaf, as when one frame is shown alone, counts as 1 however many
    // frames the hidden tree holds.
    return current->frame() ? 1 : current->getCount();
}
