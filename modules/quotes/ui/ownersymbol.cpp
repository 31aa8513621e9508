/*
 * Offers a list of names to pick from, with a check box that enables the choice. The widgets feed
 * m_name and m_mark through CopyResult, and GetData reads those stored values, not the widgets.
 * The current name is left out of the list, so it must be set before the list is built.
 */
#include "modules/quotes/ui/ownersymbol.h"

#include <QAbstractItemView>
#include <QScrollBar>

COwnerSymbol::COwnerSymbol(const QString& name, NameSource names, const QString& enableText, QWidget* parent,
                           const char* objectName, Qt::WindowFlags flags)
    : QWidget(parent, flags), m_names(std::move(names)), m_name(name)
{
    if (objectName)
        setObjectName(QString::fromLatin1(objectName));
    m_combo = new QComboBox(this);
    m_combo->setEditable(false);
    m_combo->setGeometry(2, 8, 200, 20);
    m_combo->view()->verticalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
    m_box = new QCheckBox(enableText, this);
    m_box->setGeometry(2, 30, 200, 20);
    connect(m_combo, &QComboBox::textActivated, this, &COwnerSymbol::activatedText);
    connect(m_box, &QCheckBox::stateChanged, this, &COwnerSymbol::stateChangedText);
    m_box->setChecked(m_mark);
    m_combo->setEnabled(m_box->isChecked());
    resize(minimumSizeHint().expandedTo(QSize(170, 96)));
    createListTypeData();
    testEnabledData();
}

void COwnerSymbol::GetData(bool& mark, QString& name) const
{
    mark = m_mark;
    name = m_name;
}

void COwnerSymbol::testEnabledData()
{
    m_combo->setEnabled(m_box->isChecked());
}

void COwnerSymbol::ClearEnabled()
{
    m_mark = false;
    testEnabledData();
}

void COwnerSymbol::CopyResult()
{
    m_name = m_combo->currentText();
    m_mark = m_box->isChecked();
}

void COwnerSymbol::activatedText(const QString&)
{
    // textActivated comes only from a user's choice, so filling the combo does not change m_name.
    // Until a copy happens, GetData returns the name that was passed in, though the combo shows
    // another.
    CopyResult();
}

void COwnerSymbol::stateChangedText(int)
{
    // Toggling the box also takes over the text the combo shows at that moment.
    CopyResult();
    testEnabledData();
}

void COwnerSymbol::ReCreateListName(const QString& name)
{
    m_name = name;
    m_combo->clear();
    createListTypeData();
    testEnabledData();
    ClearEnabled();
}

void COwnerSymbol::createListTypeData()
{
    QStringList list;
    // An empty name source gives an empty list.
    CreateListExistName(list, m_name, m_names ? m_names() : QStringList());
    m_combo->addItems(list);
}

// Keeps the source order and drops repeats: names A, B, A, C with name B give A, C when list
// starts empty.
void COwnerSymbol::CreateListExistName(QStringList& list, const QString& name, const QStringList& names)
{
    for (const QString& candidate : names)
        if (candidate != name && !list.contains(candidate))
            list << candidate;
}
