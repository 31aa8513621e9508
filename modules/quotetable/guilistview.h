// The quote grid of a table window: one row per instrument with its
// provider, display name and latest price; rises and falls coloured for a
// moment and marked with arrows; rows added from the workspace, drops, the
// Insert key with its picker, or from the first provider's list; the
// dealing actions of a row; the settings page, skin, saved state and print.
#pragma once

#include "modkit/records/componentrecords.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/records/propertyrecords.h"

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <QTreeWidget>

#include <functional>
#include <vector>

class CGUIListViewItem;
class CInstrunment;
class CMyComboBox;
class CTableModule;
class CTableWidget;
class CTrading;
class CXMLWorkData;
class QMenu;
class QPagedPaintDevice;
class QTableWidget;
class QTimer;

class CGUIListView : public QTreeWidget
{
    Q_OBJECT

public:
    CGUIListView(CTableWidget* parent, const char* name, Qt::WindowFlags flags);
    ~CGUIListView() override;

    // Runs a context menu and answers the chosen action; tests replace it.
    static std::function<QAction*(QMenu* menu, const QPoint& position)>& menuRunner();

    // Prices and rows.
    void writeData(CInstrunment* instrument, const QString& quoteType);
    void showData(CGUIListViewItem* row, CInstrunment* instrument, const QString& quoteType);
    static QString getDataToString(float value, int digits);
    int getDataToString(CGUIListViewItem* row, int column, float value, float previous);
    CGUIListViewItem* addRow(QTreeWidgetItem* after);
    QTreeWidgetItem* GetLastItemForAdd() const;
    void addLastRowValue(const QString& provider, const QString& exName);
    void dropRowValue(const QPoint& position, const QString& provider, const QString& exName);
    QTreeWidgetItem* getItemForDrop(const QPoint& position) const;
    bool IsDropToItself(const QPoint& position) const;
    void deleteDragRow();
    void clearDragRow();
    void startQuarneRows();
    // After a list refresh: rows whose instrument the registry no longer
    // lists go; a grid left without instruments is filled again.
    void refreshRows();
    void closeRow(QTreeWidgetItem* row);
    void closeAllRows();
    // The last row becomes the empty row: an instrument the provider list put
    // there is dropped with its subscription, not merely hidden.
    void emptyLastRow();
    // Shares the height (at most 330 px) among the rows; rows that would be
    // lower than their text keep its height and the view scrolls.
    void resizeRows(int height);
    void resizeColumn(int width);
    // The text's line height and a pixel above and below it.
    int minimumRowHeight() const;
    void updateItems();
    int instrumentRowCount() const;

    // Columns.
    void setColumnsData();
    void addColumns();
    void showColumns();
    void showColumn(int column);
    void hideColumn(int column);
    void sortColumn(const std::vector<int>& order);
    void setDefaultColor();
    QString columnText(int column) const;
    int getColumnPost() const { return m_postColumn; }
    int getColumnVal() const { return m_instrumentColumn; }
    void getListPost(QStringList& list) const { list = m_posts; }
    QTreeWidgetItem* findItem(const QString& text, int column) const;
    const QFont* fontTable() const { return &m_tableFont; }
    QRect itemRect(QTreeWidgetItem* row, int column) const;
    QRect headerRect(QTreeWidgetItem* row, int column) const;
    QTreeWidgetItem* firstChild() const { return topLevelItem(0); }
    QTreeWidgetItem* lastItem() const { return topLevelItemCount() ? topLevelItem(topLevelItemCount() - 1) : nullptr; }
    QTreeWidgetItem* nextSibling(QTreeWidgetItem* row) const;
    CGUIListViewItem* row(int index) const;

    // Picker.
    void showComboVal(QTreeWidgetItem* row, int column);
    void prepareCombobox(CMyComboBox* picker, QTreeWidgetItem* row, int column);
    void getListInstruments(QTreeWidgetItem* row, QStringList& list) const;
    void changeComboInstrument(const QString& text);
    void hideComboVal();
    void hideAllComboBox();
    CMyComboBox* picker() const { return m_picker; }
    QTreeWidgetItem* pickerRow() const { return m_pickerRow; }

    // Settings and skin.
    void InitDefaultProperty();
    void initPropertyTable();
    void setProperty();
    void changeColorProperty() { setProperty(); }
    void ApplyPropertyPage(PROPERTY_CHANGE* change);
    void setParamTable();
    void applayColorProperty() { setParamTable(); }
    void showPropertyColumn();
    void InitPropertyColumn();
    void getPropertyColumn();
    void changeSkinData(const mwiSkinDate* skin);
    static QColor GetRgbValue(const QString& text);
    CXMLWorkData* getSkinsXml(const QString& path);
    void saveSkinsXml(CXMLWorkData* data);
    void clearProperty();
    QTableWidget* columnEditor() const;
    int showEmptyRowGroup() const { return m_groupWindow; }
    int showEmptyRowItem() const { return m_itemShowEmpty; }
    int saveDefaultGroup() const { return m_groupDefault; }
    int saveDefaultItem() const { return m_itemSaveDefault; }

