/*
 * Draws and runs the dealing window's position area: a login page while no session works, and
 * otherwise a band with balance, account and running profit above a tree of open positions. The
 * session's signals lead to ChangePosition, which matches the rows to the session's list by
 * instrument id, and to ChangeQuote, which re-prices them and repaints the band. Clicks, keys and
 * menu items end in post, which queues a numbered command for the session's owner instead of
 * dealing here. Visibility and layout meet in ChangeShowState and resizeForm. The session may be
 * null, and painting the profit also updates the remembered totals behind its colour.
 */
#include "modules/dealing/window/mypositionform.h"

#include "modkit/gui/fxmessagebox.h"
#include "modkit/gui/skinterminaldata.h"
#include "modkit/records/configrecords.h"
#include "modkit/records/corerecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/records/xmlrecords.h"
#include "modkit/settings/xmlworkdata.h"
#include "modkit/text/helpers.h"
#include "modkit/text/unicodestring.h"
#include "modkit/ui/desktophelpers.h"
#include "modkit/ui/fontmanager.h"
#include "modules/dealing/account/mychangedeposit.h"
#include "modules/dealing/account/mychangepassword.h"
#include "modules/dealing/banner/banner.h"
#include "modules/dealing/deal/accounttexts.h"
#include "modules/dealing/deal/dealbaseresources.h"
#include "modules/dealing/deal/formresources.h"
#include "modules/dealing/deal/helpbutton.h"
#include "modules/dealing/deal/keycatcher.h"
#include "modules/dealing/deal/liveprice.h"
#include "modules/dealing/dealinghost.h"
#include "modules/dealing/idsmodule.h"
#include "modules/dealing/idsproperty.h"
#include "modules/dealing/modalseam.h"
#include "modules/dealing/model/instrument.h"
#include "modules/dealing/session/idsevents.h"
#include "modules/dealing/session/idsobject.h"
#include "modules/dealing/texts/links.h"
#include "modules/dealing/window/addmoneydlg.h"
#include "modules/dealing/window/addpositiondialog.h"
#include "modules/dealing/widgets/guarded.h"
#include "modules/dealing/window/listgrapharea.h"
#include "modules/dealing/window/mynowork.h"
#include "modules/dealing/window/oneposition.h"
#include "modules/dealing/window/positiontree.h"
#include "modules/dealing/window/tabledata.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QPointer>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QToolTip>

#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>

// Q_INIT_RESOURCE declares a function at the place where it is expanded, so it has to stay outside
// the unnamed namespace below.
static void initFormResources()
{
    Q_INIT_RESOURCE(dealing);
}

namespace {
const char GameModeExitText[] =
    "GAME MODE: the practice account lasts only while the platform runs.\nIts open positions, orders and balance "
    "are not kept after you exit the platform.";
// Handed to the balance and account helpers, and drawn in place of the profit unless the session
// is working and the settings let the account state be shown.
const QString Mask = QStringLiteral("*****");
const QColor Rising(7, 190, 20);
const QColor Falling(255, 0, 0);

// Header texts, widths and alignments of the position columns.
struct Column
{
    const char* key;
    const char* english;
    int width;
    // Both alignments are Qt flags: 1 is left, 129 left, 130 right and 132 centred, the last three
    // with vertical centring. A header value of 0 makes the constructor leave Qt's default alone.
    int header;
    int cell;
};
// The order is relied on by index elsewhere: setCommissionHeader writes column 7, and customEvent
// chooses the command of a double click from columns 4 to 7. The last entry is a filler without a
// heading; resizeForm replaces its 150 with whatever width the others leave.
const Column Columns[CMyPositionForm::ColumnCount] = {{"EX0028", "Transaction", 75, 1, 129},
                                                      {"EX0029", "Trade size", 100, 132, 132},
                                                      {"EX0030", "Currency pair", 100, 132, 132},
                                                      {"EX0031", "Price", 75, 132, 129},
                                                      {"EX0032", "Current P/L", 100, 132, 130},
                                                      {"EX0033", "Take-Profit", 120, 132, 132},
                                                      {"EX0035", "Stop-Loss", 120, 132, 132},
                                                      {"EX0038", "Commission payback", 230, 132, 132},
                                                      {"", "", 150, 0, 0}};

// The built-in set is created on first use and lives as long as the program, so callers get a
// valid reference even when there is no module.
const dealing::CDealingLinks& links()
{
    static const dealing::CDealingLinks builtIn;
    CIdsModule* module = CIdsModule::instance();
    return module ? module->links() : builtIn;
}

// Null without a module, so each user tests the result and has its own fallback.
const CSkinTerminalData* skin()
{
    CIdsModule* module = CIdsModule::instance();
    return module ? module->skin() : nullptr;
}

// Black covers both a missing skin and a skin whose text colour was never set.
QColor skinText()
{
    const CSkinTerminalData* data = skin();
    return data && data->m_textColour.isValid() ? data->m_textColour : QColor(Qt::black);
}

// The weights passed in are on QFont's 0 to 99 scale, where 50 is normal and 75 is bold.
QFont bandFont(int nominal, int weight)
{
    QFont font = dealing::FormFont(font::elementCode(16), nominal);
    font.setWeight(weight);
    return font;
}

// Shared by the code that measures the caption, draws it and computes its hover area. All three
// use bandFont(13, 75) with it; a different text or font in one of them would put the figure or
// the tooltip out of place.
QString captionText()
{
    return dealing::Text("EX0020", "Current P/L") + QLatin1Char(':');
}
} // namespace

