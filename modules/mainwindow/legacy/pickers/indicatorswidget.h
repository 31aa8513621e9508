// The indicator picker: what the indicator providers of one interface type
// offer, filtered by a name fragment, beside the user's own My list; the
// chosen entry goes to the chart of the focused frame.
#pragma once

#include <QFrame>
#include <QTabWidget>

#include <vector>

class CXMLWorkData;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class fastFindBox;
class indicatorsWidget;
class listIndicators;
class listUserIndicators;
struct INDICATOR_DESCRIPTION_LIST;

// Owns the two lists of one interface type. Both are filled in the constructor and emptied and
// refilled whenever the filter changes.
class indicatorTab : public QTabWidget
{
    Q_OBJECT

public:
    indicatorTab(QWidget* mainWindow, indicatorsWidget* picker, const QString& type, QWidget* parent = nullptr,
                 const char* name = nullptr);
    ~indicatorTab() override;

    void addIndicator();
    void Serialize(CXMLWorkData* node, int mode);
    void AddPage(const QString& title, listIndicators* list);
    void createSubscribeLists();
    // Reorders the array in place and leaves it as it is when there are fewer than two handles or
    // no match.
    void setFirsPlaceInterface(void** handles, int count);
    void createListSource(bool);
    void createListTemplates();
    void createListTemplates(const QString& folder);
    static bool isStrInFiltr(const QString& name, const QString& filter);
    void reBuildList();

    listIndicators* allList() const { return m_all; }
    listUserIndicators* myList() const { return m_my; }
    const QString& type() const { return m_type; }

public slots:
    // Receives the text of the filter box and catches whatever the rebuild throws.
    void setFiltrSignal(const QString& filter);

private:
    // The providers of an interface type in provider order; empty when none.
    std::vector<void*> providers(const char* type);

    indicatorsWidget* m_picker;
    QWidget* m_mainWindow;
    // Always added as a page, so the tab widget deletes it.
    listIndicators* m_all;
    listUserIndicators* m_my;
    // Sent to the core as the interface name, and compared to choose titles, file names and the
    // list that templates go to.
    QString m_type;
    // Applied while the lists are being filled, so a new value shows only after a rebuild.
    QString m_filter;
};

// Frame around filter box, tab and button. It has no layout for the scroll area, which resizeEvent
// therefore sizes by hand.
class indicatorsWidget : public QFrame
{
    Q_OBJECT

public:
    indicatorsWidget(QWidget* mainWindow, const QString& type, QWidget* parent = nullptr, const char* name = nullptr,
                     Qt::WindowFlags flags = Qt::WindowFlags());

    void Serialize(CXMLWorkData* node, int mode);
    void createIdicatorForSplithFrame(INDICATOR_DESCRIPTION_LIST& list);
    // The height taken by filter box and button, with their spacing and margins, but without the
    // tab.
    int getHeightWOInterval() const { return m_reserved; }

    indicatorTab* pages() const { return m_tab; }
    fastFindBox* filterBox() const { return m_filter; }
    QPushButton* addButton() const { return m_add; }
    QScrollArea* scrollArea() const { return m_scroll; }

public slots:
    void clickedAdd();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_mainWindow;
    QScrollArea* m_scroll;
    QWidget* m_inner;
    QVBoxLayout* m_layout;
    fastFindBox* m_filter;
    indicatorTab* m_tab;
    QPushButton* m_add;
    // Stays as computed in the constructor; resizeEvent subtracts it to find the height of the
    // tab.
    int m_reserved = 0;
};
