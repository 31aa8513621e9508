// The candle-count form: how many candles a series keeps, one of five fixed
// counts or all data. The question before all data goes through the kit's
// dialog provider, so tests answer it.
#pragma once

#include "modules/mainwindow/shared/fxpropertycombobox.h"

#include <QCheckBox>
#include <QEvent>
#include <QWidget>

#include <functional>

class FormControlLen : public QWidget
{
    Q_OBJECT

public:
    explicit FormControlLen(QWidget* parent = nullptr, const char* name = nullptr,
                            Qt::WindowFlags flags = Qt::WindowFlags());

    CFxPropertyComboBox* comboData;
    QCheckBox* checkAllCandle;

public slots:
    virtual void EditAllCandles(bool on);
    virtual void languageChange();

protected:
    void changeEvent(QEvent* event) override;
};

class CMyControlLen : public FormControlLen
{
public:
    enum { CountOfChoices = 5, AllData = -1 };
    static const int kCounts[CountOfChoices];

    // translate: the module's texts; ask: true when the user accepts all data.
    using Translate = std::function<QString(const char*)>;
    using Ask = std::function<bool(QWidget* parent, const QString& title, const QString& text)>;

    // A warning box with the standard Yes (default) and No buttons, run by
    // the kit's dialog provider.
    static bool standardAsk(QWidget* parent, const QString& title, const QString& text);

    CMyControlLen(std::function<void()> ownerGone, int count, Translate translate, Ask ask, QWidget* parent = nullptr,
                  const char* name = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~CMyControlLen() override;

    void languageChange() override;
    void EditAllCandles(bool on) override;
    void SetData(int count);
    void SetResultToCombo(int count);
    int GetResultFromCombo() const;
    int GetResult();
    int value() const { return m_value; }
    int result() const { return m_result; }

private:
    std::function<void()> m_ownerGone;
    Translate m_translate;
    Ask m_ask;
    int m_value;
    int m_result = 3000;
};
