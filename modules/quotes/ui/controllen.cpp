/*
 * Converts between one int and two widgets: a count enters through SetData, which sets the combo
 * and the check box, and leaves through GetResult as a listed count or AllData. A user's click on
 * the box reaches EditAllCandles, which asks before switching to all data. Setting the box from
 * code emits no clicked signal, so that slot can call SetData without running again. Texts and the
 * question come from functions passed to the constructor.
 */
#include "modules/quotes/ui/controllen.h"

#include "modkit/gui/dialogprovider.h"

#include <QIntValidator>
#include <QMessageBox>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtGlobal>

const int CMyControlLen::kCounts[CountOfChoices] = {1000, 3000, 5000, 15000, 25000};

FormControlLen::FormControlLen(QWidget* parent, const char* name, Qt::WindowFlags flags) : QWidget(parent, flags)
{
    setObjectName(name ? QString::fromLatin1(name) : QStringLiteral("FormControlLen"));
    QPalette palette = this->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, backgroundRole(), QColor(255, 255, 255));
    setPalette(palette);
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    comboData = new CFxPropertyComboBox(this);
    comboData->setObjectName(QStringLiteral("comboData"));
    comboData->setEditable(false);
    layout->addWidget(comboData);
    checkAllCandle = new QCheckBox(this);
    checkAllCandle->setObjectName(QStringLiteral("checkAllCandle"));
    checkAllCandle->setTristate(false);
    layout->addWidget(checkAllCandle);
    // Qualified because the derived part does not exist yet during this constructor; CMyControlLen
    // sets its own text at the end of its constructor.
    FormControlLen::languageChange();
    // The slot is virtual, so in a CMyControlLen a click runs the override.
    connect(checkAllCandle, &QCheckBox::clicked, this, &FormControlLen::EditAllCandles);
}

void FormControlLen::EditAllCandles(bool)
{
    qWarning("FormControlLen::EditAllCandles(int): Not implemented yet");
}

void FormControlLen::languageChange()
{
    setWindowTitle(tr("Form1"));
    checkAllCandle->setText(tr("checkAllCandle"));
}

void FormControlLen::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        languageChange();
    QWidget::changeEvent(event);
}

bool CMyControlLen::standardAsk(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::Yes);
    // Escape gives No, so standardAsk then returns false.
    box.setEscapeButton(QMessageBox::No);
    return fx::Dialogs().execMessageBox(box) == QMessageBox::Yes;
}

CMyControlLen::CMyControlLen(std::function<void()> ownerGone, int count, Translate translate, Ask ask, QWidget* parent,
                             const char* name, Qt::WindowFlags flags)
    : FormControlLen(parent, name, flags), m_ownerGone(std::move(ownerGone)), m_translate(std::move(translate)),
      m_ask(std::move(ask)), m_value(count)
{
    comboData->setValidator(new QIntValidator(1000, 300000, comboData));
    for (int n : kCounts)
        comboData->addItem(QString::asprintf("%d", n));
    SetData(count);
    languageChange();
}

CMyControlLen::~CMyControlLen()
{
    // Called from the destructor body, while the members and the base widget still exist.
    if (m_ownerGone)
        m_ownerGone();
}

void CMyControlLen::languageChange()
{
    checkAllCandle->setText(m_translate ? m_translate("Tra0001") : QStringLiteral("Show all data"));
}

void CMyControlLen::SetResultToCombo(int count)
{
    // A count that is not in kCounts selects index 0, which is 1000.
    int index = 0;
    for (int i = 0; i < CountOfChoices; ++i)
        if (kCounts[i] == count)
            index = i;
    comboData->setCurrentIndex(index);
}

int CMyControlLen::GetResultFromCombo() const
{
    const int index = comboData->currentIndex();
    return index >= 0 && index < CountOfChoices ? kCounts[index] : 1000;
}

int CMyControlLen::GetResult()
{
    // All data leaves m_result alone, so result() still gives the last listed count stored there.
    if (checkAllCandle->isChecked())
        return AllData;
    m_result = GetResultFromCombo();
    return m_result;
}

// Above 25000 falls back to 1000, 1000 to 25000 is kept, and anything lower means all data: 30000
// gives 1000 with the combo enabled, while -1 gives 1000 with the combo disabled and the box
// checked.
void CMyControlLen::SetData(int count)
{
    if (count > 25000) {
        m_value = 1000;
        comboData->setEnabled(true);
        checkAllCandle->setChecked(false);
    } else if (count >= 1000) {
        m_value = count;
        comboData->setEnabled(true);
        checkAllCandle->setChecked(false);
    } else {
        m_value = 1000;
        comboData->setEnabled(false);
        checkAllCandle->setChecked(true);
    }
    SetResultToCombo(m_value);
}

void CMyControlLen::EditAllCandles(bool on)
{
    if (on) {
        const QString title = m_translate ? m_translate("C0071Warn") : QStringLiteral("Warning");
        const QString text = m_translate ? m_translate("Tra0018Message") : QString();
        // Without an ask function the answer counts as no.
        const bool yes = m_ask && m_ask(this, title, text);
        if (!yes) {
            // The click has already checked the box, so a refusal must clear it; the combo and
            // m_value stay as they were.
            checkAllCandle->setChecked(false);
            return;
        }
        // True only when called directly with the box clear. The count must be read before SetData
        // moves the combo to 1000.
        if (!checkAllCandle->isChecked())
            m_result = GetResultFromCombo();
        SetData(AllData);
        return;
    }
    // After all data the combo stands at 1000, so unchecking the box gives 1000 and enables the
    // combo again.
    m_value = GetResultFromCombo();
    m_result = GetResult();
    SetData(m_value);
}
