/*
 * Runs one request cycle at a time in three steps: the Location header of the view answer names a
 * picture, the picture is stored and shown, and the Location header of the click answer gives the
 * address a press emits. The finished slot of one step starts the next on another download manager
 * and passes on the cookies of its answer. m_cycle holds the view address until the cycle
 * succeeds, fails or is aborted, and blocks further requests meanwhile. startShowBanner has to
 * come first: it clears m_stopped and sets the place and account used in the queries.
 */
#include "modules/dealing/banner/banner.h"

#include "modkit/records/corerecords.h"
#include "modkit/settings/safefile.h"
#include "modules/dealing/banner/bannertexts.h"
#include "modules/dealing/banner/downloadmanager.h"
#include "modules/dealing/banner/trylog.h"
#include "modules/dealing/dealingtimings.h"
#include "modules/dealing/idsmodule.h"
#include "modules/dealing/texts/links.h"
#include "modules/dealing/widgets/guarded.h"
#include "modules/dealing/wizard/labelaction.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QFile>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>

// Q_INIT_RESOURCE declares the resource's init function where it is expanded, so this wrapper has
// to stay outside any namespace. Resources in a static library may go unregistered without such a
// call.
static void initBannerResources()
{
    Q_INIT_RESOURCE(dealing);
}

