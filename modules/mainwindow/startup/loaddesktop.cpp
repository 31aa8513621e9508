/*
 * Runs the start window where the user picks what to load: no workspace, the last one or one from
 * the list, and in multi-user mode also whose profile to use. The constructor builds all controls,
 * fills them from the folders and leaves a first result in m_start. Clicks then only change
 * buttons and list rows until exitFromDialog turns them into m_start again and accepts. Changing
 * the profile reloads state and list, in that order, because the list code reads the names the
 * state brought. Settings documents, languages, build number and branding come from the core
 * through the module's callback.
 */
#include "modules/mainwindow/startup/loaddesktop.h"

#include "modules/mainwindow/mainwindowmodule.h"
#include "modules/mainwindow/mainwindowservices.h"
#include "modules/mainwindow/skinterminaldata.h"
#include "modules/mainwindow/startup/desktopitem.h"
#include "modules/mainwindow/startup/fxqlabel.h"
#include "modules/mainwindow/startup/fxqradiobutton.h"
#include "modules/mainwindow/startup/mynameuser.h"
#include "modules/mainwindow/startup/mypassworddlg.h"

#include "modkit/gui/dialogprovider.h"
#include "modkit/gui/picturefile.h"
#include "modkit/module/log.h"
#include "modkit/records/configrecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/xmlrecords.h"
#include "modkit/settings/inifiles.h"
#include "modkit/settings/xmlworkdata.h"
#include "modkit/text/unicodestring.h"
#include "modkit/ui/fontmanager.h"
#include "modkit/ui/desktophelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {
const QColor kSelectedArea("#F4F4EE");
const QColor kHelpYellow(255, 255, 204);
// More languages than any installation carries: a count beyond it is not
// believed.
constexpr int kMaxLanguages = 1000;

// Sets the brush for the role the widget itself uses as background. Auto fill has to be on as
// well, because a plain child widget otherwise lets its parent show through and the colour would
// not appear.
void paint(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setBrush(widget->backgroundRole(), QBrush(colour));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// Works on a copy of the current font, so family and other attributes survive. A negative weight
// means "leave the weight alone".
void pixelSize(QWidget* widget, int size, int weight = -1)
{
    QFont font = widget->font();
    font.setPixelSize(size);
    if (weight >= 0)
        font.setWeight(weight);
    widget->setFont(font);
}

// A settings document the core holds, opened and closed around one use.
class CoreDocument
{
public:
    // Without a callback, or with an empty or overlong path, the document stays null and root()
    // returns null, so a caller has to test root() and needs no other error check.
    CoreDocument(CMainWindowModule& module, const QString& path) : m_module(module)
    {
        if (!module.SendCallback() || path.isEmpty() || path.size() > fxLoadDeskTop::kMaxDocumentPath)
            return;
        coreXmlFile record;
        // The copy below moves only the characters, two bytes per UTF-16 unit, without a
        // terminator. The zero fill supplies it, and also leaves the document null if the core
        // does not set one.
        std::memset(&record, 0, sizeof(record));
        std::memcpy(record.path, path.utf16(), size_t(path.size()) * 2);
        module.SendCallback()(module.CoreHandle(), CORE_OPEN_XML, reinterpret_cast<FX_WPARAM>(&record), 0);
        m_document = record.document;
    }
    ~CoreDocument()
    {
        // The root wraps the open document, so it has to go before the core is told to close it.
        // For the same reason node objects made from root() must be destroyed before this object.
        m_root.reset();
        if (m_document)
            m_module.SendCallback()(m_module.CoreHandle(), CORE_CLOSE_XML, reinterpret_cast<FX_WPARAM>(m_document), 0);
    }
    // Made on first use and owned by this object: callers must not delete it or keep it beyond the
    // document's life.
    CXMLWorkData* root()
    {
        if (!m_document)
            return nullptr;
        if (!m_root)
            m_root.reset(new CXMLWorkData(m_module.CoreHandle(), m_document, "MainWindow", m_module.SendCallback()));
        return m_root.get();
    }

private:
    CMainWindowModule& m_module;
    void* m_document = nullptr;
    std::unique_ptr<CXMLWorkData> m_root;
};

// "*.vqd" entries of a folder, newest first, equal times by name.
QFileInfoList workspacesIn(const QString& folder)
{
    // Hidden entries and folders match too, not only plain files. Sorting is left to the code
    // below, so QDir is asked for none.
    QFileInfoList entries =
        QDir(folder).entryInfoList({"*.vqd"}, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Unsorted);
    std::stable_sort(entries.begin(), entries.end(), [](const QFileInfo& a, const QFileInfo& b) {
        const QDateTime ta = a.lastModified();
        const QDateTime tb = b.lastModified();
        // The time decides and the name only breaks ties, which keeps the order the same from one
        // run to the next. With b.vqd and a.vqd both from 10:00 and c.vqd from 12:00 the result is
        // c, a, b. Rows rely on this: without a selection, row 0 is taken.
        return ta != tb ? ta > tb : a.fileName() < b.fileName();
    });
    return entries;
}
} // namespace

// The profile list is read while the members are initialised, so build() can use it at once. The
// folders, the multi-user flag and the start choice must all be set before build(), which reads
// each of them.
fxLoadDeskTop::fxLoadDeskTop(CMainWindowModule& module, const CStartChoice& start, int status, QWidget* parent,
                             const char* name, bool modal)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::MSWindowsFixedSizeDialogHint),
      m_module(module), m_status(status), m_profiles(module.getMultiUsersPath())
{
    if (name)
        setObjectName(name);
    setModal(modal);
    m_folders = module.workFolders();
    m_multiUser = module.multiUser();
    m_start = start;
    // Kept apart from m_start because getResultState() replaces m_start.chosenName by the entry in
    // use, while testEnableWorkData() still needs the name that was asked for.
    m_askedName = start.chosenName;
    fxInitMainWindowResources();
    build();
}

