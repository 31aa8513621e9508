/*
 * Puts a button with one built-in picture over the given area and turns a press on it into a
 * signal carrying an address looked up once at construction. Starting and stopping record the
 * place, the account kind and a flag, and repaint the button.
 */
#include "modules/dealing/account/banner.h"

#include "modules/dealing/idsmodule.h"
#include "modules/dealing/texts/links.h"
#include "modules/dealing/widgets/guarded.h"
#include "modules/dealing/wizard/labelaction.h"

#include <QWidget>

// Stands outside the namespace because Qt's macro cannot be used inside one.
static void initBannerResources()
{
    Q_INIT_RESOURCE(dealing);
}

namespace banner {
namespace {
// Falls back to a table of its own while there is no module; being static, it is built once.
QString siteAddress()
{
    static const dealing::CDealingLinks builtIn;
    CIdsModule* module = CIdsModule::instance();
    QString link;
    return (module ? module->links() : builtIn).GetSiteAddress(link);
}
} // namespace

Action::Action(QWidget* parent, QWidget* area, const QString& folder, const mwiProxyState*)
    : QObject(parent), m_target(parent), m_area(area), m_folder(folder)
{
    initBannerResources();
    m_click = siteAddress();
    // Without an area there is neither picture nor button, which is why showDefault() tests the
    // button. The area's size is read only here.
    if (m_area) {
        m_default = QPixmap(QStringLiteral(":/Logo.png"))
                        .scaled(m_area->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        m_button = new LabelAction(m_area, m_default);
        m_button->resize(m_area->size());
        connect(m_button, &QPushButton::released, this, &Action::SlotBannerPressed);
        m_button->setVisible(true);
    }
}

Action::~Action() = default;

void Action::setNewProfitLoss(bannerParam&)
{
}

void Action::startShowBanner(const QString& place, bool real)
{
    m_place = QLatin1Char('/') + place;
    m_account = real ? QStringLiteral("/real") : QStringLiteral("/virtual");
    showDefault();
    m_stopped = false;
}

void Action::stopShowBanner()
{
    m_stopped = true;
    showDefault();
}

// The built-in picture is the only one there is.
void Action::showDefault()
{
    if (m_button)
        m_button->update();
}

void Action::SlotBannerPressed()
{
    dealing::Guarded("banner::Action::SlotBannerPressed", [this] {
        // An empty address makes the press do nothing.
        if (!m_click.isEmpty())
            emit clickedBanner(m_click);
    });
}
} // namespace banner
