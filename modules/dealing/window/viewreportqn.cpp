#include "modules/dealing/window/viewreportqn.h"

#include "modkit/gui/fxmessagebox.h"
#include "modkit/gui/savefilename.h"
#include "modkit/gui/skinterminaldata.h"
#include "modkit/gui/toolbutton.h"
#include "modkit/ui/desktophelpers.h"
#include "modkit/ui/windowplacement.h"
#include "modules/dealing/deal/formmessage.h"
#include "modules/dealing/deal/fxidsfont.h"
#include "modules/dealing/dealinghost.h"
#include "modules/dealing/idsmodule.h"
#include "modules/dealing/reports/reportdata.h"
#include "modules/dealing/session/idsobject.h"
#include "modules/dealing/window/exportreport.h"
#include "modules/dealing/widgets/guarded.h"
#include "modules/dealing/widgets/statenomodalwidget.h"
#include "modules/dealing/wizard/labelaction.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QScrollBar>
#include <QStringView>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>

#include <algorithm>

static void initReportResources()
{
    Q_INIT_RESOURCE(report);
}

namespace {
const dealing::CDealingLinks& links()
{
    static const dealing::CDealingLinks builtIn;
    CIdsModule* module = CIdsModule::instance();
    return module ? module->links() : builtIn;
}

QPixmap picture(const char* name)
{
    return QPixmap(QString::fromLatin1(name));
}

// Whether the parser reads the decimal character reference of this unit as
// the unit itself, and the unit written plainly means the same in text:
// markup, spaces (which the parser would fold), controls, the range it maps
// to Windows-1252 and surrogate halves keep their references.
bool plainUnit(uint unit)
{
    if (unit < 0x20 || unit > 0xFFFF || (unit >= 0x7F && unit < 0xA0) || QChar::isSurrogate(unit))
        return false;
    switch (unit) {
    case '<':
    case '>':
    case '&':
    case '"':
    case '\'':
        return false;
    default:
        return !QChar::isSpace(unit);
    }
}

const QString& plainHead()
{
    static const QString head =
        QStringLiteral("<html><head><META http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
                       "</head><body>");
    return head;
}

// The page as the view parses it: the same document from less text. The
// tables write every server and translated text as decimal character
// references, seven characters and an entity lookup for each letter; the
// parser turns a reference into its character, so the characters above are
// written as themselves. The head's style sheet is for spreadsheet programs
// (nothing in the page uses it) and would make the parser match every
// element against it. The values number cells carry for spreadsheet
// programs (sdval, sdnum, x:num, written together) mean nothing to the view
// and are left out. Everything else is copied as it stands, the other tags
// whole.
QString parsedText(const QString& page)
{
    const QString& head = CViewReportQN::PageHead();
    int from = 0;
    QString out;
    out.reserve(page.size());
    if (page.startsWith(head)) {
        out += plainHead();
        from = head.size();
    }
    const QChar* const text = page.constData();
    const int size = page.size();
    for (int at = from; at < size;) {
        const QChar c = text[at];
        if (c == QLatin1Char('<')) {
            int end = page.indexOf(QLatin1Char('>'), at);
            end = end < 0 ? size : end + 1;
            const QStringView tag(text + at, end - at);
            const int values = int(tag.indexOf(QLatin1String(" sdval=\"")));
            const int last = values < 0 ? -1 : int(tag.indexOf(QLatin1String(" x:num=\""), values));
            const int close = last < 0 ? -1 : int(tag.indexOf(QLatin1Char('"'), last + 8));
            if (close >= 0) {
                out.append(text + at, values);
                out.append(text + at + close + 1, end - at - close - 1);
            } else {
                out.append(text + at, end - at);
            }
            at = end;
            continue;
        }
        if (c == QLatin1Char('&') && at + 1 < size && text[at + 1] == QLatin1Char('#')) {
            uint unit = 0;
            int digits = 0;
            int next = at + 2;
            while (next < size && digits < 6 && text[next].isDigit() && text[next].unicode() < 0x80) {
                unit = unit * 10 + uint(text[next].unicode() - '0');
                ++digits;
                ++next;
            }
            if (digits > 0 && next < size && text[next] == QLatin1Char(';') && plainUnit(unit)) {
                out += QChar(ushort(unit));
                at = next + 1;
                continue;
            }
        }
        out += c;
        ++at;
    }
    return out;
}

// The leading rows of a table on this ground are its column heads.
const QLatin1String HeadRowGround("#D9EBEF");
const QLatin1String TableEnd("</table>");
const QLatin1String PageEnd("</body></html>");
enum { ScreenBarHeight = 28 };

bool isTag(const QString& text, int from, int to, QLatin1String name)
{
    return to - from == name.size() && text.midRef(from, to - from).compare(name, Qt::CaseInsensitive) == 0;
}

void paintBackground(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Window, colour);
        palette.setColor(group, QPalette::Base, colour);
    }
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}
} // namespace

