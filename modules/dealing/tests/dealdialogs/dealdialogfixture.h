// What the deal-dialog tests share: a session logged in to the scripted
// dealer, the forms and pages the dialogs run (noted, answered at once), the
// sounds they play, the events they post to the dealing window, and the
// pictures they leave beside the test program.
#pragma once

#include "modkit/module/messlog.h"
#include "modkit/testing/loopbackpeer.h"
#include "modules/dealing/deal/formmessage.h"
#include "modules/dealing/modalseam.h"
#include "modules/dealing/protocol/idslog.h"
#include "modules/dealing/session/idsevents.h"
#include "modules/dealing/soundplayer.h"
#include "modules/dealing/tests/dealbase/loggedsession.h"

#include <QDialog>
#include <QImage>
#include <QStyleFactory>
#include <QtTest>

#include <cstring>
#include <memory>

namespace dealingtest {
// One form or page the dialog ran: its class, window title and, for the
// message forms, code and text.
struct ModalRun
{
    QString className;
    QString title;
    int code = 0;
    QString text;
    QString body;
    QStringList labels;
};

// The events the dialogs post to the dealing window (the session's owner).
class CPostedEvents : public QObject
{
public:
    struct Posted
    {
        int type;
        QString text;
        int code;
        int kind;
    };
    QList<Posted> events;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        const int type = int(event->type());
        if (type >= 60000 && type < 65000) {
            Posted p{type, {}, 0, 0};
            if (auto* error = dynamic_cast<events::ErrorEvent*>(event)) {
                p.text = error->text;
                p.code = error->code;
                p.kind = error->packetType;
            }
            events << p;
        }
        return false;
    }
};

class CDialogFixture
{
public:
    void setUp()
    {
        env.setUp();
        // The terminal's own style is built over this one.
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Windows")));
        log = std::make_unique<messLog>("Vur", "dealdialogs.log", 3);
        log->setNameFile(QDir::current().filePath("dealdialogs.log"));
        dealproto::SetLog(log.get());
    }
    void tearDown() { dealproto::SetLog(nullptr); }

    // A fresh session for each test, logged in with nothing open.
    bool start()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        sounds.clear();
        dealing::setSoundPlayer([this](int element, const QString&) { sounds << element; });
        logged = std::make_unique<CLoggedSession>();
        if (!logged->logIn())
            return false;
        posted = std::make_unique<CPostedEvents>();
        logged->owner->installEventFilter(posted.get());
        runs.clear();
        sounds.clear();
        dealing::setModalRunner([this](QDialog& dialog) {
            ModalRun run;
            run.className = QString::fromLatin1(dialog.metaObject()->className());
            run.title = dialog.windowTitle();
            if (auto* form = dynamic_cast<CMyFormMessage*>(&dialog)) {
                run.code = form->code();
                run.text = form->text();
                run.body = form->body();
            }
            for (QLabel* label : dialog.findChildren<QLabel*>())
                if (!label->text().isEmpty())
                    run.labels << label->text();
            runs << run;
            if (onModal)
                onModal(dialog);
            return int(QDialog::Accepted);
        });
        return true;
    }
    void stop()
    {
        dealing::setModalRunner(nullptr);
        dealing::setSoundPlayer(nullptr);
        onModal = nullptr;
        posted.reset();
        logged.reset();
    }

    CIdsObject* session() const { return logged->session.get(); }
    CFakeDealer* dealer() const { return logged->dealer.get(); }
    CInstrument* instrument(int id) const { return session()->Instruments()->getInstrumentForId(id); }

    // The dealer's position list (209) with these instruments and lots.
    bool setPositions(const QList<QPair<int, double>>& positions, double rate = 13456)
    {
        dealer()->Send(RoleData, 209, Positions209(positions, rate));
        return QTest::qWaitFor(
            [&]() {
                const auto& live = session()->getDataPos().live();
                if (int(live.size()) != positions.size())
                    return false;
                for (const CPositionNlf& p : live)
                    if (!p.instrument)
                        return false;
                return true;
            },
            5000);
    }
    const CPositionNlf* position(int instrumentId) const
    {
        for (const CPositionNlf& p : session()->getDataPos().live())
            if (p.instrumentId == instrumentId)
                return &p;
        return nullptr;
    }

    // The bodies of the frames of that type the dealer received so far.
    QList<QByteArray> bodiesOf(int type) const { return logged->bodiesOf(type); }
    bool waitForFrames(int type, int count) const
    {
        return QTest::qWaitFor([&]() { return bodiesOf(type).size() >= count; }, 5000);
    }

    static void keep(const QImage& image, const QString& name)
    {
        image.save(QDir(QCoreApplication::applicationDirPath()).filePath(name));
    }

    SocketTestEnvironment env;
    std::unique_ptr<messLog> log;
    std::unique_ptr<CLoggedSession> logged;
    std::unique_ptr<CPostedEvents> posted;
    QList<ModalRun> runs;
    QList<int> sounds;
    std::function<void(QDialog&)> onModal;
};

inline float f32At(const QByteArray& body, int offset)
{
    float value;
    std::memcpy(&value, body.constData() + offset, 4);
    return value;
}
inline double f64At(const QByteArray& body, int offset)
{
    double value;
    std::memcpy(&value, body.constData() + offset, 8);
    return value;
}
inline int u16At(const QByteArray& body, int offset)
{
    return uchar(body[offset]) | (uchar(body[offset + 1]) << 8);
}

inline QColor textColour(const QWidget* widget)
{
    return widget->palette().color(QPalette::WindowText);
}
} // namespace dealingtest
