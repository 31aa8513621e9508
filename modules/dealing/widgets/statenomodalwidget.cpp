/*
 * Carries commands and placement requests from the dealing window to its non-modal dialogs.
 * Commands are posted and handled later, while a placement request is sent and finished before the
 * call returns. For a save or restore, the entry list opens one placement node, offers it to its
 * entries in order and then to the pending places, which stand in for dialogs not built yet. A
 * pending place is written back on each save until it is applied to its dialog. Dialogs are held
 * through guarded pointers, so a destroyed one reads as null and is passed over.
 */
#include "modules/dealing/widgets/statenomodalwidget.h"

#include "modules/dealing/widgets/closedpositiondialog.h"

#include "modkit/settings/xmlworkdata.h"

#include <QCoreApplication>

#include <climits>
#include <memory>

void CStateNoModalWidget::PostEventWidget(int type) const
{
    // The event queue takes ownership of a posted event and deletes it after delivery, so the
    // event must come from the heap.
    if (widget)
        QCoreApplication::postEvent(widget, new QEvent(QEvent::Type(type)));
}

void CStateNoModalWidget::SaveWidget(CXMLWorkData* node) const
{
    sendPlacement(events::SavePlacement, node);
}

void CStateNoModalWidget::RestoreWidget(CXMLWorkData* node) const
{
    sendPlacement(events::RestorePlacement, node);
}

void CStateNoModalWidget::sendPlacement(int type, CXMLWorkData* node) const
{
    if (!widget)
        return;
    // Sent, not posted: the node is open only for the length of this call.
    events::PlaceEvent event(type, node);
    // Sending takes no ownership, so the event can live on the stack.
    QCoreApplication::sendEvent(widget, &event);
}

void CListNoModalWidget::append(const CStateNoModalWidget* entry)
{
    // The list keeps the bare pointer and owns nothing: an entry must outlive its place here.
    // Duplicates are kept, and an entry appended twice gets each command twice.
    if (entry)
        m_entries.push_back(entry);
}

void CListNoModalWidget::PostCommndWidget(int type) const
{
    for (const CStateNoModalWidget* entry : m_entries)
        entry->PostEventWidget(type);
}

void CListNoModalWidget::SendCommndSavePlacementWidget(CXMLWorkData* parent,
                                                       const dealing::PendingPlacements* pending) const
{
    // Saving only reads the pending places.
    placement(parent, true, const_cast<dealing::PendingPlacements*>(pending));
}

void CListNoModalWidget::SendCommndRestorePlacementWidget(CXMLWorkData* parent,
                                                          dealing::PendingPlacements* pending) const
{
    placement(parent, false, pending);
}

void CListNoModalWidget::placement(CXMLWorkData* parent, bool save, dealing::PendingPlacements* pending) const
{
    if (!parent)
        return;
    // Opened when it is there: a restore reads what the last save wrote.
    std::unique_ptr<CXMLWorkData> node(parent->createNode("PLACEMENT_WIDGET", 0));
    if (!node)
        return;
    for (const CStateNoModalWidget* entry : m_entries) {
        if (save)
            entry->SaveWidget(node.get());
        else
            entry->RestoreWidget(node.get());
    }
    // The pending places come after the dialogs, so on a save a place still pending overwrites
    // coordinates a dialog wrote under the same node name.
    if (pending && save)
        pending->write(node.get());
    else if (pending)
        pending->read(node.get());
}

const CStateNoModalWidget* CListNoModalWidget::GetBusyWidget() const
{
    for (const CStateNoModalWidget* entry : m_entries)
        if (entry->isBusy())
            return entry;
    return nullptr;
}

const CStateNoModalWidget* CListNoModalWidget::GetShowWidget() const
{
    for (const CStateNoModalWidget* entry : m_entries)
        if (entry->widget && entry->widget->isVisible())
            return entry;
    return nullptr;
}

// With one free and one busy dialog, all = false hides the free one and returns false; all = true
// hides both and returns true.
bool CListNoModalWidget::SetHideWidget(bool all) const
{
    bool mayOpen = true;
    for (const CStateNoModalWidget* entry : m_entries) {
        if (!entry->isBusy() || all) {
            if (entry->widget)
                entry->widget->hide();
        } else {
            mayOpen = false;
        }
    }
    return mayOpen;
}

CListDeadNoModalWidget::~CListDeadNoModalWidget()
{
    clear();
}

void CListDeadNoModalWidget::append(QWidget* dialog)
{
    if (!dialog)
        return;
    // A dialog listed twice would get each posted command twice, and remove() would take out only
    // one of its slots.
    for (const QPointer<QWidget>& listed : m_dialogs)
        if (listed == dialog)
            return;
    m_dialogs.emplace_back(dialog);
}