const QString& CViewReportQN::PageHead()
{
    // The namespace of the "x:num" values that number cells carry for
    // spreadsheet programs.
    static const QString head = QStringLiteral(
        "<html xmlns:x=\"urn:schemas-microsoft-com:office:excel\"><head><META http-equiv=\"Content-Type\" "
        "content=\"text/html; charset=utf-8\"><style type=\"text/css\">td.corrData "
        "{mso-number-format:\"@\"}</style></head><body>");
    return head;
}

CViewReportQN::CViewReportQN(int, CIdsObject* session, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint), m_opener(parent),
      m_session(session)
{
    initReportResources();
    InitDataWidget();
    languageChange();
    ApplySkinData();
    // The first size is the page's own where the screen holds it; a smaller
    // screen (a laptop, a scaled desktop) bounds it, so that the columns,
    // the scroll bar and the title bar's buttons open within reach.
    const QSize first = windowplacement::boundedToScreen(QSize(1000, 540), parent);
    setMinimumSize(QSize(800, 300).boundedTo(first));
    resize(first);
}

void CViewReportQN::InitDataWidget()
{
    QPalette white = palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        white.setColor(group, QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);

    m_topBar = new QFrame(this);
    m_topBar->setGeometry(-2, 0, 887, 40);
    paintBackground(m_topBar, QColor(170, 170, 170));
    m_topBar->setFrameShape(QFrame::StyledPanel);
    m_topBar->setFrameShadow(QFrame::Sunken);

    m_link = new LabelAction(m_topBar, m_topBar->palette().color(QPalette::Window));
    m_link->setGeometry(87, 7, 678, 16);
    m_link->SetForegroundColor(QColor(255, 170, 0));
    QFont underlined = CFxIdsFont(font()).font();
    underlined.setUnderline(true);
    m_link->setFont(underlined);
    m_link->setCursor(Qt::PointingHandCursor);

    m_print = new CToolButtonQuarne(picture(":/print.png"), dealing::Text("EX0307", "Print report"), m_topBar);
    m_save = new CToolButtonQuarne(picture(":/save.png"), dealing::Text("EX0308", "Save report to file"), m_topBar);
    m_export =
        new CToolButtonQuarne(picture(":/excel.png"), dealing::Text("EX0309", "Export report to Excel"), m_topBar);
    const int columns[] = {2, 210, 420};
    int column = 0;
    for (CToolButtonQuarne* button : {m_print, m_save, m_export}) {
        button->resizeToolButton(200, 36);
        button->move(columns[column++], 1);
    }

    m_view = new QTextEdit(this);
    m_view->setGeometry(5, 43, 873, 381);
    m_view->setReadOnly(true);
    // A scroll bar that appears once the page outgrows the view narrows it
    // and makes the whole statement be laid out a second time.
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The page keeps one width, so a statement of thousands of rows is laid
    // out once and resizing the window only moves the view over it.
    m_view->setLineWrapMode(QTextEdit::FixedPixelWidth);
    m_view->setLineWrapColumnOrWidth(PageWidth);
    m_view->setCursor(Qt::ArrowCursor);
    m_view->viewport()->setCursor(Qt::ArrowCursor);
    m_view->verticalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
    m_view->horizontalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);

    m_screenBar = new QFrame(this);
    m_screenBar->hide();
    m_previous = new QToolButton(m_screenBar);
    m_previous->setArrowType(Qt::LeftArrow);
    m_previous->setGeometry(0, 3, 28, 22);
    m_screenLabel = new QLabel(m_screenBar);
    m_screenLabel->setAlignment(Qt::AlignCenter);
    m_screenLabel->setGeometry(32, 3, 90, 22);
    m_next = new QToolButton(m_screenBar);
    m_next->setArrowType(Qt::RightArrow);
    m_next->setGeometry(126, 3, 28, 22);

    resize(minimumSizeHint().expandedTo(QSize(882, 454)));

    connect(m_print, &QToolButton::released, this, &CViewReportQN::print);
    connect(m_save, &QToolButton::released, this, &CViewReportQN::SaveAs);
    connect(m_export, &QToolButton::released, this, &CViewReportQN::StartExecl);
    connect(m_link, &QPushButton::released, this, &CViewReportQN::MailSupportPressed);
    connect(m_previous, &QToolButton::clicked, this,
            [this] { dealing::Guarded("CViewReportQN::previousScreen", [this] { ShowScreen(m_screen - 1); }); });
    connect(m_next, &QToolButton::clicked, this,
            [this] { dealing::Guarded("CViewReportQN::nextScreen", [this] { ShowScreen(m_screen + 1); }); });
}

