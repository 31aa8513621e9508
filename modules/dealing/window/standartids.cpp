#include "modules/dealing/window/standartids.h"

#include "modkit/records/componentrecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/dparecords.h"
#include "modkit/records/interfacenames.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/records/propertyrecords.h"
#include "modkit/records/quoterecords.h"
#include "modkit/records/xmlrecords.h"
#include "modkit/settings/xmlworkdata.h"
#include "modules/dealing/idsmodule.h"
#include "modules/dealing/modalseam.h"
#include "modules/dealing/model/instrument.h"
#include "modules/dealing/protocol/idslog.h"
#include "modules/dealing/window/widgetidsstandart.h"

#include <QApplication>
#include <QBuffer>
#include <QByteArray>
#include <QDialog>
#include <QPixmap>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>

static void initComponentResources()
{
    Q_INIT_RESOURCE(dealing);
}

namespace {
// Whether a page's own loop runs over that widget; a page without a parent
// may be any dialog's.
bool pageRunsUnder(const QWidget* widget)
{
    for (const QDialog* page : dealing::runningModals()) {
        const QWidget* above = page->parentWidget();
        if (!above)
            return true;
        for (; above; above = above->parentWidget())
            if (above == widget)
                return true;
    }
    return false;
}

// Words of a request name widgets by address; only a widget this
// application still has is taken.
QWidget* liveWidget(intptr_t word)
{
    auto* widget = reinterpret_cast<QWidget*>(word);
    if (!widget)
        return nullptr;
    return QApplication::allWidgets().contains(widget) ? widget : nullptr;
}

QWidget* asWidget(CIDSWidget* entry)
{
    return dynamic_cast<QWidget*>(entry);
}

// The component's icon as the main window stores it: a PNG file's bytes.
const QByteArray& iconBytes()
{
    static const QByteArray bytes = [] {
        initComponentResources();
        QByteArray out;
        QPixmap picture(QStringLiteral(":/zezedev.png"));
        if (picture.isNull())
            return out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        return out;
    }();
    return bytes;
}

// The icon goes only into a buffer that exists and holds it; otherwise the
// caller keeps its capacity word and gets the name alone.
void copyIcon(void* buffer, int32_t& capacity)
{
    const QByteArray& bytes = iconBytes();
    if (!buffer || bytes.isEmpty() || capacity < bytes.size())
        return;
    capacity = int32_t(bytes.size());
    std::memcpy(buffer, bytes.constData(), size_t(bytes.size()));
}
} // namespace

CIWindowComponent::CIWindowComponent() = default;

CIWindowComponent::~CIWindowComponent() = default;

void CIWindowComponent::inicParameters(FX_MESSAGE_CALLBACK send, FX_MESSAGE_CALLBACK post, void* core, void* self)
{
    m_send = send;
    m_post = post;
    m_core = core;
    m_self = self;
}

void CIWindowComponent::DeleteAll()
{
    std::vector<CIDSWidget*> widgets;
    widgets.swap(m_live);
    m_liveWindows.clear();
    m_widgets.clear();
    for (CIDSWidget* widget : widgets) {
        try {
            delete widget;
        } catch (...) {
            dealproto::LogMessage(QStringLiteral("Unknown throw in <CIWindowComponent::DeleteAll>"), 0);
        }
    }
}

CIDSWidget* CIWindowComponent::find(const void* widget) const
{
    if (!widget)
        return nullptr;
    for (size_t i = 0; i < m_liveWindows.size(); ++i)
        if (static_cast<const void*>(m_liveWindows[i]) == widget)
            return m_live[i];
    return nullptr;
}

void CIWindowComponent::forget(const void* widget)
{
    for (size_t i = 0; i < m_liveWindows.size(); ++i) {
        if (static_cast<const void*>(m_liveWindows[i]) != widget)
            continue;
        CIDSWidget* entry = m_live[i];
        m_widgets.erase(std::remove(m_widgets.begin(), m_widgets.end(), entry), m_widgets.end());
        m_live.erase(m_live.begin() + std::ptrdiff_t(i));
        m_liveWindows.erase(m_liveWindows.begin() + std::ptrdiff_t(i));
        return;
    }
}

