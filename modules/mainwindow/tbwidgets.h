// The widgets the tool-bar service makes for its records once it works in a
// main window: a tool bar, a button that reports its press, a combo box that
// reports a choice. Each carries the id of its record.
#pragma once

#include <QComboBox>
#include <QStringList>
#include <QToolBar>
#include <QToolButton>

class CMainToolBar;
class QIcon;

class CTBToolBar : public QToolBar
{
    Q_OBJECT

public:
    CTBToolBar(int id, QWidget* parent);
    int id() const { return m_id; }

private:
    int m_id;
};

class CTBToolButton : public QToolButton
{
    Q_OBJECT

public:
    // Adds itself to the tool bar.
    CTBToolButton(CMainToolBar* service, const QIcon& icon, const QString& toolTip, const QString& statusTip,
                  QToolBar* toolBar);
    int id() const { return m_id; }
    void setId(int id) { m_id = id; }

public slots:
    void pressToolButton();

private:
    CMainToolBar* m_service;
    int m_id = -1;
};

class CTBComboBox : public QComboBox
{
    Q_OBJECT

public:
    // Adds itself to the tool bar.
    CTBComboBox(CMainToolBar* service, bool editable, QToolBar* toolBar);
    int id() const { return m_id; }
    void setId(int id) { m_id = id; }
    QSize sizeHint() const override;

    // Each text with the given number of leading spaces.
    void addItemsWithSpacing(const QStringList& texts, int spaces);
    QString currentTextWithoutSpaceing() const;

public slots:
    void activatedTB(int index);

private:
    CMainToolBar* m_service;
    int m_id = -1;
};
