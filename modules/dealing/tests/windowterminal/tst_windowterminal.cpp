// The dealing window as a trader meets it in a whole terminal: the real
// core, the plug-in's terminal build, a main window that remembers logins,
// the quote transport ("CANDLE"), a quote table and a "DealingEvent"
// subscriber, and the scripted dealer on loopback playing the game-mode
// dealer's login and then the position lists each case sends. The login
// page is typed with QTest; the rows, the band's figure and colours, and the
// commands (double click, keys, menus, the add-position strip) are checked
// on what the window shows.
#include "core/i18n/languagelist.h"
#include "core/i18n/translator.h"
#include "modules/dealing/protocol/bytes.h"
#include "modules/dealing/protocol/scrambler.h"
#include "modules/dealing/protocol/wire.h"
#include "modules/dealing/tests/common/scripts.h"
#include "modules/dealing/tests/terminal/terminalharness.h"
#include "modules/dealing/tests/windowterminal/windowfixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTcpServer>
#include <QTreeWidget>

#include <cmath>

using namespace dealingtest;
using namespace terminaltest;

namespace {
const int UsdChf = 0;
const int EurUsd = 1;
const int GbpUsd = 2;
const int UsdJpy = 3;

struct Held
{
    int instrument;
    int64_t amount;
    double rate; // in points, with the instrument's digits
    int dead = 0;
    int takeProfit = -1; // hundredths; -1 for none
    int stopLoss = -1;
    double commission = 0;
    double paybackLimit = 0;
    int marker = 0;
};
using HeldList = QList<Held>;

QByteArray Instruments()
{
    std::vector<unsigned char> b;
    dealproto::ByteWriter w(b);
    MakeInstrum("EUR", "", 4, 1, EurUsd).write(w);
    MakeInstrum("GBP", "", 4, 1, GbpUsd).write(w);
    MakeInstrum("JPY", "", 2, 0, UsdJpy).write(w);
    MakeInstrum("CHF", "", 4, 0, UsdChf).write(w);
    return bytesOf(b);
}

QByteArray List209(const HeldList& list)
{
    std::vector<unsigned char> b;
    dealproto::ByteWriter w(b);
    double time = 1;
    for (const Held& h : list) {
        wire::Position p;
        p.instrumentId = uint8_t(h.instrument);
        p.amount = h.amount;
        p.openRate = h.rate;
        p.digits = h.instrument == UsdJpy ? 2 : 4;
        p.deadNumber = h.dead;
        p.takeProfitFlag = h.takeProfit >= 0;
        p.takeProfit = std::max(0, h.takeProfit);
        p.stopLossFlag = h.stopLoss >= 0;
        p.stopLoss = std::max(0, h.stopLoss);
        p.commission = h.commission;
        p.paybackLimit = h.paybackLimit;
        p.closedByStopLoss = uint8_t(h.marker);
        p.openTime = time++;
        wire::WritePosition(w, 209, p);
    }
    return bytesOf(b);
}

QByteArray Plain(const QByteArray& body)
{
    if (body.size() <= 2)
        return QByteArray();
    QByteArray plain(body.size() - 2 + 1, 0);
    Decrypt(body.constData() + 2, unsigned(body.size() - 2), plain.data());
    plain.truncate(body.size() - 2);
    return plain;
}

// How the scripted dealer answers a login.
struct LoginScript
{
    int options = 10; // the trader options byte (8 offers the commission payback)
    int refuse = -1; // >= 0: a 160 refusing 141 with this code instead of the sequence
    bool silent = false; // takes the login and never answers
};

// The game-mode dealer's login with this test's instruments, an empty
// position list and the trader options of the script.
void ServeWindowLogin(CFakeDealer& dealer, const LoginScript* script)
{
    dealer.SetReaction([script](CFakeDealer& d, const Frame& frame) {
        if (frame.type != 141 && frame.type != 164)
            return;
        if (script->silent)
            return;
        if (script->refuse >= 0) {
            if (frame.type == 141)
                d.Send(frame.role, 160, Reject(141, script->refuse, QStringLiteral("Wrong <b>password</b>")));
            return;
        }
        QList<QByteArray> frames = CFakeDealer::GameModeLoginSequence(frame.role, LoginOf(frame.body));
        QByteArray all;
        for (QByteArray bytes : frames) {
            const int type = qFromLittleEndian<quint16>(bytes.constData() + 2);
            if (type == 90)
                bytes = FrameBytes(90, Instruments());
            else if (type == 208)
                bytes = FrameBytes(208, QByteArray(1, char(script->options)));
            all += bytes;
        }
        d.SendRaw(frame.role, all);
    });
}

bool rising(const QColor& c)
{
    return c.green() > 150 && c.red() < 80 && c.blue() < 90;
}
bool falling(const QColor& c)
{
    return c.red() > 200 && c.green() < 70 && c.blue() < 70;
}

// The first row in which the arrow picture, drawn into its place, leaves a
// dark pixel.
int arrowTopFor(const char* picture, int y)
{
    QImage image(20, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.drawPixmap(QRect(0, y, 10, 15), QPixmap(QString::fromLatin1(picture)));
    painter.end();
    for (int row = 0; row < image.height(); ++row)
        for (int x = 0; x < 10; ++x)
            if (image.pixelColor(x, row) == QColor(40, 40, 40))
                return row;
    return -1;
}

// The figure's colour on the band (y 4 to 25 right of the label) and the
// top of the arrow drawn right of it (-1 without one).
struct BandProbe
{
    bool rising = false;
    bool falling = false;
    int arrowTop = -1;
};
BandProbe probeBand(const QImage& picture, int labelWidth)
{
    BandProbe probe;
    int figureRight = labelWidth;
    for (int y = 4; y < 26; ++y)
        for (int x = labelWidth; x < labelWidth + 260 && x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            if (rising(c) || falling(c)) {
                probe.rising |= rising(c);
                probe.falling |= falling(c);
                figureRight = std::max(figureRight, x);
            }
        }
    for (int y = 0; y < 30 && probe.arrowTop < 0; ++y)
        for (int x = figureRight + 1; x < figureRight + 40 && x < picture.width(); ++x)
            if (picture.pixelColor(x, y) == QColor(40, 40, 40)) {
                probe.arrowTop = y;
                break;
            }
    return probe;
}

// The number of a money text ("$ +12.50 ", "-3.00 $ ") in cents.
qint64 centsOf(QString text)
{
    text.remove(QLatin1Char('$')).remove(QLatin1Char(',')).remove(QLatin1Char(' '));
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? qRound64(value * 100) : -999999999;
}

QByteArray languageFile(const QByteArray& language, const QByteArray& zone, const QByteArray& texts)
{
    return "[Set]\r\nLanguage=" + language + "\r\nZONE=" + zone + "\r\nVersion=1.0.0\r\n[Translate]\r\n" + texts;
}

// The visible top-level menu, if any.
QMenu* shownMenu()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* menu = qobject_cast<QMenu*>(top); menu && menu->isVisible())
            return menu;
    return nullptr;
}
QMap<QString, bool> entriesOf(const QMenu* menu)
{
    QMap<QString, bool> out;
    if (menu)
        for (QAction* action : menu->actions())
            if (!action->isSeparator())
                out.insert(action->text(), action->isEnabled());
    return out;
}
} // namespace

