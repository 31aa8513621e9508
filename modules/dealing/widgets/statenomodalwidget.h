// The dealing window's non-modal dialogs as one set: each dialog carries an
// entry saying whether it waits for the server, and the window keeps the
// entries to hide the idle dialogs before it opens another, to tell the
// dialogs about a skin change and to have them keep their places in the
// workspace.
#pragma once

#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <initializer_list>
#include <string>
#include <vector>

class CXMLWorkData;

namespace events {
enum PlaceType { SavePlacement = 64014, RestorePlacement = 64015 };
// Posted to every dialog of the set when the dealing window's skin changed.
enum { SkinChanged = 64020 };

// Delivered at once, while the node is open: the dialog writes or reads its
// own child node of "PLACEMENT_WIDGET" under it.
class PlaceEvent : public QEvent
{
public:
    PlaceEvent(int type, CXMLWorkData* node) : QEvent(QEvent::Type(type)), node(node) {}
    CXMLWorkData* node;
};
} // namespace events

class CStateNoModalWidget
{
public:
    enum { Free = 0, Busy = 1 };

    // Queued: the dialog handles it in a later pass of the event loop.
    void PostEventWidget(int type) const;
    void SaveWidget(CXMLWorkData* node) const;
    void RestoreWidget(CXMLWorkData* node) const;
    bool isBusy() const { return state == Busy; }

    // 1 while the dialog waits for the server; dialogs start free.
    int32_t state = Free;
    // Guarded, so that an entry outliving its dialog points at nothing.
    QPointer<QWidget> widget;

private:
    void sendPlacement(int type, CXMLWorkData* node) const;
};

namespace dealing {
class PendingPlacements;
}

class CListNoModalWidget
{
public:
    // Null entries are ignored.
    void append(const CStateNoModalWidget* entry);
    void clear() { m_entries.clear(); }
    int count() const { return int(m_entries.size()); }
    const std::vector<const CStateNoModalWidget*>& entries() const { return m_entries; }

    void PostCommndWidget(int type) const;
    // Opens "PLACEMENT_WIDGET" under the parent and lets every dialog write
    // (or read) its place there; nothing without a parent or node. The
    // places of dialogs not built yet go (or come) through the pending ones.
    void SendCommndSavePlacementWidget(CXMLWorkData* parent, const dealing::PendingPlacements* pending = nullptr) const;
    void SendCommndRestorePlacementWidget(CXMLWorkData* parent, dealing::PendingPlacements* pending = nullptr) const;
    // The first busy entry; null when every dialog is free.
    const CStateNoModalWidget* GetBusyWidget() const;
    // The first entry whose dialog is on screen; null when none is.
    const CStateNoModalWidget* GetShowWidget() const;
    // Hides every free dialog, and the busy ones too when all is set; false
    // when a busy dialog stayed open, so that no other may open now.
    bool SetHideWidget(bool all) const;

private:
    void placement(CXMLWorkData* parent, bool save, dealing::PendingPlacements* pending) const;

    std::vector<const CStateNoModalWidget*> m_entries;
};

class CPositionNlf;

// The open executed-order dialogs. The list owns them only in that it
// deletes them when the session stops or the window goes; a dialog that
// closes by itself is taken out first (its closing notice).
class CListDeadNoModalWidget
{
public:
    ~CListDeadNoModalWidget();
    // Null and listed dialogs are ignored.
    void append(QWidget* dialog);
    // False when the dialog was not listed.
    bool remove(const QWidget* dialog);
    // Deletes every listed dialog and empties the list.
    void clear();
    int count() const { return int(m_dialogs.size()); }
    QWidget* at(int i) const { return m_dialogs.at(size_t(i)); }

    // Queued to every dialog of the list.
    void PostCommandWidget(int type) const;
    // Whether one of the listed dialogs is the executed-order dialog of
    // that position.
    bool isExistDeadLifePos(const CPositionNlf& position) const;

private:
    std::vector<QPointer<QWidget>> m_dialogs;
};

namespace dealing {
// The places a workspace gives to dialogs that are not built yet: read from
// the placement node as each dialog's own restore reads its node, written
// back as its save would, and given to the dialog when it is built.
class PendingPlacements
{
public:
    explicit PendingPlacements(std::initializer_list<const char*> nodeNames) : m_names(nodeNames) {}
    void read(CXMLWorkData* placementNode);
    void write(CXMLWorkData* placementNode) const;
    // Moves the dialog as its own restore would have; a place is given once.
    void apply(QWidget* dialog, const char* nodeName);
    bool empty() const { return m_places.empty(); }

private:
    struct Place
    {
        std::string node;
        bool hasX = false;
        bool hasY = false;
        int x = 0;
        int y = 0;
    };
    std::vector<const char*> m_names;
    std::vector<Place> m_places;
};

// A dealing dialog's place under the workspace's placement node: its own
// child node with "POSITION_X" and "POSITION_Y"; nothing happens without a node.
void ReadPlacement(QWidget* dialog, CXMLWorkData* parent, const char* nodeName);
void WritePlacement(const QWidget* dialog, CXMLWorkData* parent, const char* nodeName);
} // namespace dealing
