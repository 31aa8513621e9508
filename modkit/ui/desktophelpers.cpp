/*
 * Helps modules with file names and folders, links and mail, printing, and small widget and
 * palette adjustments. Links pass through OpenUrl, which asks IsOpenableUrl before the desktop
 * opener or a browser gets them. Reports run from printReport through printWhole, which chooses
 * between the printer and a PDF built in memory, to printReportTo, which draws the pages. Folder
 * paths are requested from the host through a message callback. The link and print code shares the
 * replaceable, process-wide handlers of DesktopLauncher.
 */
#include "modkit/ui/desktophelpers.h"

#include "modkit/module/interfacekey.h"
#include "modkit/records/interfacenames.h"

#include "modkit/records/coremessages.h"
#include "modkit/gui/fxmessagebox.h"
#include "modkit/module/log.h"
#include "modkit/module/module.h"
#include "modkit/settings/safefile.h"
#include "modkit/text/unicodestring.h"

#include <QAbstractItemView>
#include <QAction>
#include <QBuffer>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPdfWriter>
#include <QPixmap>
#include <QPrintDialog>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTextDocument>
#include <QTextEdit>
#include <QUrlQuery>
#include <QWidget>

#include <cstring>
#include <memory>

// ------------------------------------------------------------------- files

bool IsValidFileName(const QString& name)
{
    return !name.contains(':') && !name.contains('/') && !name.contains('\\') && !name.contains('*');
}

QString GetForbiddenFileNameSymbols()
{
    return QStringLiteral(": / \\\\ *");
}

bool CheckFileNameForm(const QString& path)
{
    if (path.isEmpty())
        return false;
    // A colon may stand only at index 1: "C:/a.txt" passes, while "ab:c" fails at index 2.
    for (int i = path.indexOf(':'); i >= 0; i = path.indexOf(':', i + 1))
        if (i != 1)
            return false;
    if (path.endsWith('/') || path.endsWith('\\'))
        return false;
    const QString name = QFileInfo(path).fileName();
    return !name.isEmpty() && IsValidFileName(name);
}

// The file itself need not exist, only the folder that would hold it.
bool CheckFileName(const QString& path)
{
    return CheckFileNameForm(path) && QDir(QFileInfo(path).absolutePath()).exists();
}

// Works from the outermost folder inwards: "/a/b/c" makes "/a/" and "/a/b/" where missing, then
// "/a/b/c". The search starts at 1 to skip a leading slash. The last mkdir also answers false for
// a folder that already exists, so false alone does not mean the path is missing.
bool MakePath(const QString& path)
{
    QDir dir = QDir::current();
    for (int i = path.indexOf('/', 1); i >= 0 && i < path.size() - 1; i = path.indexOf('/', i + 1)) {
        const QString prefix = path.left(i + 1);
        if (!dir.exists(prefix) && !dir.mkdir(prefix))
            return false;
    }
    return dir.mkdir(path);
}

namespace {
// Creates a new empty file named prefix + six random characters + suffix;
// the exclusive open makes sure the name belonged to nobody before.
QString createUniqueFile(const QString& prefix, const QString& suffix)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString name = prefix;
        // sizeof letters counts the closing NUL; taking 1 off leaves the 62 letters and digits.
        for (int i = 0; i < 6; ++i)
            name += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))]);
        name += suffix;
        QFile file(name);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return name;
        // In a missing folder no other name would help, so the remaining attempts are dropped.
        if (!QFileInfo(name).dir().exists())
            break;
    }
    return QString();
}

// NewOnly makes the test for the name and its creation one step, so two callers cannot both get
// it. The file stays behind, empty.
bool createNewFile(const QString& name)
{
    QFile file(name);
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
}
} // namespace

QString GetTempFileName(const QString& folder, const QString& base)
{
    return createUniqueFile(folder + '/' + base, QString());
}