fxLoadDeskTop::~fxLoadDeskTop() = default;

// Creates the controls first, then fills them, and connects the signals before the start state is
// set. Positions are fixed pixels without layouts, so a new control needs its own free place. The
// multi-user controls exist only when m_multiUser is 1.
void fxLoadDeskTop::build()
{
    m_frame = new QFrame(this);
    // One pixel above and left of the dialog, and wider than its 368 pixels, so the frame's left,
    // top and right edges fall outside the visible area. It ends at y 569 and leaves the strip
    // below, up to 605, for the buttons.
    m_frame->setGeometry(-1, -1, 375, 570);
    {
        QFont font = m_frame->font();
        font.setFamily(m_module.getFont(font::elementCode(5)));
        m_frame->setFont(font);
    }
    paint(m_frame, Qt::white);

    m_logo = new QLabel(m_frame);
    m_logo->setObjectName("LogoPlace");
    m_logo->setGeometry(11, 11, 70, 63);
    paint(m_logo, Qt::white);

    m_textLabel3 = new QLabel(versionLine(true), m_frame);
    m_textLabel3->setObjectName("textLabel3");
    m_textLabel3->setGeometry(85, 10, 280, 20);
    pixelSize(m_textLabel3, 14, 75);

    QString profileFolder;
    // Outside multi-user mode none of these controls is made, which is why later code tests the
    // pointers for null. They are children of the dialog and created after the frame, so they lie
    // on top of it.
    if (m_multiUser == 1) {
        m_textLabel4 = new QLabel(m_module.tr("M0358"), m_frame);
        m_textLabel4->setObjectName("textLabel4");
        m_textLabel4->setGeometry(85, 33, 124, 20);
        m_users = new QComboBox(this);
        m_users->setObjectName("userList");
        m_users->setGeometry(210, 32, 130, 20);
        m_newUser = new QPushButton(m_module.tr("M0352"), this);
        m_newUser->setObjectName("newUser");
        m_newUser->setGeometry(210, 55, 60, 20);
        m_changeUser = new QPushButton(m_module.tr("C0072Cnahge"), this);
        m_changeUser->setObjectName("changeUser");
        m_changeUser->setGeometry(279, 55, 60, 20);
        connect(m_newUser, &QPushButton::released, this, &fxLoadDeskTop::addUser);
        connect(m_changeUser, &QPushButton::released, this, &fxLoadDeskTop::changeUser);
        // activated comes only from the user's own choice, not from setCurrentIndex. Selecting the
        // last profile below therefore does not trigger a reload, and addUser() has to call
        // changeUserFolders() itself.
        connect(m_users, QOverload<int>::of(&QComboBox::activated), this, &fxLoadDeskTop::changeUserFolders);
        m_profiles.createComboData(*m_users);
        // Gives -1 when no profile bears exactly that name, and the combo box then keeps its
        // current row.
        const int last = m_users->findText(readLastMultiUser(), Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (last >= 0)
            m_users->setCurrentIndex(last);
        profileFolder = m_profiles.getPath(m_users->currentIndex());
    }

    m_noneArea = new QWidget(m_frame);
    m_noneArea->setObjectName("noneArea");
    m_noneArea->setGeometry(8, 80, 355, 22);
    paint(m_noneArea, kSelectedArea);
    m_noneButton = new fxQRadioButton(m_module.tr("M0003"), m_noneArea, "radioButtonNodesk");
    m_noneButton->setGeometry(2, 1, 350, 20);
    pixelSize(m_noneButton, 12);
    // The three radio buttons have different parents, so Qt's automatic exclusion cannot link
    // them. It is off for each, and the CommonRadioButton methods clear the other two by hand.
    m_noneButton->setAutoExclusive(false);
    m_noneButton->setChecked(true);

    m_lastArea = new QWidget(m_frame);
    m_lastArea->setObjectName("lastArea");
    m_lastArea->setGeometry(8, 102, 355, 128);
    paint(m_lastArea, kSelectedArea);
    m_lastButton = new fxQRadioButton(m_module.tr("M0136"), m_lastArea, "radioButton3");
    m_lastButton->setGeometry(2, 3, 350, 20);
    pixelSize(m_lastButton, 12);
    m_lastButton->setAutoExclusive(false);
    m_lastButton->setChecked(true);
    m_lastScreen = new fxQLabel(QString(), m_lastArea, "LastScreenPlace");
    m_lastScreen->setGeometry(12, 24, 161, 100);
    m_textLabel7 = new fxQLabel(m_module.tr("M0139Message"), m_lastArea, "textLabel7");
    m_textLabel7->setGeometry(180, 24, 170, 100);
    pixelSize(m_textLabel7, 10);
    paint(m_textLabel7, kHelpYellow);
    m_textLabel7->setMargin(5);
    m_textLabel7->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_textLabel7->setWordWrap(true);

    m_chosenArea = new QWidget(m_frame);
    m_chosenArea->setObjectName("chosenArea");
    m_chosenArea->setGeometry(8, 235, 355, 170);
    paint(m_chosenArea, kSelectedArea);
    m_chosenButton = new QRadioButton(m_module.tr("M0137"), m_chosenArea);
    m_chosenButton->setObjectName("radioButtonSelect");
    m_chosenButton->setGeometry(2, 3, 412, 20);
    pixelSize(m_chosenButton, 12);
    m_chosenButton->setAutoExclusive(false);
    m_list = new QListWidget(m_chosenArea);
    m_list->setObjectName("listBox1");
    m_list->setGeometry(12, 24, 340, 120);
    pixelSize(m_list, 12);
    m_list->verticalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
    m_textLabel8 = new fxQLabel(m_module.tr("M0138Message"), m_chosenArea, "textLabel8");
    m_textLabel8->setGeometry(12, 145, 340, 22);
    pixelSize(m_textLabel8, 10);
    paint(m_textLabel8, kHelpYellow);
    m_textLabel8->setMargin(5);

    m_langGroup = new QGroupBox("Select language", m_frame);
    m_langGroup->setObjectName("lpGroupLang");
    m_langGroup->setGeometry(10, 412, 350, 40);
    pixelSize(m_langGroup, 10);
    paint(m_langGroup, Qt::white);
    m_languages = new QComboBox(m_langGroup);
    m_languages->setObjectName("languageList");
    m_languages->setGeometry(10, 15, 325, 20);
    pixelSize(m_languages, 12);

    m_checkBox1 = new QCheckBox(m_module.tr("M0133"), m_frame);
    m_checkBox1->setObjectName("checkBox1");
    m_checkBox1->setGeometry(10, 452, 412, 20);
    pixelSize(m_checkBox1, 12);
    m_checkBox1->setAutoFillBackground(false);
    m_checkBox1->setChecked(false);
    m_textLabel11 = new QLabel(m_module.tr("M0140Message"), m_frame);
    m_textLabel11->setObjectName("textLabel11");
    m_textLabel11->setGeometry(10, 474, 350, 65);
    pixelSize(m_textLabel11, 10);
    paint(m_textLabel11, kHelpYellow);
    m_textLabel11->setMargin(5);
    m_textLabel11->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_textLabel11->setWordWrap(true);
    m_offline = new QCheckBox(m_module.tr("M0381"), m_frame);
    m_offline->setObjectName("offlineBox");
    m_offline->setGeometry(10, 540, 350, 20);

    m_help = new QPushButton("?", this);
    m_help->setObjectName("helpButton");
    // Help opens a page in the browser: a click or Space, never Enter.
    KeepOffEnter(m_help);
    m_help->setGeometry(7, 576, 26, 24);
    pixelSize(m_help, 12);
    m_cancel = new QPushButton(m_module.tr("C0007Cancel"), this);
    m_cancel->setObjectName("pushButton4_2");
    m_cancel->setGeometry(240, 575, 122, 26);
    pixelSize(m_cancel, 12);
    m_ok = new QPushButton(m_module.tr("C0049Ok"), this);
    m_ok->setObjectName("pushButton4");
    m_ok->setGeometry(117, 575, 122, 26);
    pixelSize(m_ok, 12);
    m_ok->setAutoDefault(true);
    m_ok->setDefault(true);

    InitListLang();
    // Set from the status handed to the constructor. In multi-user mode the box still shows it but
    // cannot be changed.
    m_offline->setChecked(m_status == OFFLINE);
    if (m_multiUser == 1)
        m_offline->setEnabled(false);
    // Remembered for the window's whole life: when the choice is not free, EnabledAlwaysWindow()
    // must not switch the box on again.
    m_freeChoice = CheckEnableAlwaysWindow();
    if (!m_freeChoice)
        m_checkBox1->setEnabled(false);

    pixelSize(this, 12);
    resize(minimumSizeHint().expandedTo(QSize(368, 605)));
    // The fixed size has the last word over the resize above, since the controls sit at absolute
    // positions and would not follow another size.
    setFixedSize(368, 605);

    connect(m_noneButton, &QRadioButton::clicked, this, &fxLoadDeskTop::CommonRadioButton0);
    connect(m_lastButton, &QRadioButton::clicked, this, &fxLoadDeskTop::CommonRadioButton1);
    connect(m_ok, &QPushButton::clicked, this, &fxLoadDeskTop::exitFromDialog);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_help, &QPushButton::clicked, this, &fxLoadDeskTop::helpPush);
    connect(m_chosenButton, &QRadioButton::clicked, this, &fxLoadDeskTop::CommonRadioButton2);
    connect(m_lastScreen, &fxQLabel::mousePressSignal, this, &fxLoadDeskTop::clickForAreaOne);
    connect(m_textLabel7, &fxQLabel::mousePressSignal, this, &fxLoadDeskTop::clickForAreaOne);
    connect(m_textLabel8, &fxQLabel::mousePressSignal, this, &fxLoadDeskTop::clickForAreaTwo);
    connect(m_list, &QListWidget::itemClicked, this, &fxLoadDeskTop::clickForAreaTwo);
    connect(m_noneButton, &fxQRadioButton::mouseDdlClickSignal, this, &fxLoadDeskTop::exitFromDialog);
    connect(m_lastButton, &fxQRadioButton::mouseDdlClickSignal, this, &fxLoadDeskTop::exitFromDialog);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &fxLoadDeskTop::doubleClickInList);
    connect(m_languages, QOverload<int>::of(&QComboBox::activated), this, &fxLoadDeskTop::SelectedLanguage);
    connect(m_offline, &QCheckBox::pressed, this, &fxLoadDeskTop::ChangeOFFLineData);

    m_logo->setPixmap(QPixmap(":/biglogo.png"));
    // The order matters from here on. createList() fills the rows and finds out whether the last
    // workspace exists, and enableWorkData() needs both to correct the state just set.
    // getResultState() comes last so that m_start already holds a usable result before the user
    // touches anything; in multi-user mode it also saves the current profile's name.
    createList(m_multiUser == 1 ? profileFolder : fromUnicodeField(m_module.workFolders().paths[3], 1024));
    // Before this call both the first and the second radio button are checked; it leaves exactly
    // one.
    setStartState(m_start.mode);
    enableWorkData(m_start.mode);
    SetCustom();
    getResultState();
}

