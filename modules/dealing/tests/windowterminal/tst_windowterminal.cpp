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
    const auto instrument = [&w](const char* name, int digits, int usdQuote, int id, const char* symbol) {
        wire::Instrum record = MakeInstrum(name, "", digits, usdQuote, id);
        std::memcpy(record.symbol, symbol, 6);
        record.write(w);
    };
    instrument("EUR", 4, 1, EurUsd, "EURUSD");
    instrument("GBP", 4, 1, GbpUsd, "GBPUSD");
    instrument("JPY", 2, 0, UsdJpy, "USDJPY");
    instrument("CHF", 4, 0, UsdChf, "USDCHF");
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
            const int type = quint8(bytes.at(0));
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
// The most saturated colour in a rectangle of a picture: the colour a cell's
// text is drawn in, when it is drawn in colour.
QColor inkOf(const QImage& picture, const QRect& cell)
{
    QColor ink;
    int best = -1;
    for (int y = cell.top(); y <= cell.bottom() && y < picture.height(); ++y)
        for (int x = cell.left(); x <= cell.right() && x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            const int score = c.hsvSaturation() * c.value();
            if (score > best) {
                best = score;
                ink = c;
            }
        }
    return ink;
}
bool sameHue(const QColor& a, const QColor& b)
{
    const int d = std::abs(a.hsvHue() - b.hsvHue());
    return std::min(d, 360 - d) < 25 && a.hsvSaturation() > 60 && b.hsvSaturation() > 60;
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
        QVERIFY(write(root + "/en_main.lng", languageFile("English", "CTranslateMainGui", "LanguageName=English\r\n")));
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
    QStringList shownRows()
    {
        QStringList shown;
        for (int row = 0; row < tree()->topLevelItemCount(); ++row)
            shown << rowTexts(row).join('|');
        return shown;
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

    // The quotes the transport pushes re-price the rows; the band's figure
    // is the sum of the rows' profits to the cent, drawn green with the up
    // arrow when it rose, red with the down arrow when it fell, and in the
    // same colour without an arrow on the next paint without a change.
    void bandFollowsTheQuotes()
    {
        hold({{EurUsd, 10000, 13456}, {GbpUsd, -20000, 15501}}, 2);
        QVERIFY(quote("GBP", 1.5516f) >= 1);
        QVERIFY(quote("EUR", 1.3481f) >= 1);
        QWidget* f = form();
        const int label = labelWidth();
        f->grab(); // the first paint takes the start value
        const auto sumOfRows = [this] {
            qint64 cents = 0;
            for (int row = 0; row < tree()->topLevelItemCount(); ++row)
                cents += centsOf(tree()->topLevelItem(row)->text(4));
            return cents;
        };
        const struct
        {
            float eur;
            bool up;
            const char* picture;
            int y;
        } steps[] = {{1.3521f, true, ":/arrow_up.png", 7}, {1.3466f, false, ":/arrow_down.png", 9}};
        for (const auto& step : steps) {
            const qint64 before = centsOf(band());
            // Painted at once, before the event loop's own paint takes the change.
            QVERIFY(quote("EUR", step.eur) >= 1);
            const QImage picture = f->grab().toImage();
            QVERIFY(picture.save(QCoreApplication::applicationDirPath() +
                                 (step.up ? "/windowterminal-band-up.png" : "/windowterminal-band-down.png")));
            QCOMPARE(centsOf(band()), sumOfRows());
            QCOMPARE(centsOf(band()) > before, step.up);
            BandProbe probe = probeBand(picture, label);
            QCOMPARE(probe.rising, step.up);
            QCOMPARE(probe.falling, !step.up);
            QCOMPARE(probe.arrowTop, arrowTopFor(step.picture, step.y));
            probe = probeBand(f->grab().toImage(), label);
            QCOMPARE(probe.rising, step.up);
            QCOMPARE(probe.falling, !step.up);
            QCOMPARE(probe.arrowTop, -1);
        }
    }

    // Double click: columns 4 and 7 the close dialog, 5 and 6 the limits
    // dialog, the others the deal dialog of the execution mode (instant
    // here); Return and Enter the deal dialog, Delete the close dialog.
    void commands_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("dialog");
        const char* byColumn[] = {"CMyQuarneDealInst", "CMyQuarneDealInst", "CMyQuarneDealInst",
                                  "CMyQuarneDealInst", "QuarneCloseInst",   "CMyLimitDialog",
                                  "CMyLimitDialog",    "QuarneCloseInst",   "CMyQuarneDealInst"};
        for (int column = 0; column < 9; ++column)
            QTest::addRow("double click %d", column) << column << 0 << byColumn[column];
        QTest::newRow("Return") << -1 << int(Qt::Key_Return) << "CMyQuarneDealInst";
        QTest::newRow("Enter") << -1 << int(Qt::Key_Enter) << "CMyQuarneDealInst";
        QTest::newRow("Delete") << -1 << int(Qt::Key_Delete) << "QuarneCloseInst";
    }
    void commands()
    {
        QFETCH(int, column);
        QFETCH(int, key);
        QFETCH(QString, dialog);
        hold({{EurUsd, 10000, 13456}}, 1);
        QVERIFY(quote("EUR", 1.3466f) >= 1);
        closeDialogs();
        QTreeWidget* t = tree();
        t->scrollToItem(t->topLevelItem(0));
        if (column >= 0)
            t->scrollTo(t->model()->index(0, column));
        t->setCurrentItem(t->topLevelItem(0));
        if (key) {
            t->setFocus();
            QTest::keyClick(t, Qt::Key(key));
        } else {
            const QPoint at = t->visualRect(t->model()->index(0, column)).center();
            QVERIFY(t->viewport()->rect().contains(at));
            QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(t->viewport(), Qt::LeftButton, {}, at);
        }
        QTRY_COMPARE(visible(), dialog);
        closeDialogs();
    }

    // A double click on a row whose position carries a close marker opens nothing.
    void markedRowOpensNothing()
    {
        hold({{EurUsd, 10000, 13456, 0, -1, -1, 0, 0, 1}}, 1);
        closeDialogs();
        QTreeWidget* t = tree();
        t->setCurrentItem(t->topLevelItem(0));
        const QPoint at = t->visualRect(t->model()->index(0, 2)).center();
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(t->viewport(), Qt::LeftButton, {}, at);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCOMPARE(visible(), QString());
    }

    // The dialog request of kind 0 for an instrument without a position
    // (amount 0) opens the deal dialog for a new deal.
    void requestWithoutAPosition()
    {
        hold({{EurUsd, 10000, 13456}}, 1);
        closeDialogs();
        post(0, GbpUsd);
        QTRY_COMPARE(visible(), QStringLiteral("CMyQuarneDealInst"));
        closeDialogs();
    }

    // The add-position strip answers a press from x = 10, not at x = 9.
    void addPositionStrip_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("x 9") << 9 << QString();
        QTest::newRow("x 10") << 10 << "CMyQuarneDealInst";
    }
    void addPositionStrip()
    {
        QFETCH(int, x);
        QFETCH(QString, dialog);
        hold({{EurUsd, 10000, 13456}}, 1);
        closeDialogs();
        QWidget* strip = part<QWidget>(7);
        QVERIFY(strip && strip->isVisible());
        QCOMPARE(strip->height(), 19);
        QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(x, 9));
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QTRY_COMPARE(visible(), dialog);
        closeDialogs();
    }

    // The row menu and the main menu: all off while no session works;
    // close and limits off without positions.
    void menus_data()
    {
        QTest::addColumn<int>("positions"); // -1: no session works
        QTest::addColumn<QList<bool>>("rowMenu"); // close, position, limits, report
        QTest::addColumn<QList<bool>>("mainMenu"); // position, limits, close, report, properties
        QTest::newRow("working with positions")
            << 1 << QList<bool>{true, true, true, true} << QList<bool>{true, true, true, true, true};
        QTest::newRow("working, no positions")
            << 0 << QList<bool>{false, true, false, true} << QList<bool>{true, false, false, true, true};
        QTest::newRow("not working") << -1 << QList<bool>{} << QList<bool>{false, false, false, false, false};
    }
    void menus()
    {
        QFETCH(int, positions);
        QFETCH(QList<bool>, rowMenu);
        QFETCH(QList<bool>, mainMenu);
        closeDialogs();
        if (positions > 0)
            hold({{EurUsd, 10000, 13456}}, 1);
        else if (positions == 0)
            hold({}, 0);
        else {
            terminal.Ask(TC_STOP_SESSION, widget, 0);
            QTRY_VERIFY(page()->isVisible());
        }
        if (!rowMenu.isEmpty()) {
            QTreeWidget* t = tree();
            const QPoint at(20, 10);
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, t->viewport()->mapToGlobal(at));
            QCoreApplication::sendEvent(t->viewport(), &event);
            QMenu* menu = nullptr;
            QTRY_VERIFY((menu = shownMenu()) != nullptr);
            const QMap<QString, bool> entries = entriesOf(menu);
            QList<bool> seen;
            for (const char* name : {"Close position", "Position", "Limits", "Report"})
                seen << entries.value(QString::fromLatin1(name), false);
            QCOMPARE(seen, rowMenu);
            QCOMPARE(entries.size(), 4);
            menu->hide();
        }
        auto* menu = static_cast<QMenu*>(terminal.Ask(TC_MAIN_MENU, widget, 20).image);
        QVERIFY(menu);
        const QMap<QString, bool> entries = entriesOf(menu);
        QList<bool> seen;
        for (const char* name : {"Position", "Limits", "Close position", "Report", "Properties"})
            seen << entries.value(QString::fromLatin1(name), true);
        QCOMPARE(seen, mainMenu);
        menu->hide();
    }

    // A deal the dealer leaves unanswered keeps every other dialog of the
    // set shut, and the main menu offers none of them.
    void busyDialogKeepsTheOthersShut()
    {
        hold({{EurUsd, 10000, 13456}}, 1);
        QVERIFY(quote("EUR", 1.3466f) >= 1);
        closeDialogs();
        post(0, EurUsd);
        QTRY_COMPARE(visible(), QStringLiteral("CMyQuarneDealInst"));
        auto* button = static_cast<QWidget*>(terminal.Ask(TC_DIALOGS, widget).image);
        QVERIFY(button);
        QTRY_VERIFY(button->isEnabled());
        const int requests = framesOf(RoleDealer, 190);
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(framesOf(RoleDealer, 190), requests + 1, 5000);
        for (int kind : {1, 2, 3}) {
            post(kind, EurUsd);
            QCOMPARE(visible(), QStringLiteral("CMyQuarneDealInst"));
        }
        QWidget* strip = part<QWidget>(7);
        QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(10, 9));
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCOMPARE(visible(), QStringLiteral("CMyQuarneDealInst"));
        auto* menu = static_cast<QMenu*>(terminal.Ask(TC_MAIN_MENU, widget, 20).image);
        QVERIFY(menu);
        const QMap<QString, bool> entries = entriesOf(menu);
        for (const char* name : {"Position", "Limits", "Close position", "Report", "Properties"})
            QVERIFY2(!entries.value(QString::fromLatin1(name), true), name);
        menu->hide();
        // The deal stays unanswered: the session's end takes the dialog with it.
        terminal.Ask(TC_STOP_SESSION, widget, 0);
        QTRY_VERIFY(page()->isVisible());
    }

    // One row per live position in instrument order, with the texts of
    // every column, in English and in the fixture's other language (its
    // language file in the installation); a profit of exactly 0 in the
    // loss colour.
    void rows_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<HeldList>("list");
        QTest::addColumn<QStringList>("rows"); // columns 0 to 7 joined by "|"
        for (const QString& language : {QStringLiteral("English"), QStringLiteral("German")}) {
            const bool en = language == QLatin1String("English");
            const QString bought = en ? "Bought" : "Gekauft";
            const QString sold = en ? "Sold" : "Verkauft";
            const QString forWord = en ? " for " : " gegen ";
            const QString unlimited = en ? "Unlimited" : "Unbegrenzt";
            const QString whole = en ? "Full account balance" : "Ganzer Kontostand";
            const auto money = [en](const char* figure) {
                return en ? QStringLiteral("$ ") + figure : QString::fromLatin1(figure) + QStringLiteral(" $");
            };
            const QByteArray l = language.toLatin1();
            QTest::addRow("%s, instrument order", l.constData())
                << language << HeldList{{UsdJpy, 20000, 11012}, {GbpUsd, -10000, 15501}, {EurUsd, 10000, 13456}}
                << QStringList{QStringList{bought, "10,000 ", "EUR" + forWord + "USD", "1.3456 ", money("+12.50") + ' ',
                                           unlimited, whole, ""}
                                   .join('|'),
                               QStringList{sold, "10,000 ", "GBP" + forWord + "USD", "1.5501 ", money("-3.00") + ' ',
                                           unlimited, whole, ""}
                                   .join('|'),
                               QStringList{bought, "20,000 ", "USD" + forWord + "JPY", "110.12 ", money("0.00") + ' ',
                                           unlimited, whole, ""}
                                   .join('|')};
            QTest::addRow("%s, no row for a dead position", l.constData())
                << language << HeldList{{EurUsd, 10000, 13456}, {GbpUsd, 10000, 15501, 7}}
                << QStringList{QStringList{bought, "10,000 ", "EUR" + forWord + "USD", "1.3456 ", money("+12.50") + ' ',
                                           unlimited, whole, ""}
                                   .join('|')};
            Held limits{EurUsd, 400, 13456, 0, 1250, 300, 2.5, 10};
            QTest::addRow("%s, 400 reads sold, limits and payback", l.constData())
                << language << HeldList{limits}
                << QStringList{QStringList{sold, "400 ", "EUR" + forWord + "USD", "1.3456 ", money("0.00") + ' ',
                                           money("12.50"), money("3.00"), money("2.50")}
                                   .join('|')};
        }
    }
    void rows()
    {
        QFETCH(QString, language);
        QFETCH(HeldList, list);
        QFETCH(QStringList, rows);
        if (this->language != language)
            start(language);
        // Fresh positions, priced by the quotes that follow.
        hold({}, 0);
        hold(list, rows.size());
        QVERIFY(quote("EUR", 1.3400f) >= 1);
        QVERIFY(quote("EUR", 1.34685f) >= 1);
        QVERIFY(quote("GBP", 1.5504f) >= 1);
        QVERIFY(quote("JPY", 110.12f) >= 1);
        QTRY_COMPARE(shownRows(), rows);
        if (rows.size() < 3)
            return;
        // Rising profit, falling, and exactly 0: the last in the loss colour.
        tree()->clearSelection();
        tree()->setCurrentItem(nullptr);
        const QImage picture = tree()->viewport()->grab().toImage();
        QColor ink[3];
        for (int row = 0; row < 3; ++row) {
            QTreeWidgetItem* item = tree()->topLevelItem(row);
            ink[row] = inkOf(
                picture,
                tree()->visualItemRect(item).intersected(QRect(tree()->header()->sectionViewportPosition(4), 0,
                                                               tree()->header()->sectionSize(4), picture.height())));
        }
        QVERIFY2(!sameHue(ink[0], ink[1]), qPrintable(ink[0].name() + ' ' + ink[1].name()));
        QVERIFY2(sameHue(ink[2], ink[1]), qPrintable(ink[2].name() + ' ' + ink[1].name()));
    }

    // A changed position changes its row instead of adding one; a position
    // gone from the list takes its row with it.
    void rowsFollowTheList()
    {
        hold({{EurUsd, 10000, 13456}, {GbpUsd, 10000, 15501}}, 2);
        QTreeWidgetItem* first = tree()->topLevelItem(0);
        dealer->Send(RoleData, 209, List209({{EurUsd, 50000, 13456}, {GbpUsd, 10000, 15501}}));
        QTRY_COMPARE(tree()->topLevelItem(0)->text(1), QStringLiteral("50,000 "));
        QCOMPARE(tree()->topLevelItemCount(), 2);
        QCOMPARE(tree()->topLevelItem(0), first);
        hold({{GbpUsd, 10000, 15501}}, 1);
        QCOMPARE(tree()->topLevelItem(0)->text(2).left(3), QStringLiteral("GBP"));
    }

    // The commission column's header follows trader option 8.
    void commissionHeader_data()
    {
        QTest::addColumn<int>("options");
        QTest::addColumn<QString>("header");
        QTest::newRow("option 8 set") << 10 << "Commission payback";
        QTest::newRow("option 8 clear") << 2 << "Possible commission return";
    }
    void commissionHeader()
    {
        QFETCH(int, options);
        QFETCH(QString, header);
        loggedIn();
        dealer->Send(RoleData, 208, QByteArray(1, char(options)));
        dealer->Send(RoleDealer, 208, QByteArray(1, char(options)));
        QTRY_COMPARE(tree()->headerItem()->text(7), header);
    }
};

QTEST_MAIN(TestWindowTerminal)
#include "tst_windowterminal.moc"