// The extension must bring its own point. With ".txt" the stem "repAb12Cd" gives "repAb12Cd.txt",
// or "repAb12Cd(1).txt" when that is taken. An empty extension makes the candidate equal to the
// stem, which exists, so a numbered name results. An empty answer means no file was made.
QString GetTempFileName(const QString& folder, const QString& base, const QString& extension)
{
    const QString name = GetTempFileName(folder, base);
    if (name.isEmpty())
        return QString();
    // The stem only reserved the name; the caller gets the file with the extension.
    struct StemRemover
    {
        QString stem;
        ~StemRemover() { QFile::remove(stem); }
    } remover{name};
    const QString candidate = name + extension;
    if (createNewFile(candidate))
        return candidate;
    // Taken already: number it after the highest "(n)" of its kind.
    const QFileInfo info(candidate);
    const QStringList entries =
        QDir(info.absolutePath()).entryList(QStringList{info.completeBaseName() + "*(*)" + extension}, QDir::Files);
    int highest = 0;
    for (const QString& entry : entries) {
        const int ext = extension.isEmpty() ? entry.size() : entry.lastIndexOf(extension);
        if (ext < 0)
            continue;
        // Looking backwards from the extension takes the last pair before it. "x(3).txt" and
        // "x(7).txt" make highest 7, so numbering starts at 8.
        const int open = entry.lastIndexOf('(', ext);
        const int close = entry.lastIndexOf(')', ext);
        if (open < 0 || close <= open)
            continue;
        bool ok = false;
        const int n = entry.mid(open + 1, close - open - 1).toInt(&ok);
        if (ok && n > highest)
            highest = n;
    }
    // A number can be taken between the listing and the creation, so up to 99 are tried.
    for (int n = highest + 1; n < highest + 100; ++n) {
        const QString numbered = name + '(' + QString::number(n) + ')' + extension;
        if (createNewFile(numbered))
            return numbered;
    }
    return QString();
}

// Files already in target are kept, and failed copies are not reported.
void CopyDir(const QString& source, const QString& target, const QStringList& filters, bool recursive)
{
    QDir targetDir(target);
    if (!targetDir.exists() && !QDir().mkpath(target))
        return;
    // Hidden entries (a leading point) are not part of what is copied, at
    // any level: editor backups, lock files, version-control folders.
    const QFileInfoList entries =
        QDir(source).entryInfoList(filters, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        const QString destination = target + '/' + entry.fileName();
        if (entry.isDir()) {
            // filters choose among the entries of the top level, folders included; a folder that
            // passes is copied with its whole visible content, hence "*".
            if (recursive)
                CopyDir(entry.absoluteFilePath(), destination, QStringList{"*"}, recursive);
            continue;
        }
        if (!QFileInfo::exists(destination))
            QFile::copy(entry.absoluteFilePath(), destination);
    }
}

// ----------------------------------------------------------------- folders

QString GetPathByFolderType(FX_MESSAGE_CALLBACK callback, void* core, int folderType)
{
    // A zero answer counts as success, even with an empty path; a missing callback or another
    // answer falls back to the program's own folder.
    if (callback) {
        auto record = std::make_unique<coreFolderPath>();
        memset(record.get(), 0, sizeof(coreFolderPath));
        record->type = folderType;
        if (callback(core, CORE_GET_FOLDER_PATH, reinterpret_cast<FX_WPARAM>(record.get()), 0) == 0)
            return fromUnicodeField(record->path, 1024);
    }
    return QCoreApplication::applicationDirPath();
}

QString GetPathByFolderType(CModule& module, void* core, int folderType)
{
    return GetPathByFolderType(module.SendCallback(), core, folderType);
}

QString GetWorkFolderFromMain(CModule* module, void* mainWindow)
{
    if (!module || !module->SendCallback())
        return QString();
    auto record = std::make_unique<mwiGetWorkFolder>();
    memset(record.get(), 0, sizeof(mwiGetWorkFolder));
    if (module->SendCallback()(mainWindow, MWI_GET_WORK_FOLDER, reinterpret_cast<FX_WPARAM>(record.get()), 0) != 0)
        return QString();
    return fromUnicodeField(record->paths[0], 1024);
}

QString GetWorkFolderFromMain(CModule& module, void* mainWindow)
{
    return GetWorkFolderFromMain(&module, mainWindow);
}

// The main window must be found first, as the request is addressed to it. Without a callback
// mainWindow stays null, and GetWorkFolderFromMain returns an empty text before using it.
QString GetUserDir(CModule* module)
{
    if (!module)
        return QString();
    void* mainWindow = nullptr;
    if (FX_MESSAGE_CALLBACK send = module->SendCallback())
        mainWindow = fx::FindInterface(send, module->CoreHandle(), iface::MainWindow, iface::OwnerTolmar, "");
    return GetWorkFolderFromMain(module, mainWindow);
}

