/*
 * Shows the start-up choices as a check box, three radio buttons and a list of workspaces, and
 * copies them back to the parameters when SaveData is called. The constructor fills the list
 * first, then sets the controls from the parameters and last works out which of them are enabled.
 * A checked start-window box disables all the other choices; otherwise the list is enabled only
 * with the third radio button. The destructor tells the owner, if it still has one, to forget this
 * form.
 */
#include "modules/mainwindow/property/myformstartup.h"

#include "modules/mainwindow/mainwindowmodule.h"
#include "modules/mainwindow/property/editstartup.h"
#include "modules/mainwindow/startupparameters.h"

#include "modkit/module/module.h"
#include "modkit/text/unicodestring.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontMetrics>
#include <QGroupBox>
#include <QPalette>
#include <QRadioButton>

#include <algorithm>

namespace {
QString text(const char* key)
{
    CModule* module = GetModule();
    return module ? module->tr(key) : QString::fromLatin1(key);
}

// The workspace folder of the running module; empty without one.
QString workspaceFolder()
{
    // The cast also gives null when there is no module or it is of another class, so both cases
    // end in an empty folder name.
    auto* module = dynamic_cast<CMainWindowModule*>(GetModule());
    return module ? fromUnicodeField(module->workFolders().paths[3], 1024) : QString();
}
} // namespace

CMyFormStartUp::CMyFormStartUp(CEditStartUp* owner, CStartUpParameters* data, QWidget* parent)
    : QWidget(parent), m_data(data), m_owner(owner)
{
    setObjectName("StartUpForm");
    setWindowTitle(tr("Form2"));

    m_group = new QGroupBox(text("M0226"), this);
    m_group->setGeometry(5, -1, 198, 124);
    m_startWindow = new QCheckBox(text("M0227"), m_group);
    m_startWindow->setObjectName("ShowStartWindow");
    m_startWindow->setGeometry(12, 12, 167, 19);
    m_new = new QRadioButton(text("M0233"), m_group);
    m_new->setGeometry(12, 33, 167, 19);
    m_last = new QRadioButton(text("M0234"), m_group);
    m_last->setGeometry(12, 52, 165, 19);
    m_select = new QRadioButton(text("M0235"), m_group);
    m_select->setGeometry(12, 73, 155, 19);
    m_desktops = new QComboBox(m_group);
    m_desktops->setEditable(false);
    m_desktops->setGeometry(36, 97, 155, 20);
    resize(minimumSizeHint().expandedTo(QSize(212, 132)));

    for (QRadioButton* button : {m_new, m_last, m_select})
        connect(button, &QRadioButton::clicked, this, &CMyFormStartUp::CheckControlElements);
    connect(m_startWindow, &QCheckBox::stateChanged, this, &CMyFormStartUp::controlStartWindow);

    m_group->setToolTip(text("M0226"));
    m_startWindow->setToolTip(text("M0227"));
    m_new->setToolTip(text("M0233"));
    m_last->setToolTip(text("M0234"));
    m_select->setToolTip(text("M0235"));
    m_desktops->setToolTip(text("M0235"));

    if (parent) {
        // The parent's current window colour is set for all colour groups, so the form keeps it
        // when inactive or disabled.
        const QColor colour = parent->palette().color(QPalette::Current, QPalette::Window);
        QPalette own = palette();
        own.setBrush(QPalette::All, QPalette::Window, QBrush(colour, Qt::SolidPattern));
        setPalette(own);
        setAutoFillBackground(true);
    }

    CreateDesktopList();
    if (m_data) {
        m_startWindow->setChecked(!m_data->startChoice().hidden);
        setStartState(m_data->startMode());
    } else {
        setStartState(0);
    }
    // setChecked does not emit clicked, so the connection above has not run and the list's state
    // must be set by hand.
    CheckControlElements();
    // Needed when the box starts unchecked: its state has not changed then, so no signal came. It
    // runs after CheckControlElements because a checked box overrides the radio buttons.
    controlStartWindow(0);

    // Works from the widths set above: 155 - 20 leaves 135 pixels for this text, and 165 - 20
    // leaves 145 for the next one.
    TuneRadioButtonWidth(m_select);
    TuneRadioButtonWidth(m_last);
}

CMyFormStartUp::~CMyFormStartUp()
{
    if (m_owner)
        m_owner->ReInicWidget();
}

int CMyFormStartUp::getStartState() const
{
    if (m_new->isChecked())
        return 0;
    // Mode 1 is also the answer when none of the three buttons is checked.
    return m_select->isChecked() ? 2 : 1;
}

