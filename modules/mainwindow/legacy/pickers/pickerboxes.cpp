// The three boxes of the instrument picker's column.
#include "modules/mainwindow/legacy/pickers/fastfindbox.h"
#include "modules/mainwindow/legacy/pickers/listsourcedata.h"
#include "modules/mainwindow/legacy/pickers/pickerlook.h"
#include "modules/mainwindow/legacy/pickers/sourcecombobox.h"
#include "modules/mainwindow/legacy/pickers/typeshowcombobox.h"

#include "modules/mainwindow/legacy/layout/legacyseams.h"

#include "modkit/module/module.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/corerecords.h"
#include "modkit/records/quoterecords.h"

#include <QComboBox>
#include <QLineEdit>
#include <QVBoxLayout>

#include <cstring>
#include <new>
#include <vector>

namespace {
// Without a module the exception is dropped silently.
void reportThrow(const char* where)
{
    if (CModule* module = GetModule())
        module->ReportUnknownThrow(where);
}
} // namespace

sourceComboBox::sourceComboBox(QWidget* mainWindow, QWidget* grid, QWidget* parent, const char* name)
    : QGroupBox(legacy::text("C0012DataSource"), parent)
    , m_combo(new QComboBox(this))
    , m_list(new listSourceData())
    , m_mainWindow(mainWindow)
    , m_grid(grid)
{
    legacy::setWhiteFrame(this);
    setObjectName(QString::fromLatin1(name));
    setFlat(true);
    createListSource();
    // activated fires only when the user picks an item, so filling the box or setting its index
    // from code does not reach the grid.
    connect(m_combo, QOverload<int>::of(&QComboBox::activated), this, &sourceComboBox::changeActiveSource);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_combo);
    setContentsMargins(0, 11, 0, 0);
}

// m_combo is a child of this box and is deleted by Qt; the list was created without a parent.
sourceComboBox::~sourceComboBox()
{
    delete m_list;
}

// Asks the core twice: first for the number of interfaces, then for their handles in an array of
// that size. The early returns come before anything is cleared, so a failed or empty look-up
// leaves the previous list and box contents in place.
void sourceComboBox::createListSource()
{
    coreNameInterface query;
    std::memset(&query, 0, sizeof(query));
    std::strcpy(query.type, "CANDLE");
    int32_t count = 0;
    legacy::send(legacy::core(), CORE_GET_COUNT_INTERFACE, reinterpret_cast<intptr_t>(&query),
                 reinterpret_cast<intptr_t>(&count));
    if (count <= 0)
        return;
    std::vector<void*> handles;
    try {
        handles.assign(size_t(count), nullptr);
    } catch (const std::bad_alloc&) {
        return;
    }
    // word carries the capacity of the array into the call and is read back as the number of
    // handles.
    query.word = count;
    query.pointer = handles.data();
    legacy::send(legacy::core(), CORE_GET_INTERFACE, reinterpret_cast<intptr_t>(&query), 0);
    // Never read past the array: with room for 3 handles, an answer of 5 is cut to 3, and a
    // negative one becomes 0.
    const int found = int(qBound<intptr_t>(0, int32_t(query.word), count));

    // A look-up starts over: appending again would list every provider once
    // more at each refresh.
    m_list->clear();
    m_combo->clear();
    void* own = GetModule() ? GetModule()->OwnInterface() : nullptr;
    for (int i = 0; i < found; ++i) {
        void* handle = handles[size_t(i)];
        coreNameInterface names;
        std::memset(&names, 0, sizeof(names));
        legacy::send(legacy::core(), CORE_GET_NAME_INTERFACE, reinterpret_cast<intptr_t>(handle),
                     reinterpret_cast<intptr_t>(&names));
        if (!handle)
            continue;
        m_list->addSource(handle, legacy::boundedLatin(names.owner, int(sizeof(names.owner))));
        CORE_OBJECT_SYSTEM subscriber{own, handle};
        legacy::send(handle, FXTR_SUBSCRIBE_SYMBOL_LIST, reinterpret_cast<intptr_t>(&subscriber), 0);
    }
    createList(-1);
}