// Unlike the module form, this ignores the callback's answer: the zeroed record gives an empty
// text when nothing fills it.
QString GetUserDir(FX_MESSAGE_CALLBACK callback, void* mainWindow)
{
    auto record = std::make_unique<mwiGetWorkFolder>();
    memset(record.get(), 0, sizeof(mwiGetWorkFolder));
    if (callback)
        callback(mainWindow, MWI_GET_WORK_FOLDER, reinterpret_cast<FX_WPARAM>(record.get()), 0);
    return fromUnicodeField(record->paths[0], 1024);
}

// ------------------------------------------------------------- environment

bool CheckTimeZone()
{
    return qEnvironmentVariableIsSet("TZ") && qgetenv("TZ") == "GST0";
}

QString GetInfoOS()
{
    return QStringLiteral("Linux");
}

// ------------------------------------------------------------------- links

std::function<bool(const QUrl&)>& DesktopLauncher::desktopOpener()
{
    // The caller gets a reference to this one object, so assigning to it replaces the handler for
    // the whole process. The same holds for the two functions below.
    static std::function<bool(const QUrl&)> opener = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    return opener;
}

std::function<bool(const QString&, const QStringList&)>& DesktopLauncher::programStarter()
{
    static std::function<bool(const QString&, const QStringList&)> starter = [](const QString& program,
                                                                                const QStringList& arguments) {
        return QProcess::startDetached(program, arguments);
    };
    return starter;
}

std::function<bool(QPrinter&, QWidget*)>& DesktopLauncher::printerChooser()
{
    static std::function<bool(QPrinter&, QWidget*)> chooser = [](QPrinter& printer, QWidget* parent) {
        QPrintDialog dialog(&printer, parent);
        return dialog.exec() == QDialog::Accepted;
    };
    return chooser;
}

// OpenUrl tries these in order and stops at the first that starts.
QStringList BrowserPrograms()
{
    return {"netscape", "mozilla", "firefox", "chromium", "konqueror", "rekonq", "opera", "safari"};
}

bool IsOpenableUrl(const QUrl& url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == "http" || scheme == "https")
        return !url.host().isEmpty();
    if (scheme == "mailto") {
        if (!NamesOneMailAddress(url))
            return false;
        // One other field, such as cc or attach, refuses the whole link, since it could add
        // recipients or files to the mail. Names are decoded and lower-cased before the
        // comparison.
        for (const auto& item : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
            const QString field = item.first.toLower();
            if (field != "subject" && field != "body")
                return false;
        }
        return true;
    }
    if (scheme == "file" && url.isLocalFile()) {
        // Local pages such as the help; never a program or a desktop entry.
        const QFileInfo info(url.toLocalFile());
        // suffix takes what follows the last point: "HELP.HTM" passes, "page.html.desktop" does
        // not.
        const QString suffix = info.suffix().toLower();
        return info.isFile() && (suffix == "htm" || suffix == "html");
    }
    return false;
}

// Fails on an empty text, a second '@' or a separator; a text without '@' passes. The path is
// decoded first, so a comma written as %2C is found too.
bool NamesOneMailAddress(const QUrl& url)
{
    const QString address = url.path(QUrl::FullyDecoded);
    if (address.isEmpty() || address.count('@') > 1)
        return false;
    for (const QChar c : address)
        if (c == '?' || c == '&' || c == '#' || c == ',' || c == ';')
            return false;
    return true;
}

void OpenUrl(const QUrl& url)
{
    try {
        if (!IsOpenableUrl(url)) {
            // The logged link leaves out user name and password and is cut at 200 characters.
            LogHelper::ShowLogInfo(LOG_SYSTEM, LOG_WARNING,
                                   "Error in <OpenUrl> link refused: " + url.toString(QUrl::RemoveUserInfo).left(200));
            return;
        }
        if (DesktopLauncher::desktopOpener()(url))
            return;
        const QString text = url.toString(QUrl::FullyEncoded);
        // The link is passed as a single argument, and the default starter uses no shell that
        // could interpret it. True means the program started, not that the page was shown.
        for (const QString& program : BrowserPrograms())
            if (DesktopLauncher::programStarter()(program, QStringList{text}))
                return;
    } catch (...) {
        LogHelper::ShowLogInfo(LOG_SYSTEM, LOG_ERROR, "Unknown throw in <OpenUrl>");
    }
}