void CViewReportQN::InitData()
{
    m_page = GenerateReport();
    m_parsed = parsedText(m_page);
    m_cuts = screenCuts(m_parsed);
    m_screenBar->setVisible(screenCount() > 1);
    placeView();
    m_screen = 0;
    ShowScreen(0);
}

// Screens are cut only between the rows of a table, never inside a row, so
// every cell keeps its text and look; rows are counted over all tables.
std::vector<CViewReportQN::ScreenCut> CViewReportQN::screenCuts(const QString& parsed)
{
    std::vector<ScreenCut> cuts;
    const int size = parsed.size();
    int depth = 0;
    int rows = 0;
    int tableFrom = 0;
    int tableTo = 0;
    int headTo = 0;
    int tableRows = 0;
    int lastTableEnd = 0;
    bool inHead = false;
    for (int at = parsed.indexOf(QLatin1Char('<')); at >= 0;) {
        int end = parsed.indexOf(QLatin1Char('>'), at);
        end = end < 0 ? size : end + 1;
        const bool closing = at + 1 < size && parsed.at(at + 1) == QLatin1Char('/');
        const int nameFrom = at + (closing ? 2 : 1);
        int nameTo = nameFrom;
        while (nameTo < end && parsed.at(nameTo).isLetterOrNumber())
            ++nameTo;
        if (isTag(parsed, nameFrom, nameTo, QLatin1String("table"))) {
            if (closing) {
                depth = std::max(0, depth - 1);
                if (depth == 0)
                    lastTableEnd = end;
            } else if (++depth == 1) {
                tableFrom = at;
                tableTo = headTo = end;
                tableRows = 0;
                inHead = true;
            }
        } else if (!closing && depth == 1 && isTag(parsed, nameFrom, nameTo, QLatin1String("tr"))) {
            if (inHead && parsed.midRef(at, end - at).contains(HeadRowGround, Qt::CaseInsensitive)) {
                headTo = end;
            } else {
                if (inHead) {
                    headTo = at;
                    inHead = false;
                }
                if (rows == RowsPerScreen) {
                    // A table whose first row would start the screen goes
                    // there whole, with the text before it.
                    const int previous = cuts.empty() ? 0 : cuts.back().at;
                    if (tableRows == 0 && lastTableEnd > previous)
                        cuts.push_back({lastTableEnd, QString()});
                    else
                        cuts.push_back(
                            {at,
                             parsed.mid(tableFrom, tableTo - tableFrom) + parsed.midRef(tableTo, headTo - tableTo)});
                    rows = 0;
                }
                ++rows;
                ++tableRows;
            }
        }
        at = end < size ? parsed.indexOf(QLatin1Char('<'), end) : -1;
    }
    return cuts;
}