    // Saved state and printing.
    void Serialize(CXMLWorkData* data, bool load);
    void getStartParam();
    void setStartParam();
    // One text a print put on paper, and its page (from 0).
    struct PrintedText
    {
        int page;
        QPoint at;
        QString text;
    };
    void printTable();
    // Prints onto a printer that is set up; answers the texts in print order.
    std::vector<PrintedText> printTo(QPagedPaintDevice& printer);

    // Dealing actions.
    void AttShowPageFromMain(const QString& exName);
    void setMenuDealing(QTreeWidgetItem* row);
    void addInListDealing(CTrading* account, int commandId, int kind);
    CTrading* findDealing(int commandId) const;
    void clearListDealing();
    void clearListAccount();
    void updateTunnelColomns() {}
    void setCorridor(bool on) { m_corridor = on; }

    // Values for the other parts and the tests.
    bool showEmptyRow() const { return m_showEmptyRow; }
    bool serializing() const { return m_serializing; }
    const QColor& backgroundColour() const { return m_background; }
    const QColor& fontColour() const { return m_fontColour; }
    const QColor& riseColour() const { return m_rise; }
    const QColor& fallColour() const { return m_fall; }
    const QColor& riseFontColour() const { return m_riseFont; }
    const QColor& fallFontColour() const { return m_fallFont; }
    const QFont& headerFont() const { return m_headerFont; }
    bool columnVisible(int column) const { return valid(column) && m_visible[size_t(column)]; }
    bool columnArrow(int column) const { return valid(column) && m_arrow[size_t(column)]; }
    bool columnIllumination(int column) const { return valid(column) && m_illum[size_t(column)]; }
    void setColumnSwitches(int column, bool visible, bool arrow, bool illumination);
    QTimer* highlightTimer() const { return m_timer; }
    CTableWidget* window() const { return m_window; }
    CTableModule* module() const { return m_module; }

public slots:
    void ListItemActivated(QTreeWidgetItem* item, int column);
    void stopIllumination();
    void indexHeaderChange(int logical, int oldIndex, int newIndex);
    void sizeHeaderChange(int logical, int oldSize, int newSize);
    void valueVScrollBarChanged(int value) { m_vScroll = value; }
    void valueHScrollBarChanged(int value) { m_hScroll = value; }
    void pressItemMenu(QAction* action);

protected:
    void updateGeometries() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    bool valid(int column) const { return column >= 0 && size_t(column) < m_visible.size(); }
    bool onePost() const { return m_posts.size() == 1; }
    void notifyMain(const char* text);
    void reshowItem(PROPERTY* item);
    void fetchAccounts();
    QTreeWidgetItem* rowAt(const QPoint& position) const;
    void readColumns(CXMLWorkData* table, std::vector<int>& order);
    void writeColumns(CXMLWorkData* table);
    void readLooks(CXMLWorkData* table);
    void writeLooks(CXMLWorkData* table);
    void sendDeal(void* module, void* session, const QString& quoteName, const QString& post);

    CTableWidget* m_window;
    CTableModule* m_module;
    QStringList m_headers;
    QStringList m_posts;
    int m_postColumn = 0;
    int m_instrumentColumn = 1;
    std::vector<unsigned char> m_visible;
    std::vector<unsigned char> m_arrow;
    std::vector<unsigned char> m_illum;
    QColor m_background, m_fontColour, m_rise, m_fall, m_riseFont, m_fallFont;
    QColor m_oddRow{255, 255, 255};
    QColor m_evenRow{242, 245, 247};
    QFont m_tableFont;
    QFont m_headerFont;
    bool m_showEmptyRow = true;
    static constexpr int RowPadding = 1;
    // The height last shared among the rows (-1: none yet), and whether the
    // rows are higher than the view and scroll.
    int m_rowsHeight = -1;
    bool m_rowsScroll = false;
    int m_rowCounter = 1;
    bool m_serializing = false;
    // While a load shows and hides its columns: the rows are laid out once, at its end.
    bool m_layoutHeld = false;
    QTimer* m_timer = nullptr;
    CMyComboBox* m_picker = nullptr;
    QTreeWidgetItem* m_pickerRow = nullptr;
    bool m_dragActive = false;
    QTreeWidgetItem* m_dragRow = nullptr;
    int m_vScroll = 0;
    int m_hScroll = 0;
    std::vector<CTrading*> m_accountCopies;
    std::vector<CTrading*> m_menuEntries;
    bool m_corridor = false;
    mwiSkinCommonData m_common;
    // Lives in the property page, which the main window deletes with its page.
    QPointer<QTableWidget> m_editor;
    int m_groupWindow = -1, m_itemBackground = -1, m_itemFont = -1, m_itemFontColour = -1, m_itemShowEmpty = -1;
    int m_groupHeader = -1, m_itemHeaderFont = -1;
    int m_groupIllum = -1, m_itemRise = -1, m_itemFall = -1, m_itemRiseFont = -1, m_itemFallFont = -1;
    int m_groupColumns = -1, m_itemColumns = -1;
    int m_groupDefault = -1, m_itemSaveDefault = -1;
};