void OpenBrowser(const QString& text)
{
    // fromUserInput adds http to a bare host name; when it fails, the text is parsed as it stands.
    // Either result still has to pass IsOpenableUrl.
    QUrl url = QUrl::fromUserInput(text);
    if (!url.isValid())
        url = QUrl(text);
    OpenUrl(url);
}

void OpenEmail(const QString& address)
{
    // The address is not encoded, so a '?' in it starts the fields that IsOpenableUrl checks.
    const QString text = "mailto:" + address;
    QUrl url = QUrl::fromUserInput(text);
    if (!url.isValid())
        url = QUrl(text);
    OpenUrl(url);
}

int SendMailTo(const QString&, const QString&)
{
    return -1;
}

void KeepOffEnter(QPushButton* button)
{
    if (!button)
        return;
    // An auto-default button takes Enter when it has the focus and becomes
    // the dialog's default while it has it.
    button->setAutoDefault(false);
    button->setDefault(false);
}

// Removes one flag only, so links still answer to the mouse. A null pointer or another kind of
// widget fails both casts and nothing changes.
void KeepLinksOffEnter(QWidget* text)
{
    if (auto* edit = qobject_cast<QTextEdit*>(text))
        edit->setTextInteractionFlags(edit->textInteractionFlags() & ~Qt::LinksAccessibleByKeyboard);
    else if (auto* label = qobject_cast<QLabel*>(text))
        label->setTextInteractionFlags(label->textInteractionFlags() & ~Qt::LinksAccessibleByKeyboard);
}

// ---------------------------------------------------------------- printing

namespace {
// Told once, and logged, for pages that did not reach their printer or file.
void tellNotPrinted(QWidget* parent, const QString& text)
{
    LogHelper::ShowLogInfo(LOG_SYSTEM, LOG_ERROR, text);
    CFxMessageBox::warning(parent, QStringLiteral("Error"), text, QMessageBox::Ok, QMessageBox::Ok);
}
} // namespace

// draw must end its painter before returning and answer false when it made no pages. It may
// receive the printer itself or a PDF writer, so it can rely only on what QPagedPaintDevice
// offers.
bool printWhole(QPrinter& printer, QWidget* parent, const std::function<bool(QPagedPaintDevice&)>& draw)
{
    const QString file = printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName() : QString();
    if (file.isEmpty()) {
        // The printer can fail although draw succeeded, so its state is checked afterwards.
        if (draw(printer) && printer.printerState() != QPrinter::Error)
            return true;
        tellNotPrinted(parent, QStringLiteral("The pages could not be printed."));
        return false;
    }
    // The printer's own file is written in place and its write failures are
    // not reported: the pages are made in memory with the printer's page
    // set-up, and the file is saved whole (a file it replaces stays as it
    // was until then) or not at all.
    QByteArray pages;
    QBuffer buffer(&pages);
    buffer.open(QIODevice::WriteOnly);
    bool made = false;
    {
        QPdfWriter writer(&buffer);
        // With the printer's resolution and layout, draw finds the page as many pixels wide and
        // high as on the printer itself.
        writer.setResolution(printer.resolution());
        writer.setPageLayout(printer.pageLayout());
        writer.setCreator(printer.creator());
        writer.setTitle(printer.docName());
        made = draw(writer);
    }
    QString why;
    if (!made) {
        why = QStringLiteral("the pages could not be made");
    } else {
        const fx::FileSave saved = fx::SaveFile(file, pages, fx::LinkRule::FollowToPlainFile);
        if (saved.outcome == fx::SaveOutcome::Saved)
            return true;
        why = saved.why;
    }
    // The two-argument arg fills both places in one pass, so a "%2" within the file name stays as
    // it is.
    tellNotPrinted(parent, QStringLiteral("The pages could not be printed to the file \"%1\" (%2).")
                               .arg(QDir::toNativeSeparators(file), why));
    return false;
}