// The build number starts at 0 and the core writes into it through the pointer, so without a
// callback the text ends in " Build(0)". If the core writes 214, it ends in " Build(214)".
QString fxLoadDeskTop::versionLine(bool withBuild) const
{
    QString text = m_module.tr("C0086") + " " + m_module.services().configName();
    if (withBuild) {
        int32_t build = 0;
        if (m_module.SendCallback())
            m_module.SendCallback()(m_module.CoreHandle(), CORE_GET_BUILD_NUMBER, reinterpret_cast<FX_WPARAM>(&build),
                                    0);
        text += QString(" Build(%1)").arg(build);
    }
    return text;
}

// Asks the core twice: first with no list, to learn the count, then with room for that many items.
// Row i of the combo box must stay item i of m_languageItems, because SelectedLanguage() uses the
// row as the index.
void fxLoadDeskTop::InitListLang()
{
    m_languageItems.clear();
    if (!m_module.SendCallback())
        return;
    coreLanguageList request{0, nullptr};
    m_module.SendCallback()(m_module.CoreHandle(), CORE_GET_COUNT_LANGUAGE, reinterpret_cast<FX_WPARAM>(&request), 0);
    // No languages to offer: the combo box stays empty and is switched off.
    if (request.count <= 0) {
        m_languages->setEnabled(false);
        return;
    }
    if (request.count > kMaxLanguages)
        return;
    m_languageItems.assign(size_t(request.count), coreLanguageItem{});
    // The core writes straight into the vector's storage, so the vector must not be resized until
    // the call has returned. The count is then clamped to the room given: with room for 3, an
    // answer of 2 leaves 2 items and an answer of 5 leaves 3.
    request.list = m_languageItems.data();
    m_module.SendCallback()(m_module.CoreHandle(), CORE_GET_LIST_LANGUAGE, reinterpret_cast<FX_WPARAM>(&request), 0);
    // The core says how many it filled; never more than there is room for.
    m_languageItems.resize(size_t(qBound(0, request.count, int(m_languageItems.size()))));
    // The first row stands in when no item is marked as current; if several are marked, the last
    // one wins.
    int current = 0;
    for (int i = 0; i < int(m_languageItems.size()); ++i) {
        m_languages->addItem(fromUnicodeField(m_languageItems[size_t(i)].displayName, 255));
        if (m_languageItems[size_t(i)].current == 1)
            current = i;
    }
    m_languages->setCurrentIndex(current);
}

