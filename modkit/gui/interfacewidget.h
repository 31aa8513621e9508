// The hosting side of a window component: a widget that stands in the host's
// layout and asks another module (the owner, reached by its
// "Windowcomponent" interface handle) to create, fit, save, load and destroy
// a component inside it. Every exchange is a synchronous message through the
// current module's send callback; the owner does all work on the component.
#pragma once

#include "modkit/records/xmlrecords.h"

#include <QWidget>

#include <cstdint>

class CInterfaceWidget : public QWidget
{
    Q_OBJECT

public:
    // The kit build keeps a hidden inner widget that goes to the owner as
    // the client window; the main-window build has none and lets a derived
    // panel choose both windows through the two virtual operations.
    enum class Build { Kit, MainWindow };

    CInterfaceWidget(QWidget* parent, void* owner, Build build = Build::Kit);
    ~CInterfaceWidget() override;

    // Asks the owner to create the component; derived classes call it once,
    // as the last step of their own constructor.
    void CreateInterfaceObj();
    void ResizeEventToChild();
    void SerializeLoad(coreSzNode* node);
    void SerializeSave(coreSzNode* node);

    // The widgets handed over in the create request (as QWidget pointers).
    virtual intptr_t getHandleMainWidget();
    virtual intptr_t getHandleToolBarWidget();

    void* ownerHandle() const { return m_owner; }
    void* componentHandle() const { return m_component; }
    QWidget* innerWidget() const { return m_inner; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    // Sends through the module's callback when one is set; nothing otherwise.
    void sendToOwner(int message, FX_WPARAM wparam, FX_LPARAM lparam);

private:
    Build m_build;
    QWidget* m_inner = nullptr;
    void* m_owner = nullptr;
    void* m_component = nullptr;
};
