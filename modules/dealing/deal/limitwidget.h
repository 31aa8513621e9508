// The editor of one take-profit or stop-loss value: a line edit with a
// number validator and two arrow buttons. The value stays between a minimum
// and a maximum, shows two decimals with the locale's decimal mark, and the
// owning dialog re-checks it after every change.
#pragma once

#include <QDoubleValidator>
#include <QLineEdit>
#include <QWidget>

class QPushButton;

enum WidgetType : int32_t {
    LW_DEAL = 1, // a deal dialog
    LW_LIMIT_DIALOG = 2, // the limit dialog
    LW_WIZARD = 3, // the order wizard
};

enum ProfitOrLossType : int32_t {
    PL_PROFIT = 1,
    PL_LOSS = 2,
};

// What a limit editor asks of the dialog that owns it: the deal dialogs,
// the limit dialog and the order wizard implement it with their own checks.
class ILimitOwner
{
public:
    virtual ~ILimitOwner() = default;
    // Re-checks the take-profit (PL_PROFIT) or stop-loss (PL_LOSS) value.
    virtual bool testLimitValue(ProfitOrLossType kind, bool adjust) = 0;
    // The least distance of a take-profit (0) or stop-loss (1).
    virtual float getMinLimits(int kind) = 0;
};

// A limit text: two decimals, rounded half away from zero, with the
// default locale's decimal mark and no group separator.
QString limitText(double value);

// Refuses exponents and a third decimal before the ordinary check.
class MyDoubleValidator : public QDoubleValidator
{
    Q_OBJECT
public:
    MyDoubleValidator(double bottom, double top, int decimals, QObject* parent);
    State validate(QString& input, int& pos) const override;
};

// Up and Down step the value by one.
class MyQLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit MyQLineEdit(QWidget* parent);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

class CMyLimitWidget : public QWidget
{
    Q_OBJECT
public:
    CMyLimitWidget(WidgetType type, ProfitOrLossType kind, QWidget* owner, QWidget* parent);

    void setMinMaxValue(double minimum, double maximum);
    void setLimitValue(double value);
    void TestLimitData();
    double minValue() const { return m_minValue; }
    double maxValue() const { return m_maxValue; }
    MyQLineEdit* limitEdit() const { return m_limitEdit; }
    QPushButton* upButton() const { return m_upButton; }
    QPushButton* downButton() const { return m_downButton; }

public slots:
    void increaseLimit();
    void decreaseLimit();
    void changeValue(const QString& text);
    bool valueIsValid(const QString& text);
    void checkMinVal();

private:
    ILimitOwner* limitOwner() const;
    double currentValue() const;

    double m_minValue = 0;
    double m_maxValue = 0;
    MyQLineEdit* m_limitEdit;
    QPushButton* m_upButton;
    QPushButton* m_downButton;
    WidgetType m_widgetType;
    ProfitOrLossType m_profitOrLoss;
    QWidget* m_owner;
};
