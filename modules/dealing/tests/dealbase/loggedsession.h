// A dealing session logged in to the scripted dealer, with a host whose
// language, texts and core answers a test chooses.
#pragma once

#include "modkit/records/coremessages.h"
#include "modkit/records/corerecords.h"
#include "modules/dealing/idsproperty.h"
#include "modules/dealing/session/idsobject.h"
#include "modules/dealing/tests/common/fakedealer.h"
#include "modules/dealing/tests/common/recordingsession.h"
#include "modules/dealing/tests/common/scripts.h"

#include <QSignalSpy>
#include <QtTest>

#include <functional>
#include <memory>

namespace dealingtest {
// The host of a test: the money sign's place, and a core whose folder
// answers and messages a test scripts.
class CTestHost : public CRecordingHost
{
public:
    using CoreAnswer = std::function<int(int message, FX_WPARAM wparam)>;
    // The callback handed out by SendCallback() is a plain function without an object, so the host
    // registers itself here for send() to find. The host built last receives the messages.
    CTestHost() { current() = this; }
    ~CTestHost() override
    {
        // Only the registered host clears the pointer; an older one destroyed later must not cut
        // off its successor.
        if (current() == this)
            current() = nullptr;
    }
    FX_MESSAGE_CALLBACK SendCallback() const override { return &CTestHost::send; }
    int LanguageKind() const override { return languageKind; }
    QString Text(const char* key, const char* englishDefault) const override
    {
        // A test overrides single texts by key; all others show the English default of the caller.
        return texts.contains(key) ? texts.value(key) : QString::fromUtf8(englishDefault);
    }

    int languageKind = 0;
    QMap<QString, QString> texts;
    // May be left empty, in which case every message is answered with 0. It can be exchanged at
    // any time, as it is looked up for each message.
    CoreAnswer answer;
    // Grows with every message and is never emptied here, so a test that counts should clear it or
    // remember the size first.
    QList<int> messages;

private:
    static CTestHost*& current()
    {
        // A static inside a function can be defined in a header and is still a single pointer for
        // the whole program. Returning a reference lets the constructor and destructor assign it.
        static CTestHost* host = nullptr;
        return host;
    }
    static int send(void* target, int message, FX_WPARAM wparam, FX_LPARAM lparam)
    {
        CTestHost* host = current();
        // Messages that arrive when no host exists are answered with 1, the same value
        // FolderAnswer() gives for what it does not handle.
        if (!host)
            return 1;
        host->messages << message;
        // The message is passed on to the recording function as well, but its result is dropped:
        // the answer is the test's to give.
        CRecordingSend::Send(target, message, wparam, lparam);
        return host->answer ? host->answer(message, wparam) : 0;
    }
};

// A core answering CORE_GET_FOLDER_PATH with one folder for every code.
inline CTestHost::CoreAnswer FolderAnswer(const QString& folder)
{
    // The folder is captured by value because the answer outlives this call.
    return [folder](int message, FX_WPARAM wparam) {
        if (message != CORE_GET_FOLDER_PATH || !wparam)
            return 1;
        // The message carries the address of the record in wparam; the path is written into it.
        auto* record = reinterpret_cast<coreFolderPath*>(wparam);
        // With the folder "/tmp/t" and type 3 the path is "/tmp/t/code3", so each code can be told
        // apart by its folder.
        const QString path = folder + QStringLiteral("/code") + QString::number(record->type);
        QDir().mkpath(path);
        // Copies the UTF-16 units, two bytes each, and no terminator. The record has to come in
        // zeroed, with room for the whole path.
        std::memcpy(record->path, path.utf16(), size_t(path.size()) * 2);
        return 0;
    };
}

// The constructor only builds the objects; logIn() then makes the dealer listen, connects and
// plays its answers. Call it once and check its result before using the session.
class CLoggedSession
{
public:
    CLoggedSession()
    {
        // The host comes first so that it is already registered when the session is built.
        host = std::make_unique<CTestHost>();
        dealer = std::make_unique<CFakeDealer>();
        owner = std::make_unique<QObject>();
        settings = std::make_unique<CIdsProperty>(QStringLiteral("/sounds"));
        // The session gets plain pointers to the owner and the settings, so both must live longer
        // than it does.
        session = std::make_unique<CIdsObject>(nullptr, owner.get(), settings.get());
    }
    ~CLoggedSession()
    {
        // The session goes while dealer and host still exist, as it may have open connections and
        // messages to send. The remaining members follow in reverse order of declaration, the host
        // last.
        session.reset();
        dealer.reset();
    }

