// A main window for the table: its interface with the work folder, the
// common skin colours, and counts of the notices and property requests it
// receives (5008, 10041-10057).
#include "modkit/records/componentrecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/interfacenames.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/testing/tracingmodule.h"
#include "modules/quotetable/tabletext.h"
#include "modules/quotetable/tests/module/qtfixtures.h"

#include <QString>

#include <cstring>
#include <map>

// Gives the table a main window to talk to and keeps a tally of the messages that arrive, by
// number. OnEveryMessage counts first and answers afterwards, so messages without a case are
// tallied too. Tests set the work folder beforehand and later read back the counts and the last
// notice.
class CFixtureMainWindow : public fxtest::CTracingModule
{
public:
    CFixtureMainWindow() : CTracingModule("fixture main window", 1, 0, 0, "FixtureMain", "CTranslateFixture") {}

protected:
    int OnEveryMessage(void*, int message, FX_WPARAM wparam, FX_LPARAM lparam) override
    {
        ++m_counts[message];
        switch (message) {
        case CORE_CREATE_INTERFACE:
            RegisterInterface(iface::MainWindow, iface::OwnerTolmar, iface::MainWindowObject, &m_object);
            return 0;
        case FIXTURE_RESET:
            // The folder and the last notice survive a reset; just the tally is emptied.
            m_counts.clear();
            return 0;
        case MWI_GET_WORK_FOLDER:
            if (!wparam)
                return 1;
            qtable::toUtf16Field(reinterpret_cast<mwiGetWorkFolder*>(wparam)->paths[0], 1024, m_folder);
            return 0;
        case MWI_GET_SKIN_COMMON_DATA:
            if (!lparam)
                return 1;
            for (int i = 0; i < 4; ++i)
                reinterpret_cast<mwiSkinCommonData*>(lparam)->colors[i] = 0x336699;
            return 0;
        case FX_WINDOWCOMPONENT_CHANGE_SHOW: {
            // The record may arrive in either parameter, with lparam preferred. If both are null,
            // the previous notice stays.
            auto* record = reinterpret_cast<const fxwcChangeShow*>(lparam ? lparam : wparam);
            if (record)
                m_lastNotice = qtable::fromLatin1Field(record->status, sizeof(record->status));
            return 0;
        }
        case PROPERTY_IS_SHOW:
            if (lparam)
                *reinterpret_cast<int32_t*>(lparam) = 0;
            return 0;
        case QTFIX_MAIN_COUNT:
            // Takes back the increment made on entry, so that asking for a count does not alter
            // the tally. The count is the return value, and a message never received gives 0.
            --m_counts[message];
            return m_counts[int(wparam)];
        case QTFIX_MAIN_FOLDER:
            m_folder = qtable::fromUtf16Field(reinterpret_cast<const unsigned short*>(wparam), 1024);
            return 0;
        case QTFIX_MAIN_LAST_NOTICE:
            // The caller's buffer must have room for 256 characters.
            qtable::toLatin1Field(reinterpret_cast<char*>(wparam), 256, m_lastNotice);
            return 0;
        default:
            return 0;
        }
    }

private:
    int m_object = 0;
    std::map<int, int> m_counts;
    QString m_folder;
    QString m_lastNotice;
};

FX_DECLARE_MODULE(CFixtureMainWindow)
