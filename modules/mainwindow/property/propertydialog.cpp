/*
 * Runs one settings page as a fixed-size dialog whose edits stay in a copy until OK. The
 * constructor builds the view on that copy, tells the page's owner about it through the module's
 * callback and only then shows it. OK first collects the editors' input into the copy, then sends
 * the copy to the owner, and closes only if the owner's reply allows it. Cancel and the close
 * button both end in reject() and skip the collecting and the sending.
 */
#include "modules/mainwindow/property/propertydialog.h"

#include "modules/mainwindow/property/propertypage.h"
#include "modules/mainwindow/skinterminaldata.h"

#include "modkit/module/log.h"
#include "modkit/module/module.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/propertyrecords.h"
#include "modkit/text/unicodestring.h"

#include <QCloseEvent>
#include <QPushButton>

#include <cstring>

namespace {
QString text(const char* key, const char* english)
{
    // The English text stands in when there is no module, or when the translation comes back empty
    // or as the key itself, so a raw key never shows on a button.
    CModule* module = GetModule();
    if (!module)
        return QString::fromLatin1(english);
    const QString translated = module->tr(key);
    return translated.isEmpty() || translated == QLatin1String(key) ? QString::fromLatin1(english) : translated;
}
} // namespace

CPopertyDialog::CPopertyDialog(PROPERTY_PAGE* page, QWidget* parent)
    : QDialog(parent,
              Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                  Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName("Property");
    // Without a page there is nothing to copy or show, so construction ends here, before any child
    // widget is made.
    if (!page) {
        const char* error = "Error parameter in <CPopertyDialog::CPopertyDialog>";
        LogHelper::ShowLogInfo(LOG_SYSTEM, LOG_FATAL, error);
        throw AddIndDialogException(error);
    }
    setWindowTitle(fromUnicodeField(page->name, PROPERTY_NAME_UNITS));
    resize(231, 440);
    QPalette colours = palette();
    colours.setColor(backgroundRole(), mw::CSkinTerminalData::current().colour(mw::CMN_BACKGROUND_COLOR));
    setPalette(colours);

    m_container = new QWidget(this);
    m_container->setGeometry(5, 0, 225, 400);
    try {
        // This head is gone at the end of the block, while m_view->head() is used for as long as
        // the dialog lives: the view has to work on a head of its own.
        const CPropertyHead working(*page);
        m_view = new CPropertyPage(working, m_container);
    } catch (const std::exception& error) {
        LogHelper::ShowLogInfo(LOG_SYSTEM, LOG_FATAL, error.what());
        delete m_view;
        m_view = nullptr;
        throw;
    }
    // The owner finds the areas of its Widget items in its own page.
    m_view->head().CopyWidgetParam(*page);
    // The page is cut to 225 by 400 and h also places the buttons. A hint 300 high gives a page of
    // 295 and buttons at 300; a hint of 600 gives 395 and 400.
    const QSize hint = m_view->sizeHint();
    const int w = qMin(hint.width(), 225);
    const int h = qMin(qMax(hint.height(), 0), 400);
    m_view->resize(w, h - 5);
    m_container->resize(w, h - 5);

    CModule* module = GetModule();
    // The owner gets the copy, not its own page, and gets it before the view is shown, so whatever
    // it sets up is in place when the page appears.
    PROPERTY_PAGE& copy = m_view->head().page();
    if (module && module->SendCallback() && copy.owner.handle)
        module->SendCallback()(copy.owner.handle, PROPERTY_INIT_USER_DLG, reinterpret_cast<FX_WPARAM>(&copy), 0);
    m_view->show();

    m_ok = new QPushButton(text("C0049Ok", "OK"), this);
    m_ok->setObjectName("Ok");
    m_ok->move(17, h);
    m_ok->setDefault(true);
    m_ok->setAutoDefault(true);
    m_ok->setFocus();
    m_cancel = new QPushButton(text("C0007Cancel", "Cancel"), this);
    m_cancel->setObjectName("Cancel");
    m_cancel->move(133, h);
    connect(m_ok, &QPushButton::clicked, this, &CPopertyDialog::ButtonOk);
    connect(m_cancel, &QPushButton::clicked, this, &CPopertyDialog::ButtonCancel);
    setFixedSize(width(), h + m_ok->height() + 5);
}

CPopertyDialog::~CPopertyDialog() = default;

bool CPopertyDialog::SendMessageOk()
{
    if (!m_view)
        return false;
    CModule* module = GetModule();
    PROPERTY_PAGE& page = m_view->head().page();
    PROPERTY_CHANGE change;
    // Zeroed first, so a field not set below reaches the owner as 0 and not as stack garbage.
    std::memset(&change, 0, sizeof(change));
    change.page = &page;
    change.object = page.owner.object;
    change.apply = 1;
    change.dialog = 1;
    // With nobody to ask, the values count as accepted and OK closes the dialog.
    if (!module || !module->SendCallback())
        return true;
    module->SendCallback()(page.owner.handle, PROPERTY_CHANGE_DATA, reinterpret_cast<FX_WPARAM>(&change), 0);
    // The owner answers by writing into change during the call: 0 keeps the dialog open, and the 1
    // sent or another nonzero value lets it close.
    return change.apply != 0;
}

void CPopertyDialog::ButtonOk()
{
    // Nothing may be thrown out of a slot into Qt's event loop. After an exception accept() has
    // not run, so the dialog stays open.
    try {
        // Must come before SendMessageOk(), which sends the copy as it stands; the other way round
        // the owner would get the values from before the edits.
        if (m_view)
            m_view->GetItem();
        if (SendMessageOk())
            accept();
    } catch (...) {
        if (CModule* module = GetModule())
            module->ReportUnknownThrow("CPopertyDialog::ButtonOk");
    }
}

void CPopertyDialog::ButtonCancel()
{
    reject();
}

void CPopertyDialog::closeEvent(QCloseEvent* event)
{
    reject();
    event->accept();
}