namespace banner {
namespace {
// The module's links are used while a module instance exists; without one, a default-built set
// made on first use stands in, so callers always get a valid reference.
const dealing::CDealingLinks& links()
{
    static const dealing::CDealingLinks builtIn;
    CIdsModule* module = CIdsModule::instance();
    return module ? module->links() : builtIn;
}

QString quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

void trace(const QString& text)
{
    Trace(text);
}

// What a failed try names: the error and the address without its query,
// which changes with every try.
QString failureOf(const QString& what, const QString& url)
{
    return what + QLatin1Char(' ') + QUrl(url).adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
}

// A text of a fixed-size record field, read within the field.
QString fieldText(const char* field, size_t size)
{
    // strnlen stops at the first zero or at the end of the field, so a field filled to its last
    // byte needs no terminator.
    return QString::fromLocal8Bit(field, int(strnlen(field, size)));
}

// The picture's size as its header gives it, without decoding it.
bool pictureFits(QImageReader& reader)
{
    // A reader that cannot tell the size returns an invalid one, which counts as not fitting. Both
    // sides are checked alone: 2048 x 2048 passes, 2049 x 1 does not.
    const QSize size = reader.size();
    return size.isValid() && size.width() <= Action::MaxPictureSide && size.height() <= Action::MaxPictureSide;
}
} // namespace

Action::Action(QWidget* eventTarget, QWidget* area, const QString& folder, const mwiProxyState* proxy)
    : QObject(nullptr), m_event(std::make_unique<events::IdsParamEvent>()), m_timer(new QTimer(this)), m_area(area),
      m_target(eventTarget), m_folder(folder)
{
    // Has to run before the logo is loaded below by its ":/" resource path.
    initBannerResources();
    QString link;
    // A press leads to the site address until a click request has brought a better one.
    m_click = links().GetSiteAddress(link);
    m_viewBase = links().GetBaner1Address(link);
    m_clickBase = links().GetBaner2Address(link);
    // Without an area m_button stays null. showDefault and ShowPicture then return at once, while
    // the requests run as usual.
    if (m_area) {
        m_default = QPixmap(QStringLiteral(":/Logo.png"))
                        .scaled(m_area->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        m_button = new LabelAction(m_area, m_default);
        m_button->resize(m_area->size());
        connect(m_button, &QPushButton::released, this, &Action::SlotBannerPressed);
        m_button->setVisible(true);
    }
    connect(m_timer, &QTimer::timeout, this, &Action::TimerNewRequestDone);

    m_view = std::make_unique<Download::CDownloadManager>();
    m_picture = std::make_unique<Download::CDownloadManager>();
    m_clickManager = std::make_unique<Download::CDownloadManager>();
    // An error of one manager ends the whole cycle, so all three share SlotError. The finished
    // signals are connected one by one below, because the manager that finished tells which step
    // comes next.
    for (Download::CDownloadManager* manager : {m_view.get(), m_picture.get(), m_clickManager.get()}) {
        InitDownloadManager(*manager, proxy);
        connect(manager, &Download::CDownloadManager::SignalError, this, &Action::SlotError);
    }
    connect(m_view.get(), &Download::CDownloadManager::SignalDownloadFinished, this, &Action::SlotGetFileNameFinished);
    connect(m_picture.get(), &Download::CDownloadManager::SignalDownloadFinished, this, &Action::SlotDownloadFinished);
    connect(m_clickManager.get(), &Download::CDownloadManager::SignalDownloadFinished, this,
            &Action::SlotGetClickURLFinished);
}

// The managers go first, so that no answer reaches a banner half gone.
Action::~Action()
{
    for (Download::CDownloadManager* manager : {m_view.get(), m_picture.get(), m_clickManager.get()})
        disconnect(manager, nullptr, this, nullptr);
    m_view.reset();
    m_picture.reset();
    m_clickManager.reset();
    TryLog::End();
}

void Action::InitDownloadManager(Download::CDownloadManager& manager, const mwiProxyState* proxy)
{
    if (!proxy || !proxy->enabled)
        return;
    manager.SetProxyHost(fieldText(proxy->server, sizeof proxy->server));
    manager.SetProxyPort(quint16(proxy->port));
    manager.SetProxyLogin(fieldText(proxy->login, sizeof proxy->login));
    QString password = fieldText(proxy->password, sizeof proxy->password);
    manager.SetProxyPassword(password);
    password.fill(QChar(0));
}

void Action::setBaseAddresses(const QString& view, const QString& click)
{
    m_viewBase = view;
    m_clickBase = click;
}

void Action::setNewProfitLoss(const bannerParam&)
{
}

// Can be called again while the banner runs: the place and account are replaced, and a cycle under
// way is left to finish, as InDownload then drops the new request.
void Action::startShowBanner(const QString& place, bool real)
{
    trace(QStringLiteral("Action::startShowBanner(") + quoted(place) + QStringLiteral(", ") +
          quoted(QString::number(int(real))) + QLatin1Char(')'));
    showDefault();
    // Cleared before getNameFile below, which returns at once while the banner is stopped.
    m_stopped = false;
    if (m_cycle.isEmpty())
        TryLog::Begin();
    // Both parts carry their own leading slash because getStrRequest joins them to the query as
    // they are, and they must be set before it is called.
    m_place = QLatin1Char('/') + place;
    m_account = real ? QStringLiteral("/real") : QStringLiteral("/virtual");
    // A running timer is left alone, so a repeated start does not put off the next tick.
    if (!m_timer->isActive()) {
        m_timer->setSingleShot(false);
        m_timer->start(dealingTimings().bannerTickMs);
    }
    // The first request goes out at once as a "Login" one, without waiting for a tick.
    getNameFile(m_viewBase + getStrRequest(0, 0));
}

void Action::stopShowBanner()
{
    TryLog::Release();
    trace(QStringLiteral("Action::stopShowBanner"));
    // Set before the abort, so that a finished signal or a tick arriving late finds the banner
    // stopped and starts no further step.
    m_stopped = true;
    abort();
    m_timer->stop();
    showDefault();
}

void Action::showDefault()
{
    if (!m_button)
        return;
    m_button->setPicture(m_default);
    m_button->update();
}

// Asks the target for fresh figures and picks the request from them. With no open positions it is
// a "Timer" request for figure 0. Inside the neutral band the default picture returns and nothing
// is requested. Otherwise the label decides: going from 3.5 to 3.9 stays in p3 and gives
// "Profit/p3", going on to 4.2 changes the label and gives "Timer/p4".
void Action::TimerNewRequestDone()
{
    dealing::Guarded("banner::Action::TimerNewRequestDone", [this] {
        if (m_stopped)
            return;
        if (m_cycle.isEmpty())
            TryLog::Begin();
        // Read before the event is sent, because the same event object is reused and its figures
        // are overwritten by the target.
        const float previous = m_event->param.profitLoss;
        // sendEvent delivers synchronously and does not take ownership, so the answer is in the
        // event when the call returns and the object can serve the next tick.
        if (m_target)
            QCoreApplication::sendEvent(m_target, m_event.get());
        m_figures = m_event->param;
        QString query;
        if (m_figures.positions == 0) {
            // The bounds match getParamRange: exactly -2 is already "l2" and exactly 1 is already
            // "p1", so neither falls in the band.
            query = getStrRequest(0, 2);
        } else if (m_figures.profitLoss > -2.0f && m_figures.profitLoss < 1.0f) {
            showDefault();
            return;
        } else if (getParamRange(previous) == getParamRange(m_figures.profitLoss)) {
            query = getStrRequest(m_figures.profitLoss, 1);
        } else {
            query = getStrRequest(m_figures.profitLoss, 2);
        }
        getNameFile(m_viewBase + query);
    });
}

void Action::getNameFile(const QString& address)
{
    if (m_stopped)
        return;
    if (m_cycle.isEmpty())
        TryLog::Begin();
    trace(QStringLiteral("Action::getNameFile(") + quoted(address) + QLatin1Char(')'));
    InDownload(GetUrlByAddress(address).toString());
}

void Action::InDownload(const QString& address)
{
    // A request made during a cycle is dropped, not queued; a later tick asks again with newer
    // figures.
    if (!m_cycle.isEmpty())
        return;
    // Stored before the download starts, since SlotGetFileNameFinished accepts only an answer
    // whose address equals it.
    m_cycle = address;
    GetFileName(address, nullptr);
}

// The cookies are handed over before the download starts so that they can go out with it. The
// callback adds the request's headers; the picture request passes none.
void Action::Download(Download::CDownloadManager& manager, const QString& address, const Download::CookieList* cookies,
                      Download::HeaderCallback callback)
{
    trace(QStringLiteral("Action::Download(") + quoted(address) + QStringLiteral(", cookieList)"));
    if (cookies)
        manager.SetCookie(address, *cookies);
    manager.Download(address, true, true, callback);
}

void Action::GetFileName(const QString& address, const Download::CookieList* cookies)
{
    trace(QStringLiteral("Action::GetFileName(") + quoted(address) + QStringLiteral(", cookieList)"));
    Download(*m_view, address, cookies, &FileNameGetterCallback);
}

void Action::DownloadFile(const QString& address, const Download::CookieList* cookies)
{
    trace(QStringLiteral("Action::DownloadFile(") + quoted(address) + QStringLiteral(", cookieList)"));
    Download(*m_picture, address, cookies, nullptr);
}

void Action::DownloadClickURL(const Download::CookieList* cookies)
{
    // The click request names its advert by the code getStrRequest drew last.
    const QString address = m_clickBase + QStringLiteral("?n=") + m_code;
    trace(QStringLiteral("Action::DownloadClickURL(") + quoted(address) + QStringLiteral(", cookieList)"));
    Download(*m_clickManager, address, cookies, &ClickUrlGetterCallback);
}

// The server names the file; only a plain name of letters, digits, ".",
// "_" and "-" is taken as it is, so that no name reaches outside the folder
// or names a hidden or special file.
QString Action::GetFileName(const QString& address) const
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9._-]{1,64}$"));
    const QUrl url(address);
    // Decoded before the check, so that an escaped separator is seen: "a%2Fb.png" becomes
    // "a/b.png", fails the pattern and gets a hashed name.
    const QString name = QUrl::fromPercentEncoding(url.fileName(QUrl::FullyEncoded).toLatin1());
    QString file = name;
    // The hash covers the whole address with its query, so addresses differing only there get
    // different names. An empty name, from an address ending in a slash, comes here too.
    if (!plain.match(name).hasMatch() || name == QLatin1String(".") || name == QLatin1String("..") ||
        name.startsWith(QLatin1Char('.')))
        file = QString::fromLatin1(QCryptographicHash::hash(address.toUtf8(), QCryptographicHash::Sha1).toHex()) +
            QStringLiteral(".img");
    return m_folder + QLatin1Char('/') + file;
}

