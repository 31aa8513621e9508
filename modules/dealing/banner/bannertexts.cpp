/*
 * Builds the texts the banner sends: the label of a profit or loss figure, the query of a view
 * request and the headers of the view and click requests. getStrRequest joins the label with the
 * place and account that startShowBanner stored, and leaves a fresh code in m_code, which the
 * click request and the press handler read later. The two callbacks are run on a request builder
 * that already has its address, since SetHost derives headers from it.
 */
#include "modules/dealing/banner/bannertexts.h"

#include "modules/dealing/banner/banner.h"
#include "modules/dealing/banner/downloadrequest.h"
#include "modules/dealing/banner/trylog.h"

#include <QUrl>

#include <cstdlib>
#include <iterator>

namespace {
// Loss thresholds, then profit thresholds; their first entries bound the
// neutral band (-2, 1).
const int LossRange[] = {2, 5, 25, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 30000, 100000, 500000, 1000000};
// Both tables must stay in ascending order, because getParamRange keeps the last entry that the
// figure reaches. Their first entries are repeated as -2 and 1 in Action::TimerNewRequestDone, so
// the two places have to change together.
const int ProfitRange[] = {1,     2,     3,      4,      5,      7,      9,      12,     16,     25,     30,     40,
                           50,    70,    100,    130,    170,    200,    300,    400,    500,    700,    1000,   1300,
                           1700,  2000,  3000,   4000,   5000,   7000,   10000,  13000,  17000,  22000,  30000,  40000,
                           50000, 70000, 100000, 130000, 170000, 220000, 300000, 400000, 500000, 700000, 1000000};

const char AcceptLanguage[] = "ru,en-us;q=0.5";
const char AcceptEncoding[] = "gzip, deflate";
const char UserAgent[] = "Mozilla/4.0 (compatible; MSIE 5.0; Windows 98)";
const char CacheControl[] = "max-age=259200";

void addCommon(Download::CDownloadRequestBuilder& builder)
{
    builder.AddHeader(QStringLiteral("Accept-Language"), QLatin1String(AcceptLanguage));
    builder.AddHeader(QStringLiteral("Accept-Encoding"), QLatin1String(AcceptEncoding));
    builder.AddHeader(QStringLiteral("user-agent"), QLatin1String(UserAgent));
    builder.AddHeader(QStringLiteral("Cache-Control"), QLatin1String(CacheControl));
}
} // namespace

namespace banner {
// A profit takes the highest threshold reached: 8 gives "p7", and anything from 1000000 up gives
// "p1000000". A loss takes the one before it: -60 reaches 50 and gives "l25", while losses from 2
// to just under 25 give "l2".
QString Action::getParamRange(float figure)
{
    if (figure >= float(ProfitRange[0])) {
        int label = ProfitRange[0];
        for (int threshold : ProfitRange)
            if (float(threshold) <= figure)
                label = threshold;
        return QLatin1Char('p') + QString::number(label);
    }
    if (figure <= -float(LossRange[0])) {
        const float loss = -figure;
        int highest = 0;
        for (int i = 0; i < int(std::size(LossRange)); ++i)
            if (float(LossRange[i]) <= loss)
                highest = i;
        // One place below the highest threshold reached, never below the first.
        const int label = highest < 2 ? LossRange[0] : LossRange[highest - 1];
        return QLatin1Char('l') + QString::number(label);
    }
    return QStringLiteral("nopos");
}

QString Action::getCode()
{
    QString code;
    // One base-16 digit a round, so the length is always eight, which SlotBannerPressed relies on.
    for (int i = 0; i < 8; ++i)
        code += QString::number(std::rand() % 16, 16);
    return code;
}

QString Action::getStrRequest(float figure, int kind)
{
    Trace(
        QStringLiteral("Action::getStrRequest(\"%1\", \"%2\")").arg(double(figure), 0, 'g', 6).arg(kind));
    // Drawn before the kind is looked at, so even a call that returns an empty query replaces the
    // code.
    m_code = getCode();
    QString what;
    if (kind == 0) {
        what = QStringLiteral("Login");
    } else if (kind == 1) {
        // A figure in the neutral band has neither a profit nor a loss label, and the result is
        // then an empty query.
        const QString label = getParamRange(figure);
        if (label.startsWith(QLatin1Char('p')))
            what = QStringLiteral("Profit/") + label;
        else if (label.startsWith(QLatin1Char('l')))
            what = QStringLiteral("Loss/") + label;
        else
            return QString();
    } else if (kind == 2) {
        what = QStringLiteral("Timer/") + getParamRange(figure);
    }
    // For figure 4.5, kind 1, place "/main" and account "/real" this gives
    // "?what=Profit/p4/main/real&clientid=0&n=" and the code.
    const QString query =
        QStringLiteral("?what=") + what + m_place + m_account + QStringLiteral("&clientid=0&n=") + m_code;
    Trace(QStringLiteral("Action::getStrRequest result: ") + query);
    return query;
}

QUrl Action::GetUrlByAddress(const QString& address)
{
    const QUrl url(address);
    if (url.scheme() == QLatin1String("file"))
        return QUrl(QStringLiteral("http://") + address);
    return url;
}

void SetHost(Download::CDownloadRequestBuilder& builder)
{
    const QUrl url(builder.GetUrl());
    builder.AddHeader(QStringLiteral("host"), url.host());
    // path() leaves out the query, so the referer does not carry the code or the figures.
    const QString path = url.path();
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    // Cut after the last slash, which is kept: "/ad/view" gives "/ad/", and a path without a slash
    // gives nothing.
    const QString folder = slash < 0 ? QString() : path.left(slash + 1);
    // The port is always 85, whatever the address names.
    builder.AddHeader(QStringLiteral("referer"),
                      url.scheme() + QStringLiteral("://") + url.host() + QStringLiteral(":85") + folder);
}

void FileNameGetterCallback(Download::CDownloadRequestBuilder& builder)
{
    builder.AddHeader(QStringLiteral("accept"), QStringLiteral("*/*"));
    SetHost(builder);
    addCommon(builder);
    builder.AddHeader(QStringLiteral("connection"), QStringLiteral("keep-alive"));
}

// Unlike the view request, this one sets no accept or connection header of its own.
void ClickUrlGetterCallback(Download::CDownloadRequestBuilder& builder)
{
    SetHost(builder);
    addCommon(builder);
}
} // namespace banner
