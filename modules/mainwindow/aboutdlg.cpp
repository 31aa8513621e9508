/*
 * Builds and shows the about box: logo, heading, contact text, licence text and a sortable list of
 * the loaded modules. FrmAbout creates the fixed layout with placeholder texts, and CAboutDlg then
 * fills it with what the core answers to messages sent through the module's callback. Where the
 * core gives no answer, built-in texts and a built-in picture are used. The contact text is shown
 * in a CTextBrowser that hands clicked links to the desktop's browser or mail program. The base
 * constructor must finish first, since the derived one writes into its widgets.
 */
#include "modules/mainwindow/aboutdlg.h"

#include "modules/mainwindow/mainwindowmodule.h"
#include "modules/mainwindow/mainwindowservices.h"

#include "modkit/gui/dialogprovider.h"
#include "modkit/module/module.h"
#include "modkit/records/configrecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/text/unicodestring.h"
#include "modkit/ui/desktophelpers.h"
#include "modkit/ui/fontmanager.h"

#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCodec>
#include <QTextEdit>
#include <QTreeWidget>
#include <QUrl>

#include <cstring>
#include <memory>
#include <new>

// The heading for a core that returns no company record. It ends in a line break because the
// version line is appended straight after it.
const char CAboutDlg::kHeadline[] = "<b>Trading and Technical Analysis system Vormi</b><br>";

namespace {
// Without a module the key itself is shown, so a label is not left blank.
QString text(const char* key)
{
    CModule* module = GetModule();
    return module ? module->tr(key) : QString::fromLatin1(key);
}

// Gives -1 when there is no module or no callback. The callers here ignore the result and rely on
// the 0 or null they put in the output variable beforehand.
int send(int message, FX_WPARAM wparam)
{
    CModule* module = GetModule();
    if (!module || !module->SendCallback())
        return -1;
    return module->SendCallback()(module->CoreHandle(), message, wparam, 0);
}

// A font of the given family at the module's scaled size.
QFont scaledFont(const QString& family, int points, bool scale)
{
    QFont result(family);
    CModule* module = GetModule();
    const int size = (scale && module) ? module->getFontSize(points) : points;
    // QFont needs a size above zero, so a scaled size of 0 or less falls back to the size asked
    // for.
    result.setPointSize(size > 0 ? size : points);
    return result;
}

QFont arial(const QWidget* widget)
{
    // pointSize is -1 for a font that was set in pixels; 9 points are used then.
    return scaledFont("Arial", widget->font().pointSize() > 0 ? widget->font().pointSize() : 9, true);
}

void whiteBackground(QWidget* widget)
{
    QPalette colours = widget->palette();
    // All three groups are set, so that the white does not change when the window loses focus or
    // the widget is disabled.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        colours.setColor(group, QPalette::Window, Qt::white);
        colours.setColor(group, QPalette::Base, Qt::white);
    }
    widget->setPalette(colours);
    // A plain child widget does not paint its Window colour unless this is on.
    widget->setAutoFillBackground(true);
}

// Sets fixed colours for each group, so the result does not depend on the desktop's theme. Only
// the disabled group gets grey writing, and the active group has its own midlight and link
// colours.
QPalette classicPalette()
{
    QPalette p;
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool active = group == QPalette::Active;
        const bool disabled = group == QPalette::Disabled;
        p.setColor(group, QPalette::Window, QColor(212, 208, 200));
        p.setColor(group, QPalette::Button, QColor(212, 208, 200));
        for (auto role : {QPalette::Light, QPalette::Base, QPalette::BrightText, QPalette::HighlightedText})
            p.setColor(group, role, Qt::white);
        const QColor writing = disabled ? QColor(128, 128, 128) : QColor(Qt::black);
        p.setColor(group, QPalette::WindowText, writing);
        p.setColor(group, QPalette::Text, writing);
        p.setColor(group, QPalette::ButtonText, writing);
        p.setColor(group, QPalette::Shadow, Qt::black);
        p.setColor(group, QPalette::Midlight, active ? QColor(233, 231, 227) : QColor(243, 239, 230));
        p.setColor(group, QPalette::Dark, QColor(106, 104, 100));
        p.setColor(group, QPalette::Mid, QColor(141, 138, 133));
        p.setColor(group, QPalette::Highlight, QColor(0, 0, 128));
        p.setColor(group, QPalette::Link, active ? QColor(Qt::black) : QColor(0, 0, 255));
        p.setColor(group, QPalette::LinkVisited, active ? QColor(Qt::black) : QColor(255, 0, 255));
    }
    return p;
}