void Action::SlotGetFileNameFinished(const Download::CDownloadManager& downloadManager, const QString& url)
{
    dealing::Guarded("banner::Action::SlotGetFileNameFinished", [&] {
        trace(QStringLiteral("Action::SlotGetFileNameFinished(downloadManager, ") + quoted(url) + QLatin1Char(')'));
        // An answer to a view request that is no longer the current one is ignored.
        if (m_stopped || url != m_cycle)
            return;
        // A relative Location is taken from the view address.
        const QUrl location = downloadManager.GetHeaderLocation(url);
        // With a view path of "/ad/view", a Location of "img/1.png" becomes "/ad/img/1.png".
        m_currentPicture = location.isEmpty() ? QString() : QUrl(url).resolved(location).toString();
        const Download::CookieList cookies = downloadManager.GetCookie(url);
        m_view->ClearUrl(url);
        // m_pictures starts empty with each banner object, so a file left by an earlier run is
        // downloaded again. The file is looked for as well, as it may have been removed since.
        if (m_pictures.contains(m_currentPicture) && QFileInfo::exists(GetFileName(m_currentPicture))) {
            ShowPicture(m_currentPicture);
            DownloadClickURL(&cookies);
        } else {
            DownloadFile(m_currentPicture, &cookies);
        }
    });
}

