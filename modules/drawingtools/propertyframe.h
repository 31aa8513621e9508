// The frame a drawing tool places into the host of a Widget item of its
// property page, to carry controls of its own. When the page's host drops
// it, the tool hears that its controls are gone.
#pragma once

#include <QFrame>

class CBaseClassLS;

class CMyPropertyFrame : public QFrame
{
public:
    CMyPropertyFrame(CBaseClassLS* owner, QWidget* parent, const char* name = nullptr, Qt::WindowFlags flags = {});
    ~CMyPropertyFrame() override;

    // The tool goes first (it is deleted while its page still shows).
    void forgetOwner() { m_owner = nullptr; }
    CBaseClassLS* owner() const { return m_owner; }

private:
    CBaseClassLS* m_owner;
};