int CIWindowComponent::CreateObjInterface(CREATEWINDOWCOMPONENT* record)
{
    if (!record)
        return 1;
    CIDSWidget* widget = CreateWidget(liveWidget(record->parentWindow), liveWidget(record->clientWindow));
    if (!widget) {
        // No widget for that frame: an empty entry that every walk skips.
        m_widgets.push_back(nullptr);
        record->component = nullptr;
        return 0;
    }
    if (std::find(m_widgets.begin(), m_widgets.end(), widget) == m_widgets.end()) {
        m_widgets.push_back(widget);
        m_live.push_back(widget);
        m_liveWindows.push_back(asWidget(widget));
    }
    record->component = asWidget(widget);
    return 0;
}

int CIWindowComponent::ApplyProperty(const PROPERTY_CHANGE* change)
{
    if (!change)
        return 1;
    if (!change->object)
        return 0;
    if (CIDSWidget* widget = find(change->object))
        widget->applyProperty(change->page, change->apply);
    return 0;
}

int CIWindowComponent::saveLoadReQuest(void* widget, coreSzNode* node, int load)
{
    CIDSWidget* entry = find(widget);
    if (!entry)
        return 1;
    std::unique_ptr<CXMLWorkData> data;
    try {
        data = std::make_unique<CXMLWorkData>(m_core, node ? node->document : nullptr, node ? node->node : nullptr,
                                              m_send);
    } catch (const std::exception& e) {
        idsLog().addMessage(QStringLiteral("Error in <CIWindowComponent::saveLoadReQuest>"), 0);
        idsLog().addMessage(QString::fromLocal8Bit(e.what()), 0);
        throw;
    }
    entry->Serialize(data.get(), load);
    return 0;
}

int CIWindowComponent::ReceiveMessageWrap(void*, int message, FX_WPARAM wparam, FX_LPARAM lparam)
{
    try {
        switch (message) {
        case CORE_LOAD_REQUEST:
            return saveLoadReQuest(reinterpret_cast<void*>(wparam), reinterpret_cast<coreSzNode*>(lparam), 1);
        case CORE_SAVE_REQUEST:
            return saveLoadReQuest(reinterpret_cast<void*>(wparam), reinterpret_cast<coreSzNode*>(lparam), 0);
        case MWI_TEST_PROXY:
            if (m_module)
                m_module->DoProxyConnect(reinterpret_cast<mwiTesProxy*>(wparam));
            return 0;
        case FXTR_UPDATE_QUOTE:
            if (m_module && m_module->isRunning())
                ChangeQuote(reinterpret_cast<void*>(wparam), reinterpret_cast<const fxtrUpdateQuote*>(lparam));
            return 0;
        case CORE_CHANGE_CONNECT:
            // Taken whenever it comes: a loss only ever stops showing a price as live.
            ChangeConnect(reinterpret_cast<void*>(wparam), reinterpret_cast<const coreStateConnect*>(lparam));
            return 0;
        case FX_WINDOWCOMPONENT_GET_NAME:
            getInterfaceNameComponent(reinterpret_cast<nameComponent*>(wparam));
            return 0;
        case FX_WINDOWCOMPONENT_CREATE:
            return CreateObjInterface(reinterpret_cast<CREATEWINDOWCOMPONENT*>(wparam));
        case FX_WINDOWCOMPONENT_DELETE:
            DeleteObject(reinterpret_cast<void*>(wparam));
            return 0;
        case FX_WINDOWCOMPONENT_RESIZE:
            Resize(reinterpret_cast<void*>(wparam));
            return 0;
        case FX_WINDOWCOMPONENT_SHOW:
            Show(reinterpret_cast<void*>(wparam));
            return 0;
        case FX_WINDOWCOMPONENT_GET_STATE:
            if (auto* state = reinterpret_cast<int32_t*>(wparam))
                *state = 0;
            return 0;
        case FX_WINDOWCOMPONENT_GET_UNAME:
            getUnicodeNameComponent(reinterpret_cast<fxwcNameCompUnicode*>(wparam));
            return 0;
        case PROPERTY_CHANGE_DATA:
            return ApplyProperty(reinterpret_cast<const PROPERTY_CHANGE*>(wparam));
        default:
            return 0;
        }
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <CIWindowComponent::ReceiveMessageWrap>"), 0);
        return 1;
    }
}

