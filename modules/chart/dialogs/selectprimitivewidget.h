// The data-source picker: the small modal dialog in which the user names
// the series of a chart window that a new indicator or a template goes on.
// It makes nothing itself; the window's slots read the chosen series.
#pragma once

#include <QDialog>
#include <QPushButton>
#include <QString>

#include <vector>

class CVGraphWidget;
class CVPrimitive;
class QComboBox;
class QLabel;
struct coreNameInstrument;
class CSelectPrimitiveWidget;

namespace gui {
// The picker's buttons take the mouse and a key of their own: Return or
// Enter on Cancel, Space on Help (Return or Enter there is the picker's own,
// the selection).
class Button : public QPushButton
{
public:
    Button(const QString& text, CSelectPrimitiveWidget* owner);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    CSelectPrimitiveWidget* m_owner;
};
class ButtonHelp : public Button
{
public:
    using Button::Button;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
class ButtonCancel : public Button
{
public:
    using Button::Button;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
} // namespace gui

class CSelectPrimitiveWidget : public QDialog
{
    Q_OBJECT

public:
    // The text argument is accepted and not used; the instrument record chooses the first row.
    CSelectPrimitiveWidget(CVGraphWidget* window, const QString& title, const QString& objectName, void* dataHandle,
                           const QString& text, const coreNameInstrument* instrument, bool templateMode);

    void FillListBox(const coreNameInstrument* instrument);
    // The series of the current row; null without one.
    CVPrimitive* GetCurrentPrimitive() const;
    // The layers call it for each series under the mouse; the row stays.
    void SelectPrimitiveInCombo(CVPrimitive*) {}
    void Cancel();

    const QString& objectNameText() const { return m_objectName; }
    void* dataHandle() const { return m_dataHandle; }
    bool templateMode() const { return m_templateMode; }
    QComboBox* sourceList() const { return m_sourceList; }
    QLabel* messageLabel() const { return m_message; }
    QPushButton* selectButton() const { return m_select; }
    gui::ButtonHelp* helpButton() const { return m_help; }
    gui::ButtonCancel* cancelButton() const { return m_cancel; }

public slots:
    void OnHelp();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void confirm();

    CVGraphWidget* m_window;
    QString m_objectName;
    QString m_title;
    std::vector<CVPrimitive*> m_primitives; // row k shows m_primitives[k]
    QComboBox* m_sourceList = nullptr;
    void* m_dataHandle;
    QLabel* m_message = nullptr;
    QLabel* m_caption = nullptr;
    gui::ButtonHelp* m_help = nullptr;
    QPushButton* m_select = nullptr;
    gui::ButtonCancel* m_cancel = nullptr;
    bool m_templateMode;
};