Q_DECLARE_METATYPE(HeldList)

class TestWindowTerminal : public QObject
{
    Q_OBJECT

    Terminal terminal;
    std::unique_ptr<CFakeDealer> dealer;
    LoginScript script;
    QString language;
    void* widget = nullptr;
    void* candle = nullptr;
    void* mainWindow = nullptr;

    template <typename T> T* part(int index)
    {
        TerminalCommand c = terminal.Ask(TC_WINDOW_PART, widget, index);
        return terminal.last == 0 ? static_cast<T*>(static_cast<QWidget*>(c.image)) : nullptr;
    }
    QWidget* form() { return part<QWidget>(0); }
    QWidget* page() { return part<QWidget>(1); }
    QTreeWidget* tree() { return part<QTreeWidget>(6); }
    QString band() { return QString::fromUtf8(terminal.Ask(TC_WINDOW_PART, widget, 0).text); }
    int labelWidth() { return int(terminal.Ask(TC_WINDOW_PART, widget, 0).value); }
    QString visible() { return QString::fromUtf8(terminal.Ask(TC_DIALOGS, widget).text); }
    QString formAt(int index) { return QString::fromUtf8(terminal.Ask(TC_FORM, nullptr, index).text); }
    int forms() { return int(terminal.Ask(TC_FORM, nullptr, -1).value); }
    QString stops() { return QString::fromUtf8(terminal.Ask(TC_STOPS, widget).text); }
    int framesOf(int role, int type) const
    {
        int n = 0;
        for (const Frame& f : dealer->FramesOf(role))
            n += f.type == type;
        return n;
    }
    QList<QByteArray> bodiesOf(int role, int type) const
    {
        QList<QByteArray> out;
        for (const Frame& f : dealer->FramesOf(role))
            if (f.type == type)
                out << f.body;
        return out;
    }
    QString remembered(int index)
    {
        char text[256] = {};
        if (SendMessageCallback(mainWindow, WINDOW_FIXTURE_LOGIN_AT, FX_WPARAM(index), FX_LPARAM(text)) < 0)
            return QStringLiteral("<none>");
        return QString::fromUtf8(text);
    }