// Appends to whatever the box holds, so the caller must have cleared it, as createListSource does.
// An index of -1 selects the first entry.
void sourceComboBox::createList(int index)
{
    for (int i = 0; i < m_list->count(); ++i)
        m_combo->addItem((*m_list)[i]->name);
    m_combo->setCurrentIndex(qMax(index, 0));
    // Every look-up builds the list anew, so the box follows the count: a
    // provider that appears later must be choosable.
    m_combo->setEnabled(m_list->count() >= 2);
}

// An empty box has the current index -1, so this relies on the list answering an invalid position
// with null.
void* sourceComboBox::getStrSource() const
{
    const oneSourceData* entry = (*m_list)[m_combo->currentIndex()];
    return entry ? entry->handle : nullptr;
}

void* sourceComboBox::getSourceForOffset(int i) const
{
    const oneSourceData* entry = (*m_list)[i];
    return entry ? entry->handle : nullptr;
}

void sourceComboBox::changeActiveSource(int i)
{
    try {
        const oneSourceData* entry = (*m_list)[i];
        if (!entry || !entry->handle || !m_grid)
            return;
        // The direct call has finished in the grid before this returns. The method is looked up by
        // name at run time, so renaming it in the grid still compiles but the choice no longer
        // arrives.
        QMetaObject::invokeMethod(m_grid, "setSourceStr", Qt::DirectConnection, Q_ARG(void*, entry->handle),
                                  Q_ARG(bool, true));
    } catch (...) {
        reportThrow("sourceComboBox::changeActiveSource");
    }
}

typeShowComboBox::typeShowComboBox(QWidget* mainWindow, QWidget* parent, const char* name)
    : QGroupBox(legacy::text("M0119"), parent)
    , m_combo(new QComboBox(this))
    , m_mainWindow(mainWindow)
{
    legacy::setWhiteFrame(this);
    if (name)
        setObjectName(QString::fromLatin1(name));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_combo);
    setFlat(true);
    createListSource();
    createList(-1);
}

// The numbers are view types, not positions. Box and list share their order, so position 3 stands
// for view type 5.
void typeShowComboBox::createListSource()
{
    m_list.addSource(legacy::text("M0145"), 1);
    m_list.addSource(legacy::text("M0146"), 2);
    m_list.addSource(legacy::text("LS0006"), 3);
    m_list.addSource(legacy::text("M0148"), 5);
    m_list.addSource(legacy::text("M0149"), 7);
}

void typeShowComboBox::createList(int index)
{
    for (int i = 0; i < m_list.count(); ++i)
        m_combo->addItem(m_list[i]->text);
    m_combo->setCurrentIndex(qMax(index, 0));
}

// With nothing chosen, out keeps what the caller put in it, so it has to be initialised
// beforehand.
void typeShowComboBox::getCurrentDescription(INDICATOR_DESCRIPTION& out) const
{
    if (const oneTypeShowData* entry = m_list[m_combo->currentIndex()])
        out = entry->description;
}

// A type that is not in the list, such as 4, gives -1 and leaves the box without a choice.
void typeShowComboBox::UpdateCandleType(int viewType)
{
    m_combo->setCurrentIndex(m_list.findIndexByType(viewType));
}

fastFindBox::fastFindBox(QWidget* target, QWidget* parent, const char* name)
    : QGroupBox(legacy::text("M0115"), parent)
    , m_edit(new QLineEdit(this))
    , m_target(target)
{
    legacy::setWhiteFrame(this);
    if (name)
        setObjectName(QString::fromLatin1(name));
    setFlat(true);
    connect(m_edit, &QLineEdit::textChanged, this, &fastFindBox::setFilter);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_edit);
    setContentsMargins(0, 11, 0, 0);
}

// Runs for every change of the text, including one made by code, because textChanged does not tell
// them apart. Directly connected receivers of changedFilter run inside the try, so what they throw
// is reported here.
void fastFindBox::setFilter(const QString& text)
{
    try {
        emit changedFilter(text);
        // A group box hands the focus on to its line edit: typing goes on there.
        setFocus(Qt::OtherFocusReason);
    } catch (...) {
        reportThrow("fastFindBox::setFilter");
    }
}
