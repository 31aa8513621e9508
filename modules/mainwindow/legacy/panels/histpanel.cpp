/*
 * Builds a small tool bar and runs the request for quote history over a chosen range. The request
 * asks the core how many series a set of objects uses, then fetches their names and handles into
 * arrays of that size. A modal dialog shows them and returns the range, after which the core gets
 * either one message per selected series or one message for the whole set. Everything sent to the
 * core by this code is preceded by a check that the module can send. The arrays belong to the
 * running call and the core only borrows their addresses.
 */
#include "modules/mainwindow/legacy/panels/histpanel.h"

#include "modules/mainwindow/legacy/dialogs/myreloadhist.h"
#include "modules/mainwindow/legacy/layout/legacyseams.h"

#include "modkit/gui/dialogprovider.h"
#include "modkit/module/module.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/dparecords.h"

#include <QIcon>
#include <QMainWindow>
#include <QPointer>
#include <QToolButton>

#include <cstring>
#include <new>
#include <vector>

namespace {
QToolButton* panelButton(QToolBar* bar, const char* icon, const char* tip)
{
    auto* button = new QToolButton(bar);
    button->setIcon(QIcon(QString::fromLatin1(icon)));
    button->setToolTip(legacy::text(tip));
    button->setStatusTip(QString());
    button->setFixedWidth(22);
    return button;
}

// False while there is no module or it has no callback to send through; the callers then return
// without a message.
bool canSend()
{
    const CModule* module = GetModule();
    return module && module->SendCallback();
}

// Deletes the dialog on every way out, unless its parent took it along.
class DialogOnHeap
{
public:
    // The dialog sits behind a QPointer, which turns null when its parent deletes it. The
    // destructor then deletes a null pointer, which does nothing, and a second delete cannot
    // happen. Copying is barred because two holders would delete the same dialog.
    explicit DialogOnHeap(CMyReloadHist* dialog) : m_dialog(dialog) {}
    ~DialogOnHeap() { delete m_dialog.data(); }
    DialogOnHeap(const DialogOnHeap&) = delete;
    DialogOnHeap& operator=(const DialogOnHeap&) = delete;
    // Both access operators need a living dialog; test the holder first whenever an event loop has
    // run in between.
    CMyReloadHist* operator->() const { return m_dialog.data(); }
    CMyReloadHist& operator*() const { return *m_dialog; }
    explicit operator bool() const { return !m_dialog.isNull(); }

private:
    QPointer<CMyReloadHist> m_dialog;
};
} // namespace

CHistPanel::CHistPanel(QMainWindow* mainWindow, const char* name) : QToolBar(mainWindow), m_mainWindow(mainWindow)
{
    setObjectName(QString::fromLatin1(name ? name : ""));
    m_component = panelButton(this, ":/histSelect.png", "M0182");
    addWidget(m_component);
    connect(m_component, &QToolButton::clicked, this, &CHistPanel::allDataInComponent);
    addSeparator();
    m_sheet = panelButton(this, ":/histComp.png", "M0183");
    addWidget(m_sheet);
    connect(m_sheet, &QToolButton::clicked, this, &CHistPanel::allComponent);
    testEnablePanel();
}

void CHistPanel::testEnablePanel()
{
    m_component->setEnabled(true);
    m_sheet->setEnabled(true);
}

// Returns 0 when nothing can be sent, so callers cannot tell that case from a set without series.
int CHistPanel::getCountDpa(coreListObjectSystem& objects)
{
    int32_t count = 0;
    if (canSend())
        legacy::send(legacy::core(), CORE_GET_COUNT_DPA, reinterpret_cast<intptr_t>(&objects),
                     reinterpret_cast<intptr_t>(&count));
    return count;
}

// The objects are used again after the dialog closes, so the caller must keep them alive through
// the whole modal loop.
void CHistPanel::getHistData(coreListObjectSystem& objects, const QString& title)
{
    if (!canSend())
        return;
    coreListNames names;
    std::memset(&names, 0, sizeof(names));
    // The first pass writes the number straight into the capacity field, which then tells the
    // second pass how many slots there are. With 12 series, both arrays get 12 entries.
    legacy::send(legacy::core(), CORE_GET_COUNT_DPA, reinterpret_cast<intptr_t>(&objects),
                 reinterpret_cast<intptr_t>(&names.capacity));
    if (names.capacity <= 0)
        return;
    std::vector<coreNameInstrument> instruments;
    std::vector<void*> handles;
    try {
        instruments.resize(size_t(names.capacity));
        handles.assign(size_t(names.capacity), nullptr);
    } catch (const std::bad_alloc&) {
        // Too large a count ends the call quietly, before the dialog is made.
        return;
    }
    std::memset(instruments.data(), 0, instruments.size() * sizeof(coreNameInstrument));
    names.instruments = instruments.data();
    names.handles = handles.data();
    legacy::send(legacy::core(), CORE_GET_LIST_DPA, reinterpret_cast<intptr_t>(&objects),
                 reinterpret_cast<intptr_t>(&names));
    // The core writes into the arrays as they were given; the count it
    // holds is not trusted beyond them.
    names.capacity = int32_t(instruments.size());
    // On the heap and watched: the main window owns it as its child and may
    // go, with this panel, while the dialog's loop runs (the program ends).
    const QPointer<CHistPanel> self(this);
    const DialogOnHeap dialog(new CMyReloadHist(title, m_mainWindow, nullptr, false, Qt::WindowFlags()));
    dialog->createListItems(&names);
    const int result = fx::Dialogs().execDialog(*dialog);
    // The loop may have destroyed the panel and the dialog, so both are tested before the dialog
    // is read again. A cancelled dialog sends nothing.
    if (!self || !dialog || result != QDialog::Accepted)
        return;
    coreDataRequest request;
    std::memset(&request, 0, sizeof(request));
    request.from = int32_t(dialog->startTime());
    request.to = int32_t(dialog->endTime());
    request.count = 0;
    request.tag = 2;
    if (dialog->listFlag() == 1) {
        // The selection is handed back through the same record, and the loop reads that many
        // entries from the front of the local arrays. With 5 series and a capacity of 3
        // afterwards, entries 0 to 2 are sent. The second bound keeps a larger number inside the
        // arrays.
        dialog->getSelectedListItems(&names);
        for (int i = 0; i < names.capacity && i < int(instruments.size()); ++i) {
            request.instrument = instruments[size_t(i)];
            legacy::send(legacy::core(), CORE_UPDATE_HIST_DATA, reinterpret_cast<intptr_t>(handles[size_t(i)]),
                         reinterpret_cast<intptr_t>(&request));
        }
    } else {
        // Any other flag leaves the choice of series to the core, which gets the objects
        // themselves; the instrument in the request stays zeroed.
        legacy::send(legacy::core(), CORE_GET_HIST_DATA, reinterpret_cast<intptr_t>(&objects),
                     reinterpret_cast<intptr_t>(&request));
    }
}