    // The login as a dealing server answers it, EUR/USD (id 1), USD/CHF
    // (id 0) and EUR/JPY (id 4) listed unless the instrument list is given.
    bool logIn(const char* login = "demo", const QByteArray& instruments = ThreeInstruments())
    {
        if (!dealer->Listen())
            return false;
        // The ports are known only once the dealer listens, and the session must have them before
        // authorization() connects.
        host->SetServers(dealer->Port(RoleData), dealer->Port(RoleDealer));
        if (session->authorization(login, "secret", tioDealing) != 0)
            return false;
        auto arrived = [this]() {
            int data = 0, deal = 0;
            // The comparisons add up as 0 or 1. Exactly one login on each port is accepted; a
            // second one would make the wait run out and the login fail.
            for (const Frame& f : dealer->Frames()) {
                data += f.role == RoleData && f.type == 141;
                deal += f.role == RoleDealer && f.type == 164;
            }
            return data == 1 && deal == 1;
        };
        if (!QTest::qWaitFor(arrived, 10000))
            return false;
        // The spy is set up before the answer is sent, so the signal cannot slip by unseen.
        QSignalSpy dealerUp(session.get(), SIGNAL(DealerServerIsConnect()));
        // The dealer connection is confirmed first and by itself; the rest is sent only after the
        // session has reported it.
        dealer->Send(RoleDealer, 192, LoginAnswer(7, 2, 0x20));
        if (!dealerUp.wait(5000))
            return false;
        QSignalSpy working(session.get(), SIGNAL(StartInterfaceIds()));
        // The order matters as much as the content: it is that of a server's login, from the
        // answer 192 to the closing 207.
        const QList<QPair<int, QByteArray>> data = {{192, LoginAnswer(7, 2, 0x20)},
                                                    {172, Version(1, 2, 3, 45)},
                                                    {206, {}},
                                                    {90, instruments},
                                                    {209, Positions209({})},
                                                    {213, UserInfoStepRecord(QString::fromLatin1(login))},
                                                    {208, QByteArray(1, char(2))},
                                                    {212, Tariff(204, QStringLiteral("Platinum"))},
                                                    {207, {}}};
        for (const auto& f : data)
            dealer->Send(RoleData, f.first, f.second);
        const QList<QPair<int, QByteArray>> deal = {{172, Version(1, 2, 3, 46)},
                                                    {206, {}},
                                                    {185, MarketRanges(-1, 0, -1, 0, 99)},
                                                    {208, QByteArray(1, char(8))},
                                                    {207, {}}};
        for (const auto& f : deal)
            dealer->Send(RoleDealer, f.first, f.second);
        // The signal alone is not enough, the session must also be in its working state. After
        // five seconds without the signal the login counts as failed.
        return working.wait(5000) && session->GetStateIds() == CIdsObject::StateWorking;
    }

    // The bodies of the frames of that type the dealer received so far.
    QList<QByteArray> bodiesOf(int type) const
    {
        QList<QByteArray> out;
        for (const Frame& f : dealer->Frames())
            if (f.type == type)
                out << f.body;
        return out;
    }

    std::unique_ptr<CTestHost> host;
    std::unique_ptr<CFakeDealer> dealer;
    std::unique_ptr<QObject> owner;
    std::unique_ptr<CIdsProperty> settings;
    std::unique_ptr<CIdsObject> session;
};
} // namespace dealingtest
