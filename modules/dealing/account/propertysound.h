// The sound editor of the dealing settings page: the master switch, the
// kinds of event, each one's switch and file, and a button that plays the
// chosen file. It edits its own copy of the list; the settings item takes
// the copy back when the page is applied.
#pragma once

#include "modules/dealing/account/listsound.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QEvent;
class QLineEdit;
class QPushButton;

class CPropertySound : public QWidget
{
    Q_OBJECT
public:
    CPropertySound(const CListSound& list, QWidget* parent);

    const CListSound& list() const { return m_list; }

    QCheckBox* masterBox() const { return m_master; }
    QComboBox* kindList() const { return m_kinds; }
    QPushButton* playButton() const { return m_play; }
    QCheckBox* itemBox() const { return m_item; }
    QLineEdit* fileEdit() const { return m_file; }
    QPushButton* fileButton() const { return m_choose; }

protected slots:
    void changeSound(int);
    void CheckEnabledAll();
    void playSound();
    void CheckEnabledItem();
    void openFile();

protected:
    void changeEvent(QEvent* event) override;

private:
    void languageChange();
    void createListSound();
    CSoundItem* selected();

    CListSound m_list;
    QCheckBox* m_master = nullptr;
    QComboBox* m_kinds = nullptr;
    QPushButton* m_play = nullptr;
    QCheckBox* m_item = nullptr;
    QLineEdit* m_file = nullptr;
    QPushButton* m_choose = nullptr;
};