// Creates a read-only white field owned by its parent. The callers change font, frame and palette
// afterwards, so those calls must stay behind this one.
QTextEdit* textField(QWidget* parent, const char* name, const QRect& place)
{
    auto* edit = new QTextEdit(parent);
    edit->setObjectName(name);
    edit->setGeometry(place);
    whiteBackground(edit);
    edit->setFont(arial(edit));
    edit->setReadOnly(true);
    return edit;
}
} // namespace

// ---- FrmAbout ------------------------------------------------------------------------

QString FrmAbout::disclaimer()
{
    return QStringLiteral(
        "This program is provided \"AS IS\", without warranty of any kind, express or implied. \n"
        "Trading currencies carries a high level of risk and may not be suitable for every investor. \n"
        "The authors are not liable for any loss arising from the use of this program.");
}

// Places everything at fixed pixel positions. The widgets are children of the dialog, so Qt
// deletes them with it. A null or empty name becomes "FrmAbout".
FrmAbout::FrmAbout(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags) : QDialog(parent, flags)
{
    setObjectName(name && *name ? QString::fromLatin1(name) : QString("FrmAbout"));
    setModal(modal);
    whiteBackground(this);

    lbListModule = new QLabel(this);
    lbListModule->setObjectName("lbListModule");
    lbListModule->setGeometry(220, 70, 190, 20);

    lEditCopyright = textField(this, "lEditCopyright", QRect(10, 323, 420, 20));
    lEditCopyright->setFrameShape(QFrame::NoFrame);
    lEditCopyright->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lEditCopyright->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lEditCopyright->setPalette(classicPalette());
    {
        QPalette p = lEditCopyright->palette();
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            p.setColor(group, QPalette::Base, Qt::white);
        lEditCopyright->setPalette(p);
    }

    txtEdCompanyProfile = textField(this, "txtEdCompanyProfile", QRect(90, 10, 430, 60));
    txtEdCompanyProfile->setFocusPolicy(Qt::NoFocus);
    txtEdCompanyProfile->setFrameShadow(QFrame::Plain);
    txtEdCompanyProfile->setFrameShape(QFrame::NoFrame);
    txtEdCompanyProfile->setLineWidth(0);
    txtEdCompanyProfile->setWordWrapMode(QTextOption::WordWrap);
    txtEdCompanyProfile->setOverwriteMode(false);

    VormiLabel = new QLabel(this);
    VormiLabel->setObjectName("VormiLabel");
    VormiLabel->setGeometry(10, 10, 60, 60);
    VormiLabel->setFont(arial(VormiLabel));
    VormiLabel->setFocusPolicy(Qt::NoFocus);
    VormiLabel->setScaledContents(true);
    VormiLabel->setFrameShape(QFrame::NoFrame);

    txtEditLicense = textField(this, "txtEditLicense", QRect(10, 263, 500, 60));
    // Passing false keeps this at 7 points, whatever size the module's scaling would give.
    txtEditLicense->setFont(scaledFont("Arial", 7, false));
    txtEditLicense->setFocusPolicy(Qt::NoFocus);
    txtEditLicense->setFrameShadow(QFrame::Plain);
    txtEditLicense->setFrameShape(QFrame::NoFrame);
    txtEditLicense->setLineWidth(0);
    txtEditLicense->setWordWrapMode(QTextOption::WordWrap);
    txtEditLicense->setOverwriteMode(true);

    // Only 2 pixels wide: the contact text that the user reads is in m_browser, which
    // initWidgetData puts at the same corner, 200 pixels wide.
    txtEdBrokerProfile = textField(this, "txtEdBrokerProfile", QRect(10, 75, 2, 177));
    txtEdBrokerProfile->setFrameShape(QFrame::NoFrame);
    txtEdBrokerProfile->setFrameShadow(QFrame::Plain);
    txtEdBrokerProfile->setLineWidth(0);
    txtEdBrokerProfile->setWordWrapMode(QTextOption::WordWrap);

    pListModules = new QTreeWidget(this);
    pListModules->setObjectName("pListModules");
    pListModules->setGeometry(220, 90, 300, 162);
    pListModules->setFont(arial(pListModules));
    pListModules->setContentsMargins(2, 2, 2, 2);
    pListModules->setFrameShape(QFrame::Box);
    pListModules->setFrameShadow(QFrame::Plain);
    pListModules->setRootIsDecorated(false);
    pListModules->horizontalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
    pListModules->verticalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
    // With sorting on, rows find their place by name as they are added, so the order in which the
    // core lists its modules does not matter.
    pListModules->setSortingEnabled(true);
    pListModules->sortByColumn(0, Qt::AscendingOrder);

    buttonOK = new QPushButton(this);
    buttonOK->setObjectName("buttonOK");
    buttonOK->setGeometry(440, 323, 82, 26);
    buttonOK->setFont(QFont("Arial"));
    buttonOK->setFocusPolicy(Qt::StrongFocus);
    buttonOK->setDefault(true);
    connect(buttonOK, &QPushButton::clicked, this, &QDialog::accept);

    // Has to come after the last widget is created, since it writes to them without checking for
    // null.
    languageChange();
    // Grows beyond 526 by 351 only if the layout hints ask for more. CAboutDlg later freezes
    // whatever size results.
    resize(QSize(526, 351).expandedTo(minimumSizeHint()));
}