// Builds all child widgets first and ends in the no-work state, because languageChange,
// ChangeShowState and resizeForm use the children without testing most of them. A null session is
// accepted: its signals are then not connected, and the methods that need it return early or show
// zeros.
CMyPositionForm::CMyPositionForm(CIdsObject* session, QWidget* parent) : QWidget(parent), m_session(session)
{
    // The pictures below are loaded from ":/" paths, so the resources are registered first. A
    // QPixmap made from a path that is not registered is null and would draw nothing.
    initFormResources();
    dealing::ensureDealBaseResources();
    // The band's background is the order wizard's picture.
    dealing::InitFormResources();
    // Loaded once: the band is repainted on every pass with a quote.
    m_bandPicture = QPixmap(QStringLiteral(":/ids_wizard_bg.png"));
    m_arrowUp = QPixmap(QStringLiteral(":/arrow_up.png"));
    m_arrowDown = QPixmap(QStringLiteral(":/arrow_down.png"));
    setObjectName(QStringLiteral("CMyPositionForm"));
    QPalette white = palette();
    white.setBrush(QPalette::All, backgroundRole(), Qt::white);
    setPalette(white);
    setFont(dealing::FormFont(font::elementCode(16), 10));

    m_strip = new gui::AddPositionDialog(this);
    m_strip->setGeometry(0, 115, 510, StripHeight);
    m_login = new CMyNoWork(session, this);
    m_login->setGeometry(0, -1, 100, 250);
    CIdsModule* module = CIdsModule::instance();
    // The table accepts the module's handle or null, so the form can also be built without a
    // module.
    m_table = new CTableData(this, module ? module->tableHandle() : nullptr);
    m_table->setGeometry(0, 0, 150, 250);
    m_tree = new CPositionTree(session, this);
    m_tree->setGeometry(0, BandHeight, 510, 113);
    m_realMoney = new CRealMoneyButton(session, this);
    m_realMoney->setGeometry(606, 14, 200, 45);
    m_help = new CHelpButton(this);
    m_help->setGeometry(790, 14, 45, 45);
    m_help->setToolTip(dealing::Text("EX0439", "How to make trades"));
    m_bannerLabel = new QLabel(this);
    m_bannerLabel->setGeometry(805, 6, 234, 60);
    m_bannerLabel->setFrameShape(QFrame::NoFrame);
    m_bannerLabel->setCursor(Qt::PointingHandCursor);

    QPalette treePalette = m_tree->palette();
    treePalette.setColor(QPalette::All, m_tree->foregroundRole(), Qt::black);
    m_tree->setPalette(treePalette);
    m_tree->setFont(dealing::FormFont(font::elementCode(17), 8));
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);

    // Sets m_labelWidth, which painting needs. The header texts are skipped as long as the tree's
    // column count differs from ColumnCount, which is set further down; the second call near the
    // end covers them.
    languageChange();
    // A widget that has not been shown gets no resizeEvent at once, so the children take their
    // first real layout from ChangeShowState at the end of the constructor.
    resize(QSize(879, 303).expandedTo(minimumSizeHint()));
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, &CMyPositionForm::DoubleClicked);
    connect(m_tree, &QWidget::customContextMenuRequested, this, &CMyPositionForm::contextMenuView);
    connect(m_strip, &gui::AddPositionDialog::pressMouse, this, &CMyPositionForm::ShowWizard);
    connect(m_realMoney, &QPushButton::clicked, this, &CMyPositionForm::OnRealMoneyButton);
    connect(m_help, &QPushButton::clicked, this, &CMyPositionForm::OnHelpButton);

    // Comes before the loop, which writes the text, alignment and width of columns that must
    // already exist.
    m_tree->setColumnCount(ColumnCount);
    QTreeWidgetItem* header = m_tree->headerItem();
    for (int column = 0; column < ColumnCount; ++column) {
        header->setText(column, dealing::Text(Columns[column].key, Columns[column].english));
        if (Columns[column].header)
            header->setTextAlignment(column, Columns[column].header);
        m_tree->setColumnWidth(column, Columns[column].width);
    }
    setCommissionHeader();
    // Column -1 means no sort column. The rows keep the places InsertItemForRange gives them.
    m_tree->sortByColumn(-1, Qt::AscendingOrder);
    m_tree->setAllColumnsShowFocus(true);
    m_tree->setRootIsDecorated(false);
    m_tree->header()->setSectionsMovable(false);
    m_tree->header()->setSectionResizeMode(QHeaderView::Fixed);
    m_tree->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // With no horizontal bar, resizeForm has to fit the filler column to the remaining width.
    m_tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tree->verticalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);

    if (m_session) {
        connect(m_session, &CIdsObject::InitSystem, this, &CMyPositionForm::EnabledSession);
        connect(m_session, &CIdsObject::StopSession, this, &CMyPositionForm::CloseSession);
        connect(m_session, &CIdsObject::ChangeShowParameter, this, &CMyPositionForm::RefreshForm);
        connect(m_session, &CIdsObject::changeDepo, this, &CMyPositionForm::ChangeDepo);
        connect(m_session, &CIdsObject::RebindInstrument, this, &CMyPositionForm::RebindPos);
        // The tariff decides the service picture in the band, and the account text beside it moves
        // with the picture's width, so a repaint is enough.
        connect(m_session, &CIdsObject::TariffChanged, this, [this] { update(); });
    }
    connect(m_tree, &QTreeWidget::currentItemChanged, this, &CMyPositionForm::PosViewChanged);
    languageChange();
    // The same three keys are handled in KeyControl, which customEvent calls for EVENT_PRESS_KEY.
    // A key added here does nothing until KeyControl has a branch for it.
    auto* catcher = new CKeyCatcher(this);
    for (int key : {int(Qt::Key_Return), int(Qt::Key_Enter), int(Qt::Key_Delete)})
        catcher->addControlKey(key);
    m_tree->installEventFilter(catcher);

    // The proxy's password lives on only in the banner's download managers.
    QString bannerFolder;
    getTempBanerFolder(bannerFolder);
    // Zeroed first, so that without a module the banner receives an empty record and not stray
    // bytes.
    mwiProxyState proxy{};
    if (CIdsModule* module = CIdsModule::instance())
        module->GetProxyData(proxy);
    m_banner = new banner::Action(this, m_bannerLabel, bannerFolder, &proxy);
    std::memset(&proxy, 0, sizeof proxy);
    connect(m_banner, &banner::Action::clickedBanner, this, &CMyPositionForm::banerClicked);

    // Hides the trading widgets, brings up the login page and lays everything out for the first
    // time, so it has to follow the creation of all children.
    ChangeShowState(pfssNoWork);
    // Without tracking, Qt sends move events only while a button is held, and the tooltips and the
    // hand cursor over the band would not follow the mouse.
    setMouseTracking(true);
}

// The banner object was given m_bannerLabel. Child widgets are deleted later, by the base class
// destructor, so deleting the banner here ends it while its label still exists.
CMyPositionForm::~CMyPositionForm()
{
    delete m_banner;
}