bool CListDeadNoModalWidget::remove(const QWidget* dialog)
{
    // Without this check, null would match the slot of a dialog that was already destroyed.
    if (!dialog)
        return false;
    for (auto it = m_dialogs.begin(); it != m_dialogs.end(); ++it)
        if (it->data() == dialog) {
            // Only the slot goes; the dialog itself is not deleted. Erasing invalidates the
            // iterator, so the loop is left at once.
            m_dialogs.erase(it);
            return true;
        }
    return false;
}

void CListDeadNoModalWidget::clear()
{
    // Taken out first: a dialog's destruction may reach back into the list.
    std::vector<QPointer<QWidget>> dialogs;
    dialogs.swap(m_dialogs);
    // If deleting one dialog destroys another in the list, that one's guarded pointer turns null
    // and its delete does nothing.
    for (const QPointer<QWidget>& dialog : dialogs)
        delete dialog.data();
}

void CListDeadNoModalWidget::PostCommandWidget(int type) const
{
    for (const QPointer<QWidget>& dialog : m_dialogs)
        if (dialog)
            QCoreApplication::postEvent(dialog, new QEvent(QEvent::Type(type)));
}

bool CListDeadNoModalWidget::isExistDeadLifePos(const CPositionNlf& position) const
{
    // The cast gives null both for a destroyed dialog and for one that is no executed-order
    // dialog, so both are skipped.
    for (const QPointer<QWidget>& dialog : m_dialogs)
        if (const auto* deadLife = dynamic_cast<const IClosedPositionDialog*>(dialog.data()))
            if (deadLife->itIsMyClosePosition(position))
                return true;
    return false;
}

void dealing::ReadPlacement(QWidget* dialog, CXMLWorkData* parent, const char* nodeName)
{
    if (!dialog || !parent)
        return;
    const std::unique_ptr<CXMLWorkData> node(parent->createNode(nodeName, 0));
    if (!node)
        return;
    // The current position is the fallback: a dialog at (100, 80) whose node holds only
    // "POSITION_X" = 300 moves to (300, 80).
    const int x = node->readInteger("POSITION_X", dialog->pos().x());
    const int y = node->readInteger("POSITION_Y", dialog->pos().y());
    dialog->move(x, y);
}

void dealing::WritePlacement(const QWidget* dialog, CXMLWorkData* parent, const char* nodeName)
{
    if (!dialog || !parent)
        return;
    const std::unique_ptr<CXMLWorkData> node(parent->createNode(nodeName, 0));
    if (!node)
        return;
    node->writeInteger("POSITION_X", dialog->pos().x());
    node->writeInteger("POSITION_Y", dialog->pos().y());
    node->writeParameters();
}

void dealing::PendingPlacements::read(CXMLWorkData* placementNode)
{
    if (!placementNode)
        return;
    for (const char* name : m_names) {
        const std::unique_ptr<CXMLWorkData> own(placementNode->createNode(name, 0));
        if (!own)
            continue;
        Place place;
        place.node = name;
        // A value the workspace does not hold leaves that coordinate as the
        // built dialog has it.
        place.x = own->readInteger("POSITION_X", INT_MIN);
        place.y = own->readInteger("POSITION_Y", INT_MIN);
        // INT_MIN stands for a missing value: a node holding only "POSITION_Y" = 50 gives hasX
        // false, hasY true and y = 50.
        place.hasX = place.x != INT_MIN;
        place.hasY = place.y != INT_MIN;
        // A later restore replaces what an earlier one read.
        for (auto it = m_places.begin(); it != m_places.end(); ++it)
            if (it->node == place.node) {
                // Each read removes the old place first, so a name has at most one place and the
                // search can stop here.
                m_places.erase(it);
                break;
            }
        m_places.push_back(place);
    }
}

void dealing::PendingPlacements::write(CXMLWorkData* placementNode) const
{
    if (!placementNode)
        return;
    for (const Place& place : m_places) {
        const std::unique_ptr<CXMLWorkData> own(placementNode->createNode(place.node.c_str(), 0));
        if (!own)
            continue;
        // Only coordinates that were read are written, which keeps the INT_MIN marker out of the
        // workspace.
        if (place.hasX)
            own->writeInteger("POSITION_X", place.x);
        if (place.hasY)
            own->writeInteger("POSITION_Y", place.y);
        own->writeParameters();
    }
}

void dealing::PendingPlacements::apply(QWidget* dialog, const char* nodeName)
{
    if (!dialog)
        return;
    for (auto it = m_places.begin(); it != m_places.end(); ++it)
        if (it->node == nodeName) {
            dialog->move(it->hasX ? it->x : dialog->pos().x(), it->hasY ? it->y : dialog->pos().y());
            // Once given, the place is dropped, so later saves no longer write it over the
            // position the built dialog saves itself.
            m_places.erase(it);
            return;
        }
}