// Sets the form's own texts and empties the fields that a derived dialog fills. It runs once from
// the constructor and again on each language change.
void FrmAbout::languageChange()
{
    setWindowTitle(tr("Form1"));
    lbListModule->setText(tr("List of modules:"));
    lEditCopyright->clear();
    txtEdCompanyProfile->clear();
    txtEdBrokerProfile->clear();
    txtEditLicense->setPlainText(disclaimer());
    buttonOK->setText(tr("OK"));
}

// The event still goes on to QDialog, so that Qt's own handling of it is kept.
void FrmAbout::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        languageChange();
    QDialog::changeEvent(event);
}

// ---- CTextBrowser --------------------------------------------------------------------

CTextBrowser::CTextBrowser(QWidget* parent, const char* name) : QTextBrowser(parent)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    // Stops the browser from loading a clicked link into itself; the click then only raises
    // anchorClicked, which linkBrokerClicked handles.
    setOpenLinks(false);
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QTextBrowser::anchorClicked, this, &CTextBrowser::linkBrokerClicked);
}

void CTextBrowser::openSite(const QString& address)
{
    OpenBrowser(address);
}

void CTextBrowser::openEmail(const QString& address)
{
    OpenEmail(address);
}

void CTextBrowser::linkBrokerClicked(const QUrl& url)
{
    // An exception must not pass from a slot into Qt's event loop, so it ends here and is reported
    // if there is a module.
    try {
        // A mail link carries its scheme already; the mail opener adds it.
        if (url.scheme() == QLatin1String("mailto"))
            openEmail(url.path());
        else if (url.toString().contains(QChar(64)))
            openEmail(url.toString());
        else
            openSite(url.toString());
    } catch (...) {
        if (CModule* module = GetModule())
            module->ReportUnknownThrow("CTextBrowser::linkBrokerClicked");
    }
}

// ---- CIndicatorsViewItem -------------------------------------------------------------

QString CIndicatorsViewItem::moduleText(const char* bytes, int size)
{
    // The field may be filled to its last byte with no closing zero, so the search for the end
    // stops at the field's size.
    const int length = int(strnlen(bytes, size_t(size)));
    QTextCodec::ConverterState state;
    QTextCodec* utf8 = QTextCodec::codecForName("UTF-8");
    const QString decoded = utf8->toUnicode(bytes, length, &state);
    // Plain ASCII passes as UTF-8. Cyrillic in Windows-1251 seldom does: the bytes CF F0 fail
    // because F0 cannot follow the lead byte CF, and the text is decoded again below.
    if (state.invalidChars == 0)
        return decoded;
    // Older modules write their texts in Windows-1251.
    if (QTextCodec* cyrillic = QTextCodec::codecForName("Windows-1251"))
        return cyrillic->toUnicode(bytes, length);
    // Reached only if Qt has no Windows-1251 codec. Latin-1 has a character for every byte, so
    // this step cannot fail.
    return QString::fromLatin1(bytes, length);
}