// m_labelWidth is the x at which the profit figure starts. The caption is drawn from x 5, so the
// added 14 leaves a gap of 9: a caption 90 pixels wide ends at 95 and the figure starts at 104.
void CMyPositionForm::languageChange()
{
    m_labelWidth = QFontMetrics(bandFont(13, 75)).horizontalAdvance(captionText()) + 14;
    QTreeWidgetItem* header = m_tree ? m_tree->headerItem() : nullptr;
    if (header && m_tree->columnCount() == ColumnCount) {
        for (int column = 0; column < ColumnCount; ++column)
            header->setText(column, dealing::Text(Columns[column].key, Columns[column].english));
        // The loop has just put the table's fixed text into column 7, so the text that suits the
        // session must be written after it.
        setCommissionHeader();
    }
}

void CMyPositionForm::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        dealing::Guarded("CMyPositionForm::languageChange", [this] { languageChange(); });
    QWidget::changeEvent(event);
}

// Column 7 has two headings, chosen by whether the session reports a commission return. Without a
// session it reads as a possible return. The choice depends on user data, so UpdateByUserInfo
// calls this again.
void CMyPositionForm::setCommissionHeader()
{
    const bool payback = m_session && m_session->HaveReturnComission();
    m_tree->headerItem()->setText(7,
                                  payback ? dealing::Text("EX0038", "Commission payback")
                                          : dealing::Text("EX0484", "Possible commission return"));
}

// Switches between the login page and the trading widgets. A state other than these two leaves the
// visibility as it is and only lays out and repaints.
void CMyPositionForm::ChangeShowState(int state)
{
    if (state == pfssNoWork) {
        for (QWidget* widget : {static_cast<QWidget*>(m_bannerLabel), static_cast<QWidget*>(m_tree),
                                static_cast<QWidget*>(m_realMoney), static_cast<QWidget*>(m_help)})
            widget->hide();
        m_login->ShowForConnect();
    } else if (state == pfssWork) {
        for (QWidget* widget : {static_cast<QWidget*>(m_bannerLabel), static_cast<QWidget*>(m_tree),
                                static_cast<QWidget*>(m_realMoney), static_cast<QWidget*>(m_help)})
            widget->show();
        m_login->AtOk();
        m_login->HideForDisconnect();
    }
    // Showing or hiding children sends the form no resizeEvent, so the layout is run by hand. Note
    // the argument order, height before width.
    resizeForm(height(), width());
    update();
}

// Places everything from the right edge inwards, height being the first parameter. With the
// constructor's sizes and a width of 879, the table takes 150 and w is 729; the banner label goes
// to 729 - 234 - 6 = 489 and the real-money button to 489 - 200 - 15 = 274.
void CMyPositionForm::resizeForm(int height, int width)
{
    const int tableWidth = m_table->width();
    m_table->setGeometry(width - tableWidth, m_table->y(), tableWidth, height);
    const int w = width - tableWidth;
    const int bannerX = w - m_bannerLabel->width() - 6;
    m_bannerLabel->move(bannerX, m_bannerLabel->y());
    const int moneyWidth = m_realMoney->width();
    m_realMoney->move(bannerX - moneyWidth - 15, m_realMoney->y());
    // Account kind 0 goes without the real-money button (see EnabledSession), so the help button
    // moves into its space. With the banner at 489 it stands at 414, otherwise at 489 - 200 - 75 =
    // 214, left of the button.
    const bool kindZero = !m_session || m_session->GetTypeAccount() == 0;
    m_help->move(kindZero ? bannerX - 75 : bannerX - moneyWidth - 75, m_help->y());
    m_strip->setGeometry(0, height - StripHeight, w, StripHeight);
    const int treeY = m_tree->y();
    // The strip has to be sized before this line, since its height is subtracted to end the tree
    // where the strip begins.
    m_tree->resize(w, height - treeY - m_strip->height());
    int used = 0;
    for (int column = 0; column < ColumnCount - 1; ++column)
        used += m_tree->columnWidth(column);
    const QScrollBar* bar = m_tree->verticalScrollBar();
    const int barWidth = bar && bar->isVisible() ? bar->width() : 0;
    // The filler column takes what the eight others, the scroll bar and 2 spare pixels leave. The
    // default widths add up to 920, so a w of 1200 without a scroll bar gives 278.
    m_tree->setColumnWidth(ColumnCount - 1, w - used - barWidth - 2);
    m_login->resize(w, height);
}

void CMyPositionForm::resizeEvent(QResizeEvent* event)
{
    dealing::Guarded("CMyPositionForm::resizeEvent", [&] {
        // Below a height of 250 the children keep their last geometry, even if the width changed
        // as well; the form is only repainted.
        if (event->size().height() >= 250)
            resizeForm(event->size().height(), event->size().width());
        update();
    });
}

// ---- rows --------------------------------------------------------------------

COnePosition* CMyPositionForm::findPosition(int instrumentId) const
{
    return m_tree->rowOf(instrumentId);
}

// Removes the rows whose instrument has no live record left. The session is used without a test,
// so the caller must have made sure that it exists.
void CMyPositionForm::deleteNotExistItems()
{
    // Indexed directly by instrument id. quoteRows holds the same id in a uint8_t, so 256 entries
    // cover its whole range.
    std::array<bool, 256> listed{};
    for (const CPositionNlf& position : m_session->getDataPos().live())
        if (position.isLive())
            listed[position.instrumentId] = true;
    for (int i = 0; i < m_tree->topLevelItemCount();) {
        auto* row = dynamic_cast<COnePosition*>(m_tree->topLevelItem(i));
        if (!row || listed[row->position().instrumentId]) {
            ++i;
            continue;
        }
        // The index stays put after a removal because the next row slides into it. With rows 3, 5
        // and 7 and no live record for 5, row 7 moves to index 1 and is tested in the next round.
        // Taking an item out of the tree hands it to the caller, hence the delete.
        delete m_tree->takeTopLevelItem(i);
    }
}