QString CViewReportQN::screenText(int screen) const
{
    if (m_cuts.empty())
        return m_parsed;
    const int last = int(m_cuts.size());
    const int from = screen == 0 ? 0 : m_cuts[size_t(screen - 1)].at;
    const int to = screen == last ? m_parsed.size() : m_cuts[size_t(screen)].at;
    QString text;
    text.reserve(plainHead().size() + to - from + TableEnd.size() + PageEnd.size() +
                 (screen > 0 ? m_cuts[size_t(screen - 1)].resumed.size() : 0));
    if (screen > 0)
        text += plainHead() + m_cuts[size_t(screen - 1)].resumed;
    text += m_parsed.midRef(from, to - from);
    if (screen < last) {
        if (!m_cuts[size_t(screen)].resumed.isEmpty())
            text += TableEnd;
        text += PageEnd;
    }
    return text;
}

void CViewReportQN::ShowScreen(int screen)
{
    if (screen < 0 || screen >= screenCount())
        return;
    m_screen = screen;
    m_view->setHtml(screenText(screen));
    m_screenLabel->setText(QStringLiteral("%1 / %2").arg(screen + 1).arg(screenCount()));
    m_previous->setEnabled(screen > 0);
    m_next->setEnabled(screen + 1 < screenCount());
}

// The page parsed whole, as the view held it before it was cut into
// screens: the printed and saved page does not depend on the screen shown.
QString CViewReportQN::PageHtml(const QByteArray& encoding) const
{
    const QTextDocument* shown = m_view->document();
    QTextDocument document;
    document.setUndoRedoEnabled(false);
    document.setDefaultFont(shown->defaultFont());
    document.setDefaultTextOption(shown->defaultTextOption());
    document.setHtml(m_parsed);
    return document.toHtml(encoding);
}

QString CViewReportQN::GenerateReport() const
{
    QString body;
    if (m_session) {
        m_session->CreateHeadInfo(body, false);
        m_session->reports().CreateTableHtml(body, *m_session->Instruments(), m_session->getDataPos());
    }
    return PageHead() + body + QStringLiteral("</html>");
}

bool CViewReportQN::SaveDataToFile(const QString& path)
{
    const QString html = PageHtml(QByteArrayLiteral("utf-8"));
    if (excel::Export::SaveDataToFile(path, html))
        return true;
    CFxMessageBox::warning(
        this, dealing::Text("EX0402", "Error"),
        QStringLiteral("The report could not be saved to the file \"%1\".").arg(QDir::toNativeSeparators(path)),
        QMessageBox::Ok, QMessageBox::Ok);
    return false;
}

void CViewReportQN::SaveAs()
{
    dealing::Guarded("CViewReportQN::SaveAs", [this] {
        QString folder = userFolder();
        if (folder.isEmpty())
            folder = QDir::homePath();
        const QString proposal = folder + QLatin1Char('/') + excel::GenerateName(QStringLiteral("rep_"), QString());
        // The name is completed before anything asks about a file there.
        const QString name = fx::AskSaveFileName(
            this, dealing::Text("EX0410", "Choose a file"), proposal, QStringLiteral("HTML (*.html)"),
            [](const QString& typed) {
                return typed.contains(QLatin1String(".html")) ? typed : typed + QLatin1String(".html");
            });
        if (name.isEmpty())
            return;
        SaveDataToFile(name);
    });
}

void CViewReportQN::print()
{
    dealing::Guarded("CViewReportQN::print", [this] { printReport(PageHtml(), this, QPrinter::Landscape, true); });
}

// The spreadsheet gets the statement as the session holds it now, not the
// page on screen.
void CViewReportQN::StartExecl()
{
    dealing::Guarded("CViewReportQN::StartExecl", [this] {
        const QString title = dealing::Text("EX0402", "Error");
        const QString message = dealing::Text(
            "EX0487", "Unable to export the report. Insufficient privileges or required application is missing.");
        const QString work = workFolder();
        // Without a work folder the target would be the system's "/etc/".
        if (work.isEmpty()) {
            CFxMessageBox::warning(nullptr, title, message, QMessageBox::Ok, QMessageBox::Ok);
            return;
        }
        excel::Export exporter(work + QStringLiteral("/etc/"),
                               excel::GenerateName(QStringLiteral("rep_"), QStringLiteral(".xls")), transportConfig(),
                               title, message);
        exporter.GenerateReport(GenerateReport());
    });
}

