/*
 * Builds a fixed-size dialog with a title label, two tabs (configurations and modules) and a row
 * of Help, OK and Cancel. The constructor creates the widgets at set places, connects their
 * signals to virtual slots that are empty in this class, and sets the texts last through
 * languageChange. A derived class gives the dialog its behaviour by overriding those slots.
 * changeEvent calls languageChange again when the application's language changes, so texts belong
 * there and not in the constructor.
 */
#include "core/config/configdialog.h"

#include "modkit/ui/desktophelpers.h"

#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSpacerItem>
#include <QTabWidget>


namespace {
void setUpTree(QTreeWidget* tree)
{
    tree->setColumnCount(2);
    // With sorting on, a row moves to its sorted place as soon as it is inserted or its name
    // changes, so a row's index says nothing about the order of insertion.
    tree->setSortingEnabled(true);
    tree->sortByColumn(0, Qt::AscendingOrder);
    tree->setRootIsDecorated(false);
    tree->setFrameShape(QFrame::Box);
    tree->setFrameShadow(QFrame::Plain);
    // Header clicks would let the user sort by another column; without them the rows stay ordered
    // by name.
    tree->header()->setSectionsClickable(false);
    // Names get the room; the version fits in what is left.
    tree->setColumnWidth(0, 290);
}
} // namespace