// The base constructor has already put the row into the list, which owns it from then on. A null
// record therefore leaves an empty row, not a missing one.
CIndicatorsViewItem::CIndicatorsViewItem(QTreeWidget* list, const MODULE_INFO* info) : QTreeWidgetItem(list)
{
    if (!info)
        return;
    setText(0, moduleText(info->name, int(sizeof(info->name))));
    // Versions 1, 0 and 32 give "1.0.32".
    setText(1,
            QString::asprintf("%d.%d.%d", int(info->majorVersion), int(info->middleVersion), int(info->minorVersion)));
    setText(2, QString::asprintf("%d", int(info->build)));
    setText(3, QString::asprintf("%d", int(info->coreVersion)));
    setText(4, moduleText(info->description, int(sizeof(info->description))));
    setTextAlignment(0, Qt::AlignLeft | Qt::AlignVCenter);
    for (int column = 1; column <= 3; ++column)
        setTextAlignment(column, Qt::AlignCenter);
    setTextAlignment(4, Qt::AlignLeft | Qt::AlignVCenter);
}

// ---- CAboutDlg -----------------------------------------------------------------------

CAboutDlg::CAboutDlg(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : FrmAbout(parent, name, modal,
               flags | Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::CustomizeWindowHint |
                   Qt::WindowCloseButtonHint)
{
    setModal(modal);
    // Replaces the name the base class chose: with a null name the dialog ends up with an empty
    // one, not "FrmAbout".
    setObjectName(name ? QString::fromLatin1(name) : QString());
    setWindowTitle(text("M0097"));
    SetCustomIcon();
    // Equal minimum and maximum fix the size, which suits the fixed pixel positions of the layout.
    setMinimumSize(size());
    setMaximumSize(size());

    CModule* module = GetModule();
    const QString family = module ? module->getFont(font::elementCode(5)) : QString();
    // An empty family means that no module, or no font setting, gave one; Arial is used then.
    pListModules->setFont(scaledFont(family.isEmpty() ? QString("Arial") : family, 8, true));
    // Five labels make columns 0 to 4. They must match the columns that CIndicatorsViewItem writes
    // and the column loops below.
    pListModules->setHeaderLabels(
        {text("C0028Name"), text("C0086"), QStringLiteral("Build"), text("M0099"), text("M0100")});
    QTreeWidgetItem* header = pListModules->headerItem();
    header->setTextAlignment(0, Qt::AlignLeft | Qt::AlignVCenter);
    for (int column = 1; column <= 3; ++column)
        header->setTextAlignment(column, Qt::AlignCenter);
    header->setTextAlignment(4, Qt::AlignLeft | Qt::AlignVCenter);
    pListModules->setAllColumnsShowFocus(true);
    // The rows must be there before the columns are fitted, because the fitting measures their
    // contents.
    fillModules();
    pListModules->sortByColumn(0, Qt::AscendingOrder);
    for (int column = 0; column < 5; ++column)
        pListModules->resizeColumnToContents(column);
    buttonOK->setFocus();
}

// Asks in two steps: first how many modules there are, then for their records in an array of that
// size. Without an answer the count stays 0 and the list stays empty.
void CAboutDlg::fillModules()
{
    int32_t count = 0;
    send(CORE_GET_COUNT_MODULE, reinterpret_cast<FX_WPARAM>(&count));
    // The count is another module's answer: no list for a count no program
    // can have.
    if (count <= 0 || count > 4096)
        return;
    // The nothrow form returns null when memory is short, so the box still opens, only without its
    // list.
    std::unique_ptr<MODULE_INFO[]> list(new (std::nothrow) MODULE_INFO[size_t(count)]);
    if (!list)
        return;
    // Records that the core does not fill stay zero and show as rows without a name.
    std::memset(list.get(), 0, sizeof(MODULE_INFO) * size_t(count));
    coreModuleList request;
    std::memset(&request, 0, sizeof(request));
    request.list = list.get();
    // Tells the core how many records fit, in case the number of modules has changed since the
    // count.
    request.capacity = count;
    send(CORE_GET_LIST_MODULE, reinterpret_cast<FX_WPARAM>(&request));
    // Each item copies the texts it shows, so the array can be freed on return.
    for (int i = 0; i < count; ++i)
        new CIndicatorsViewItem(pListModules, &list[size_t(i)]);
}

// Does more than its name says: it sets the logo, the version line, the heading, the contact text,
// the window title and the list's label. The records behind the two pointers stay the core's;
// nothing here frees them.
void CAboutDlg::SetCustomIcon()
{
    // Both start as null, so an unanswered message leads to the built-in text or picture.
    void* company = nullptr;
    void* icons = nullptr;
    send(CORE_GET_NAME_COMPANY, reinterpret_cast<FX_WPARAM>(&company));
    send(CORE_GET_CUSTOM_ICON, reinterpret_cast<FX_WPARAM>(&icons));
    const auto* edition = static_cast<const csmNameCompany*>(company);
    const auto* pictures = static_cast<const csmCustomIcons*>(icons);

    // A record alone is not enough: without picture data, or with a size of 0, the logo comes from
    // the program's resources.
    if (pictures && pictures->large.data && pictures->large.size > 0) {
        QPixmap logo;
        logo.loadFromData(pictures->large.data, uint(pictures->large.size), "PNG");
        VormiLabel->setPixmap(logo);
    } else {
        VormiLabel->setPixmap(QPixmap(":/biglogo.png"));
    }

    int32_t build = 0;
    send(CORE_GET_BUILD_NUMBER, reinterpret_cast<FX_WPARAM>(&build));
    const QString buildPart = QString::asprintf(" Build(%d)", int(build));
    QString configName;
    // The name comes from the main window module only; under another module type it stays empty.
    if (auto* module = dynamic_cast<CMainWindowModule*>(GetModule()))
        configName = module->services().configName();
    // Can hold several spaces in a row, for example when configName is empty. setHtml shows them
    // as one.
    m_versionLine = text("C0086") + " " + configName + " " + buildPart;

    txtEdCompanyProfile->clear();
    const QString headline =
        edition ? fromUnicodeField(edition->heading, 1024) + "<br>" : QString::fromLatin1(kHeadline);
    CModule* module = GetModule();
    const QString family = module ? module->getFont(font::elementCode(5)) : QString();
    txtEdCompanyProfile->setFont(scaledFont(family.isEmpty() ? QString("Arial") : family, 9, true));
    txtEdCompanyProfile->setHtml(headline + m_versionLine);

    txtEdBrokerProfile->clear();
    if (edition) {
        m_companyProfile = fromUnicodeField(edition->contact, 1024);
    } else {
        // The links in this text feed linkBrokerClicked: the mail link goes to openEmail, the
        // other one to openSite.
        m_companyProfile =
            QStringLiteral("<b>Brix Haven</b><br><br>1 Harbour Road, Brix Haven<br>Telephone: +1 555 0100<br>"
                           "<a href=\"mailto:support@quarneforex.invalid\">support@quarneforex.invalid</a><br>"
                           "<a href=\"http://127.0.0.1/\">http://127.0.0.1/</a>");
    }
    txtEdBrokerProfile->setHtml(m_companyProfile);

    QString title = text("M0097");
    // Appended to the translated title, with four spaces between, and only when the core named a
    // product.
    if (edition)
        title += "    " + fromUnicodeField(edition->productTitle, 255);
    setWindowTitle(title);
    lbListModule->setText(text("CO0003"));
    // Creates m_browser, so it must run before the contact text is set on the next line.
    initWidgetData();
    m_browser->setHtml(m_companyProfile);
}

void CAboutDlg::initWidgetData()
{
    // Deleting null is harmless, so the first call works as long as the member starts as null. A
    // repeated call replaces the browser and does not stack a second one on top.
    delete m_browser;
    m_browser = new CTextBrowser(this, nullptr);
    m_browser->setGeometry(10, 75, 200, 177);
    whiteBackground(m_browser);
    m_browser->setFrameShape(QFrame::NoFrame);
    m_browser->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_browser->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_browser->horizontalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
    m_browser->verticalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
    // A child created after its parent has become visible stays hidden until it is shown.
    m_browser->show();
}

void ShowAboutBox(QWidget* parent)
{
    // The box lives on this stack frame, so execDialog has to be finished with it when it returns.
    CAboutDlg box(parent, nullptr, false);
    fx::Dialogs().execDialog(box);
}
