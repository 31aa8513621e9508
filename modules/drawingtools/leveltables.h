// Tables that edit a list of numeric levels on a tool's property page: a
// label and a value per level (CPropertyTable), or a label, a value and a
// colour (CPropertyTableColor). Each ends with one empty row into which a new
// level is typed; a mark in the last column deletes a level.
#pragma once

#include "modkit/ui/refusedkeys.h"
#include "modules/mainwindow/shared/fxtablewidget.h"

#include <QColor>
#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTableWidgetItem>

#include <vector>

class QPainter;

// A value cell whose editor is a line edit embedded in the cell.
class CFxPropDoubleTableItem : public QObject, public QTableWidgetItem
{
    Q_OBJECT

public:
    explicit CFxPropDoubleTableItem(Qt::ItemFlags flags);
    ~CFxPropDoubleTableItem() override = default;

    virtual void CreateLineEdit();
    virtual void CreateValidator();
    virtual void TuneupConnects();
    virtual void TextChangedImpl(const QString& text) = 0;
    virtual void LostFocusImpl() = 0;

    // The editor's text as a number (locale form, then C form; 0 when unreadable).
    float GetLevelValue() const;
    void SetLevelValue(float value, const QString& format);
    void SetLevelValue(float value, int precision);
    static QString FixStringToLocale(QString text);
    QLineEdit* editor() const { return m_editor; }
    CRefusedKeys* refusedKeys() const { return m_refused; }

public slots:
    void textChangedSlot(const QString& text);
    void lostFocusSlot();

protected:
    // Leaving the editor: the validator rates "-", "e" and "." intermediate,
    // so the editor's own finishing signal would never come for them.
    bool eventFilter(QObject* watched, QEvent* event) override;

    QPointer<QLineEdit> m_editor;
    // Owned by the editor.
    QPointer<CRefusedKeys> m_refused;
};

class CDoubleTableItem : public CFxPropDoubleTableItem
{
    Q_OBJECT

public:
    enum EditType { Never = 0, OnTyping = 1, WhenCurrent = 2, Always = 3 };

    CDoubleTableItem(int precision, QTableWidget* table, EditType editType, bool nonNegative);

    void CreateValidator() override;
    void TextChangedImpl(const QString& text) override;
    void LostFocusImpl() override;
    void setEnabled(bool enabled);
    int precision() const { return m_precision; }

private:
    bool m_nonNegative;
    int m_precision;
};

class CPropertyTableColorItem : public QObject, public QTableWidgetItem
{
    Q_OBJECT

public:
    enum EditType { Never = 0, OnTyping = 1, WhenCurrent = 2, Always = 3 };

    CPropertyTableColorItem(QTableWidget* table, EditType editType, const QColor& colour);

    void paint(QPainter* painter);
    void changeColor(const QColor& colour) { m_colour = colour; }
    QColor color() const { return m_colour; }

private:
    QColor m_colour;
};

class CPropertyTable : public CFxTableWidget
{
    Q_OBJECT

public:
    CPropertyTable(int count, const float* values, QWidget* parent, bool fixedFirstLevels);

    int InitRows(int count, const float* values);
    // The number of levels; the values only when count matches it.
    int getLevel(int& count, float* values);
    void deleteTableRow(int row);
    void removeTableRow(int row);
    void ChangeTableRow(int row, const QString& text);

public slots:
    void textChanged(const QString& text);

private slots:
    void itemClickedSlot(QTableWidgetItem* item);

private:
    void setUpRow(int row);
    int levels() const { return rowCount() - 1; }

    int m_count = 0;
    std::vector<float> m_values;
    bool m_initialising = false;
    bool m_fixedFirst;
};

class CPropertyTableColor : public CFxTableWidget
{
    Q_OBJECT

public:
    CPropertyTableColor(int count, const float* values, const QColor* colours, const QColor& defaultColour,
                        int precision, QWidget* parent, const char* name, bool keepOne, bool nonNegative);

    int InitRows(int count, const float* values, const QColor* colours);
    int changeValue(int, const float* values);
    int getLevel(int count, float* values);
    int getLevelColor(int count, QColor* colours);
    void setColorToAllLevels(const QColor& colour);
    void deleteTableRow(int row);
    void removeTableRow(int row);
    void ChangeTableRow(int row, const QString& text);

public slots:
    void textChanged(const QString& text);

private slots:
    void itemDoubleClickedSlot(QTableWidgetItem* item);
    void itemClickedSlot(QTableWidgetItem* item);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setUpRow(int row, const QColor& colour);
    void grow(int row, bool giveDefaultColour);
    void shrink(int row);
    int levels() const { return rowCount() - 1; }
    CPropertyTableColorItem* colourItem(int row) const;

    bool m_keepOne;
    bool m_nonNegative;
    int m_count = 0;
    QColor m_defaultColour;
    bool m_initialising = false;
    int m_precision;
};
