// A news panel hosted by the main window's news frame. This form keeps the
// news language and the sound choice the news interface reads and writes;
// the headline list, the body viewer and the panel's own client come with
// the full panel, behind the same operations.
#pragma once

#include "modkit/records/newsrecords.h"

#include <QWidget>

#include <list>
#include <memory>

class RemoteAddress;
class CXMLWorkData;
struct PROPERTY_CHANGE;
struct fxwndCaption;
struct mwiSkinDate;

namespace fx_news {

class CNewsWidget : public QWidget
{
    Q_OBJECT

public:
    using ServerList = std::list<RemoteAddress>;

    CNewsWidget(QWidget* host, QWidget* client, const char* name = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~CNewsWidget() override;

    void Serialize(CXMLWorkData& node, bool loading);
    void setServers(const std::shared_ptr<ServerList>& servers);
    void reinitNewsContainer();
    void clearNews();
    void applyOnlineModeToClient(bool online);
    void changeSkinData(const mwiSkinDate& skin);
    // 16502: the caption, the selected language and the sound flag.
    void getTypeNews(niNewsPropertyQuarne& record) const;
    // 16503: the selected language (the first item marked) and the sound flag.
    void setTypesNews(const niNewsPropertyQuarne& record);
    void BackupLang();
    void SetDefLang();
    void RestoreLang();
    int getRowHeight() const { return 0; }
    void SetTitle(fxwndCaption& caption) const;
    void setWidgetFocus();
    void updateProps();
    void ApplyPropertyPage(const PROPERTY_CHANGE& change);
    void hidePropertyPage() { m_pageShown = false; }

    int languageNumber() const { return m_language; }
    bool sound() const { return m_sound; }

private:
    int m_language;
    int m_backupLanguage;
    bool m_sound = false;
    bool m_pageShown = false;
};

} // namespace fx_news
