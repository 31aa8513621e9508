#include "modules/dealing/deal/limitwidget.h"

#include "modkit/text/helpers.h"
#include "modules/dealing/deal/dealbaseresources.h"
#include "modules/dealing/deal/fxidsfont.h"
#include "modules/dealing/protocol/idslog.h"

#include <QKeyEvent>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>

QString limitText(double value)
{
    QString text = QString::number(roundFloat(value, 2), 'f', 2);
    const QString sample = QLocale().toString(1.1, 'g', 6);
    const QChar mark = sample.size() > 1 ? sample.at(1) : QLatin1Char('.');
    if (mark == QLatin1Char(','))
        text.replace(QLatin1Char('.'), QLatin1Char(','));
    else
        text.replace(QLatin1Char(','), QLatin1Char('.'));
    return text;
}

MyDoubleValidator::MyDoubleValidator(double bottom, double top, int decimals, QObject* parent)
    : QDoubleValidator(bottom, top, decimals, parent)
{
    setNotation(QDoubleValidator::StandardNotation);
}

QValidator::State MyDoubleValidator::validate(QString& input, int& pos) const
{
    static const QRegularExpression exponent(QStringLiteral("[Ee][+-]?\\d*$"));
    if (input.size() > 1 && exponent.match(input, 1).hasMatch())
        return Invalid;
    const QStringList byPoint = input.split(QLatin1Char('.'));
    if (byPoint.size() >= 2 && byPoint.at(1).size() > 2)
        return Invalid;
    const QStringList byComma = input.split(QLatin1Char(','));
    if (byComma.size() >= 2 && byComma.at(1).size() > 2)
        return Invalid;
    return QDoubleValidator::validate(input, pos);
}

MyQLineEdit::MyQLineEdit(QWidget* parent) : QLineEdit(parent)
{
}

void MyQLineEdit::keyPressEvent(QKeyEvent* event)
{
    try {
        if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
            const double step = event->key() == Qt::Key_Up ? 1.0 : -1.0;
            setText(limitText(TextToDouble(text()) + step));
            return;
        }
        QLineEdit::keyPressEvent(event);
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <MyQLineEdit::keyPressEvent>"));
    }
}

CMyLimitWidget::CMyLimitWidget(WidgetType type, ProfitOrLossType kind, QWidget* owner, QWidget* parent)
    : QWidget(parent), m_widgetType(type), m_profitOrLoss(kind), m_owner(owner)
{
    dealing::ensureDealBaseResources();
    setGeometry(11, 18, 160, 20);
    m_limitEdit = new MyQLineEdit(this);
    m_limitEdit->setGeometry(1, 1, 92, 18);
    const QString family = GetModule() ? GetModule()->getFont(font::DealingDialogs) : m_limitEdit->font().family();
    m_limitEdit->setFont(CFxIdsFont(family, 10).font());
    m_limitEdit->setValidator(new MyDoubleValidator(0.0, 10000000.0, 2, m_limitEdit));

    m_upButton = new QPushButton(this);
    m_upButton->setGeometry(92, 0, 15, 10);
    m_upButton->setIcon(QIcon(QStringLiteral(":/arrow_up.png")));
    m_upButton->setFocusPolicy(Qt::NoFocus);
    m_upButton->setAutoRepeat(true);
    m_downButton = new QPushButton(this);
    m_downButton->setGeometry(92, 10, 15, 10);
    m_downButton->setIcon(QIcon(QStringLiteral(":/arrow_down.png")));
    m_downButton->setFocusPolicy(Qt::NoFocus);
    m_downButton->setAutoRepeat(true);

    connect(m_upButton, &QPushButton::clicked, this, &CMyLimitWidget::increaseLimit);
    connect(m_downButton, &QPushButton::clicked, this, &CMyLimitWidget::decreaseLimit);
    connect(m_limitEdit, &QLineEdit::textChanged, this, &CMyLimitWidget::changeValue);
}

void CMyLimitWidget::setMinMaxValue(double minimum, double maximum)
{
    m_minValue = minimum;
    m_maxValue = maximum;
}

void CMyLimitWidget::setLimitValue(double value)
{
    m_limitEdit->setText(limitText(value));
}

double CMyLimitWidget::currentValue() const
{
    return TextToDouble(m_limitEdit->text());
}

void CMyLimitWidget::changeValue(const QString& text)
{
    try {
        const double value = TextToDouble(text);
        if (value > m_maxValue)
            setLimitValue(m_maxValue);
        else if (value < m_minValue)
            setLimitValue(m_minValue);
        else
            TestLimitData();
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <CMyLimitWidget::changeValue>"));
    }
}

void CMyLimitWidget::increaseLimit()
{
    try {
        setLimitValue(currentValue() + 1.0);
        TestLimitData();
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <CMyLimitWidget::increaseLimit>"));
    }
}

void CMyLimitWidget::decreaseLimit()
{
    try {
        setLimitValue(currentValue() - 1.0);
        TestLimitData();
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <CMyLimitWidget::decreaseLimit>"));
    }
}

ILimitOwner* CMyLimitWidget::limitOwner() const
{
    if (m_widgetType < LW_DEAL || m_widgetType > LW_WIZARD)
        return nullptr;
    if (m_profitOrLoss != PL_PROFIT && m_profitOrLoss != PL_LOSS)
        return nullptr;
    return dynamic_cast<ILimitOwner*>(m_owner);
}

void CMyLimitWidget::TestLimitData()
{
    if (ILimitOwner* owner = limitOwner())
        owner->testLimitValue(m_profitOrLoss, false);
}

void CMyLimitWidget::checkMinVal()
{
    try {
        ILimitOwner* owner = limitOwner();
        if (!owner)
            return;
        const float least = owner->getMinLimits(m_profitOrLoss == PL_PROFIT ? 0 : 1);
        if (double(least) > currentValue())
            setLimitValue(least);
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <CMyLimitWidget::checkMinVal>"));
    }
}

bool CMyLimitWidget::valueIsValid(const QString& text)
{
    return !(TextToDouble(text) < m_minValue);
}
