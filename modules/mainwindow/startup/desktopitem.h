// One workspace in the start window's list: its file's folder, the shown
// text ("Demo - " before a shared demo workspace) and the plain file name.
#pragma once

#include <QListWidgetItem>
#include <QString>

class QPixmap;

class CDesktopItem : public QListWidgetItem
{
public:
    // Made without a list: the caller inserts it.
    CDesktopItem(QListWidget* list, const QPixmap& icon, const QString& text, const QString& folder, int demo);
    ~CDesktopItem() override;

    // The shown text without its first "Demo - ".
    const QString& getName();
    bool operator==(const QString& text) const;

    const QString& folder() const { return m_folder; }
    const QString& displayText() const { return m_text; }
    int demo() const { return m_demo; }

private:
    QString m_folder;
    QString m_text;
    QString m_name;
    int m_demo;
};
