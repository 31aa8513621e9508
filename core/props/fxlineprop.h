// The line editor: the output lines of an indicator by name, and the colour,
// pen style and width that the user sets on the selected ones together.
#pragma once

#include "modkit/records/dparecords.h"

#include <QComboBox>
#include <QSpinBox>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace coreprop {

class CEditTypeShow;

// A row of the list: copies of one line's name record and display words.
class CNameViewItem : public QTreeWidgetItem
{
public:
    CNameViewItem(QTreeWidget* tree, const fxDataPointArray* line);
    void setLine(const fxDataPointArray* line);

    coreNameInstrument name;
    coreTypeShow show;
};

class CLineListView : public QTreeWidget
{
    Q_OBJECT
public:
    explicit CLineListView(QWidget* parent = nullptr) : QTreeWidget(parent) {}
};

// The colour swatch; a click opens the colour question.
class CColorPreviewFrame : public QWidget
{
    Q_OBJECT
public:
    explicit CColorPreviewFrame(QWidget* parent);
    QRgb color() const { return m_color; }
    // Paints the widget's background in the colour of word 1 of the display
    // words.
    static void showColor(QWidget* widget, const coreTypeShow& show);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QWidget* m_owner;
    QRgb m_color = 0xFFFFFFFF;
};

// The five pen styles, codes 1 (solid) to 5 (dash-dot-dot).
class CListTypeLine : public QComboBox
{
    Q_OBJECT
public:
    CListTypeLine(int code, QWidget* parent, const char* name = nullptr);
    explicit CListTypeLine(QWidget* owner, const char* name = nullptr);
    void fillTypes();
    int currentType() const;
    void setCurrentType(int code);

public slots:
    void changeActivate(int index);

private:
    void build(int code, const char* name);

    QWidget* m_owner;
    int m_codes[5] = {1, 2, 3, 4, 5};
};

class CSpinBox : public QSpinBox
{
    Q_OBJECT
public:
    CSpinBox(int minimum, int maximum, int step, QWidget* parent, const char* name = nullptr);

signals:
    void changeSpinText(int value);

public slots:
    void textIsChanged(const QString& text);
};

class CFxLineProp : public QWidget
{
    Q_OBJECT
public:
    // Throws when the copy of the line pointers cannot be made.
    CFxLineProp(CEditTypeShow* owner, fxDataPointArray** lines, int count, QWidget* host, const char* name = nullptr,
                void* flags = nullptr);
    ~CFxLineProp() override;

    void copyMemo(fxDataPointArray** lines, int count);
    // Copies every row's display words into its line; true when a colour,
    // pen style or width differed.
    bool writeBack();
    void refreshItems();
    void Refresh();
    void fillList();
    void showSelected(bool includeFirst);
    // 1: pen style and width; 0: colour; 3: colour and pen style.
    void applyToSelected(int mode);
    void compareSelected(bool& colourDiffers, bool& styleOrWidthDiffers, bool& otherDiffers) const;
    // The editor that made the widget is gone.
    void ownerGone() { m_owner = nullptr; }

    CColorPreviewFrame* swatch() const { return m_swatch; }
    CListTypeLine* typeBox() const { return m_typePen; }
    CSpinBox* widthBox() const { return m_width; }
    CLineListView* lineList() const { return m_listLine; }

public slots:
    void changeSelection();
    void valueChangedSpin(int value);
    void valueChangeText(int value);
    void borderChanged(const QString& text);
    void languageChange();

protected:
    void changeEvent(QEvent* event) override;

private:
    QList<CNameViewItem*> selectedRows(bool includeFirst) const;

    CEditTypeShow* m_owner;
    CColorPreviewFrame* m_swatch = nullptr;
    QLabel* m_labelColor = nullptr;
    CListTypeLine* m_typePen = nullptr;
    QLabel* m_labelTypeLine = nullptr;
    QLabel* m_labelWidth = nullptr;
    CSpinBox* m_width = nullptr;
    CLineListView* m_listLine = nullptr;
    QVBoxLayout* m_layout = nullptr;
    QHBoxLayout* m_rows[3] = {};
    fxDataPointArray** m_lines = nullptr;
    int m_count = 0;
};

} // namespace coreprop