// A picture is kept only when its header names a picture of a bounded size;
// the file is the owner's to read and write, never executable.
bool Action::writePicture(const QString& file, const QByteArray& body) const
{
    // The header is checked in memory, before anything is written to disk.
    QBuffer buffer;
    buffer.setData(body);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (!pictureFits(reader)) {
        trace(QStringLiteral("Action::SlotDownloadFinished not a picture of at most %1 x %1 pixels")
                  .arg(int(MaxPictureSide)));
        return false;
    }
    // Both sides are made absolute before they are compared, since m_folder may be relative.
    const QString folder = QFileInfo(m_folder).absoluteFilePath();
    if (QFileInfo(file).absolutePath() != folder)
        return false;
    // Written whole or not at all, and never through a link at its name;
    // the mode is set on the file itself, never on what a link leads to.
    if (fx::SaveFile(file, body, fx::LinkRule::Refuse).outcome != fx::SaveOutcome::Saved)
        return false;
    ::fchmodat(AT_FDCWD, QFile::encodeName(file).constData(), S_IRUSR | S_IWUSR, AT_SYMLINK_NOFOLLOW);
    return true;
}

void Action::SlotDownloadFinished(const Download::CDownloadManager& downloadManager, const QString& url)
{
    dealing::Guarded("banner::Action::SlotDownloadFinished", [&] {
        trace(QStringLiteral("Action::SlotDownloadFinished(downloadManager, ") + quoted(url) + QLatin1Char(')'));
        if (m_stopped || m_cycle.isEmpty())
            return;
        const QString file = GetFileName(url);
        trace(QStringLiteral("Action::SlotDownloadFinished filename: ") + file);
        // A picture that cannot be kept ends the cycle without a click request; the timer goes on,
        // so a later tick can try again.
        if (!writePicture(file, downloadManager.GetData(url))) {
            abort();
            TryLog::Failed(failureOf(QStringLiteral("picture not kept"), url));
            return;
        }
        // Entered before ShowPicture, which shows only addresses found in this map.
        if (!m_pictures.contains(url))
            m_pictures.insert(url, file);
        ShowPicture(url);
        const Download::CookieList cookies = downloadManager.GetCookie(url);
        m_picture->ClearUrl(url);
        DownloadClickURL(&cookies);
    });
}

