// The tick-data choice of a price series: real-time data with history, or
// history only from a chosen moment, edited in a widget item of the page.
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>

class QComboBox;
class QDateEdit;
class QEvent;
class QLabel;
class QTimeEdit;

class CTickDataProperty : public QWidget
{
    Q_OBJECT

public:
    // ownerGone runs when the widget goes, so that its row forgets it.
    explicit CTickDataProperty(std::function<void()> ownerGone, QWidget* parent = nullptr);
    ~CTickDataProperty() override;

    // The chosen moment (time edit and date edit, local time without
    // daylight saving) into time and the list's index into type; answers
    // the index. A moment that cannot be converted answers 0 and leaves
    // type and time as they were.
    int GetData(int32_t& type, int32_t& time) const;
    // The date and time edits are for "Only history": enabled only then.
    void SetStateData();
    void createListTypeData();

    QComboBox* typeBox() const { return m_type; }
    QTimeEdit* timeEdit() const { return m_time; }
    QDateEdit* dateEdit() const { return m_date; }

public slots:
    void languageChange();
    void changeType();

protected:
    void changeEvent(QEvent* event) override;

private:
    std::function<void()> m_ownerGone;
    QLabel* m_historyLabel;
    QComboBox* m_type;
    QLabel* m_typeLabel;
    QTimeEdit* m_time;
    QDateEdit* m_date;
};