void printReport(const QString& text, QWidget* parent, QPrinter::Orientation orientation, bool html)
{
    try {
        QPrinter printer(QPrinter::ScreenResolution);
        // A cancelled dialog ends here, without the message printWhole shows for a failure.
        if (!DesktopLauncher::printerChooser()(printer, parent))
            return;
        printWhole(printer, parent, [&](QPagedPaintDevice& device) {
            return printReportTo(device, text, orientation, html) > 0;
        });
    } catch (...) {
        LogHelper::ShowLogInfo(LOG_SYSTEM, LOG_ERROR, "Unknown throw in <printReport>");
    }
}

// Returns the number of pages, or 0 when the painter cannot begin or end on the device. The
// document is laid out once as a long strip and drawn in slices one page high.
int printReportTo(QPagedPaintDevice& printer, const QString& text, QPrinter::Orientation orientation, bool html)
{
    int pages = 0;
    try {
        printer.setPageOrientation(orientation == QPrinter::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
        QPainter painter;
        if (!painter.begin(&printer))
            return 0;
        const int dpi = printer.logicalDpiY();
        // At 96 dots per inch the product 75.59 is cut to 75 and halved to 37.
        const int margin = int(dpi * 0.7874015748031495) / 2;
        const QRect body(0, 0, printer.width(), printer.height());

        QTextEdit editor;
        editor.setTextColor(Qt::black);
        editor.setWordWrapMode(QTextOption::WordWrap);
        editor.resize(body.size());
        if (html)
            editor.setHtml(text);
        else
            editor.setPlainText(text);
        QTextDocument* document = editor.document();
        document->setTextWidth(body.width());
        document->setDocumentMargin(margin);
        // Given a page size, the layout breaks at multiples of the body height, the same steps in
        // which the loop moves view.
        document->setPageSize(body.size());

        QRect view = body;
        for (int page = 1;; ++page) {
            pages = page;
            // The clip keeps the neighbouring pages' content off this one. The page number lies
            // below the clipped area, so clipping must end before it is drawn.
            painter.setClipRect(view);
            document->drawContents(&painter, view);
            painter.setClipping(false);
            const QString number = QString::number(page);
            const QFontMetrics metrics(painter.font());
            painter.drawText(view.right() - metrics.horizontalAdvance(number),
                             view.top() + body.height() + metrics.ascent() + 5, number);
            // view moves down the strip while the painter moves up by the same height, so each
            // slice lands at the same place on its sheet. Changing one without the other would
            // draw off the page.
            view.translate(0, body.height());
            painter.translate(0, -body.height());
            // Tested before newPage, so no empty sheet follows the last one. With a body height of
            // 1000, a margin of 37 and a document 1500 high, 1000 - 18 is below 1500 and a second
            // page comes; 2000 - 18 is not, and the loop ends with pages at 2.
            if (view.top() - margin / 2 >= document->size().height())
                break;
            printer.newPage();
        }
        // The last page is written out at the end.
        if (!painter.end())
            pages = 0;
    } catch (...) {
        LogHelper::ShowLogInfo(LOG_SYSTEM, LOG_ERROR, "Unknown throw in <printReportTo>");
    }
    return pages;
}

// ----------------------------------------------------------------- widgets

void TileBackData(QPainter& painter, const QRect& area, const QPixmap& pixmap)
{
    // A pixmap without width or height would leave x or y standing still and the loops endless.
    // Tiles start at the painter's origin: only the size of area is used, not its position.
    if (pixmap.width() <= 0 || pixmap.height() <= 0)
        return;
    for (int y = 0; y < area.height(); y += pixmap.height())
        for (int x = 0; x < area.width(); x += pixmap.width())
            painter.drawPixmap(x, y, pixmap);
}

void setCenterCoord(const QRect& outer, QRect& inner, bool horizontal, bool vertical)
{
    if (horizontal)
        inner.setLeft(outer.width() / 2 - inner.width() / 2);
    if (vertical)
        inner.setTop(outer.height() / 2 - inner.height() / 2);
}

bool MoveWidgetToRectangleCenter(QWidget* widget, const QRect& r, const QPoint& offset)
{
    if (!widget)
        return false;
    // With r starting at 100 and 400 wide, a widget 200 wide moves to 100 + 200 - 100 = 200, plus
    // the offset.
    widget->move(r.left() + offset.x() + r.width() / 2 - widget->width() / 2,
                 r.top() + offset.y() + r.height() / 2 - widget->height() / 2);
    return true;
}

// geometry is relative to the parent of other, so the centres meet only when both widgets share a
// parent or are both windows.
bool MoveWidgetToAnotherCenter(QWidget* widget, QWidget* other, const QPoint& offset)
{
    if (!widget || !other)
        return false;
    return MoveWidgetToRectangleCenter(widget, other->geometry(), offset);
}

void ComputeMinmimumDropDown(QComboBox* combo, int extra, int min, int max)
{
    if (!combo)
        return;
    combo->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    const QFontMetrics metrics(combo->font());
    int widest = 0;
    for (int i = 0; i < combo->count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(combo->itemText(i)));
    int w = extra + widest;
    // A limit of 0 or less is switched off. max comes last and wins: 20 extra and a text of 150
    // give 170, raised to a min of 200, then lowered to a max of 180.
    if (min > 0 && w < min)
        w = min;
    if (max > 0 && w > max)
        w = max;
    combo->view()->setMinimumWidth(w);
}

void SetPosFromStr(QWidget* label, QWidget* next, const QString& text)
{
    if (!label || !next)
        return;
    // With label at x 10 and a text 50 wide, label becomes 54 wide and next starts at 64. The
    // positions match only under a common parent.
    const int width = QFontMetrics(label->font()).horizontalAdvance(text) + 4;
    label->resize(width, label->height());
    next->move(label->x() + width, next->y());
}

// ---------------------------------------------------- palettes and actions

void SetColorGroupToOthers(QPalette& palette, QPalette::ColorRole role, QPalette::ColorGroup group)
{
    // Read before setBrush overwrites the role in all groups. A pattern or texture in the old
    // brushes gives way to the plain colour.
    const QColor color = palette.color(group, role);
    palette.setBrush(QPalette::All, role, QBrush(color, Qt::SolidPattern));
}

void MakeAllColorsLikeColorGroup(QWidget* widget, QPalette::ColorGroup group)
{
    if (!widget)
        return;
    static const QPalette::ColorRole roles[] = {QPalette::Window,
                                                QPalette::WindowText,
                                                QPalette::Base,
                                                QPalette::AlternateBase,
                                                QPalette::ToolTipBase,
                                                QPalette::ToolTipText,
                                                QPalette::Text,
                                                QPalette::Button,
                                                QPalette::ButtonText,
                                                QPalette::BrightText,
                                                QPalette::Light,
                                                QPalette::Midlight,
                                                QPalette::Dark,
                                                QPalette::Mid,
                                                QPalette::Shadow,
                                                QPalette::Highlight,
                                                QPalette::HighlightedText,
                                                QPalette::Link,
                                                QPalette::LinkVisited,
                                                QPalette::NoRole};
    // The changes are gathered in a copy and set once, so the widget gets one palette change
    // instead of one for each role.
    QPalette palette = widget->palette();
    for (QPalette::ColorRole role : roles)
        SetColorGroupToOthers(palette, role, group);
    widget->setPalette(palette);
}

void SetGroupBoxWithoutFrame(QGroupBox* box, const QColor& color)
{
    if (!box)
        return;
    box->setFlat(true);
    QPalette palette = box->palette();
    palette.setBrush(QPalette::All, QPalette::Dark, QBrush(color, Qt::SolidPattern));
    box->setPalette(palette);
}

// Searches a whole level before entering its submenus, so an outer action wins over a nested one
// with the same id. An action without a number in its data reads as 0, so id 0 finds the first
// such action.
QAction* FindAction(const QList<QAction*>& actions, int id)
{
    for (QAction* action : actions) {
        if (action && action->data().toInt() == id)
            return action;
    }
    for (QAction* action : actions)
        if (action && action->menu())
            if (QAction* found = FindAction(action->menu()->actions(), id))
                return found;
    return nullptr;
}

bool SetActionChecked(const QList<QAction*>& actions, int id, bool on)
{
    QAction* action = FindAction(actions, id);
    if (!action)
        return false;
    // Comes first because an action that is not checkable shows no check mark; it stays checkable
    // even when on is false.
    action->setCheckable(true);
    action->setChecked(on);
    return true;
}