void* CStandartIds::CreateIdsInterface(CIdsModule& module)
{
    m_module = &module;
    m_handle = module.RegisterInterface(iface::WindowComponent, iface::OwnerTolmar, iface::DealingComponent, this);
    return m_handle;
}

// The frame's widget and its client area both have to be ours; the dealing
// widget lives in the frame, as the main window lays out its host.
CIDSWidget* CStandartIds::CreateWidget(QWidget* host, QWidget* client)
{
    if (!host || !client)
        return nullptr;
    auto* widget = new CWidgetIdsStandart(host);
    // A frame that goes first takes its widget with it: the entry goes too.
    if (!m_watch)
        m_watch = std::make_unique<QObject>();
    QObject::connect(widget, &QObject::destroyed, m_watch.get(),
                     [this](QObject* gone) { forget(static_cast<QWidget*>(gone)); });
    widget->setGeometry(host->rect());
    widget->show();
    return widget;
}

void CStandartIds::Resize(void* component)
{
    QWidget* widget = asWidget(find(component));
    if (!widget)
        return;
    if (QWidget* host = widget->parentWidget())
        widget->setGeometry(host->rect());
}

void CStandartIds::Show(void* component)
{
    if (QWidget* widget = asWidget(find(component)))
        widget->setVisible(true);
}

void CStandartIds::DeleteObject(void* component)
{
    CIDSWidget* widget = find(component);
    if (!widget)
        return;
    forget(component);
    QWidget* window = asWidget(widget);
    if (window && pageRunsUnder(window)) {
        // The page's callers are on the stack below its loop: the dialog
        // that runs it and the session handling the packet that opened it.
        // The window leaves its frame now and goes once no page runs over it.
        window->hide();
        window->setParent(nullptr);
        auto* watch = new QObject(window);
        QObject::connect(
            &dealing::ModalPages::instance(), &dealing::ModalPages::pageEnded, watch,
            [window] {
                if (!pageRunsUnder(window))
                    window->deleteLater();
            },
            Qt::QueuedConnection);
        return;
    }
    delete widget;
}

void CStandartIds::ReConnect()
{
    for (CIDSWidget* widget : std::vector<CIDSWidget*>(m_live))
        widget->ReConnect();
}

void CStandartIds::ExitGM()
{
    for (CIDSWidget* widget : std::vector<CIDSWidget*>(m_live))
        widget->ExitGM();
}

void CStandartIds::ChangeQuote(void* object, const fxtrUpdateQuote* quote)
{
    if (!object || !quote)
        return;
    for (CIDSWidget* widget : m_live) {
        if (!widget->isMyLasValObj(object))
            continue;
        auto* value = static_cast<CLastValueForInstr*>(object);
        value->SetQuote(quote->candle);
        widget->ChangeQuote(value->instrument());
        return;
    }
}

// A lost feed leaves the instrument's price not live until its next quote;
// everything shown from it is redrawn as after a quote. Data that flows
// again brings no price by itself.
void CStandartIds::ChangeConnect(void* object, const coreStateConnect* state)
{
    if (!object || !state || state->lost == 0)
        return;
    for (CIDSWidget* widget : m_live) {
        if (!widget->isMyLasValObj(object))
            continue;
        auto* value = static_cast<CLastValueForInstr*>(object);
        value->FeedLost();
        widget->ChangeQuote(value->instrument());
        return;
    }
}

void CStandartIds::getInterfaceNameComponent(nameComponent* name)
{
    if (!name)
        return;
    static const char text[] = "Ids quarne";
    std::memset(name->name, 0, sizeof(name->name));
    std::memcpy(name->name, text, sizeof(text));
    name->word = 0;
    copyIcon(name->picture, name->size);
}

void CStandartIds::getUnicodeNameComponent(fxwcNameCompUnicode* name)
{
    if (!name)
        return;
    std::memset(name->name, 0, sizeof(name->name));
    name->word = 0;
    // No English text is registered: the language files name the component.
    const QString text = m_module ? m_module->tr("QF0125") : QString();
    const int n = std::min(int(text.size()), 500);
    std::memcpy(name->name, text.utf16(), size_t(n) * 2);
    copyIcon(name->picture, name->size);
}
