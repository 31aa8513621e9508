#include "modules/news/panel/newswidget.h"

#include "modkit/module/module.h"
#include "modkit/records/componentrecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/dealingrecords.h"
#include "modkit/records/propertyrecords.h"
#include "modules/news/model/languages.h"
#include "modules/news/newsmodule.h"

#include <cstring>

namespace fx_news {

CNewsWidget::CNewsWidget(QWidget* host, QWidget*, const char* name, Qt::WindowFlags flags)
    : QWidget(host, flags), m_language(Languages::all.indexOf(Languages::ENG)), m_backupLanguage(m_language)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    if (host)
        resize(host->size());
    // The core keeps one subscription per handle and object, so the codes
    // reach the module once however many panels subscribe.
    if (CNewsModule* module = CNewsModule::instance())
        module->subscribeInModuleName(DealingEventName);
}

CNewsWidget::~CNewsWidget() = default;

void CNewsWidget::Serialize(CXMLWorkData&, bool) {}

void CNewsWidget::setServers(const std::shared_ptr<ServerList>&) {}

void CNewsWidget::reinitNewsContainer() {}

void CNewsWidget::clearNews() {}

void CNewsWidget::applyOnlineModeToClient(bool) {}

void CNewsWidget::changeSkinData(const mwiSkinDate&) {}

void CNewsWidget::getTypeNews(niNewsPropertyQuarne& record) const
{
    const QString caption = CNewsModule::instance() ? CNewsModule::instance()->tr("C0076") : QStringLiteral("News");
    const int units = qMin(caption.size(), int(sizeof(record.caption) / sizeof(record.caption[0])) - 1);
    std::memset(record.caption, 0, sizeof(record.caption));
    std::memcpy(record.caption, caption.utf16(), std::size_t(units) * sizeof(record.caption[0]));
    if (record.items)
        for (int i = 0; i < Languages::COUNT; ++i)
            record.items[i].selected = i == m_language ? 1 : 0;
    record.sound = m_sound ? 1 : 0;
}

void CNewsWidget::setTypesNews(const niNewsPropertyQuarne& record)
{
    if (record.items) {
        for (int i = 0; i < Languages::COUNT; ++i) {
            if (record.items[i].selected) {
                m_language = i;
                break;
            }
        }
    }
    m_sound = record.sound != 0;
}

void CNewsWidget::BackupLang()
{
    m_backupLanguage = m_language;
}

void CNewsWidget::SetDefLang()
{
    m_language = Languages::COUNT - 1;
}

void CNewsWidget::RestoreLang()
{
    m_language = m_backupLanguage;
}

void CNewsWidget::SetTitle(fxwndCaption& caption) const
{
    std::memset(caption.caption, 0, sizeof(caption.caption));
}

void CNewsWidget::setWidgetFocus()
{
    setFocus();
}

void CNewsWidget::updateProps() {}

void CNewsWidget::ApplyPropertyPage(const PROPERTY_CHANGE&) {}

} // namespace fx_news