void fxLoadDeskTop::SelectedLanguage(int index)
{
    // Qt does not support exceptions leaving a slot, so whatever is thrown here is caught and
    // reported, as in the other slots that do real work.
    try {
        // Refuses the -1 of an empty combo box and a row without an item.
        if (index < 0 || index >= int(m_languageItems.size()) || !m_module.SendCallback())
            return;
        coreLanguageItem& chosen = m_languageItems[size_t(index)];
        m_module.SendCallback()(m_module.CoreHandle(), CORE_SET_LANGUAGE, reinterpret_cast<FX_WPARAM>(&chosen), 1);
        // fromLocal8Bit() below reads up to the first zero byte, so one is forced at the end in
        // case the name fills the whole field.
        chosen.name[sizeof(chosen.name) - 1] = 0;
        // The module's font table follows the new language, so that what
        // it builds after this window (the main window) uses its fonts.
        m_module.initFonts();
        ChangeLanguge(QString::fromLocal8Bit(chosen.name));
    } catch (...) {
        m_module.ReportUnknownThrow("fxLoadDeskTop::SelectedLanguage");
    }
}

// Renews texts and fonts in place instead of building the window again, so the user's choices so
// far stay as they are. A control with a translated text needs a line here as well as in build(),
// or it keeps the old language.
void fxLoadDeskTop::ChangeLanguge(const QString& language)
{
    m_textLabel3->setText(versionLine(false));
    // The new language's font family, from its own table.
    const std::unique_ptr<font::Manager> fonts(font::CreateManager(language));
    const QString family = fonts ? fonts->GetFont(font::elementCode(5)) : m_module.getFont(font::elementCode(5));
    // A null widget is skipped, which covers the controls that exist only in multi-user mode. A
    // null key changes the font alone, as for the version line, whose text is already set above,
    // and for the language box, whose rows come from the core. A widget that is neither label nor
    // button gets only the font, even with a key.
    auto renew = [&](QWidget* widget, const char* key) {
        if (!widget)
            return;
        if (key) {
            if (auto* label = qobject_cast<QLabel*>(widget))
                label->setText(m_module.tr(key));
            else if (auto* button = qobject_cast<QAbstractButton*>(widget))
                button->setText(m_module.tr(key));
        }
        widget->setFont(QFont(family));
    };
    renew(m_textLabel3, nullptr);
    renew(m_textLabel4, "M0358");
    renew(m_newUser, "M0352");
    renew(m_changeUser, "C0072Cnahge");
    renew(m_noneButton, "M0003");
    renew(m_lastButton, "M0136");
    renew(m_textLabel7, "M0139Message");
    renew(m_chosenButton, "M0137");
    renew(m_textLabel8, "M0138Message");
    renew(m_checkBox1, "M0133");
    renew(m_textLabel11, "M0140Message");
    renew(m_cancel, "C0007Cancel");
    renew(m_ok, "C0049Ok");
    renew(m_offline, "M0381");
    renew(m_langGroup, nullptr);
    renew(m_languages, nullptr);
}

