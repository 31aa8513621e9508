// The form of the configurations dialog: its widgets, places and
// connections. The behaviour lives in CMyConfigDialog.
#pragma once

#include <QDialog>
#include <QTreeWidget>

class QComboBox;
class QEvent;
class QGroupBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QWidget;

// The configuration tree: a row of the configuration the next start loads is
// drawn in red.
class CTreeWidget : public QTreeWidget
{
    Q_OBJECT
public:
    explicit CTreeWidget(QWidget* parent = nullptr) : QTreeWidget(parent) {}

protected:
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class ConfigDialog : public QDialog
{
    Q_OBJECT
public:
    ConfigDialog(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                 Qt::WindowFlags flags = Qt::WindowFlags());

    QLabel* LabelTitle;
    QTabWidget* tabWidget;
    QWidget* Widget8;
    CTreeWidget* listConfig;
    QPushButton* m_qbAddConfig;
    QPushButton* m_qbEditConfig;
    QPushButton* SetAcvate;
    QPushButton* m_qbDelConfig;
    QWidget* Widget9;
    QGroupBox* buttonGroup3;
    QComboBox* comboBox3;
    QTreeWidget* listViewItems;
    QPushButton* m_qbAddItem;
    QPushButton* m_qbDelItem;
    QWidget* Layout1;
    QPushButton* buttonHelp;
    QPushButton* buttonOk;
    QPushButton* buttonCancel;

    // The form does nothing of its own: a child's signal that arrives while
    // the dialog is being destroyed lands here.
public slots:
    virtual void changeConfig(const QString&) {}
    virtual void EditConfig() {}
    virtual void DeleteConfig() {}
    virtual void AddModule() {}
    virtual void OkExit() {}
    virtual void DeleteModule() {}
    virtual void changeModulePos(QTreeWidgetItem*, int) {}
    virtual void SetNextLoadConfig() {}
    virtual void changeConfigPos(QTreeWidgetItem*, int) {}
    virtual void AddConfig() {}
    virtual void CancelExit() {}
    virtual void showHelp() {}

protected slots:
    virtual void languageChange();

protected:
    void changeEvent(QEvent* event) override;
};
