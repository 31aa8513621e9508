// The advert banner of the position form. This build never asks an advert
// server and never downloads: the banner shows its built-in picture, and a
// click on it reports the maker's site address.
#pragma once

#include <QEvent>
#include <QObject>
#include <QPixmap>
#include <QString>

#include <cstdint>

class LabelAction;
class QUrl;
class QWidget;
struct mwiProxyState;

// What the banner would choose its advert by: the account's floating
// profit or loss, a reserved word (0) and the number of open positions.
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
    // The picture fills the area; the proxy settings are not kept, as
    // nothing is downloaded.
    Action(QWidget* parent, QWidget* area, const QString& folder, const mwiProxyState* proxy);
    ~Action() override;

    // The figures of the latest quote; nothing chooses an advert by them.
    void setNewProfitLoss(bannerParam& param);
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
    const QString& lastCode() const { return m_code; }

    bool isStopped() const { return m_stopped; }
    const QString& placePath() const { return m_place; }
    const QString& accountPath() const { return m_account; }
    const QString& folder() const { return m_folder; }
    LabelAction* pictureButton() const { return m_button; }
    const QPixmap& defaultPicture() const { return m_default; }
    const QString& clickAddress() const { return m_click; }

signals:
    void clickedBanner(const QString& address);

private slots:
    void SlotBannerPressed();

private:
    void showDefault();

    QWidget* m_target;
    QWidget* m_area;
    QPixmap m_default;
    LabelAction* m_button = nullptr;
    QString m_place;
    QString m_account;
    QString m_folder;
    QString m_click;
    QString m_code;
    bool m_stopped = true;
};
} // namespace banner