// Must run after build() has set the built-in logo, because it replaces that picture only when the
// core supplies one that can be decoded.
void fxLoadDeskTop::SetCustom()
{
    const csmNameCompany* company = nullptr;
    const csmCustomIcons* icons = nullptr;
    if (m_module.SendCallback()) {
        void* record = nullptr;
        m_module.SendCallback()(m_module.CoreHandle(), CORE_GET_NAME_COMPANY, reinterpret_cast<FX_WPARAM>(&record), 0);
        company = static_cast<const csmNameCompany*>(record);
        // Cleared between the two questions, so that a core which leaves the second one unanswered
        // does not make the company record pass for the icons.
        record = nullptr;
        m_module.SendCallback()(m_module.CoreHandle(), CORE_GET_CUSTOM_ICON, reinterpret_cast<FX_WPARAM>(&record), 0);
        icons = static_cast<const csmCustomIcons*>(record);
    }
    // Stays a null image when the core has no small icon or its PNG data cannot be read; the
    // built-in icon is used then.
    QImage small;
    if (icons && icons->small.data && icons->small.size > 0)
        small.loadFromData(icons->small.data, icons->small.size, "PNG");
    setWindowIcon(small.isNull() ? QIcon(":/logo.png") : QIcon(QPixmap::fromImage(small)));
    if (icons && icons->large.data && icons->large.size > 0) {
        QImage large;
        if (large.loadFromData(icons->large.data, icons->large.size, "PNG"))
            m_logo->setPixmap(QPixmap::fromImage(large));
    }
    const QString config = m_module.services().configName();
    // With a company record the title is the product title, three spaces and the configuration
    // name, otherwise the configuration name alone.
    setWindowTitle(company ? fromUnicodeField(company->productTitle, 255) + "   " + config : config);
}