void CMyFormStartUp::setStartState(int mode)
{
    // Every mode other than 0 and 1 selects the third button, so a stored 5 reads back as 2 from
    // getStartState.
    QRadioButton* button = mode == 0 ? m_new : mode == 1 ? m_last : m_select;
    button->setChecked(true);
    button->setFocus();
}

void CMyFormStartUp::UpdateStartState()
{
    // Only the check box is refreshed; the radio buttons and the list keep what the user has
    // picked. The stored flag means hidden, hence the negation.
    if (m_data)
        m_startWindow->setChecked(!m_data->startChoice().hidden);
}

void CMyFormStartUp::SaveData()
{
    if (!m_data || !m_desktops)
        return;
    // Checked before the first store, so the three values below are taken together or not at all.
    if (m_desktops->count() == 0 || m_desktops->currentText().isEmpty())
        return;
    m_data->SetStateStartWindow(m_startWindow->isChecked(), false);
    m_data->SetStateStateLoad(getStartState());
    m_data->SetNameDesktop(m_desktops->currentText());
}

void CMyFormStartUp::CreateDesktopList()
{
    const QString folder = workspaceFolder();
    m_desktops->clear();
    // The list is left empty here, which makes SaveData return without storing.
    if (folder.isEmpty() || !QDir(folder).exists())
        return;
    // The name filter applies to folders too, so a folder whose name ends in .vqd is listed beside
    // the files.
    QFileInfoList entries = QDir(folder).entryInfoList({"*.vqd"}, QDir::AllEntries | QDir::NoDotAndDotDot,
                                                       QDir::Time);
    // Equal times keep the order of their names, so the list does not
    // depend on the file system's order.
    std::stable_sort(entries.begin(), entries.end(), [](const QFileInfo& a, const QFileInfo& b) {
        // Newest first: an entry changed at 12:00 comes before one changed at 11:00, and two
        // changed at 12:00 go by name.
        const QDateTime ta = a.lastModified(), tb = b.lastModified();
        return ta != tb ? ta > tb : a.fileName() < b.fileName();
    });
    // The items keep the extension. SaveData stores the same text, and the exact lookup below
    // depends on that form of the name.
    for (const QFileInfo& entry : entries)
        m_desktops->addItem(entry.fileName());
    if (m_data) {
        // When the stored name is not in the list, the selection stays on the first item, the
        // newest entry.
        const int chosen = m_desktops->findText(m_data->chosenWorkspaceName(), Qt::MatchExactly);
        if (chosen >= 0)
            m_desktops->setCurrentIndex(chosen);
    }
}

void CMyFormStartUp::CheckControlElements()
{
    m_desktops->setEnabled(m_select->isChecked());
}

void CMyFormStartUp::controlStartWindow(int)
{
    const bool enable = !m_startWindow->isChecked();
    // The loop enables the list along with the buttons, so CheckControlElements has to run
    // afterwards to disable it again unless the third button is checked.
    for (QWidget* widget : std::initializer_list<QWidget*>{m_new, m_last, m_select, m_desktops})
        widget->setEnabled(enable);
    if (enable)
        CheckControlElements();
}

void CMyFormStartUp::TuneRadioButtonWidth(QAbstractButton* button)
{
    TuneButtonWidth(button, 20);
}

void CMyFormStartUp::TuneCheckBoxWidth(QAbstractButton* button)
{
    TuneButtonWidth(button, 20);
}

void CMyFormStartUp::TuneButtonWidth(QAbstractButton* button, int reserve)
{
    const int available = button->width() - reserve;
    const QFontMetrics metrics(button->font());
    const QString full = button->text();
    // A text that fits is left alone. For a cut one the tooltip set earlier is replaced by the
    // full text, which would otherwise be lost.
    if (metrics.horizontalAdvance(full) > available) {
        button->setToolTip(full);
        button->setText(CutString(full, available, metrics));
    }
}

QString CMyFormStartUp::CutString(const QString& text, int width, const QFontMetrics& metrics)
{
    const QString dots = QStringLiteral("...");
    QString rest = text;
    // "abcde" is tried as "abcde...", "abc..." and "a...", and chopping the last character ends
    // the loop. The bare dots are returned without measuring, so they can be wider than the given
    // width.
    while (!rest.isEmpty()) {
        if (metrics.horizontalAdvance(rest + dots) <= width)
            return rest + dots;
        rest.chop(2);
    }
    return dots;
}