// Last step of a cycle. The new click address has to name a host; a missing or relative Location
// falls back to the site address instead of keeping the previous advert's.
void Action::SlotGetClickURLFinished(const Download::CDownloadManager& downloadManager, const QString& url)
{
    dealing::Guarded("banner::Action::SlotGetClickURLFinished", [&] {
        trace(QStringLiteral("Action::SlotGetClickURLFinished(downloadManager, ") + quoted(url) + QLatin1Char(')'));
        if (m_stopped || m_cycle.isEmpty())
            return;
        QString site;
        links().GetSiteAddress(site);
        if (url.isEmpty()) {
            m_click = site;
            trace(QStringLiteral("Action::SlotGetClickURLFinished urlString.isEmpty() == true, clickUrl:") + m_click);
        } else {
            const QUrl target = downloadManager.GetHeaderLocation(url);
            if (target.isValid() && !target.host().isEmpty()) {
                m_click = target.toString();
                trace(QStringLiteral("Action::SlotGetClickURLFinished urlString.isEmpty() == false, "
                                     "url.isValid() == true  , clickUrl:") +
                      m_click);
            } else {
                m_click = site;
                trace(QStringLiteral("Action::SlotGetClickURLFinished urlString.isEmpty() == false, "
                                     "url.isValid() == false  , clickUrl:") +
                      m_click);
            }
            m_clickManager->ClearUrl(url);
        }
        // Ends the cycle, so the next tick can start another.
        m_cycle.clear();
        TryLog::Succeeded();
    });
}

void Action::ShowPicture(const QString& address)
{
    // A picture that is no longer the one the server named last is not shown.
    if (!m_button || address != m_currentPicture || !m_pictures.contains(address))
        return;
    // The file may have changed since it was written: read back only the
    // program's own plain file (nothing else at its name is followed or
    // waited on), and only a picture of a bounded size.
    const fx::FileRead file = fx::ReadFileSafely(m_pictures.value(address), dealingTimings().downloadBodyLimit,
                                                 fx::LinkRule::Refuse, fx::CutSaves::Clear);
    QBuffer buffer;
    buffer.setData(file.bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QImage image;
    if (file.outcome == fx::ReadOutcome::Read && pictureFits(reader))
        image = reader.read();
    // If the file could not be read or does not fit, image is still null and the button receives a
    // null pixmap.
    m_button->setPicture(QPixmap::fromImage(image));
    m_button->update();
}

void Action::SlotBannerPressed()
{
    dealing::Guarded("banner::Action::SlotBannerPressed", [this] {
        QString address = m_click;
        // getCode always gives eight characters, so another length means no request has been built
        // yet and the press goes to the site address.
        if (m_code.size() != 8)
            links().GetSiteAddress(address);
        if (!address.isEmpty())
            emit clickedBanner(address);
    });
}

void Action::abort()
{
    m_view->AbortAll();
    m_picture->AbortAll();
    m_clickManager->AbortAll();
    // Without this InDownload would refuse every later request.
    m_cycle.clear();
}

// One failed download gives up all three steps. The picture on show and the click address stay as
// they are, and the timer keeps running for the next try.
void Action::SlotError(const Download::CDownloadManager&, const QString& url, QNetworkReply::NetworkError error)
{
    dealing::Guarded("banner::Action::SlotError", [&] {
        trace(QStringLiteral("Action::SlotError(downloadManager, ") + quoted(url) + QStringLiteral(", ") +
              quoted(QString::number(int(error))) + QLatin1Char(')'));
        abort();
        TryLog::Failed(failureOf(QStringLiteral("error ") + QString::number(int(error)), url));
    });
}
} // namespace banner
