/*
 * Follows a module's text from registration to display: a CTranslateManager hands it to the core
 * through the module's callback, the core's translator keeps it by context and key, and lookups
 * come back through the application. The core and the module are built once and shared by all
 * slots, which Qt runs in the order of declaration. That order matters: the first test needs a
 * module without a callback, registerAndTranslate connects it, and longTextsAreCut relies on that
 * connection.
 */
#include "core/app/core.h"
#include "modkit/module/module.h"
#include "modkit/module/translatemanager.h"
#include "core/i18n/translator.h"

#include <QtTest>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstring>
#include <memory>

namespace {
// The context name has 21 characters, one more than the module description keeps, so the cut can
// be seen.
class CTransportModule : public CModule
{
public:
    CTransportModule() : CModule("Transport", 1, 0, 0, "Transport", "CTranslateFxTransport") {}
};

// Not an owner: m_module holds the object. It is null before initTestCase and again from
// cleanupTestCase on.
CTransportModule* testModule = nullptr;
} // namespace

// The module object of this test program.
CModule* GetModule()
{
    return testModule;
}

class TestTranslation : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<CCore> m_core;
    std::unique_ptr<CTransportModule> m_module;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        qputenv("HOME", m_dir.path().toLocal8Bit());
        QDir::setCurrent(m_dir.path());
        m_core.reset(new CCore());
        QCoreApplication::installTranslator(m_core->Translator());
        m_module.reset(new CTransportModule());
        testModule = m_module.get();
    }

    // The module was given a raw pointer to the core, so it goes first, and GetModule stops
    // handing it out before that.
    void cleanupTestCase()
    {
        testModule = nullptr;
        m_module.reset();
        m_core.reset();
    }

    void withoutCallbackNothingIsRegistered()
    {
        CTranslateManager manager("CTranslateNews");
        // Without a connection the insertion answers 0 and the lookup falls back to the key.
        QCOMPARE(manager.InsertTranslate("CTranslateNews", "N0001", "News"), 0);
        QCOMPARE(manager.Translate("N0001", nullptr), QString("N0001"));
    }

    void registerAndTranslate()
    {
        m_module->InitializeWrap(&SendMessageCallback, &PostMessageCallback, m_core.get(), nullptr);
        CTranslateManager* own = m_module->GetTranslateManager();
        QCOMPARE(own->GetContextName(), QString("CTranslateFxTransport"));
        QCOMPARE(m_module->tr("Q0001"), QString("Q0001"));

        own->InsertTranslate("Q0001", "Quotes");
        QCOMPARE(m_module->tr("Q0001"), QString("Quotes"));
        own->InsertTranslate("Q0001", "Quotes again");
        QCOMPARE(m_module->tr("Q0001"), QString("Quotes again"));
        QCOMPARE(m_module->tr(QString("Q0001")), QString("Quotes again"));
        // An empty text is kept as a single space, so the lookup shows a blank and not the key.
        own->InsertTranslate("Q0002", "");
        QCOMPARE(m_module->tr("Q0002"), QString(" "));

        // The same key in another context keeps its own text.
        CTranslateManager news("CTranslateNews");
        // Built like the manager of the first test, yet its text is stored now, because the module
        // has been connected meanwhile.
        news.InsertTranslate("Q0001", "Headline");
        QCOMPARE(news.Translate("Q0001", nullptr), QString("Headline"));
        QCOMPARE(m_module->tr("Q0001"), QString("Quotes again"));

        // The module description keeps only 20 characters of the context.
        QCOMPARE(QByteArray(m_module->Info().contextName, 20), QByteArray("CTranslateFxTranspor"));
    }

    void longTextsAreCut()
    {
        const QByteArray text(1500, 't');
        // Of 1500 characters the first 1023 arrive.
        m_module->GetTranslateManager()->InsertTranslate("Q0003", text.constData());
        QCOMPARE(m_module->tr("Q0003"), QString(1023, 't'));
    }
};

QTEST_GUILESS_MAIN(TestTranslation)
#include "tst_translation.moc"
