#include "modules/dealing/reports/startreport.h"

#include "modkit/text/helpers.h"
#include "modules/dealing/deal/basedealparam.h"
#include "modules/dealing/deal/confirmpagekit.h"
#include "modules/dealing/deal/formmessage.h"
#include "modules/dealing/dealinghost.h"
#include "modules/dealing/modalseam.h"
#include "modules/dealing/session/dealingwindow.h"
#include "modules/dealing/session/idsobject.h"
#include "modules/dealing/widgets/guarded.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QHideEvent>
#include <QLabel>
#include <QPushButton>

namespace {
// The plain statement request; its wide form (200) is not refused this way.
constexpr int ReportPacket = 157;
constexpr int SkinChanged = 64020;

double dayNumber(const QDate& day, const QTime& time)
{
    return double(QDateTime(day, time).toSecsSinceEpoch()) / 86400.0 + 25569.0;
}
} // namespace

CStartReport::CStartReport(CIdsObject* session, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_session(session)
{
    setObjectName(QStringLiteral("CStartReport"));
    m_entry.state = CStateNoModalWidget::Free;
    m_entry.widget = this;
    initWidgetData();
    setFixedSize(size());
    languageChange();
    SetState(swIdle);
}

CStartReport::~CStartReport()
{
    disconnectSession();
}

void CStartReport::initWidgetData()
{
    dealing::pages::MakeWhite(this);
    m_heading = new QLabel(this);
    m_heading->setGeometry(10, 10, 300, 20);
    m_waiting = new QLabel(this);
    m_waiting->setGeometry(10, 40, 300, 20);
    m_build = new QPushButton(this);
    m_build->setGeometry(10, 75, 145, 26);
    m_build->setDefault(true);
    m_build->setFocusPolicy(Qt::TabFocus);
    m_cancel = new QPushButton(this);
    m_cancel->setGeometry(165, 75, 145, 26);
    m_cancel->setFocusPolicy(Qt::TabFocus);
    resize(320, 110);
    connect(m_build, &QPushButton::clicked, this, &CStartReport::StartReport);
    connect(m_cancel, &QPushButton::clicked, this, &CStartReport::CancelReport);
}

void CStartReport::ReshowCaption()
{
    setWindowTitle(dealing::pages::Caption(dealing::Text("EX0292", "Transaction report")));
}

void CStartReport::languageChange()
{
    ReshowCaption();
    m_heading->setText(dealing::Text("EX0293", "Build report for") + QLatin1Char(' ') +
                       dealing::Text("EX0294", "today"));
    m_build->setText(dealing::Text("EX0304", "Build report"));
    m_cancel->setText(dealing::Text("EX0305", "Cancel"));
}

void CStartReport::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        dealing::Guarded("CStartReport::languageChange", [this] { languageChange(); });
    QDialog::changeEvent(event);
}

void CStartReport::connectSession()
{
    disconnectSession();
    if (!m_session)
        return;
    m_connections.push_back(connect(m_session, &CIdsObject::authorizationOk, this, &CStartReport::ReInitDeal));
    m_connections.push_back(connect(m_session, &CIdsObject::ReportCatch, this, &CStartReport::SreportCatch));
    m_connections.push_back(connect(m_session, &CIdsObject::ServerReject, this, &CStartReport::ReportReject));
}

void CStartReport::disconnectSession()
{
    for (const QMetaObject::Connection& connection : m_connections)
        disconnect(connection);
    m_connections.clear();
}

void CStartReport::ShowDialog()
{
    connectSession();
    ReshowCaption();
    if (m_firstShow) {
        m_firstShow = false;
        if (QWidget* main = dealing::MainWindowWidget())
            move(main->geometry().center() - rect().center());
    }
    setVisible(true);
}

void CStartReport::SetState(StateWork state)
{
    m_state = state;
    m_entry.state = state == swWait ? CStateNoModalWidget::Busy : CStateNoModalWidget::Free;
    m_build->setEnabled(state == swIdle);
    m_waiting->setText(state == swWait ? dealing::Text("EX0304", "Build report") + QStringLiteral("...") : QString());
    if (m_session) {
        if (state == swWait)
            m_session->SendBusyServer();
        else
            m_session->SendFreeServer();
    }
}