// Brings the rows in line with the session's list in three steps: rows without a live record go,
// known instruments get the new record while others get a new row, and the updated rows are priced
// again. Removing first keeps a dead row from being found and reused.
void CMyPositionForm::ChangePosition()
{
    if (!m_session)
        return;
    deleteNotExistItems();
    // Read in place, a record at a time: the tree's signals run slots that
    // could make the list take new storage.
    const std::vector<CPositionNlf>& live = m_session->getDataPos().live();
    std::array<bool, 256> updated{};
    for (size_t i = 0; i < live.size(); ++i) {
        // Copied because a reference into the list would dangle if a slot made it grow. The loop
        // also compares the index with the current size on each round.
        const CPositionNlf position = live[i];
        if (!position.isLive())
            continue;
        if (COnePosition* row = findPosition(position.instrumentId)) {
            // The row keeps its own copy of the record. It must be replaced before ChangeBaseInfo,
            // which works on the row itself and is passed nothing.
            row->position() = position;
            row->ChangeBaseInfo();
            updated[position.instrumentId] = true;
        } else {
            // A row created here is not marked in updated, so the pass below leaves it out.
            // RefreshForm, RebindPos and EnabledSession follow up with ChangeQuote(nullptr), which
            // covers all rows.
            InsertItemForRange(position);
        }
    }
    quoteRows(nullptr, &updated);
}

// Each row's record in the session's list (the first with the row's
// instrument, amount and price) is found in one pass over the list. With
// own set, only those rows are re-priced, each with its own instrument.
void CMyPositionForm::quoteRows(const CInstrument* instrument, const std::array<bool, 256>* own)
{
    // These pointers lead into the session's own list and are good for this one pass only; they
    // must not be kept. An entry stays null when the row's amount or price no longer matches a
    // record.
    std::array<const CPositionNlf*, 256> current{};
    for (const CPositionNlf& position : m_session->getDataPos().live()) {
        const COnePosition* row = m_tree->rowOf(position.instrumentId);
        if (row && !current[position.instrumentId] && COnePosition::SamePosition(position, row->position()))
            current[position.instrumentId] = &position;
    }
    COnePosition* firstChanged = nullptr;
    COnePosition* lastChanged = nullptr;
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        auto* row = dynamic_cast<COnePosition*>(m_tree->topLevelItem(i));
        if (!row)
            continue;
        const uint8_t id = row->position().instrumentId;
        if (own && !(*own)[id])
            continue;
        // Without own, the caller's instrument goes to each row unchanged, null included. That is
        // how ChangeQuote(nullptr) reaches all rows.
        const CInstrument* quoted = own ? row->instrument() : instrument;
        // A second row of one instrument is none of the form's: it looks
        // its record up itself.
        const bool changed =
            row == m_tree->rowOf(id) ? row->ChangeQuote(quoted, current[id]) : row->ChangeQuote(quoted);
        if (changed) {
            firstChanged = firstChanged ? firstChanged : row;
            lastChanged = row;
        }
    }
    // One repaint request from the first row the quote changed to the last.
    if (firstChanged) {
        const QRect rows = m_tree->visualItemRect(firstChanged) | m_tree->visualItemRect(lastChanged);
        if (!rows.isEmpty())
            m_tree->viewport()->update(QRect(0, rows.top(), m_tree->viewport()->width(), rows.height()));
    }
}

// Puts the new row before the first one that compares greater, or at the end if there is none.
// Among rows ordered 2, 5, 9 a new 5 gets index 2, after its equal. The tree does not sort, so
// this is where the order of the rows comes from.
void CMyPositionForm::InsertItemForRange(const CPositionNlf& position)
{
    int index = m_tree->topLevelItemCount();
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
        if (auto* row = dynamic_cast<COnePosition*>(m_tree->topLevelItem(i)))
            if (*row > position) {
                index = i;
                break;
            }
    auto* row = new COnePosition(m_session, position);
    // Aligned before it is in the tree, which then lays it out once.
    for (int column = 0; column < ColumnCount - 1; ++column)
        row->setTextAlignment(column, Columns[column].cell);
    m_tree->insertRow(index, row);
}

// The full refresh: rows first, then prices for all of them, including those ChangePosition has
// just inserted, then the whole form.
void CMyPositionForm::RefreshForm()
{
    dealing::Guarded("CMyPositionForm::RefreshForm", [this] {
        ChangePosition();
        ChangeQuote(nullptr);
        update();
    });
}

// Does without the repaint of the whole form, since ChangeQuote(nullptr) already asks for the
// tree's view and the band.
void CMyPositionForm::RebindPos()
{
    dealing::Guarded("CMyPositionForm::RebindPos", [this] {
        ChangePosition();
        ChangeQuote(nullptr);
    });
}

// Deposit changes that arrive before the session is initialised are ignored; EnabledSession fills
// the form once InitSystem comes.
void CMyPositionForm::ChangeDepo()
{
    dealing::Guarded("CMyPositionForm::ChangeDepo", [this] {
        if (m_session && m_session->initState().IsInit())
            RefreshForm();
    });
}

// The heading of column 7 depends on the user's data, so it is chosen again before the rows are
// refreshed.
void CMyPositionForm::UpdateByUserInfo()
{
    setCommissionHeader();
    RefreshForm();
}

// Several quotes in one pass of the event loop cost one paint.
void CMyPositionForm::ChangeQuote(const CInstrument* instrument)
{
    if (m_session)
        quoteRows(instrument, nullptr);
    // The banner follows the running total, so it gets the new figures with each quote and not
    // just at the start.
    if (m_banner) {
        bannerParam param;
        FillBanerData(&param);
        m_banner->setNewProfitLoss(param);
    }
    // A quote changes only texts of rows, and each changed cell asks for
    // its own repaint; a refresh may change how every row is drawn.
    if (!instrument)
        m_tree->viewport()->update();
    // The total in the band can move without a visible row changing, so the band is repainted on
    // each call.
    update(0, 0, width(), BandHeight);
}

// Fills the form when the session reports that it is initialised, then starts the banner. It does
// not switch the visible widgets; that is the work of ChangeShowState.
void CMyPositionForm::EnabledSession()
{
    dealing::Guarded("CMyPositionForm::EnabledSession", [this] {
        QString place = bannerPlace();
        ChangePosition();
        ChangeQuote(nullptr);
        update();
        updateButtons();
        if (!m_session)
            return;
        // A game account has a banner place of its own, which replaces the one read from the host.
        if (m_session->gameAccount())
            place = QStringLiteral("Trado");
        if (m_banner && m_session->isShowBanner())
            m_banner->startShowBanner(place, m_session->GetTypeAccount() == 0);
        // ChangeShowState(pfssWork) shows this button for all account kinds, so hiding it for kind
        // 0 holds only if this line runs after that call.
        m_realMoney->setVisible(m_session->GetTypeAccount() != 0);
    });
}

