/*
 * Tells the owning tool when the frame carrying its controls is destroyed, unless forgetOwner ran
 * first.
 */
#include "modules/drawingtools/propertyframe.h"

#include "modules/drawingtools/baseclassls.h"

CMyPropertyFrame::CMyPropertyFrame(CBaseClassLS* owner, QWidget* parent, const char* name, Qt::WindowFlags flags)
    : QFrame(parent, flags), m_owner(owner)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
}

CMyPropertyFrame::~CMyPropertyFrame()
{
    if (m_owner) {
        // Another frame may have taken over these pointers, so only the frame they name clears
        // them.
        if (m_owner->alertFrame == this) {
            m_owner->alertFrame = nullptr;
            m_owner->alertButton = nullptr;
            m_owner->alertLabel = nullptr;
        }
        m_owner->deleteWidgetProperty();
    }
}