void CStartReport::GetDateForPascal(double& from, double& to)
{
    m_first = QDate::currentDate();
    m_last = m_first;
    from = dayNumber(m_first, QTime(0, 0, 0));
    to = dayNumber(m_last, QTime(23, 59, 59));
}

void CStartReport::getNameTypeSortDateOperation(QString& period, QString& second, QString& sort, QString& dates) const
{
    period = dealing::Text("EX0294", "today");
    second = dealing::Text("QF0180", "QF0180");
    sort = dealing::Text("EX0303", "transaction time");
    dates.clear();
    if (!m_first.isValid())
        return;
    QString to;
    dates = QString::asprintf("%02d/%02d/%04d ", m_first.day(), m_first.month(), m_first.year()) +
        ToUnicodeHtlStr(dealing::Text("EX0314", "to"), to) +
        QString::asprintf(" %02d/%02d/%04d", m_last.day(), m_last.month(), m_last.year());
}

void CStartReport::StartReport()
{
    dealing::Guarded("CStartReport::StartReport", [this] {
        if (!m_session)
            return;
        double from = 0, to = 0;
        GetDateForPascal(from, to);
        m_session->MakeReport(from, to, 0, 0);
        SetState(swWait);
    });
}

void CStartReport::CancelReport()
{
    dealing::Guarded("CStartReport::CancelReport", [this] {
        if (m_state == swWait) {
            SetState(swIdle);
            if (m_session)
                m_session->setCancelOperation();
            return;
        }
        SetState(swIdle);
        reject();
    });
}

// The statement is complete: the dealing window shows it, the request ends.
void CStartReport::SreportCatch(int kind)
{
    dealing::Guarded("CStartReport::SreportCatch", [&] {
        setEnabled(false);
        IDealingWindow* window = m_session ? dealing::WindowOf(m_session->owner()) : nullptr;
        if (window)
            window->ShowReportMessage(kind);
        setEnabled(true);
        SetState(swIdle);
        CancelReport();
    });
}

void CStartReport::ReportReject(int code, const QString& text, int packetType)
{
    dealing::Guarded("CStartReport::ReportReject", [&] {
        if (packetType != ReportPacket || !isVisible())
            return;
        SetState(swIdle);
        CMyFormMessage form(m_session, FMS_ERROR, code, dealing::ServerText{text}, QString(), nullptr);
        dealing::runModal(form);
    });
}

// Logged in again while waiting: the request goes out on the new connection.
void CStartReport::ReInitDeal()
{
    dealing::Guarded("CStartReport::ReInitDeal", [this] {
        if (m_state == swWait)
            StartReport();
    });
}

void CStartReport::hideWidget()
{
    if (m_state != swIdle) {
        if (m_session)
            m_session->setCancelOperation();
        SetState(swIdle);
    }
    disconnectSession();
}

void CStartReport::hideEvent(QHideEvent* event)
{
    dealing::Guarded("CStartReport::hideEvent", [this] {
        if (!isVisible() && !isMinimized())
            hideWidget();
    });
    QDialog::hideEvent(event);
}

// A statement on its way keeps the window open; Cancel stops it first.
void CStartReport::closeEvent(QCloseEvent* event)
{
    if (m_state != swIdle) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void CStartReport::ReadSerializeData(CXMLWorkData* node)
{
    dealing::ReadPlacement(this, node, "STARTREPWIDGET");
}

void CStartReport::WriteSerializeData(CXMLWorkData* node)
{
    dealing::WritePlacement(this, node, "STARTREPWIDGET");
}

void CStartReport::customEvent(QEvent* event)
{
    dealing::Guarded("CStartReport::customEvent", [&] {
        switch (int(event->type())) {
        case events::RestorePlacement:
            ReadSerializeData(static_cast<events::PlaceEvent*>(event)->node);
            break;
        case events::SavePlacement:
            WriteSerializeData(static_cast<events::PlaceEvent*>(event)->node);
            break;
        case SkinChanged:
            break;
        default:
            break;
        }
    });
}