// The edition's banner place, read within the record's own field.
QString CMyPositionForm::bannerPlace() const
{
    IDealingHost* host = dealing::Host();
    FX_MESSAGE_CALLBACK send = host ? host->SendCallback() : nullptr;
    if (!send)
        return QStringLiteral("Tolmar");
    void* record = nullptr;
    // The address of the null pointer is what gets sent: the receiver answers by storing a
    // record's address in it. If it is still null afterwards, nobody answered and the default
    // place is used.
    send(host->CoreInterface(), CORE_GET_NAME_COMPANY, reinterpret_cast<FX_WPARAM>(&record), 0);
    if (!record)
        return QStringLiteral("Tolmar");
    const auto* company = static_cast<const csmNameCompany*>(record);
    // The second argument is the field's capacity in characters, its byte size divided by the size
    // of one element, so the limit follows the record if the field's length changes.
    return fromUnicodeField(company->shortName, int(sizeof(company->shortName) / sizeof(company->shortName[0])));
}

// Also serves the IdsParam event, so it fills all three fields, with zeros when there is no
// session. The count is the size of the session's list, not the number of rows in the tree.
void CMyPositionForm::FillBanerData(bannerParam* param) const
{
    if (!param)
        return;
    param->profitLoss = m_session ? m_session->getDataPos().profitTotal : 0.0f;
    param->reserved = 0;
    param->positions = m_session ? int32_t(m_session->getDataPos().live().size()) : 0;
}

void CMyPositionForm::updateButtons()
{
    m_realMoney->update();
    m_help->update();
}

// Clearing the tree deletes the rows but keeps the header. It can also end in PosViewChanged with
// no current item, which that slot tolerates. The signal's argument is not needed here.
void CMyPositionForm::CloseSession(int)
{
    dealing::Guarded("CMyPositionForm::CloseSession", [this] {
        m_tree->clear();
        if (m_banner)
            m_banner->stopShowBanner();
        update();
    });
}

// Selecting a row pushes the matching button in the instrument strip, which is looked up by the
// two names joined with a slash: "EUR" and "USD" give "EUR/USD". No current row, no instrument or
// no strip means nothing happens.
void CMyPositionForm::PosViewChanged(QTreeWidgetItem* current, QTreeWidgetItem*)
{
    dealing::Guarded("CMyPositionForm::PosViewChanged", [&] {
        const auto* row = dynamic_cast<COnePosition*>(current);
        const CInstrument* instrument = row ? row->instrument() : nullptr;
        CListGraphArea* strip = instrument && m_session ? CListGraphArea::ofOwner(m_session->owner()) : nullptr;
        if (!strip)
            return;
        QString first;
        QString second;
        instrument->GetFullTwoName(first, second);
        strip->ButtonPushForName(first + QLatin1Char('/') + second);
    });
}

// Null when nothing is current or when the current item is not a position row; the callers test
// for both at once.
COnePosition* CMyPositionForm::GetCurrentPosition() const
{
    return dynamic_cast<COnePosition*>(m_tree->currentItem());
}

CInstrument* CMyPositionForm::GetCurrentExInstr() const
{
    COnePosition* row = m_session ? GetCurrentPosition() : nullptr;
    return row ? const_cast<CInstrument*>(row->instrument()) : nullptr;
}

// Points at the copy held by the row, not at the session's record. The next ChangePosition may
// overwrite that copy or delete the row, so the pointer must not be kept. Rows that are not plain
// give null.
CPositionNlf* CMyPositionForm::GetCurrentExPosition() const
{
    COnePosition* row = m_session ? GetCurrentPosition() : nullptr;
    return row && row->isPlain() ? &row->position() : nullptr;
}

// ---- commands ----------------------------------------------------------------

bool CMyPositionForm::hasPositions() const
{
    return m_session && !m_session->getDataPos().live().empty();
}

// The single way out for commands. Kind 0 asks for a deal, 1 for limits, 2 for closing, 3 for the
// wizard and 4 for the report. postEvent takes over the event and delivers it later from the event
// loop, so the click or key that caused it has finished by then. Without an owner the command is
// dropped.
void CMyPositionForm::post(int kind, const CPositionNlf* position, bool flag)
{
    QObject* owner = m_session ? m_session->owner() : nullptr;
    if (!owner)
        return;
    QCoreApplication::postEvent(owner, new events::EventPosition(events::Position, kind, position, nullptr, flag));
}

// Needs no open position, unlike SetOrder and ClosePosition: with no row selected, or one that is
// not plain, the command goes out with a null position.
void CMyPositionForm::SetPosition()
{
    dealing::Guarded("CMyPositionForm::SetPosition", [this] {
        if (!m_session)
            return;
        COnePosition* row = GetCurrentPosition();
        post(0, row && row->isPlain() ? &row->position() : nullptr, false);
    });
}

// Requires at least one position in the session's list, but not a selected row; without one the
// position sent is null. Rows that are not plain are passed on too.
void CMyPositionForm::SetOrder()
{
    dealing::Guarded("CMyPositionForm::SetOrder", [this] {
        if (!hasPositions())
            return;
        COnePosition* row = GetCurrentPosition();
        post(1, row ? &row->position() : nullptr, false);
    });
}

// Follows the same rules as SetOrder: the list must not be empty, while the selected row is
// optional.
void CMyPositionForm::ClosePosition()
{
    dealing::Guarded("CMyPositionForm::ClosePosition", [this] {
        if (!hasPositions())
            return;
        COnePosition* row = GetCurrentPosition();
        post(2, row ? &row->position() : nullptr, false);
    });
}

// The host's setting decides which dialog opens: dealDialog 1 sends kind 0, as SetPosition does,
// and other values send kind 3. The parameter starts at zero, so without a host the wizard is
// chosen. This is the one command sent with the flag set.
void CMyPositionForm::ShowWizard()
{
    dealing::Guarded("CMyPositionForm::ShowWizard", [this] {
        mwiDealParam param{0};
        IDealingHost* host = dealing::Host();
        FX_MESSAGE_CALLBACK send = host ? host->SendCallback() : nullptr;
        if (send)
            send(host->MainWindowInterface(), MWI_GET_DEAL_PARAM, reinterpret_cast<FX_WPARAM>(&param), 0);
        post(param.dealDialog == 1 ? 0 : 3, nullptr, true);
    });
}

void CMyPositionForm::ShowReport()
{
    dealing::Guarded("CMyPositionForm::ShowReport", [this] { post(4, nullptr, false); });
}

