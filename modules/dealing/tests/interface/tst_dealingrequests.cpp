// Requests of the dealing interface that carry an instrument name: a name
// that fills its field without a zero is refused before any session sees it.
#include "modkit/records/coremessages.h"
#include "modkit/records/dealingrecords.h"
#include "modkit/records/interfacenames.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/testing/fakecore.h"
#include "modkit/testing/testenvironment.h"
#include "modules/dealing/idsmodule.h"
#include "modules/dealing/modalseam.h"
#include "modules/dealing/session/idsobject.h"
#include "modules/dealing/window/widgetidsstandart.h"
#include "modules/dealing/tests/common/testframe.h"

#include <QDialog>
#include <QtTest>

#include <cstring>
#include <memory>

// Sends position and order records straight into a dealing module attached to a fake core and
// counts the dialogs it tries to run. Qt Test calls the _data slot for the rows, then init, the
// test and cleanup for each row, so no row inherits a module or a count from another. The test
// creates a dealing widget, puts its session pointer into a zeroed record and sends that through
// ReceiveMessageWrap. Counting works because init replaces the modal runner before any request
// goes out.
class TestDealingRequests : public QObject
{
    Q_OBJECT
    std::unique_ptr<fxtest::TestEnvironment> env;
    std::unique_ptr<fxtest::CFakeCore> core;
    std::unique_ptr<CIdsModule> module;
    int modals = 0;

private slots:
    void init()
    {
        env = std::make_unique<fxtest::TestEnvironment>();
        core = std::make_unique<fxtest::CFakeCore>();
        module = std::make_unique<CIdsModule>();
        // The w parameter carries the address of the caller's record, filled in place. 0x900 is
        // only a non-null marker: no object lives there, so it must not be dereferenced.
        core->Answer(CORE_REGISTER_INTERFACE, [](void*, FX_WPARAM w, FX_LPARAM) {
            reinterpret_cast<coreNameInterface*>(w)->pointer = reinterpret_cast<void*>(0x900);
            return 0;
        });
        core->Attach(*module);
        module->ReceiveMessageWrap(nullptr, CORE_CREATE_INTERFACE, 0, 0);
        module->ReceiveMessageWrap(nullptr, CORE_START_MODULE, 0, 0);
        modals = 0;
        // Returns 0, which is QDialog::Rejected, without running the dialog, so a form cannot
        // block the test.
        dealing::setModalRunner([this](QDialog&) {
            ++modals;
            return 0;
        });
    }
    void cleanup()
    {
        // The runner captures this, so it is taken out first. The rest undoes init backwards: the
        // module stops and goes before the core it was attached to, and the environment goes last.
        dealing::setModalRunner(nullptr);
        module->ReceiveMessageWrap(nullptr, CORE_STOP_MODULE, 0, 0);
        module.reset();
        core.reset();
        env.reset();
    }

    // The session is not logged in: a request it reads shows the login-first
    // form; a refused name never gets that far.
    void namesWithoutEnd_data()
    {
        QTest::addColumn<int>("message");
        QTest::addColumn<int>("operation");
        QTest::addColumn<bool>("full");
        QTest::addColumn<int>("forms");
        for (bool full : {false, true}) {
            const char* kind = full ? "field full" : "name ends";
            const int forms = full ? 0 : 1;
            QTest::addRow("deal, %s", kind) << int(FXD_SET_POS_WORK) << 0 << full << forms;
            QTest::addRow("close, %s", kind) << int(FXD_SET_POS_WORK) << 1 << full << forms;
            QTest::addRow("add order, %s", kind) << int(FXD_SET_ORDER_WORK) << 0 << full << forms;
        }
    }
    void namesWithoutEnd()
    {
        QFETCH(int, message);
        QFETCH(int, operation);
        QFETCH(bool, full);
        QFETCH(int, forms);
        dealingtest::CTestFrame frame;
        CREATEWINDOWCOMPONENT create = frame.Record();
        module->ReceiveMessageWrap(&module->component(), FX_WINDOWCOMPONENT_CREATE, FX_WPARAM(&create), 0);
        QCOMPARE(int(module->component().widgets().size()), 1);
        auto* widget = dynamic_cast<CWidgetIdsStandart*>(module->component().widgets().front());
        QVERIFY(widget);
        void* session = widget->session();
        // Differs from the 1 expected below, so a result left unset would fail.
        int result = -1;
        if (message == FXD_SET_POS_WORK) {
            fxdChangePos record;
            std::memset(&record, 0, sizeof(record));
            record.session = session;
            record.operation = operation;
            // With 6 bytes written, the zeroed record leaves a zero at index 6 and the name reads
            // "EEEEEE". With sizeof bytes no zero is left in the field.
            std::memset(record.instrument, 'E', full ? sizeof(record.instrument) : 6);
            result = module->ReceiveMessageWrap(module.get(), message, FX_WPARAM(&record), 0);
        } else {
            fxdChangeOrder record;
            std::memset(&record, 0, sizeof(record));
            record.session = session;
            record.operation = operation;
            std::memset(record.instrument, 'E', full ? sizeof(record.instrument) : 6);
            result = module->ReceiveMessageWrap(module.get(), message, FX_WPARAM(&record), 0);
        }
        // Both kinds of name return 1, so the result alone cannot tell a refusal; the count of
        // forms does.
        QCOMPARE(result, 1);
        QCOMPARE(modals, forms);
        QVERIFY(!widget->postedEvents().contains(64010));
    }
};

QTEST_MAIN(TestDealingRequests)
#include "tst_dealingrequests.moc"
