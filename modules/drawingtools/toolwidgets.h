// Controls a drawing tool can place on its own property page: a colour
// sample that asks for a new colour when clicked, and a chooser of the
// candle field the tool reads.
#pragma once

#include "modules/drawingtools/datadpa.h"

#include <QColor>
#include <QComboBox>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVBoxLayout>
#include <QWidget>

class CBaseClassLS;

// The main window's colour sample of the same name is another class.
namespace lswidgets {
class CColorPreviewFrame : public QWidget
{
public:
    CColorPreviewFrame(QWidget* parent, const QColor& colour, CBaseClassLS* owner);

    void setNewColorFrame(const QColor& colour);
    QColor color() const { return m_colour; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void applyBrush();

    QColor m_colour;
    CBaseClassLS* m_owner;
};
} // namespace lswidgets

class CComboField : public QObject
{
public:
    CComboField(void* owner, int group, const QString& name, const QString& hint, fxDataPointArray* array,
                eCandleField& field, bool allowNone);
    ~CComboField() override = default;

    void initField(fxDataPointArray* array);
    void setComboList(fxDataPointArray* array, eCandleField& field, bool allowNone);
    void setField(eCandleField& field);
    eCandleField getField();
    bool SelectCurrentItem(const QString& text);
    bool SetCurrentItem(const QString& text);
    void deleteWidgetProperty();

    QComboBox* comboBox() const { return combo; }
    QWidget* frameWidget() const { return frame; }
    int itemIndex() const { return item; }

private:
    bool live() const;

    CBaseClassLS* owner;
    fxDataPointArray* array;
    // The page's host deletes these with the page: watched, never kept dangling.
    QPointer<QWidget> frame;
    QPointer<QLabel> label;
    QPointer<QComboBox> combo;
    intptr_t hostWindowId = -1;
    int item = -1;
    int group;
    QString name;
    QString hint;
    eCandleField field;
    bool allowNone;
    QStringList texts;
    QPointer<QVBoxLayout> layout;
};