// Takes the profile's folder in multi-user mode, where "/desktops" is added and the module is told
// of the result, and the workspace folder itself otherwise. Besides the rows it sets m_lastRun, so
// enableWorkData() has to follow. m_start.lastName must already belong to the profile being shown.
void fxLoadDeskTop::createList(const QString& given)
{
    QString folder = given;
    const QPixmap icon(":/vqd.png");
    if (m_multiUser == 1) {
        folder += "/desktops";
        m_module.setWorkspaceFolder(folder);
    }
    qDebug() << folder;
    m_list->clear();
    // Without the folder there are no own workspaces, and only the shared ones can be offered.
    if (!QFileInfo(folder).isDir()) {
        createDemoDesktops();
        return;
    }
    for (const QFileInfo& entry : workspacesIn(folder))
        m_list->addItem(new CDesktopItem(m_list, icon, entry.fileName(), folder, 0));
    // Nothing is selected yet: enableWorkData() may pick the row of the chosen name, and
    // getResultState() falls back to row 0, the newest workspace when the folder has any.
    m_list->setCurrentItem(nullptr);

    const QString workspaces = fromUnicodeField(m_folders.paths[3], 1024);
    // The last name is first looked for in the workspace folder and then taken as a path of its
    // own. With "Start.vqd" and the folder "D:/work" the first try is "D:/work/Start.vqd".
    QString last = workspaces + "/" + m_start.lastName;
    if (!QFileInfo(last).isFile() && !m_start.lastName.isEmpty() && QFileInfo(m_start.lastName).isFile())
        last = m_start.lastName;
    // Tested again because neither try may have found a file. The name is checked too, since an
    // empty one leaves only the folder with a slash.
    m_lastRun = !m_start.lastName.isEmpty() && QFileInfo(last).isFile();

    const QString preview = fromUnicodeField(m_folders.paths[5], 1024) + "/lastDesktop.png";
    QImage picture;
    // The picture is stretched to the label's 161 by 100 pixels without keeping its proportions.
    if (fx::LoadPictureFile(picture, preview, "PNG"))
        m_lastScreen->setPixmap(
            QPixmap::fromImage(picture.scaled(m_lastScreen->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));

    const mwiGetWorkFolder& own = m_module.workFolders();
    // Equal paths mean that the shared workspaces are the user's own, and adding them would list
    // the same files a second time as demos. The texts are compared, so two spellings of one
    // folder count as different.
    if (fromUnicodeField(own.paths[3], 1024) != fromUnicodeField(own.paths[4], 1024))
        createDemoDesktops();
}

// Appends to the list without clearing it, so the shared entries come after the own ones. Does
// nothing outside multi-user mode or when the shared folder does not exist.
void fxLoadDeskTop::createDemoDesktops()
{
    if (m_multiUser != 1)
        return;
    const QString shared = fromUnicodeField(m_folders.paths[4], 1024);
    if (!QFileInfo(shared).isDir())
        return;
    const QPixmap icon(":/vqd.png");
    // The prefix is for display only. The entry keeps the shared folder, and its last argument is
    // 1 where createList() passes 0 for own workspaces.
    for (const QFileInfo& entry : workspacesIn(shared))
        m_list->addItem(new CDesktopItem(m_list, icon, "Demo - " + entry.fileName(), shared, 1));
}

CDesktopItem* fxLoadDeskTop::findItem(const QString& text) const
{
    for (int i = 0; i < m_list->count(); ++i)
        if (auto* item = dynamic_cast<CDesktopItem*>(m_list->item(i)))
            if (*item == text)
                return item;
    return nullptr;
}

// Highlights the area of the given mode and turns the other two white; a mode that is none of the
// three leaves all of them white.
void fxLoadDeskTop::paintAreas(int mode)
{
    paint(m_noneArea, mode == LoadNoDesktop ? kSelectedArea : QColor(Qt::white));
    paint(m_lastArea, mode == LoadLastDesktop ? kSelectedArea : QColor(Qt::white));
    paint(m_chosenArea, mode == LoadSelectDesktop ? kSelectedArea : QColor(Qt::white));
}

// With auto exclusion off, a click on a button that is already checked would uncheck it. Each of
// these three handlers therefore checks its own button again before clearing the others, so one
// choice stays set.
void fxLoadDeskTop::CommonRadioButton0()
{
    m_noneButton->setChecked(true);
    m_lastButton->setChecked(false);
    m_chosenButton->setChecked(false);
    paintAreas(LoadNoDesktop);
}

void fxLoadDeskTop::CommonRadioButton1()
{
    m_lastButton->setChecked(true);
    m_noneButton->setChecked(false);
    m_chosenButton->setChecked(false);
    paintAreas(LoadLastDesktop);
    update();
}

void fxLoadDeskTop::CommonRadioButton2()
{
    m_chosenButton->setChecked(true);
    m_noneButton->setChecked(false);
    m_lastButton->setChecked(false);
    paintAreas(LoadSelectDesktop);
}

void fxLoadDeskTop::clickForAreaOne()
{
    CommonRadioButton1();
}

void fxLoadDeskTop::clickForAreaTwo()
{
    CommonRadioButton2();
}

void fxLoadDeskTop::clickedItem(QListWidgetItem*)
{
    CommonRadioButton2();
}

// The choice must be switched to the list before leaving, because getResultState() reads the mode
// from the radio buttons.
void fxLoadDeskTop::doubleClickInList(QListWidgetItem*)
{
    clickForAreaTwo();
    exitFromDialog();
}

void fxLoadDeskTop::OkPressed(QListWidgetItem*)
{
    exitFromDialog();
}

// The last workspace is the answer when neither of the other two buttons is checked.
int fxLoadDeskTop::getStartState() const
{
    if (m_noneButton->isChecked())
        return LoadNoDesktop;
    return m_chosenButton->isChecked() ? LoadSelectDesktop : LoadLastDesktop;
}

// A mode other than the first two selects the list. This matters because the mode may be a number
// read from a settings file.
void fxLoadDeskTop::setStartState(int mode)
{
    if (mode == LoadNoDesktop)
        CommonRadioButton0();
    else if (mode == LoadLastDesktop)
        CommonRadioButton1();
    else
        CommonRadioButton2();
}

// The codes are not the mode values: 2 stands for no workspace, 0 for the list, and any other code
// for the last workspace.
void fxLoadDeskTop::changeStateButton(int code)
{
    setStartState(code == 2 ? LoadNoDesktop : code == 0 ? LoadSelectDesktop : LoadLastDesktop);
}

// Switches the controls to what can really be loaded and corrects the choice when it cannot. It
// relies on the list and m_lastRun, so it has to run after createList(). The mode passed in is the
// one asked for; it is not read back from the buttons.
void fxLoadDeskTop::enableWorkData(int mode)
{
    const bool listed = m_list->count() > 0;
    m_chosenButton->setEnabled(listed);
    m_list->setEnabled(listed);
    m_textLabel8->setEnabled(listed);
    if (listed) {
        // Selects the first row whose text begins with the chosen name, ignoring case: "start.vqd"
        // finds "Start.vqd", and so does "Start". An empty name matches every row, so the first
        // one is taken.
        if (mode == LoadSelectDesktop)
            for (int i = 0; i < m_list->count(); ++i)
                if (m_list->item(i)->text().startsWith(m_start.chosenName, Qt::CaseInsensitive)) {
                    m_list->setCurrentRow(i);
                    break;
                }
    } else if (mode == LoadSelectDesktop) {
        setStartState(LoadNoDesktop);
    }
    m_lastArea->setEnabled(m_lastRun);
    m_lastButton->setEnabled(m_lastRun);
    m_lastScreen->setEnabled(m_lastRun);
    m_textLabel7->setEnabled(m_lastRun);
    // The last workspace was asked for but its file is gone, so the choice falls back to loading
    // none.
    if (!m_lastRun && mode == LoadLastDesktop)
        setStartState(LoadNoDesktop);
    EnabledAlwaysWindow(m_lastRun || listed);
    // Comes last because it overrules what was enabled above. Without a profile OK is off too, and
    // in multi-user mode the check box stays disabled even when the choice is free.
    if (m_multiUser == 1) {
        const bool any = m_profiles.getCountList() > 0;
        m_noneButton->setEnabled(any);
        m_users->setEnabled(any);
        m_changeUser->setEnabled(any);
        m_ok->setEnabled(any);
        if (m_freeChoice)
            m_checkBox1->setEnabled(false);
        // No profile exists yet, so rows already listed, shared ones included, are removed.
        // Creating a user, help and cancel remain as the ways on.
        if (!any) {
            m_list->clear();
            for (QWidget* widget :
                 std::initializer_list<QWidget*>{m_list, m_chosenButton, m_textLabel8, m_lastArea, m_lastButton,
                                                 m_lastScreen, m_textLabel7, m_noneButton})
                widget->setEnabled(false);
        }
    }
}

void fxLoadDeskTop::EnabledAlwaysWindow(bool enabled)
{
    if (m_freeChoice)
        m_checkBox1->setEnabled(enabled);
}

// Tells whether the given mode can be carried out as asked. On success in list mode it also makes
// the matching row current. Suppose "Old.vqd" was asked for and only "Start.vqd" is listed:
// m_start.chosenName has become "Start.vqd", but m_askedName is still "Old.vqd", so the answer is
// false.
bool fxLoadDeskTop::testEnableWorkData(int mode)
{
    // The name asked for, not the entry the window took in its place.
    if (mode == LoadSelectDesktop) {
        for (int i = 0; i < m_list->count(); ++i)
            if (m_list->item(i)->text().startsWith(m_askedName, Qt::CaseInsensitive)) {
                m_list->setCurrentRow(i);
                return true;
            }
        return false;
    }
    if (mode == LoadLastDesktop)
        return m_lastRun;
    return true;
}

// Turns the state of the controls into m_start. Name, demo flag and folder are filled from the
// list in every mode, not only when the list is the choice; with an empty list the folder keeps
// its earlier value.
void fxLoadDeskTop::getResultState()
{
    m_start.chosenName.clear();
    m_start.demo = false;
    m_start.mode = getStartState();
    if (m_list->count() > 0) {
        // Without a selected row the first one counts.
        QListWidgetItem* used = m_list->currentItem() ? m_list->currentItem() : m_list->item(0);
        if (auto* item = dynamic_cast<CDesktopItem*>(used)) {
            m_start.chosenName = item->getName();
            m_start.demo = item->demo() == 1;
            m_start.folder = item->folder();
        }
    } else if (m_start.mode == LoadSelectDesktop) {
        // A choice from an empty list cannot be carried out and becomes no workspace.
        m_start.mode = LoadNoDesktop;
    }
    m_start.hidden = m_checkBox1->isChecked();
    if (m_multiUser == 1 && m_users)
        saveLastMultiUser(m_users->currentText());
}

// The file that holds the last profile's name. readStateData() reads a file with the same relative
// path below the profile's own folder instead.
QString fxLoadDeskTop::getMainRsdFile() const
{
    return m_module.folderPath(152) + "/Temp/mainWindow.vsd";
}

// Replaces m_start by what the profile's file holds, or by defaults when the document or its node
// cannot be opened: the last workspace, with "Start.vqd" for both names. m_askedName moves along,
// so testEnableWorkData() judges the new profile's name.
void fxLoadDeskTop::readStateData(const QString& folder)
{
    bool read = false;
    {
        CoreDocument document(m_module, folder + "/Temp/mainWindow.vsd");
        if (CXMLWorkData* root = document.root()) {
            std::unique_ptr<CXMLWorkData> desktop(root->createNode("MainDesktop", 0));
            if (desktop) {
                // Starts from a fresh choice so that nothing of the previous profile, such as its
                // folder or demo flag, is carried over.
                m_start = CStartChoice();
                m_start.lastName.clear();
                m_start.chosenName.clear();
                m_start.mode = LoadNoDesktop;
                m_start.hidden = desktop->readBool("QUEST", false);
                m_start.mode = desktop->readInteger("STATE", LoadLastDesktop);
                QString text;
                desktop->readString("NAME_LAST", "Start.vqd", text);
                m_start.lastName = text.left(1024);
                desktop->readString("NAME_SELECT", "Start.vqd", text);
                m_start.chosenName = text.left(1024);
                m_askedName = m_start.chosenName;
                read = true;
            }
        }
        if (!read) {
            m_start.hidden = false;
            m_start.mode = LoadLastDesktop;
            m_start.lastName = m_start.chosenName = m_askedName = "Start.vqd";
        }
        setStartState(m_start.mode);
        // At this point the list still shows the previous profile's rows. changeUserFolders()
        // therefore rebuilds it afterwards and calls enableWorkData() once more.
        enableWorkData(m_start.mode);
    }
}

// Only looks for the node and does not ask for one to be made, unlike saveLastMultiUser().
QString fxLoadDeskTop::readLastMultiUser()
{
    QString name;
    {
        CoreDocument document(m_module, getMainRsdFile());
        if (CXMLWorkData* root = document.root()) {
            std::unique_ptr<CXMLWorkData> desktop(root->getFirstNode("MainDesktop"));
            if (desktop)
                desktop->readString("LAST_MULTIUSER", QString(), name);
        }
    }
    // A stored name that no longer belongs to a profile is replaced by the first profile's name.
    // With no profiles at all the name is returned as read, possibly empty.
    if (m_profiles.getCountList() > 0 && m_profiles.isNewUser(name))
        name = m_profiles.getItem(0)->name();
    return name;
}

void fxLoadDeskTop::saveLastMultiUser(const QString& name)
{
    const QString path = getMainRsdFile();
    // The folder has to exist before the core opens the document in it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    CoreDocument document(m_module, path);
    CXMLWorkData* root = document.root();
    if (!root)
        return;
    // Made when missing: otherwise a new installation would never remember
    // its last user.
    std::unique_ptr<CXMLWorkData> desktop(root->createNode("MainDesktop", 0));
    if (!desktop)
        return;
    // The value is set on the node first and then written out. The node is declared after the
    // document and so is destroyed before it, as CoreDocument requires.
    desktop->writeString("LAST_MULTIUSER", name);
    desktop->writeParameters();
}

// Only the presence of the entry counts, its value is not read. When "ShowStartWindow" is there,
// the user may not change the check box.
bool fxLoadDeskTop::CheckEnableAlwaysWindow() const
{
    inifiles users(QFile::encodeName(m_module.getUserCgfName()).constData(), false);
    return !users.paramIsExist("USERS", "ShowStartWindow");
}

void fxLoadDeskTop::ChangeOFFLineData()
{
    // The slot hangs on pressed, which Qt sends before the box toggles. isChecked() therefore
    // still gives the old state: a box that was checked is about to be cleared, so the status
    // becomes ONLINE.
    m_status = m_offline->isChecked() ? ONLINE : OFFLINE;
}

void fxLoadDeskTop::helpPush()
{
    m_module.OnBnClickedHelp(QStringLiteral("start_window1.htm"));
}

// The state is read first because createList() needs the profile's last name to set m_lastRun. The
// final call then matches the chosen name against the new rows.
void fxLoadDeskTop::changeUserFolders(int index)
{
    try {
        const QString folder = m_profiles.getPath(index);
        readStateData(folder);
        createList(folder);
        enableWorkData(m_start.mode);
    } catch (...) {
        m_module.ReportUnknownThrow("fxLoadDeskTop::changeUserFolders");
    }
}

void fxLoadDeskTop::addUser()
{
    try {
        CMyNameUser dialog(
            m_module, [this](const QString& name) { return isNewUser(name); }, this);
        if (fx::Dialogs().execDialog(dialog) == QDialog::Accepted) {
            const QString name = dialog.m_nameUser.trimmed();
            QString password = dialog.m_pass2.trimmed();
            dialog.wipeTexts();
            QString refusal;
            // Asked again because the name has been trimmed since it was typed: " Anna " is
            // created as "Anna", and that one may already exist.
            if (isNewUser(name)) {
                if (m_profiles.CreateUser(name, password, &refusal)) {
                    // Combo box rows double as indexes into m_profiles, so the new name goes to
                    // the end, in step with the list of profiles.
                    m_users->addItem(name);
                    m_users->setCurrentIndex(m_users->count() - 1);
                    changeUserFolders(m_users->count() - 1);
                } else if (!refusal.isEmpty()) {
                    QMessageBox box(QMessageBox::Information, m_module.tr("M0369"), refusal, QMessageBox::Ok, this);
                    fx::Dialogs().execMessageBox(box);
                }
            }
            password.fill(QChar(0));
        }
        enableWorkData(m_start.mode);
    } catch (...) {
        m_module.ReportUnknownThrow("fxLoadDeskTop::addUser");
    }
}

// False without a selected profile or when the dialog is not accepted, and the callers then stop
// before changing anything.
bool fxLoadDeskTop::askProfilePassword()
{
    COneWorkPath* profile = m_users ? m_profiles.getItem(m_users->currentIndex()) : nullptr;
    if (!profile)
        return false;
    CMainWindowModule& module = m_module;
    CMyPasswordDlg question(
        m_module, profile->storedPassword(),
        [&module](const QString& entered) { return module.services().checkRootPassword(entered.toUtf8()); }, this);
    if (fx::Dialogs().execDialog(question) != QDialog::Accepted)
        return false;
    // The dialog may hand back a new stored text for the same password. It is kept as it is;
    // setPasswordUser() would hash it a second time.
    if (!question.upgradedPassword().isEmpty())
        profile->setStoredPassword(question.upgradedPassword());
    return true;
}

// The current password is asked for before the dialog that changes name and password opens.
void fxLoadDeskTop::changeUser()
{
    try {
        COneWorkPath* profile = m_users ? m_profiles.getItem(m_users->currentIndex()) : nullptr;
        if (!profile || !askProfilePassword())
            return;
        CMyNameUser dialog(m_module, profile->name(), this);
        if (fx::Dialogs().execDialog(dialog) != QDialog::Accepted)
            return;
        QString password = dialog.m_pass2.trimmed();
        profile->setNameUser(dialog.m_nameUser.trimmed());
        // An empty password leaves the profile without one.
        profile->setPasswordUser(password);
        password.fill(QChar(0));
        dialog.wipeTexts();
        // The visible name must follow the profile, because getResultState() saves the combo box's
        // text as the last user and readLastMultiUser() later looks it up among the profiles.
        m_users->setItemText(m_users->currentIndex(), profile->name());
    } catch (...) {
        m_module.ReportUnknownThrow("fxLoadDeskTop::changeUser");
    }
}

// In multi-user mode the password comes first, and a refusal leaves the window open with nothing
// taken over. The result and the work folders are set before accept(), so they are ready when the
// caller's wait for the window ends.
void fxLoadDeskTop::exitFromDialog()
{
    try {
        if (m_multiUser == 1 && !askProfilePassword())
            return;
        getResultState();
        setWorkFoldersForMain();
        accept();
    } catch (...) {
        m_module.ReportUnknownThrow("fxLoadDeskTop::exitFromDialog");
    }
}

// Hands the chosen profile's folder to the module; outside multi-user mode the folders stay as
// they are.
void fxLoadDeskTop::setWorkFoldersForMain()
{
    if (m_multiUser != 1)
        return;
    const QString folder = m_profiles.getPath(m_users ? m_users->currentIndex() : 0);
    mwiGetWorkFolder record;
    std::memset(&record, 0, sizeof(record));
    // Cut to 1023 units so that the last one of 1024 stays zero as the terminator. A path of 2000
    // characters copies 2046 bytes. Only the first path of the record is filled, the others are
    // empty.
    const QString work = folder.left(1023);
    std::memcpy(record.paths[0], work.utf16(), size_t(work.size()) * 2);
    m_module.SetWorkFolder(&record);
    // Zero-filled for the same reason: the copy below brings no terminator of its own.
    unsigned short indicators[1024] = {};
    const QString vorlang = (folder + "/vorlang").left(1023);
    std::memcpy(indicators, vorlang.utf16(), size_t(vorlang.size()) * 2);
    m_module.SetAddIndFolder(indicators);
}
