// The dealing plug-in as the tests load it through the core: the same
// module object plus the control messages of dealingfixture.h.
#include "modules/dealing/dealingtimings.h"
#include "modules/dealing/idsmodule.h"
#include "modules/dealing/tests/common/dealingfixture.h"
#include "modules/dealing/window/widgetidsstandart.h"

#include "modules/dealing/modalseam.h"
#include "modules/dealing/deal/formmessage.h"
#include "modules/dealing/servers.h"
#include "modules/dealing/session/idsobject.h"
#include "modules/dealing/soundplayer.h"

#include <QDialog>
#include <QStringList>
#include <QWidget>

#include <cstring>

namespace {
// Finds the widget whose handle a test passed in. The handle is compared with the addresses of the
// component's current widgets and is not dereferenced, so a deleted or made-up one just gives
// null.
CWidgetIdsStandart* widgetOf(CIdsModule& module, FX_WPARAM wparam)
{
    for (CIDSWidget* widget : module.component().widgets()) {
        auto* standard = dynamic_cast<CWidgetIdsStandart*>(widget);
        // Both sides are compared as QWidget*, because a base subobject may lie at another address
        // than the object itself. A handle must therefore be the QWidget address.
        if (standard && reinterpret_cast<QWidget*>(wparam) == static_cast<QWidget*>(standard))
            return standard;
    }
    return nullptr;
}
} // namespace

class CIdsFixtureModule : public CIdsModule
{
public:
    AddressServer* GetAddressForName(const char* login, int kind) override
    {
        // Before the first DFC_LOGIN the normal lookup answers. After it, whatever login and kind
        // are asked for get the same fake address, until FIXTURE_RESET.
        return m_useFake ? &m_fake : CIdsModule::GetAddressForName(login, kind);
    }

protected:
    // Runs one command record. A null record, an unknown kind or a login for a widget without a
    // session gives -1; a login otherwise returns what authorization() returns.
    int command(DealingFixtureCommand* c)
    {
        if (!c)
            return -1;
        switch (c->kind) {
        case DFC_LOGIN: {
            CWidgetIdsStandart* widget = widgetOf(*this, FX_WPARAM(c->widget));
            if (!widget || !widget->session())
                return -1;
            // Starting from a fresh object drops the ports and hosts of an earlier login. The
            // address is complete and switched on before authorization() runs, so a lookup made
            // during that call already gets it.
            m_fake = AddressServer();
            for (char* host : {m_fake.dataHost, m_fake.dataHost2, m_fake.dealerHost, m_fake.dealerHost2})
                std::strcpy(host, "127.0.0.1");
            m_fake.dataPort = m_fake.dataPort2 = c->dataPort;
            m_fake.dealerPort = m_fake.dealerPort2 = c->dealerPort;
            m_useFake = true;
            // The last byte of each buffer is overwritten with a terminator, so a completely
            // filled field still ends inside its array.
            c->login[sizeof(c->login) - 1] = 0;
            c->password[sizeof(c->password) - 1] = 0;
            return widget->session()->authorization(c->login, c->password, tioDealing);
        }
        case DFC_RECORD:
            m_sounds.clear();
            m_modals.clear();
            // Both handlers capture this module, so FIXTURE_RESET has to take them out before the
            // module goes away.
            dealing::setSoundPlayer(
                [this](int element, const QString& path) { m_sounds << QString::number(element) + ' ' + path; });
            // The dialog is not executed: its title and text are noted and the caller is told at
            // once that it was accepted. A dialog other than CMyFormMessage leaves nothing after
            // the bar.
            dealing::setModalRunner([this](QDialog& dialog) {
                QString text;
                if (auto* form = qobject_cast<CMyFormMessage*>(&dialog))
                    text = form->text();
                m_modals << dialog.windowTitle() + '|' + text;
                return int(QDialog::Accepted);
            });
            return 0;
        case DFC_SOUND:
        case DFC_MODAL: {
            const QStringList& list = c->kind == DFC_SOUND ? m_sounds : m_modals;
            // The number field works both ways: index in, list size out. With two entries, number
            // 5 comes back as 2 with an empty text, and the answer is still 0.
            const int index = c->number;
            c->number = list.size();
            std::memset(c->text, 0, sizeof(c->text));
            if (index >= 0 && index < list.size()) {
                // One byte is held back for the terminator that the memset left in place.
                const QByteArray text = list.at(index).toUtf8().left(int(sizeof(c->text)) - 1);
                std::memcpy(c->text, text.constData(), size_t(text.size()));
            }
            return 0;
        }
        default:
            return -1;
        }
    }

    int OnOtherMessage(void* object, int message, FX_WPARAM wparam, FX_LPARAM lparam) override
    {
        switch (message) {
        case DEALING_FIXTURE_SESSION: {
            CWidgetIdsStandart* widget = widgetOf(*this, wparam);
            auto* out = reinterpret_cast<QObject**>(lparam);
            if (!widget || !out)
                return -1;
            *out = widget->session();
            return 0;
        }
        case DEALING_FIXTURE_COMMAND:
            return command(reinterpret_cast<DealingFixtureCommand*>(wparam));
        // Puts back the timings, the address lookup and both handlers. The recorded lists stay
        // readable until the next DFC_RECORD clears them.
        case FIXTURE_RESET:
            dealingTimings() = DealingTimings();
            m_useFake = false;
            dealing::setSoundPlayer(nullptr);
            dealing::setModalRunner(nullptr);
            return 0;
        case DEALING_FIXTURE_SET_KEEPALIVE:
            dealingTimings().keepAliveMs = int(wparam);
            return 0;
        case DEALING_FIXTURE_SYSTEM_LOADED: {
            CWidgetIdsStandart* widget = widgetOf(*this, wparam);
            // An unknown handle gives -1, which a test can tell from a widget whose count is still
            // 0.
            return widget ? widget->systemLoadedCount() : -1;
        }
        case DEALING_FIXTURE_POSTED_EVENTS: {
            CWidgetIdsStandart* widget = widgetOf(*this, wparam);
            return widget ? widget->postedEvents().size() : -1;
        }
        case DEALING_FIXTURE_WIDGETS:
            return int(component().widgets().size());
        default:
            return CIdsModule::OnOtherMessage(object, message, wparam, lparam);
        }
    }

private:
    AddressServer m_fake;
    bool m_useFake = false;
    QStringList m_sounds;
    QStringList m_modals;
};

FX_DECLARE_MODULE(CIdsFixtureModule)
