/*
 * Shows pattern names in a list and records the picked ones as the user clicks. The constructor
 * makes the rows, each click adds or removes a name in m_selected, and OK or a double-click
 * accepts the dialog.
 */
#include "modules/chart/dialogs/autochartistdialog.h"

#include "modkit/records/mainwindowrecords.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/window/graphwidget.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

CAutoChartistDialog::CAutoChartistDialog(CVGraphWidget* parent, const INDICATOR_DESCRIPTION_LIST* list)
    : QDialog(parent, Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint), m_list(new QTreeWidget(this))
{
    setModal(true);
    setWindowTitle(QStringLiteral("Select Pattern..."));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    m_list->setColumnCount(1);
    m_list->setHeaderLabels(QStringList() << QStringLiteral("Name"));
    m_list->setSelectionMode(QAbstractItemView::MultiSelection);
    m_list->setRootIsDecorated(false);
    if (list && list->items && list->count > 0) {
        // The name is a fixed array that may be full and then has no closing zero, so the scan
        // stops at the array's size as well as at a zero. Taken from the type, the limit follows
        // any change of the array. An array holding A, B, 0 gives length 2.
        const int capacity = int(sizeof(list->items[0].name) / sizeof(list->items[0].name[0]));
        for (int i = 0; i < list->count; ++i) {
            const unsigned short* name = list->items[i].name;
            int length = 0;
            while (length < capacity && name[length])
                ++length;
            auto* item = new QTreeWidgetItem(m_list);
            // The explicit length keeps fromUtf16() from searching for a terminator beyond the
            // array.
            item->setText(0, QString::fromUtf16(reinterpret_cast<const char16_t*>(name), length));
            item->setTextAlignment(0, Qt::AlignLeft);
        }
    }
    layout->addWidget(m_list);
    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(5, 5, 5, 5);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    const CVGraphModule* module = GetGraphModule();
    QString cancelText = module ? module->tr("C0007Cancel") : QString();
    // No module, an empty text or the bare key all count as untranslated and give the English
    // word.
    if (cancelText.isEmpty() || cancelText == QLatin1String("C0007Cancel"))
        cancelText = QStringLiteral("Cancel");
    auto* cancel = new QPushButton(cancelText, this);
    buttons->addWidget(ok, 0, Qt::AlignHCenter);
    buttons->addWidget(cancel, 2, Qt::AlignRight);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_list, &QTreeWidget::itemClicked, this, &CAutoChartistDialog::OnSelectionChanged);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &CAutoChartistDialog::OnDoubleClicked);
}

CAutoChartistDialog::~CAutoChartistDialog()
{
    // The list is also a child of the dialog; deleting it here takes it out of the children, so
    // QWidget's destructor does not delete it again.
    delete m_list;
}

void CAutoChartistDialog::OnSelectionChanged(QTreeWidgetItem* item, int)
{
    if (!item)
        return;
    const QString name = item->text(0);
    // The view has toggled the row before it reports the click, so isSelected() is already the new
    // state.
    if (item->isSelected())
        m_selected.append(name);
    else
        m_selected.removeAll(name);
}

void CAutoChartistDialog::OnDoubleClicked(QTreeWidgetItem*, int)
{
    // The first click of the pair has already gone through OnSelectionChanged(), so m_selected is
    // up to date.
    accept();
}