    // (Re)starts the whole terminal in that language, with the dealing
    // widget in a frame whose login page measures 1000 x 400.
    void start(const QString& wanted)
    {
        terminal.Stop();
        widget = nullptr;
        language = wanted;
        QVERIFY(terminal.Prepare());
        QVERIFY(terminal.Write("transport.cfg", ServerSection(*dealer)));
        const QString root = terminal.env->Path() + "/root/share/apps/quarneforex/l10n";
        QVERIFY(QDir().mkpath(root));
        const auto write = [](const QString& path, const QByteArray& bytes) {
            QFile file(path);
            return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
        };
        QVERIFY(write(root + "/de_main.lng", languageFile("German", "CTranslateMainGui", "LanguageName=Deutsch\r\n")));
        QVERIFY(write(root + "/de_dealing.lng",
                      languageFile("German", "CTranslateHalvex",
                                   "EX0040=Gekauft\r\nEX0041=Verkauft\r\nEX0042=gegen\r\nEX0034=Unbegrenzt\r\n"
                                   "EX0036=Ganzer Kontostand\r\n")));
        QVERIFY(terminal.Start({"fxfix_windowmain", "fxfix_dealingcandle", "fxfix_windowtable", "fxfix_dealingterminal",
                                "fxfix_dealingsubscriber"},
                               [wanted](CCore& core) {
                                   core.LoadCustomization(QStringLiteral("English"));
                                   core.Languages().Load(QDir(core.GetFolderPath(FX_FOLDER_LANGUAGES)).absolutePath());
                                   core.SelectLanguage(wanted, 1, false);
                               }));
        QCoreApplication::installTranslator(terminal.core->Translator());
        candle = fx::FindInterface(&SendMessageCallback, terminal.core.get(), iface::Candle, iface::OwnerTolmar,
                                   iface::CandleObject);
        QVERIFY(candle);
        mainWindow = fx::FindInterface(&SendMessageCallback, terminal.core.get(), iface::MainWindow, iface::OwnerTolmar,
                                       iface::MainWindowObject);
        QVERIFY(mainWindow);
        terminal.Ask(TC_RECORD);
        QCOMPARE(terminal.last, 0);
        terminal.frame.frame.resize(1000, 400);
        terminal.frame.frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&terminal.frame.frame));
        widget = terminal.CreateWidget();
        QVERIFY(widget);
        QVERIFY(form() && page());
        // The page is what the form leaves of the frame: grow the frame by the rest.
        // The splitter shares a change of height with the mini-chart strip,
        // so a few steps may be needed.
        for (int step = 0; step < 8 && page()->size() != QSize(1000, 400); ++step) {
            const QSize rest = QSize(1000, 400) - page()->size();
            terminal.frame.frame.resize(terminal.frame.frame.size() + rest);
            SendMessageCallback(terminal.component, FX_WINDOWCOMPONENT_RESIZE, FX_WPARAM(widget), 0);
            QCoreApplication::processEvents();
        }
        QCOMPARE(page()->size(), QSize(1000, 400));
        terminal.Ask(TC_STOPS, widget);
    }
    // A working session, logged in the short way when the test before left none.
    void loggedIn()
    {
        script = LoginScript();
        if (terminal.State(widget) == 2)
            return;
        QCOMPARE(terminal.Login(widget, "trader7", "x"), 0);
        QTRY_COMPARE_WITH_TIMEOUT(terminal.State(widget), 2, 10000);
        QTRY_VERIFY(tree()->isVisible());
    }
    // Sends the list and waits until the rows show it.
    void hold(const HeldList& list, int rows)
    {
        loggedIn();
        dealer->Send(RoleData, 209, List209(list));
        QTRY_COMPARE_WITH_TIMEOUT(tree()->topLevelItemCount(), rows, 5000);
        QCoreApplication::processEvents();
    }
    int quote(const char* name, float close)
    {
        DealingFixtureQuote q;
        std::memset(&q, 0, sizeof(q));
        std::strncpy(q.name, name, sizeof(q.name) - 1);
        q.close = close;
        return SendMessageCallback(candle, DEALING_FIXTURE_QUOTE, FX_WPARAM(&q), 0);
    }
    QStringList rowTexts(int row)
    {
        QStringList out;
        QTreeWidgetItem* item = tree()->topLevelItem(row);
        for (int column = 0; column < 8; ++column)
            out << (item ? item->text(column) : QStringLiteral("<none>"));
        return out;
    }
    // Hides every dialog that is open, so that the next command starts
    // from an idle window.
    void closeDialogs()
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(top); dialog && dialog->isVisible())
                dialog->reject();
        if (QMenu* menu = shownMenu())
            menu->hide();
        QCoreApplication::processEvents();
        QTRY_COMPARE(visible(), QString());
    }
    QPoint cellCentre(int row, int column)
    {
        QTreeWidget* t = tree();
        const QRect line = t->visualItemRect(t->topLevelItem(row));
        const int x = t->header()->sectionViewportPosition(column) + t->header()->sectionSize(column) / 2;
        return QPoint(x, line.center().y());
    }
    void post(int kind, int instrument)
    {
        TerminalCommand c;
        std::memset(&c, 0, sizeof(c));
        c.kind = TC_POST_POSITION;
        c.widget = widget;
        c.number = kind;
        c.value = uint32_t(instrument);
        QCOMPARE(terminal.Command(c), 0);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase()
    {
        Q_INIT_RESOURCE(dealing);
        dealer = std::make_unique<CFakeDealer>();
        QVERIFY(dealer->Listen());
        ServeWindowLogin(*dealer, &script);
        start(QStringLiteral("English"));
    }

    void cleanupTestCase()
    {
        terminal.Stop();
        dealer.reset();
    }

    // The page's boxes at 1000 x 400 in the frame the main window gives.
    void loginPageGeometry()
    {
        QTRY_VERIFY(page()->isVisible());
        const auto boxes = page()->findChildren<QGroupBox*>(QString(), Qt::FindDirectChildrenOnly);
        QCOMPARE(boxes.size(), 3);
        QList<QRect> places;
        for (QGroupBox* box : boxes)
            places << box->geometry();
        std::sort(places.begin(), places.end(), [](const QRect& a, const QRect& b) { return a.x() < b.x(); });
        QCOMPARE(places, (QList<QRect>{QRect(0, 0, 299, 400), QRect(300, 0, 400, 400), QRect(701, 0, 299, 400)}));
        QVERIFY(page()->grab().toImage().save(QCoreApplication::applicationDirPath() + "/windowterminal-login.png"));
    }

    // Enter waits for both texts (a blank counts); the login goes out
    // trimmed on both connections; the main window remembers it as typed,
    // never the password; the position form replaces the page and the
    // next page preselects the remembered login exactly as typed.
    void loginPageTypedWithQTest()
    {
        auto* login = part<QComboBox>(2);
        auto* password = part<QLineEdit>(3);
        auto* remember = part<QCheckBox>(4);
        auto* enter = part<QPushButton>(5);
        QVERIFY(login && password && remember && enter);
        QTRY_VERIFY(page()->isVisible());
        QVERIFY(!tree()->isVisible());
        QVERIFY(!enter->isEnabled());
        QTest::keyClicks(login, QStringLiteral("  trader7 "));
        QVERIFY(!enter->isEnabled());
        QTest::keyClicks(password, QStringLiteral(" "));
        QVERIFY(enter->isEnabled());
        password->clear();
        QVERIFY(!enter->isEnabled());
        QTest::keyClicks(password, QStringLiteral("x"));
        QVERIFY(enter->isEnabled());
        // The page's tick is the widget's remember setting, shown on its settings page.
        auto* setting = static_cast<QCheckBox*>(terminal.Ask(TC_SETTINGS_REMEMBER, widget).image);
        QVERIFY(setting);
        if (remember->isChecked())
            QTest::mouseClick(remember, Qt::LeftButton, {}, QPoint(5, remember->height() / 2));
        QVERIFY(!remember->isChecked());
        QCOMPARE(terminal.Ask(TC_SETTINGS_REMEMBER, widget).number, 0);
        QVERIFY(!setting->isChecked());
        QTest::mouseClick(remember, Qt::LeftButton, {}, QPoint(5, remember->height() / 2));
        QVERIFY(remember->isChecked());
        QCOMPARE(terminal.Ask(TC_SETTINGS_REMEMBER, widget).number, 1);
        QVERIFY(setting->isChecked());
        QTest::keyClick(password, Qt::Key_Return);

        QTRY_COMPARE_WITH_TIMEOUT(terminal.State(widget), 2, 10000);
        QCOMPARE(framesOf(RoleData, 141), 1);
        QCOMPARE(framesOf(RoleDealer, 164), 1);
        for (const QByteArray& body : bodiesOf(RoleData, 141) + bodiesOf(RoleDealer, 164))
            QCOMPARE(Plain(body), QByteArray("trader7 x"));
        QCOMPARE(remembered(0), QStringLiteral("  trader7 "));
        QCOMPARE(remembered(1), QStringLiteral("<none>"));
        QTRY_VERIFY(tree()->isVisible());
        QVERIFY(!page()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(terminal.Events(FXD_ADD_ACCOUNT) >= 1, 5000);

        QCOMPARE(terminal.Ask(TC_STOP_SESSION, widget, 0).kind, int(TC_STOP_SESSION));
        QTRY_VERIFY(page()->isVisible());
        QCOMPARE(login->currentText(), QStringLiteral("  trader7 "));
        QVERIFY(password->text().isEmpty());
    }

    // A refusal of the login while the page shows: one error form, the
    // code appended when positive and not 106; the page stays editable
    // and no account came or went.
    void refusals_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("codeShown");
        QTest::newRow("code 7 shown") << 7 << true;
        QTest::newRow("code 106 not shown") << 106 << false;
        QTest::newRow("code 0 not shown") << 0 << false;
    }
    void refusals()
    {
        QFETCH(int, code);
        QFETCH(bool, codeShown);
        if (terminal.State(widget) != 0)
            terminal.Ask(TC_STOP_SESSION, widget, 0);
        QTRY_VERIFY(page()->isVisible());
        script.refuse = code;
        const int before = forms();
        const int added = terminal.Events(FXD_ADD_ACCOUNT);
        const int removed = terminal.Events(FXD_DEL_ACCOUNT);
        auto* password = part<QLineEdit>(3);
        password->clear();
        QTest::keyClicks(password, QStringLiteral("x"));
        QTest::keyClick(password, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(forms(), before + 1, 10000);
        const QStringList shown = formAt(before).split('|');
        QCOMPARE(shown.value(0), QStringLiteral("CMyFormMessage"));
        QVERIFY(shown.value(2).contains(QStringLiteral("Wrong &lt;b&gt;password&lt;/b&gt;")));
        QCOMPARE(shown.value(2).contains(QStringLiteral("Event code")), codeShown);
        QCoreApplication::processEvents();
        QCOMPARE(forms(), before + 1);
        QVERIFY(stops().endsWith(QStringLiteral("1")));
        QVERIFY(part<QComboBox>(2)->isEnabled());
        QVERIFY(password->isEnabled());
        QCOMPARE(terminal.Events(FXD_ADD_ACCOUNT), added);
        QCOMPARE(terminal.Events(FXD_DEL_ACCOUNT), removed);
        script = LoginScript();
    }

    // A login of the other platform shows its form with the link and
    // connects nothing.
    void otherPlatform()
    {
        QTRY_VERIFY(page()->isVisible());
        const int before = forms();
        const int connections = dealer->Connections(RoleData) + dealer->Connections(RoleDealer);
        auto* login = part<QComboBox>(2);
        auto* password = part<QLineEdit>(3);
        login->setEditText(QString());
        QTest::keyClicks(login, QStringLiteral("lx1"));
        password->clear();
        QTest::keyClicks(password, QStringLiteral("x"));
        QTest::mouseClick(part<QPushButton>(5), Qt::LeftButton);
        QTRY_COMPARE(forms(), before + 1);
        const QStringList shown = formAt(before).split('|');
        QCOMPARE(shown.value(0), QStringLiteral("CCustomErrorMessage"));
        QCOMPARE(shown.value(1), QStringLiteral("About Vormi..."));
        QCOMPARE(dealer->Connections(RoleData) + dealer->Connections(RoleDealer), connections);
        QCOMPARE(terminal.State(widget), 0);
        QVERIFY(login->isEnabled());
    }

    // Enter pressed while the login waits for a server that takes the
    // connections and never reads them cancels it: stop reason 2, no
    // account gone, the fields editable again.
    void enterCancelsAPendingLogin()
    {
        QTcpServer bound;
        QVERIFY(bound.listen(QHostAddress::LocalHost, 0));
        const quint16 port = bound.serverPort();
        QByteArray section = "\r\n[QFReal]\r\nIP=127.0.0.1\r\nPortDealer=" + QByteArray::number(port) +
            "\r\nPortData=" + QByteArray::number(port) + "\r\n";
        QVERIFY(terminal.Write("transport.cfg", section));
        const int removed = terminal.Events(FXD_DEL_ACCOUNT);
        const int stopsBefore = int(terminal.Ask(TC_STOPS, widget).value);
        auto* login = part<QComboBox>(2);
        auto* password = part<QLineEdit>(3);
        auto* enter = part<QPushButton>(5);
        login->setEditText(QString());
        QTest::keyClicks(login, QStringLiteral("trader7"));
        password->clear();
        QTest::keyClicks(password, QStringLiteral("x"));
        QTest::mouseClick(enter, Qt::LeftButton);
        QVERIFY(!login->isEnabled());
        // The connection is there and nothing answers: the login waits.
        QTRY_VERIFY(bound.hasPendingConnections());
        QCOMPARE(int(terminal.Ask(TC_STOPS, widget).value), stopsBefore);
        QVERIFY(!login->isEnabled());
        QTest::mouseClick(enter, Qt::LeftButton);
        QCOMPARE(int(terminal.Ask(TC_STOPS, widget).value), stopsBefore + 1);
        QVERIFY(stops().endsWith(QStringLiteral("2")));
        QCOMPARE(terminal.Events(FXD_DEL_ACCOUNT), removed);
        QVERIFY(login->isEnabled());
        QVERIFY(password->isEnabled());
        QCOMPARE(terminal.State(widget), 0);
        QVERIFY(terminal.Write("transport.cfg", ServerSection(*dealer)));
    }
};

QTEST_MAIN(TestWindowTerminal)
#include "tst_windowterminal.moc"
