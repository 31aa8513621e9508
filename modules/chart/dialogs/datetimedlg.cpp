/*
 * Builds the go-to-date dialog at fixed positions and carries a CFindDateData record into and out
 * of its editors. SetData() loads the editors from the caller's record; GetData() writes their
 * present state into the dialog's own record and returns a reference to it. A second GetData()
 * therefore changes what an earlier reference shows, so copy the record if it has to last.
 */
#include "modules/chart/dialogs/datetimedlg.h"

#include "modkit/module/module.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QPalette>
#include <QPushButton>

CModule* GetModule();

namespace {
// Without a module the key itself becomes the text.
QString text(const char* key)
{
    CModule* module = GetModule();
    return module ? module->tr(key) : QString::fromLatin1(key);
}
} // namespace

DateTimeDlg::DateTimeDlg(QWidget* parent)
    : QDialog(parent, Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::MSWindowsFixedSizeDialogHint),
      m_pData(std::make_unique<GraphModule::CFindDateData>())
{
    setModal(true);
    setWindowTitle(text("C0013"));
    setToolTip(text("G0142"));
    setWindowIcon(QIcon(QStringLiteral(":/graphlogo.png")));
    QPalette colours = palette();
    colours.setColor(backgroundRole(), QColor(240, 240, 233));
    setPalette(colours);
    setAutoFillBackground(true);

    m_pDateLabel = new QLabel(text("G0140"), this);
    m_pDateLabel->setGeometry(10, 10, 60, 20);
    m_pDate = new QDateEdit(this);
    m_pDate->setGeometry(160, 10, 80, 20);
    m_pDate->setCalendarPopup(true);
    m_pTimeLabel = new QLabel(text("G0141"), this);
    m_pTimeLabel->setGeometry(10, 40, 60, 20);
    m_pTime = new QTimeEdit(this);
    m_pTime->setGeometry(160, 40, 80, 20);
    m_pKeep = new QCheckBox(text("G0190"), this);
    m_pKeep->setGeometry(10, 70, 230, 20);
    m_pLine = new QFrame(this);
    m_pLine->setGeometry(10, 90, 230, 20);
    m_pLine->setFrameShape(QFrame::HLine);
    m_pLine->setFrameShadow(QFrame::Sunken);
    m_pOk = new QPushButton(text("C0049Ok"), this);
    m_pOk->setGeometry(30, 110, 80, 26);
    m_pOk->setDefault(true);
    m_pCancel = new QPushButton(text("C0007Cancel"), this);
    m_pCancel->setGeometry(140, 110, 80, 26);
    connect(m_pOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_pCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Each call places the second widget right after the first, so the chain has to run in this
    // order to give date, time, keep, OK, cancel.
    setTabOrder(m_pDate, m_pTime);
    setTabOrder(m_pTime, m_pKeep);
    setTabOrder(m_pKeep, m_pOk);
    setTabOrder(m_pOk, m_pCancel);
    // Takes the larger value in each direction: a hint of 260 by 120 would give 260 by 143.
    resize(QSize(248, 143).expandedTo(minimumSizeHint()));
}

DateTimeDlg::~DateTimeDlg() = default;

void DateTimeDlg::SetData(const GraphModule::CFindDateData& data, bool useTime)
{
    if (useTime)
        SetTime(data.GetSavedDateTime().time());
    else
        SetTimeEnable(false);
    // Qt's editors ignore an invalid date or time, so an empty record leaves what they showed
    // before.
    SetDate(data.GetSavedDateTime().date());
    SetChecked(data.IsSaveDateTime());
}

const GraphModule::CFindDateData& DateTimeDlg::GetData()
{
    m_pData->SetSaveDateTime(IsChecked());
    // UTC keeps the entered values as they are; as local time, an hour skipped by daylight saving
    // could be moved. A disabled time editor still supplies its value, which is midnight if none
    // was set.
    m_pData->SetSavedDateTime(QDateTime(Date(), Time(), Qt::UTC));
    return *m_pData;
}

void DateTimeDlg::SetDate(const QDate& date)
{
    if (m_pDate)
        m_pDate->setDate(date);
}

QDate DateTimeDlg::Date() const
{
    // Without an editor the result is a null date, which callers can test with isValid().
    return m_pDate ? m_pDate->date() : QDate();
}

void DateTimeDlg::SetTime(const QTime& time)
{
    if (m_pTime)
        m_pTime->setTime(time);
}

QTime DateTimeDlg::Time() const
{
    return m_pTime ? m_pTime->time() : QTime();
}

void DateTimeDlg::SetChecked(bool on)
{
    if (m_pKeep)
        m_pKeep->setChecked(on);
}

bool DateTimeDlg::IsChecked() const
{
    // A missing box counts as not checked.
    return m_pKeep && m_pKeep->isChecked();
}

void DateTimeDlg::SetTimeEnable(bool on)
{
    if (m_pTime)
        m_pTime->setEnabled(on);
}