// Posted to the form itself, so that the command starts after the tree has finished handling the
// double click. The column travels along because customEvent chooses the command by it.
void CMyPositionForm::DoubleClicked(QTreeWidgetItem* item, int column)
{
    dealing::Guarded("CMyPositionForm::DoubleClicked", [&] {
        auto* row = dynamic_cast<COnePosition*>(item);
        if (row && row->isPlain())
            QCoreApplication::postEvent(this, new events::OperationEvent(column));
    });
}

// Without a selected row the keys do nothing, so Return cannot send a deal command with an empty
// position the way the menu can.
void CMyPositionForm::KeyControl(int key)
{
    if (!GetCurrentPosition())
        return;
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        SetPosition();
    else if (key == Qt::Key_Delete)
        ClosePosition();
}

void CMyPositionForm::customEvent(QEvent* event)
{
    dealing::Guarded("CMyPositionForm::customEvent", [&] {
        switch (int(event->type())) {
        case events::EVENT_PRESS_KEY:
            KeyControl(static_cast<events::EventPressKey*>(event)->key);
            break;
        case events::Operation: {
            // The column clicked tells what the trader wants: the profit (4) or commission (7)
            // closes the position, Take-Profit (5) or Stop-Loss (6) opens the limits, and the
            // others open the deal. A changed order in Columns has to be matched here.
            const int column = static_cast<events::OperationEvent*>(event)->column;
            if (column == 4 || column == 7)
                ClosePosition();
            else if (column == 5 || column == 6)
                SetOrder();
            else
                SetPosition();
            break;
        }
        case events::IdsParam:
            // The answer is written into the event itself. A sender that wants to read it must use
            // sendEvent, as Qt deletes a posted event after delivery.
            FillBanerData(&static_cast<events::IdsParamEvent*>(event)->param);
            break;
        case events::EducationSite: {
            QString link;
            OpenBrowser(links().GetSiteOstrelAddress(link));
            break;
        }
        default:
            break;
        }
    });
}

void CMyPositionForm::contextMenuView(const QPoint& point)
{
    dealing::Guarded("CMyPositionForm::contextMenuView", [&] { CreatePopupMenu(point); });
}

void CMyPositionForm::CreatePopupMenu(const QPoint& point)
{
    // Only the latest menu is used; the one before goes.
    delete m_popup;
    m_popup = new QMenu(m_tree);
    const CSkinTerminalData* data = skin();
    // Without a skin the pixmap stays null and the item simply has no picture.
    auto icon = [data](int code) {
        QPixmap picture;
        if (data)
            data->getIconForType(picture, SkinElement(code));
        return QIcon(picture);
    };
    QAction* close =
        m_popup->addAction(icon(18), dealing::Text("EX0044", "Close position"), this, &CMyPositionForm::ClosePosition);
    QAction* deal =
        m_popup->addAction(icon(16), dealing::Text("EX0045", "Position"), this, &CMyPositionForm::SetPosition);
    m_popup->addSeparator();
    QAction* limits = m_popup->addAction(icon(17), dealing::Text("EX0046", "Limits"), this, &CMyPositionForm::SetOrder);
    m_popup->addSeparator();
    QAction* report =
        m_popup->addAction(icon(19), dealing::Text("EX0047", "Report"), this, &CMyPositionForm::ShowReport);
    // popup returns at once, unlike exec, so the items below are still disabled before the trader
    // can choose one.
    m_popup->popup(m_tree->viewport()->mapToGlobal(point));
    // In a state other than StateWorking all four items are off. The later test also turns off
    // closing and limits when there are no positions, matching the check in ClosePosition and
    // SetOrder, which would ignore the command anyway.
    if (!m_session || m_session->GetStateIds() != CIdsObject::StateWorking)
        for (QAction* action : {close, deal, limits, report})
            action->setEnabled(false);
    if (!hasPositions()) {
        close->setEnabled(false);
        limits->setEnabled(false);
    }
}

// Asks before ending the session, with a warning that depends on whether positions outlive the
// program. It only requests the stop; the rows are cleared in CloseSession when the session emits
// StopSession.
void CMyPositionForm::LogOut()
{
    dealing::Guarded("CMyPositionForm::LogOut", [this] {
        QString text = dealing::Text("EX0016",
                                     "All open positions and outstanding orders remain active even after you exit the "
                                     "platform.<br>The system will automatically execute all active "
                                     "orders if the market reaches pre-set price levels.");
        // The practice account lives in the game-mode dealer of this run
        // only: promising that its positions stay would be untrue.
        IDealingHost* host = dealing::Host();
        if (host && host->Mode() == IDealingServices::ModeGame)
            text = dealing::Text("EX0490", GameModeExitText);
        // The text may carry HTML breaks while the question is appended with plain newlines, so
        // the breaks are turned into newlines for a uniform text.
        text.replace(QLatin1String("<br>"), QLatin1String("\n"));
        text += QLatin1String("\n\n") + dealing::Text("EX0017", "Exit the program?");
        const int answer =
            CFxMessageBox::question(this, dealing::Text("EX0015", "Close session"), text, dealing::Text("EX0019", "NO"),
                                    dealing::Text("EX0018", "YES"), QString(), 0, 0);
        // The answer is the index of the button: 0 is NO, 1 is YES. Anything but 1 keeps the
        // session running.
        if (answer == 1 && m_session)
            m_session->StopIdsSession(tctServer);
    });
}

// Runs a dialog modally and makes sure that the keyboard still reaches this window afterwards. The
// dialog belongs to the caller, who creates it on the stack.
void CMyPositionForm::runAccountDialog(QDialog& dialog)
{
    // Guarded by QPointer because the control may be deleted while the dialog runs; the pointer
    // then turns null and the tree is used instead. A control of another window is forgotten at
    // once, as focus must not be sent there.
    QPointer<QWidget> before = QApplication::focusWidget();
    if (before && before->window() != window())
        before.clear();
    dealing::runModal(dialog);
    // A dialog that closes right after its own box leaves the window with
    // no control holding the focus: what the trader typed next went nowhere.
    QWidget* target = before ? before.data() : static_cast<QWidget*>(m_tree);
    // Focus cannot usefully go to a hidden or disabled control. This is the case for the tree when
    // the session ended during the dialog and the login page took over.
    if (!target || !target->isVisible() || !target->isEnabled() || !window()->isVisible())
        return;
    QWidget* focus = QApplication::focusWidget();
    // If a visible control of this window already has the focus, it is left alone; only a lost or
    // foreign focus is brought back.
    if (!focus || focus->window() != window() || !focus->isVisible())
        target->setFocus(Qt::OtherFocusReason);
}

