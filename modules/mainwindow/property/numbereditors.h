// The editors of real numbers, points in time and fonts.
#pragma once

#include "modules/mainwindow/property/propertyitem.h"

#include <QDateTime>
#include <QFont>

class CFxPropertyComboBox;
class CFxPropertyDateEdit;
class CFxPropertyTimeEdit;
class CRefusedKeys;
class QComboBox;
class QDoubleValidator;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QVBoxLayout;
struct PROPERTY_DOUBLE_VALUE;
struct PROPERTY_DATETIME_VALUE;
struct PROPERTY_FONT_VALUE;

// Q_OBJECT is needed for the two slots declared below; the date and font editors declare no slots
// and do without it.
class CPropertyDoubleItem : public CPropertyItem
{
    Q_OBJECT

public:
    CPropertyDoubleItem(CPropertyGroup* group, PROPERTY* item);
    ~CPropertyDoubleItem() override;
    void GetItem() override;
    void SetItem(PROPERTY* item) override;
    // The empty body also keeps the base class's version from running, so a skin change passes
    // this editor by.
    void ApplySkinData() override {}
    // CPropertiesWidget::editor() takes the first widget of this list as the item's editor, so the
    // order of the entries matters, and an empty list makes that look-up return null.
    std::vector<QWidget*> GetChildrenWidgets() const override;

    // The text with the default locale's decimal point.
    static QString FixStringToLocale(const QString& text);
    // A value as the editor shows it for a precision (-1: six significant
    // digits, shorter notation).
    static QString DisplayText(double value, int precision);
    // These accessors hand out the editor's own objects, not copies: a change made through them
    // acts on the live field.
    QLineEdit* lineEdit() const { return m_edit; }
    QDoubleValidator* validator() const { return m_validator; }
    CRefusedKeys* refusedKeys() const { return m_refused; }

protected slots:
    void OnTextChanged();
    void OnTextChanged1(const QString& text);

private:
    void paintField(Qt::GlobalColor colour);

    // The record type is only forward-declared here, so code that reads its fields has to include
    // its definition.
    PROPERTY_DOUBLE_VALUE* m_value;
    QLabel* m_label;
    QLineEdit* m_edit;
    QDoubleValidator* m_validator;
    CRefusedKeys* m_refused;
    QWidget* m_container;
    QHBoxLayout* m_layout;
};

// One point in time is spread over two widgets, one for the date and one for the time, so code
// that reads or sets the moment has to deal with both.
class CPropertyDateTimeItem : public CPropertyItem
{
public:
    CPropertyDateTimeItem(CPropertyGroup* group, PROPERTY* item);
    ~CPropertyDateTimeItem() override;
    void GetItem() override;
    void SetItem(PROPERTY* item) override;
    void ApplySkinData() override {}
    std::vector<QWidget*> GetChildrenWidgets() const override;
    void SetDateTime(const QDateTime& moment);

    CFxPropertyDateEdit* dateEdit() const { return m_date; }
    CFxPropertyTimeEdit* timeEdit() const { return m_time; }

private:
    PROPERTY_DATETIME_VALUE* m_value;
    CFxPropertyDateEdit* m_date;
    CFxPropertyTimeEdit* m_time;
    QLabel* m_label;
};

class CPropertyFontItem : public CPropertyItem
{
public:
    CPropertyFontItem(CPropertyGroup* group, PROPERTY* item);
    ~CPropertyFontItem() override;
    void GetItem() override;
    void SetItem(PROPERTY* item) override;
    void ApplySkinData() override {}
    std::vector<QWidget*> GetChildrenWidgets() const override;

    // Static, so it needs no font editor; the QComboBox parameter accepts any class derived from
    // it.
    static void SetCurrentIndex(QComboBox* box, const QString& text);
    void SetCurrentFontSettings(const QFont& font);
    CFxPropertyComboBox* familyBox() const { return m_family; }
    CFxPropertyComboBox* sizeBox() const { return m_size; }

private:
    QFont storedFont() const;

    PROPERTY_FONT_VALUE* m_value;
    QLabel* m_label;
    CFxPropertyComboBox* m_family;
    CFxPropertyComboBox* m_size;
    QWidget* m_container;
    QHBoxLayout* m_row;
    QVBoxLayout* m_layout;
};
