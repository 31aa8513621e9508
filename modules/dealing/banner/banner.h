// The advertising banner of the position form. While an account is logged
// in it asks the advertising server once a minute which picture to show,
// by the account's floating profit or loss, downloads the picture into the
// banner folder unless it has it, shows it, and fetches the address the
// picture leads to, which a click reports. Pictures are bounded in size,
// kept inside the banner folder and only ever read back as pictures.
#pragma once

#include "modules/dealing/banner/downloadrequest.h"

#include <QEvent>
#include <QNetworkReply>
#include <QObject>
#include <QPixmap>
#include <QString>

#include <cstdint>
#include <memory>

class LabelAction;
class QTimer;
class QUrl;
class QWidget;
struct mwiProxyState;

namespace Download {
class CDownloadManager;
}

// What the banner chooses its advert by: the account's floating profit or
// loss, a reserved word (0) and the number of open positions.
struct bannerParam
{
    float profitLoss = 0;
    int32_t reserved = 0;
    int32_t positions = 0;
};

namespace events {
enum { IdsParam = 64500 };

// Sent by the banner to the position form, which fills the figures.
class IdsParamEvent : public QEvent
{
public:
    IdsParamEvent() : QEvent(QEvent::Type(IdsParam)) {}
    bannerParam param;
};
} // namespace events

namespace banner {
class Action : public QObject
{
    Q_OBJECT
public:
    enum { MaxPictureSide = 2048 };

    // The picture fills the area. The proxy record's settings go to the
    // three download managers only; the banner keeps no copy of them.
    Action(QWidget* eventTarget, QWidget* area, const QString& folder, const mwiProxyState* proxy);
    ~Action() override;

    // Does nothing: the ticks ask the event target for the figures.
    void setNewProfitLoss(const bannerParam& param);
    // Starts showing for the place; real is true for a live account.
    void startShowBanner(const QString& place, bool real);
    void stopShowBanner();

    // The label of a profit or loss figure: "p" or "l" with a threshold,
    // "nopos" between -2 and 1.
    static QString getParamRange(float figure);
    // Eight lowercase hexadecimal digits.
    static QString getCode();
    // The query of a view request of the kind (0 login, 1 profit or loss,
    // 2 timer); every call takes a new code, an empty query too.
    QString getStrRequest(float figure, int kind);
    // A "file" address is asked for over http.
    static QUrl GetUrlByAddress(const QString& address);
    // The file a picture address is kept in: its own name when that is a
    // plain file name, else a name made from the whole address; always
    // inside the banner folder.
    QString GetFileName(const QString& address) const;
    const QString& lastCode() const { return m_code; }

    bool isStopped() const { return m_stopped; }
    const QString& placePath() const { return m_place; }
    const QString& accountPath() const { return m_account; }
    const QString& folder() const { return m_folder; }
    LabelAction* pictureButton() const { return m_button; }
    const QPixmap& defaultPicture() const { return m_default; }
    const QString& clickAddress() const { return m_click; }
    const QString& currentPicture() const { return m_currentPicture; }
    bool cycleInProgress() const { return !m_cycle.isEmpty(); }
    QTimer* requestTimer() const { return m_timer; }
    const Download::CDownloadManager& viewManager() const { return *m_view; }
    const Download::CDownloadManager& pictureManager() const { return *m_picture; }
    const Download::CDownloadManager& clickManager() const { return *m_clickManager; }
    // The advertising server's view and click addresses, for a test's own.
    void setBaseAddresses(const QString& view, const QString& click);

signals:
    void clickedBanner(const QString& address);

private slots:
    void SlotBannerPressed();
    void SlotGetFileNameFinished(const Download::CDownloadManager& downloadManager, const QString& url);
    void SlotDownloadFinished(const Download::CDownloadManager& downloadManager, const QString& url);
    void SlotGetClickURLFinished(const Download::CDownloadManager& downloadManager, const QString& url);
    void SlotError(const Download::CDownloadManager& downloadManager, const QString& url,
                   QNetworkReply::NetworkError error);
    void TimerNewRequestDone();

private:
    void InitDownloadManager(Download::CDownloadManager& manager, const mwiProxyState* proxy);
    void showDefault();
    void ShowPicture(const QString& address);
    void getNameFile(const QString& address);
    void InDownload(const QString& address);
    void GetFileName(const QString& address, const Download::CookieList* cookies);
    void DownloadFile(const QString& address, const Download::CookieList* cookies);
    void DownloadClickURL(const Download::CookieList* cookies);
    void Download(Download::CDownloadManager& manager, const QString& address, const Download::CookieList* cookies,
                  Download::HeaderCallback callback);
    bool writePicture(const QString& file, const QByteArray& body) const;
    void abort();

    std::unique_ptr<events::IdsParamEvent> m_event;
    bannerParam m_figures;
    QTimer* m_timer;
    QPixmap m_default;
    QWidget* m_area;
    QWidget* m_target;
    LabelAction* m_button = nullptr;
    QString m_place;
    QString m_clickBase;
    QString m_viewBase;
    QString m_account;
    QString m_folder;
    bool m_stopped = true;
    std::unique_ptr<Download::CDownloadManager> m_view;
    std::unique_ptr<Download::CDownloadManager> m_picture;
    std::unique_ptr<Download::CDownloadManager> m_clickManager;
    QMap<QString, QString> m_pictures;
    QString m_currentPicture;
    QString m_click;
    QString m_code;
    QString m_cycle;
};
} // namespace banner
