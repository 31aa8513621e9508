/*
 * Lets the trader edit a private copy of the sound list, m_list, which list() hands out. The row
 * chosen in the combo box is the index into m_list.items, and selected() turns it into the item
 * the other slots show, change or play. The controls write to the copy at once, so there is no
 * separate step to collect their values.
 */
#include "modules/dealing/account/propertysound.h"

#include "modkit/gui/dialogprovider.h"
#include "modules/dealing/dealinghost.h"
#include "modules/dealing/soundplayer.h"
#include "modules/dealing/widgets/guarded.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>

CPropertySound::CPropertySound(const CListSound& list, QWidget* parent) : QWidget(parent), m_list(list)
{
    setObjectName(QStringLiteral("SoundEditor"));
    m_master = new QCheckBox(this);
    m_master->setGeometry(2, 2, 190, 20);
    m_kinds = new QComboBox(this);
    m_kinds->setEditable(false);
    m_kinds->setGeometry(12, 24, 140, 20);
    m_play = new QPushButton(this);
    m_play->setGeometry(158, 24, 42, 20);
    m_item = new QCheckBox(this);
    m_item->setGeometry(12, 46, 180, 20);
    m_file = new QLineEdit(this);
    m_file->setReadOnly(true);
    m_file->setGeometry(12, 68, 140, 20);
    m_choose = new QPushButton(this);
    m_choose->setGeometry(158, 68, 42, 20);
    connect(m_master, &QCheckBox::released, this, &CPropertySound::CheckEnabledAll);
    connect(m_kinds, QOverload<int>::of(&QComboBox::activated), this, &CPropertySound::changeSound);
    connect(m_play, &QPushButton::released, this, &CPropertySound::playSound);
    connect(m_item, &QCheckBox::released, this, &CPropertySound::CheckEnabledItem);
    connect(m_choose, &QPushButton::released, this, &CPropertySound::openFile);
    resize(minimumSizeHint().expandedTo(QSize(200, 200)));
    languageChange();
    {
        const QSignalBlocker quiet(m_master);
        m_master->setChecked(m_list.enabledSounds);
    }
    createListSound();
    // Setting the box from code emits no released(), so the other controls are enabled or greyed
    // by a direct call.
    CheckEnabledAll();
    setAttribute(Qt::WA_WState_Polished);
}

void CPropertySound::languageChange()
{
    m_master->setText(dealing::Text("EX0004", "Enable sound"));
    m_item->setText(dealing::Text("EX0407", "Sound notifications"));
    m_choose->setText(QStringLiteral("..."));
    m_play->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
}

void CPropertySound::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        dealing::Guarded("CPropertySound::languageChange", [this] { languageChange(); });
    QWidget::changeEvent(event);
}

// The pointer goes into m_list.items and is good only while that list is not resized. It is null
// when no row is chosen, as with an empty list, where the index is -1.
CSoundItem* CPropertySound::selected()
{
    const int index = m_kinds->currentIndex();
    if (index < 0 || index >= int(m_list.items.size()))
        return nullptr;
    return &m_list.items[size_t(index)];
}

void CPropertySound::createListSound()
{
    m_kinds->clear();
    for (const CSoundItem& item : m_list.items)
        m_kinds->addItem(item.title);
    // A change of row from code does not emit activated(), hence the direct changeSound() after
    // it. With an empty list the box ends unchecked and the file field empty.
    m_kinds->setCurrentIndex(0);
    changeSound(0);
}

// Ignores its argument and reads the current row. Only the file name is shown, "deal.wav" for
// "C:/sounds/deal.wav"; the full path stays in the item.
void CPropertySound::changeSound(int)
{
    const CSoundItem* item = selected();
    m_item->setChecked(item && item->enabled);
    m_file->setText(item ? QFileInfo(item->path).fileName() : QString());
}

// The master switch greys the controls but leaves each item's own switch as it was, so turning it
// on again brings the former choices back.
void CPropertySound::CheckEnabledAll()
{
    m_list.enabledSounds = m_master->isChecked();
    for (QWidget* control :
         {static_cast<QWidget*>(m_kinds), static_cast<QWidget*>(m_item), static_cast<QWidget*>(m_file),
          static_cast<QWidget*>(m_choose), static_cast<QWidget*>(m_play)})
        control->setEnabled(m_list.enabledSounds);
}

void CPropertySound::CheckEnabledItem()
{
    if (CSoundItem* item = selected())
        item->enabled = m_item->isChecked();
}

// A trial of the file: it plays whatever the item's own switch says.
void CPropertySound::playSound()
{
    dealing::Guarded("CPropertySound::playSound", [this] {
        if (const CSoundItem* item = selected())
            dealing::playSoundFile(item->element, item->path);
    });
}

void CPropertySound::openFile()
{
    dealing::Guarded("CPropertySound::openFile", [this] {
        const QString path = fx::Dialogs().getOpenFileName(this, dealing::Text("EX0410", "Choose a file"),
                                                           m_list.folder, QStringLiteral("Sounds (*.wav)"));
        // An empty path means the chooser was cancelled; the item keeps its file.
        if (path.isEmpty())
            return;
        if (CSoundItem* item = selected())
            item->path = path;
        // The 0 is no row: this refreshes the file name of the kind now selected.
        changeSound(0);
    });
}
