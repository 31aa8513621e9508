// A quote table window: the grid that fills it, the Properties button on its
// tool bar, and instruments dropped in from charts and instrument lists.
#pragma once

#include "modkit/records/componentrecords.h"
#include "modkit/records/mainwindowrecords.h"
#include "modules/chart/kit/simpleguiwidget.h"

#include <QPointer>

#include <functional>

class CGUIListView;
class CInstrunment;
class CTableModule;
class CToolButton;
class CXMLWorkData;
class QAction;

class CTableWidget : public CSimpleGUIWidget
{
    Q_OBJECT

public:
    CTableWidget(CTableModule* module, void* userData, QWidget* parent, QWidget* toolHost, const char* name,
                 Qt::WindowFlags flags);
    ~CTableWidget() override;

    // Whether a drop comes from a drag that started in this process; the
    // pointer-carrying formats are read only then. The one check of every
    // module (fx::inProcessDrop); tests replace it, since a synthetic drop
    // has no source.
    static std::function<bool(const QDropEvent* event)>& inProcessCheck();

    void Serialize(CXMLWorkData* data, bool load);
    void startQuarneRows();
    void refreshRows();
    void writeData(CInstrunment* instrument, const QString& quoteType);
    void printTable();
    void changeSkinData(const mwiSkinDate* skin);
    void ApplyPropertyPage(PROPERTY_CHANGE* change) override;
    void AddSymbol(const QString& name);

    void startDrag() { m_rowDrag = true; }
    void stopDrag() { m_rowDrag = false; }
    bool rowDrag() const { return m_rowDrag; }
    int dragKind() const { return m_dragKind; }
    void changeToolBar(const QString& path);
    void changeToolButton(const QString& ignored, const QString& path);
    void changePropertyBackground(mwiSkinCommonData colours);
    QString toolBarPicture() const { return m_toolBarPicture; }
    QString buttonPicture() const { return m_buttonPicture; }

    CGUIListView* grid() const { return m_grid; }
    CTableModule* module() const { return m_module; }
    CToolButton* propertiesButton() const;

public slots:
    void OnBnClickedPropertiesMenu();
    void OnBnClickedAddTableMenu();
    void OnQuickAddTablePressed(QAction* action);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void dropPrimitive(const QByteArray& data, const QPoint& position);
    void dropSymbolIndicator(const QByteArray& data, const QPoint& position);
    QString ownerOf(void* handle) const;

    int m_dragKind = 0;
    CGUIListView* m_grid = nullptr;
    CTableModule* m_module;
    // Owned by the tool bar it sits on, whose host may go first.
    QPointer<CToolButton> m_button;
    bool m_rowDrag = false;
    QString m_toolBarPicture;
    QString m_buttonPicture;
};