void CViewReportQN::MailSupportPressed()
{
    dealing::Guarded("CViewReportQN::MailSupportPressed", [] {
        QString address;
        dealing::OpenAddress(links().GetSiteSupport(address));
    });
}

void CViewReportQN::ReshowCaption()
{
    IDealingHost* host = dealing::Host();
    const QString title = dealing::Text("EX0312", "Transaction report");
    if (host && host->Mode() == 1)
        setWindowTitle(dealing::Text("EX0444", "GAME MODE") + QStringLiteral("! ") + title);
    else
        setWindowTitle(title);
}

void CViewReportQN::languageChange()
{
    ReshowCaption();
    m_print->setTextButton(dealing::Text("EX0307", "Print report"));
    m_save->setTextButton(dealing::Text("EX0308", "Save report to file"));
    m_export->setTextButton(dealing::Text("EX0309", "Export report to Excel"));
    const QString text = dealing::Text("EX0310", "Contact Client Support");
    m_link->setText(text);
    m_link->resize(QFontMetrics(m_link->font()).horizontalAdvance(text), 16);
}

void CViewReportQN::ApplySkinData()
{
    CIdsModule* module = CIdsModule::instance();
    const CSkinTerminalData* skin = module ? module->skin() : nullptr;
    if (skin && skin->m_backgroundColour.isValid()) {
        paintBackground(m_topBar, skin->m_backgroundColour);
        m_link->SetColorBackground(skin->m_backgroundColour);
    }
    QPixmap icon;
    if (skin)
        skin->getIconForType(icon, SE_MENU_REPORT);
    else
        CSkinTerminalData::findPixmapInResource(icon, SE_MENU_REPORT);
    if (!icon.isNull())
        setWindowIcon(QIcon(icon));
    m_link->SetForegroundColor(QColor(Qt::blue));
    m_link->update();
}

void CViewReportQN::SendMessageForClose()
{
    if (!m_opener)
        return;
    QEvent closing{QEvent::Type(events::ReportViewerClosing)};
    QCoreApplication::sendEvent(m_opener.data(), &closing);
}

void CViewReportQN::closeEvent(QCloseEvent* event)
{
    dealing::Guarded("CViewReportQN::closeEvent", [this] { SendMessageForClose(); });
    QDialog::closeEvent(event);
}

void CViewReportQN::placeView()
{
    const int w = width();
    const int h = height();
    const int bar = m_screenBar->isVisibleTo(this) ? int(ScreenBarHeight) : 0;
    m_view->resize(w - 10, h - m_topBar->height() - 5 - bar);
    m_screenBar->setGeometry(5, h - 2 - bar, w - 10, bar);
}

void CViewReportQN::resizeEvent(QResizeEvent*)
{
    dealing::Guarded("CViewReportQN::resizeEvent", [this] {
        const int w = width();
        m_topBar->resize(w + 4, m_topBar->height());
        placeView();
        m_link->move(w - m_link->width() - 20, 12);
    });
}

void CViewReportQN::customEvent(QEvent* event)
{
    dealing::Guarded("CViewReportQN::customEvent", [this, event] {
        if (int(event->type()) == events::SkinChanged)
            ApplySkinData();
    });
}

void CViewReportQN::changeEvent(QEvent* event)
{
    dealing::Guarded("CViewReportQN::changeEvent", [this, event] {
        if (event->type() == QEvent::LanguageChange)
            languageChange();
    });
    QDialog::changeEvent(event);
}

QString CViewReportQN::userFolder() const
{
    CIdsModule* module = CIdsModule::instance();
    return module ? GetUserDir(module) : QString();
}

QString CViewReportQN::workFolder() const
{
    CIdsModule* module = CIdsModule::instance();
    return module ? module->GetWorkDirectory() : QString();
}

QString CViewReportQN::transportConfig() const
{
    CIdsModule* module = CIdsModule::instance();
    return module ? module->getTransportCfgPath() : QString();
}
