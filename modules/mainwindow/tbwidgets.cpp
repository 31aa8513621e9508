/*
 * Widgets that turn a user's press or choice into a call on the tool-bar service, passing the id
 * set with setId. That id is -1 until then, and without a service the signal is dropped.
 */
#include "modules/mainwindow/tbwidgets.h"

#include "modules/mainwindow/maintoolbar.h"

#include <QAbstractItemView>
#include <QIcon>
#include <QScrollBar>

CTBToolBar::CTBToolBar(int id, QWidget* parent) : QToolBar(parent), m_id(id)
{
}

CTBToolButton::CTBToolButton(CMainToolBar* service, const QIcon& icon, const QString& toolTip,
                             const QString& statusTip, QToolBar* toolBar)
    : QToolButton(toolBar), m_service(service)
{
    setIcon(icon);
    setToolTip(toolTip);
    setStatusTip(statusTip);
    if (toolBar)
        toolBar->addWidget(this);
    connect(this, &QToolButton::clicked, this, &CTBToolButton::pressToolButton);
}

void CTBToolButton::pressToolButton()
{
    if (m_service)
        m_service->pressToolButton(m_id);
}

CTBComboBox::CTBComboBox(CMainToolBar* service, bool editable, QToolBar* toolBar)
    : QComboBox(toolBar), m_service(service)
{
    setEditable(editable);
    if (toolBar)
        toolBar->addWidget(this);
    // activated comes from the user's choice, even of the item already current, and not from
    // setCurrentIndex, so filling or presetting the box reports nothing.
    connect(this, QOverload<int>::of(&QComboBox::activated), this, &CTBComboBox::activatedTB);
    if (view() && view()->verticalScrollBar())
        view()->verticalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
}

QSize CTBComboBox::sizeHint() const
{
    return QSize(QComboBox::sizeHint().width(), 27);
}

void CTBComboBox::addItemsWithSpacing(const QStringList& texts, int spaces)
{
    // A negative count is taken as 0; with 2, "abc" is stored as "  abc".
    const QString lead(qMax(spaces, 0), QLatin1Char(' '));
    for (const QString& text : texts)
        addItem(lead + text);
}

QString CTBComboBox::currentTextWithoutSpaceing() const
{
    // Trims both ends, so spaces that belonged to the text itself go too.
    return currentText().trimmed();
}

void CTBComboBox::activatedTB(int index)
{
    if (m_service)
        m_service->activatedComboBox(m_id, index);
}
