/*
 * Lists an area's layers with a last row for a new one, and turns the picked row into a layer
 * index. Run() is the whole question in one call: it builds the dialog, runs its loop and hands
 * back the choice. The number in a row's first column carries the choice, written by the
 * constructor as index plus one and read back by OnSelectionChanged(). m_nLayer starts as the
 * given layer, so OK without a click returns that one.
 */
#include "modules/chart/dialogs/chooselayerdialog.h"

#include "modkit/gui/dialogprovider.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/window/graphwidget.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>

#include <memory>
#include <new>

namespace {
// Without an area or a module the key itself is shown, so the dialog can be built for a null area.
QString text(const CVGraphArea* area, const char* key)
{
    const CVGraphModule* module = area ? area->GetModule() : nullptr;
    return module ? module->tr(key) : QString::fromLatin1(key);
}
} // namespace

CChooseLayerDialog::CChooseLayerDialog(CVGraphArea* area, int selectedLayer, const QString& subject)
    : QDialog(area ? static_cast<QWidget*>(area->window()) : nullptr,
              Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint),
      m_nLayer(selectedLayer), m_nLayerCount(area ? area->GetLayerCount() : 0)
{
    setModal(true);
    resize(400, 200);
    QString title = text(area, "G0059");
    if (!subject.isEmpty())
        title += " " + text(area, "C0019For") + " " + subject;
    setWindowTitle(title);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(5, 5, 5, 5);
    m_pTree = new QTreeWidget(this);
    m_pTree->setColumnCount(4);
    m_pTree->setHeaderLabels({text(area, "#"), text(area, "C0028Name"), text(area, "G0055"), text(area, "G0050")});
    const int widths[] = {40, 80, 60, 200};
    for (int i = 0; i < 4; ++i)
        m_pTree->setColumnWidth(i, widths[i]);
    m_pTree->setSortingEnabled(false);
    m_pTree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pTree->setAllColumnsShowFocus(true);
    m_pTree->setRootIsDecorated(false);
    column->addWidget(m_pTree);
    // Only a failed allocation is caught, and it is logged. The list is already in place by then,
    // so a double-click can still accept and Escape can still reject.
    try {
        auto* row = new QHBoxLayout();
        row->setContentsMargins(5, 5, 5, 5);
        auto* ok = new QPushButton(QStringLiteral("OK"), this);
        auto* cancel = new QPushButton(text(area, "C0007Cancel"), this);
        row->addWidget(ok, 0, Qt::AlignCenter);
        row->addWidget(cancel, 2, Qt::AlignRight);
        column->addLayout(row);
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    } catch (const std::bad_alloc& failure) {
        if (CVGraphModule* module = area ? area->GetModule() : nullptr)
            module->logText(QString::fromLatin1(failure.what()) + "|ChooseLayerDialog|109");
    }

    const int count = area ? area->GetLayerCount() : 0;
    std::vector<CVPrimitive*> shown;
    // Runs from the highest index down: three layers give rows numbered 3, 2, 1, followed by 4 for
    // the new layer.
    for (int i = count - 1; i >= 0; --i) {
        CVGraphLayer* layer = area->LayerAt(i);
        QString sources;
        if (CVGraphWidget* window = area->window()) {
            window->GetLayerPrimitives(layer, shown, false);
            for (CVPrimitive* primitive : shown) {
                // The caption is read only after this, so a primitive that has none yet gets the
                // chance to form it.
                if (primitive->caption.isEmpty())
                    primitive->SyncInternalData();
                sources += primitive->caption + " ";
            }
        }
        // Index 0 is labelled right and index 1 left; any further layer leaves the column empty.
        const QString scale = i == 0 ? text(area, "C0032Right") : i == 1 ? text(area, "C0023Left") : QString();
        // The first column comes from the position i and is parsed later, so it must stay a plain
        // number. The second shows the layer's own index and is for display only.
        auto* item = new QTreeWidgetItem(m_pTree, {QString::number(i + 1),
                                                   text(area, "G0034") + " " + QString::number(layer->GetIndex() + 1),
                                                   scale, sources});
        if (i == selectedLayer)
            m_pTree->setCurrentItem(item);
    }
    // Its number is one above the layer count, which is how OnSelectionChanged() recognises it.
    auto* fresh = new QTreeWidgetItem(m_pTree, {QString::number(count + 1), "<" + text(area, "G0047") + ">"});
    if (selectedLayer == -1)
        m_pTree->setCurrentItem(fresh);
    connect(m_pTree, &QTreeWidget::itemClicked, this, &CChooseLayerDialog::OnSelectionChanged);
    connect(m_pTree, &QTreeWidget::itemDoubleClicked, this, &CChooseLayerDialog::OnDoubleClicked);

    // Centred over the area.
    if (area && area->window()) {
        // The area's rectangle is taken relative to the window, so the window's global origin is
        // added. With origin 100, left 50, area width 600 and dialog width 400, x is 100 + 50 +
        // 300 - 200 = 250.
        const QPoint origin = area->window()->mapToGlobal(QPoint(0, 0));
        move(origin.x() + area->rect.left() + area->rect.width() / 2 - width() / 2,
             origin.y() + area->rect.top() + area->rect.height() / 2 - height() / 2);
    }
}

CChooseLayerDialog::~CChooseLayerDialog()
{
    // Deleting a child removes it from the dialog's children, so it is not freed a second time.
    delete m_pTree;
}

void CChooseLayerDialog::OnSelectionChanged(QTreeWidgetItem* item, int)
{
    // No item means a new layer, the same as the last row.
    if (!item) {
        m_nLayer = -1;
        return;
    }
    // With three layers, row 2 gives index 1, while row 4 gives 3, which equals m_nLayerCount and
    // becomes -1.
    m_nLayer = item->text(0).toInt() - 1;
    if (m_nLayer == m_nLayerCount)
        m_nLayer = -1;
}

void CChooseLayerDialog::OnDoubleClicked(QTreeWidgetItem* item, int column)
{
    // Takes the double-clicked row before closing, so the result is that row whatever was chosen
    // earlier.
    OnSelectionChanged(item, column);
    accept();
}

bool CChooseLayerDialog::Run(CVGraphArea* area, int selectedLayer, const QString& subject, int& chosen)
{
    // On the heap, its window watched: a window deleted during the dialog's
    // loop deletes its child dialog (a stack object would be deleted twice)
    // and the area with it.
    CVGraphWidget* const owner = area ? area->window() : nullptr;
    const QPointer<CVGraphWidget> window(owner);
    QPointer<CChooseLayerDialog> dialog(new CChooseLayerDialog(area, selectedLayer, subject));
    const int result = fx::Dialogs().execDialog(*dialog);
    // The window took the dialog with it: there is nothing left to free, and the answer counts as
    // a cancel.
    if (!dialog)
        return false;
    // Ownership starts only after the null test; from here each return deletes the dialog.
    const std::unique_ptr<CChooseLayerDialog> owned(dialog.data());
    // An area that went while the dialog was open has no layer to choose.
    if (owner && (!window || window->FindArea(area) < 0))
        return false;
    if (result != QDialog::Accepted)
        return false;
    // Written only on acceptance; on each false return the caller's value stays as it was.
    chosen = owned->m_nLayer;
    return true;
}