void CMyPositionForm::ChangePasswordDlg()
{
    dealing::Guarded("CMyPositionForm::ChangePasswordDlg", [this] {
        CMyChangePassword dialog(m_session, this);
        runAccountDialog(dialog);
    });
}

// Account kind 0, or no session at all, has no deposit dialog here and is sent to a web page
// instead.
void CMyPositionForm::ChangeDepoForVirt()
{
    dealing::Guarded("CMyPositionForm::ChangeDepoForVirt", [this] {
        if (m_session && m_session->GetTypeAccount() != 0) {
            CMyChangeDeposit dialog(m_session, this);
            runAccountDialog(dialog);
            return;
        }
        QString link;
        OpenBrowser(links().GetAccountUTC(link));
    });
}

void CMyPositionForm::ReplenishDemoAcc()
{
    dealing::Guarded("CMyPositionForm::ReplenishDemoAcc", [this] {
        gui::AddMoneyDlg dialog(m_session, this);
        runAccountDialog(dialog);
    });
}

// The address the banner reports goes to the browser, which takes web and
// mail addresses only.
void CMyPositionForm::banerClicked(const QString& address)
{
    dealing::Guarded("CMyPositionForm::banerClicked", [&] { OpenBrowser(address); });
}

void CMyPositionForm::OnHelpButton()
{
    dealing::Guarded("CMyPositionForm::OnHelpButton", [] {
        QString link;
        OpenBrowser(links().GetRulDealing(link));
    });
}

// The same split as in ChangeDepoForVirt: a nonzero account kind gets the page for opening a real
// account, kind 0 or no session the payment page.
void CMyPositionForm::OnRealMoneyButton()
{
    dealing::Guarded("CMyPositionForm::OnRealMoneyButton", [this] {
        QString link;
        if (m_session && m_session->GetTypeAccount() != 0)
            OpenBrowser(links().GetAccountNewReal(link));
        else
            OpenBrowser(links().GetPayWwwSite(link));
    });
}

// ---- state ---------------------------------------------------------------------

void CMyPositionForm::ReLoadSkinData()
{
    // Only the label's background is stored in a palette; the band's text colour is read from the
    // skin on each paint, so update() is enough for it. The tree's base stays white under all
    // skins.
    const CSkinTerminalData* data = skin();
    QPalette banner = m_bannerLabel->palette();
    banner.setColor(QPalette::Window, data ? data->m_backgroundColour : QColor(246, 246, 246));
    m_bannerLabel->setPalette(banner);
    QPalette tree = m_tree->palette();
    tree.setColor(QPalette::Base, Qt::white);
    m_tree->setPalette(tree);
    update();
    m_login->ApplySkinData();
}

// Mode 0 saves the table's state into the node and mode 1 loads it; other modes are ignored, as is
// a missing data object. The tree and the band store nothing here.
void CMyPositionForm::Serialize(CXMLWorkData* data, int mode)
{
    if (!data || !m_table || (mode != 0 && mode != 1))
        return;
    coreSzNode node{nullptr, nullptr};
    data->fillNodeData(node);
    if (mode == 0)
        m_table->SerializeSave(&node);
    else
        m_table->SerializeLoad(&node);
}

void CMyPositionForm::SetLastLogin()
{
    // The focus goes to the page first, so that a field the page may choose for itself while
    // restoring the login is not robbed of it afterwards.
    m_login->setFocus();
    m_login->SetLastLogin();
}

void CMyPositionForm::StopWaitElement()
{
    m_login->StopWaitElement();
}

// ---- header band -----------------------------------------------------------------

QString CMyPositionForm::ProfitLossText() const
{
    // A total that includes a price from a lost feed is replaced as a whole, so no sign or
    // currency is added to it.
    if (m_session && m_session->getDataPos().profitStale())
        return dealing::NotLiveText();
    const float total = m_session ? m_session->getDataPos().profitTotal : 0.0f;
    QString number;
    GetDecimalValue(number, double(total), 2);
    // Only a gain gets a sign added; a loss brings its own minus from the number. With two
    // decimals, 12.5 becomes " +12.50 $ " and zero "0.00 $ ", the decimal sign being up to
    // GetDecimalValue.
    return total > 0 ? QStringLiteral(" +") + number + QStringLiteral(" $ ") : number + QStringLiteral(" $ ");
}

// Must match the spot where paintEvent draws the picture, (5, 49). A picture of 40 by 16 covers x
// 5 to 44 and y 49 to 64. Without a picture the rectangle is null and contains no point, which
// switches off its tooltip, hand cursor and link together.
QRect CMyPositionForm::GetServiceLevelLogoRect() const
{
    const QPixmap* picture = m_session ? m_session->GetServiceLevels().ServicePicture() : nullptr;
    if (!picture || picture->isNull())
        return QRect();
    return QRect(QPoint(5, 49), picture->size());
}

// Paints just the band; the child widgets draw themselves. The texts stand on baselines 22, 42 and
// 62, the first of them drawn by ShowPLInfoDevice. Without a session only the background appears,
// and the early return also covers that method, which uses the session untested.
void CMyPositionForm::paintEvent(QPaintEvent*)
{
    dealing::Guarded("CMyPositionForm::paintEvent", [this] {
        QPainter painter(this);
        TileBackData(painter, QRect(0, 0, width(), BandHeight), m_bandPicture);
        if (!m_session)
            return;
        painter.setPen(skinText());
        painter.setFont(bandFont(10, 75));
        QString balance;
        ShowDeposit(m_session, balance, Mask);
        painter.drawText(5, 42, dealing::Text("EX0021", "Balance") + QStringLiteral(": ") + balance);
        const QPixmap* picture = m_session->GetServiceLevels().ServicePicture();
        const bool hasPicture = picture && !picture->isNull();
        if (hasPicture)
            painter.drawPixmap(5, 49, *picture);
        painter.setFont(bandFont(8, 50));
        QString account;
        ShowNameAccount(m_session, account, Mask);
        // The account text moves right to clear the picture: with a width of 40 it starts at 40 +
        // 4 + 5 = 49, 4 pixels past the picture's edge, and at 5 without one.
        painter.drawText(hasPicture ? picture->width() + 4 + 5 : 5, 62,
                         dealing::Text("EX0022", "Account number") + QStringLiteral(": ") + account);
        ShowPLInfoDevice(painter);
    });
}