// The caller's flags are added to the title bar, system menu, close button and fixed-size hints
// and cannot remove them.
ConfigDialog::ConfigDialog(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : QDialog(parent, flags | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                  Qt::MSWindowsFixedSizeDialogHint)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    setModal(modal);
    setSizeGripEnabled(true);

    LabelTitle = new QLabel(this);
    LabelTitle->setObjectName("LabelTitle");
    LabelTitle->setGeometry(11, 7, 513, 44);
    LabelTitle->setFrameShape(QFrame::StyledPanel);
    LabelTitle->setWordWrap(true);
    LabelTitle->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    // A label does not paint its own background by default; without this the yellow set below
    // would not show.
    LabelTitle->setAutoFillBackground(true);
    QPalette yellow = LabelTitle->palette();
    yellow.setColor(QPalette::All, LabelTitle->backgroundRole(), QColor(255, 255, 0));
    LabelTitle->setPalette(yellow);

    tabWidget = new QTabWidget(this);
    tabWidget->setObjectName("tabWidget");
    tabWidget->setGeometry(11, 56, 513, 306);

    Widget8 = new QWidget(tabWidget);
    Widget8->setObjectName("Widget8");
    listConfig = new CTreeWidget(Widget8);
    listConfig->setObjectName("listConfig");
    listConfig->setGeometry(4, 10, 403, 264);
    setUpTree(listConfig);
    listConfig->setAllColumnsShowFocus(true);
    // The scroll bars' own context menu is switched off, so a right click there does not open it.
    listConfig->verticalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
    listConfig->horizontalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
    m_qbAddConfig = new QPushButton(Widget8);
    m_qbAddConfig->setObjectName("m_qbAddConfig");
    m_qbAddConfig->setGeometry(415, 17, 88, 26);
    m_qbEditConfig = new QPushButton(Widget8);
    m_qbEditConfig->setObjectName("m_qbEditConfig");
    m_qbEditConfig->setGeometry(415, 49, 88, 26);
    SetAcvate = new QPushButton(Widget8);
    SetAcvate->setObjectName("SetAcvate");
    SetAcvate->setGeometry(415, 95, 88, 26);
    m_qbDelConfig = new QPushButton(Widget8);
    m_qbDelConfig->setObjectName("m_qbDelConfig");
    m_qbDelConfig->setGeometry(415, 193, 88, 26);
    // The tab gets an empty title here; languageChange finds it by its page and names it.
    tabWidget->addTab(Widget8, QString());

    Widget9 = new QWidget(tabWidget);
    Widget9->setObjectName("Widget9");
    buttonGroup3 = new QGroupBox(Widget9);
    buttonGroup3->setObjectName("buttonGroup3");
    buttonGroup3->setGeometry(4, 5, 496, 50);
    comboBox3 = new QComboBox(buttonGroup3);
    comboBox3->setObjectName("comboBox3");
    comboBox3->setGeometry(10, 19, 473, 20);
    // The user can only pick a listed entry, so changeConfig receives the text of an existing one.
    comboBox3->setEditable(false);
    listViewItems = new QTreeWidget(Widget9);
    listViewItems->setObjectName("listViewItems");
    listViewItems->setGeometry(4, 65, 407, 205);
    setUpTree(listViewItems);
    m_qbAddItem = new QPushButton(Widget9);
    m_qbAddItem->setObjectName("m_qbAddItem");
    m_qbAddItem->setGeometry(419, 83, 82, 26);
    m_qbDelItem = new QPushButton(Widget9);
    m_qbDelItem->setObjectName("m_qbDelItem");
    m_qbDelItem->setGeometry(419, 218, 82, 26);
    tabWidget->addTab(Widget9, QString());

    Layout1 = new QWidget(this);
    Layout1->setObjectName("Layout1");
    Layout1->setGeometry(11, 367, 513, 28);
    auto* row = new QHBoxLayout(Layout1);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    buttonHelp = new QPushButton(Layout1);
    buttonHelp->setObjectName("buttonHelp");
    // Help opens a page in the browser: a click or Space, never Enter.
    KeepOffEnter(buttonHelp);
    row->addWidget(buttonHelp);
    // The expanding spacer takes the free width, which keeps Help at the left and moves OK and
    // Cancel to the right.
    row->addItem(new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttonOk = new QPushButton(Layout1);
    buttonOk->setObjectName("buttonOk");
    buttonOk->setAutoDefault(true);
    // Enter presses OK unless another auto-default button, such as Cancel, has the focus.
    buttonOk->setDefault(true);
    row->addWidget(buttonOk);
    buttonCancel = new QPushButton(Layout1);
    buttonCancel->setObjectName("buttonCancel");
    buttonCancel->setAutoDefault(true);
    row->addWidget(buttonCancel);

    resize(535, 403);
    // expandedTo takes the larger value in each direction, so the size is never below 535 by 403.
    // The width fits the widgets: they start at 11 and are 513 wide, which leaves 11 at the right
    // (11 + 513 + 11 = 535).
    const QSize size = QSize(535, 403).expandedTo(minimumSizeHint());
    setFixedSize(size);

    // OK and Cancel act on the release; the click that follows closes.
    connect(buttonOk, &QPushButton::released, this, &ConfigDialog::OkExit);
    // Qt emits released before clicked, so OkExit has run by the time accept closes the dialog.
    connect(buttonOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(buttonCancel, &QPushButton::released, this, &ConfigDialog::CancelExit);
    connect(buttonCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(buttonHelp, &QPushButton::clicked, this, &ConfigDialog::showHelp);
    connect(m_qbAddConfig, &QPushButton::clicked, this, &ConfigDialog::AddConfig);
    connect(m_qbEditConfig, &QPushButton::clicked, this, &ConfigDialog::EditConfig);
    connect(SetAcvate, &QPushButton::clicked, this, &ConfigDialog::SetNextLoadConfig);
    connect(m_qbDelConfig, &QPushButton::released, this, &ConfigDialog::DeleteConfig);
    connect(m_qbAddItem, &QPushButton::clicked, this, &ConfigDialog::AddModule);
    connect(m_qbDelItem, &QPushButton::clicked, this, &ConfigDialog::DeleteModule);
    // textActivated is emitted for a choice by the user only, so filling the box from code does
    // not call changeConfig.
    connect(comboBox3, &QComboBox::textActivated, this, &ConfigDialog::changeConfig);
    // itemChanged also fires when code alters a row that is in the tree, and one click on a check
    // box can raise both signals. An override must bear being called without a click or twice in a
    // row.
    connect(listConfig, &QTreeWidget::itemChanged, this, &ConfigDialog::changeConfigPos);
    connect(listConfig, &QTreeWidget::itemClicked, this, &ConfigDialog::changeConfigPos);
    connect(listViewItems, &QTreeWidget::itemChanged, this, &ConfigDialog::changeModulePos);
    connect(listViewItems, &QTreeWidget::itemClicked, this, &ConfigDialog::changeModulePos);

    // During construction this virtual call runs the version of this class, not an override in a
    // derived one.
    languageChange();
}

void ConfigDialog::languageChange()
{
    setWindowTitle("ConfigDialog");
    buttonHelp->setText("&Help");
    // The order matters: setText replaces the shortcut with the one taken from the ampersand, so
    // F1 has to be set after it.
    buttonHelp->setShortcut(QKeySequence("F1"));
    buttonOk->setText("&OK");
    buttonCancel->setText("&Cancel");
    listConfig->setHeaderLabels({"Name", "Version"});
    listViewItems->setHeaderLabels({"Name", "Version"});
    m_qbAddConfig->setText("Add");
    m_qbEditConfig->setText("Edit");
    SetAcvate->setText("Activate");
    m_qbDelConfig->setText("Delete");
    m_qbAddItem->setText("Add");
    m_qbDelItem->setText("Delete");
    tabWidget->setTabText(tabWidget->indexOf(Widget8), "Config List");
    buttonGroup3->setTitle("List Config");
    tabWidget->setTabText(tabWidget->indexOf(Widget9), "Module List");
}

void ConfigDialog::changeEvent(QEvent* event)
{
    // The base class handles the event first; the call below then reaches an override of
    // languageChange, as the object is complete by now.
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        languageChange();
}