// Draws the caption, the figure and an arrow, and keeps the last two different totals in
// m_lastShown and m_beforeLast. Say they hold 10 and 8 and the total is now 12: the figure is
// green with an up arrow, and they become 12 and 10. The next paint at 12 draws no arrow but stays
// green because 12 is above 10. Painting therefore changes state, and an extra repaint ends the
// arrow.
void CMyPositionForm::ShowPLInfoDevice(QPainter& painter)
{
    const float v = m_session->getDataPos().profitTotal;
    const float p = m_lastShown;
    const float q = m_beforeLast;
    const QPen kept = painter.pen();
    painter.setFont(bandFont(13, 75));
    painter.setPen(skinText());
    painter.drawText(5, 22, captionText());

    // The tolerance grows with the size of the totals, as the spacing of float values does; around
    // 1000 it is about 0.00012. The plain comparison in front settles identical values at once.
    const bool unchanged = v == p || std::fabs(p - v) <= FLT_EPSILON * std::max(std::fabs(v), std::fabs(p));
    QColor colour;
    if (unchanged) {
        // With no new movement the colour repeats the direction of the last one. If there has been
        // none, the sign of the total decides, zero counting as a gain.
        if (p > q)
            colour = Rising;
        else if (p < q)
            colour = Falling;
        else
            colour = v < 0 ? Falling : Rising;
    } else {
        colour = p > v ? Falling : Rising;
    }
    QString shown = Mask;
    const CIdsProperty* settings = m_session->settings();
    // A total with a profit from a price whose feed was lost is no current
    // figure: "n/a", in the plain colour and without an arrow, until the
    // next quote.
    const bool notLive = m_session->getDataPos().profitStale();
    // Missing settings count as permission to show the figure; a session that is not working
    // always leaves the mask.
    if (m_session->GetStateIds() == CIdsObject::StateWorking && (!settings || settings->showStateAccount)) {
        shown = ProfitLossText();
        m_session->GetResultStr(shown);
    }
    painter.setPen(notLive ? skinText() : colour);
    painter.drawText(m_labelWidth, 22, shown);
    // Measured from the text just drawn, so the arrow keeps a gap of 10 pixels whatever its
    // length. A figure starting at 104 and 60 wide puts the arrow at 174.
    const int w = painter.fontMetrics().horizontalAdvance(shown);
    if (!notLive && p > v)
        painter.drawPixmap(QRect(m_labelWidth + w + 10, 9, 10, 15), m_arrowDown);
    else if (!notLive && p < v)
        painter.drawPixmap(QRect(m_labelWidth + w + 10, 7, 10, 15), m_arrowUp);
    // Moved on only after the colour and arrow were taken from the old pair. Storing on equal
    // totals too would make both values the same and lose the direction of the last change.
    if (!(v == p)) {
        m_beforeLast = p;
        m_lastShown = v;
    }
    painter.setPen(kept);
    painter.setFont(font());
}

// Called on each mouse move with screen coordinates. It measures the caption and figure afresh,
// since the hover area widens and narrows with the total, and then shows the tooltip for the
// profit, for the service picture, or none.
void CMyPositionForm::plTooltipRecalc(const QPoint& global)
{
    const float v = m_session ? m_session->getDataPos().profitTotal : 0.0f;
    // Measured with the C format, as the figure was measured before it was
    // localised.
    const double rounded = roundFloat(double(v), 2);
    const QString figure = v > 0 ? QString::asprintf("+%.2f $", rounded) : QString::asprintf("%.2f $", rounded);
    const QFontMetrics caption(bandFont(13, 75));
    m_hoverWidth = caption.horizontalAdvance(captionText()) + QFontMetrics(bandFont(14, 75)).horizontalAdvance(figure);
    m_hoverHeight = caption.height();
    const QPoint local = mapFromGlobal(global);
    // The text stands on baseline 22, so the area reaches up from there by the font's height: 16
    // pixels cover y 6 to 21.
    const QRect hover(5, 22 - m_hoverHeight, m_hoverWidth, m_hoverHeight);
    if (hover.contains(local)) {
        QToolTip::showText(global, dealing::Text("EX0437", "The summ of profits and losses for your current positions"),
                           this, QRect(0, 0, 0, 30));
    } else if (GetServiceLevelLogoRect().contains(local) && m_session) {
        QToolTip::showText(global,
                           dealing::Text("EX0488", "Current service package:") + QLatin1Char(' ') +
                               m_session->GetServiceLevels().GetTariffInfo().GetTafiffName(),
                           this, QRect(0, 0, 0, 30));
    } else {
        // An empty text makes QToolTip hide a tip that is still showing from one of the two areas.
        QToolTip::showText(QPoint(), QString(), nullptr);
    }
}

void CMyPositionForm::ChangeCursor(const QPoint& point)
{
    setCursor(GetServiceLevelLogoRect().contains(point) ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void CMyPositionForm::OpenServiceLevelLink(const QPoint& point)
{
    if (!GetServiceLevelLogoRect().contains(point))
        return;
    OpenBrowser(links().GetIconServiceLevelLink());
}

// Passes the screen position to the tooltip code, which maps it itself, and the local one to the
// cursor test. The base class still gets the event afterwards.
void CMyPositionForm::mouseMoveEvent(QMouseEvent* event)
{
    dealing::Guarded("CMyPositionForm::mouseMoveEvent", [&] {
        plTooltipRecalc(event->globalPos());
        ChangeCursor(event->pos());
    });
    QWidget::mouseMoveEvent(event);
}

// A right press is passed to the session's owner as an event carrying the position in the form's
// own coordinates. The base class is not called, so the press stays accepted and does not travel
// on to the parent widget.
void CMyPositionForm::mousePressEvent(QMouseEvent* event)
{
    dealing::Guarded("CMyPositionForm::mousePressEvent", [&] {
        OpenServiceLevelLink(event->pos());
        if (event->button() != Qt::RightButton)
            return;
        if (QObject* owner = m_session ? m_session->owner() : nullptr)
            QCoreApplication::postEvent(owner, new events::QCustomEventPopup(event->pos().x(), event->pos().y()));
    });
}
