/*
 * Fills, changes, stores and looks up the appearance of a panel. The constructor and reset put in
 * built-in values, deSerialize lays stored ones over whatever is current, and loadSource swaps a
 * picture for a skin's file. The four picture objects are made once and reloaded in place, so a
 * shared pointer taken from choosePixmap keeps showing the picture in use. Nothing here redraws:
 * whoever changes a value has to refresh the widgets afterwards.
 */
#include "modules/news/panel/newsskin.h"

#include "modkit/gui/picturefile.h"
#include "modkit/module/module.h"
#include "modkit/settings/xmlworkdata.h"
#include "modules/news/model/news.h"

#include <QFileInfo>
#include <QStringList>

namespace fx_news {

const char* const CNewsSkin::HAS_BODY = ":/news_hasBody_qn.png";
const char* const CNewsSkin::HAS_BODY_READ = ":/news_hasBodyR_qn.png";
const char* const CNewsSkin::HAS_NO_BODY = ":/news_notBody_qn.png";
const char* const CNewsSkin::HAS_NO_BODY_READ = ":/news_notBodyR_qn.png";

namespace {

// Works without a module too, so a skin can be built before one exists; the family is then Arial.
QString familyOf(font::elementCode element)
{
    const CModule* module = GetModule();
    return module ? module->getFont(element) : QStringLiteral("Arial");
}

// Colours are kept as signed 32-bit ARGB numbers with alpha 255.
int colourNumber(const QColor& colour)
{
    // White becomes 0xFFFFFFFF, which is stored as -1.
    return int(colour.rgba() | 0xFF000000u);
}

// Reverses colourNumber and forces full opacity: a stored 255 (0x000000FF) reads as blue with
// alpha 0 and comes out as solid blue.
QColor opaque(int number)
{
    QColor colour = QColor::fromRgba(QRgb(unsigned(number)));
    colour.setAlpha(255);
    return colour;
}

} // namespace

CFxPixmap::CFxPixmap(const QString& source) : m_source(source)
{
    load(m_source);
}

CFxPixmap::~CFxPixmap() = default;

void CFxPixmap::loadSource(const QString& path)
{
    // A skin's picture is read as a settings file is: a pipe or a device
    // named there never holds the window, and the built-in one stands in.
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/')) && fx::LoadPictureFile(*this, path))
        return;
    // Reached for an empty path, a path that is just a folder, and a file that fails to load.
    load(m_source);
}

CNewsSkin::CNewsSkin()
    : m_hasBody(std::make_shared<CFxPixmap>(QString::fromLatin1(HAS_BODY))),
      m_hasBodyRead(std::make_shared<CFxPixmap>(QString::fromLatin1(HAS_BODY_READ))),
      m_noBody(std::make_shared<CFxPixmap>(QString::fromLatin1(HAS_NO_BODY))),
      m_noBodyRead(std::make_shared<CFxPixmap>(QString::fromLatin1(HAS_NO_BODY_READ)))
{
    resetColors();
    resetFonts();
}

void CNewsSkin::reset()
{
    // The headline count is not part of a reset and keeps its value.
    resetColors();
    resetFonts();
    loadDefaultPixmaps();
}

void CNewsSkin::resetColors()
{
    m_background = QColor(255, 255, 255);
    m_background2 = QColor(249, 249, 243);
    m_title = QColor(0, 0, 0);
    m_important = QColor(0, 0, 255);
    m_bodyBackground = QColor(255, 255, 255);
    m_bodyColor = QColor(0, 0, 0);
}

void CNewsSkin::resetFonts()
{
    m_titleFont.setFamily(familyOf(font::NewsSecond));
    m_titleFont.setPointSize(8);
    m_bodyFont.setFamily(familyOf(font::NewsFirst));
    m_bodyFont.setPointSize(8);
}

void CNewsSkin::loadDefaultPixmaps()
{
    // An empty path makes loadSource go back to each picture's own built-in source.
    for (const std::shared_ptr<CFxPixmap>& picture : {m_hasBody, m_hasBodyRead, m_noBody, m_noBodyRead})
        picture->loadSource(QString());
}

const std::shared_ptr<CFxPixmap>& CNewsSkin::choosePixmap(bool hasBody, bool read) const
{
    if (hasBody)
        return read ? m_hasBodyRead : m_hasBody;
    return read ? m_noBodyRead : m_noBody;
}

const CFxPixmap& CNewsSkin::getPixmapForNews(const News& news) const
{
    return getPixmapIcon(news.hasBody(), news.isRead());
}

void CNewsSkin::setPixmapSource(bool hasBody, bool read, const QString& path)
{
    choosePixmap(hasBody, read)->loadSource(path);
}

const QColor& CNewsSkin::getColorFor(const std::shared_ptr<News>& news) const
{
    // A null headline gets the ordinary title colour.
    return news && news->isImportant() ? m_important : m_title;
}

void CNewsSkin::setNewsToDisplayCount(unsigned count)
{
    // 10 becomes 30 and 5000 becomes 1000; deSerialize uses its own, lower bound of 1.
    m_onShow = qBound(unsigned(MIN_ON_SHOW), count, unsigned(MAX_ON_SHOW));
}

void CNewsSkin::serialize(CXMLWorkData& node) const
{
    // The keys and the number format must match those in deSerialize, or a saved look is replaced
    // by the current one on loading.
    node.writeInteger("CountNews", int(m_onShow));
    node.writeInteger("Background", colourNumber(m_background));
    node.writeInteger("Background2", colourNumber(m_background2));
    node.writeFont("Font", m_titleFont);
    node.writeInteger("CommonTitle", colourNumber(m_title));
    node.writeInteger("ImportantTitle", colourNumber(m_important));
    node.writeInteger("BackgroundBody", colourNumber(m_bodyBackground));
    node.writeFont("FontBody", m_bodyFont);
    node.writeInteger("ColorBody", colourNumber(m_bodyColor));
}

void CNewsSkin::deSerialize(CXMLWorkData& node)
{
    // The count sizes the store and the first history request: a stored
    // value below 30 is kept, but nothing outside 1..1000 is taken.
    const int count = node.readInteger("CountNews", int(m_onShow));
    // A stored -5 becomes 1, 12 stays 12 and 4000 becomes 1000.
    m_onShow = unsigned(qBound(1, count, int(MAX_STORED_ON_SHOW)));
    m_background = opaque(node.readInteger("Background", colourNumber(m_background)));
    m_background2 = opaque(node.readInteger("Background2", colourNumber(m_background2)));
    // Copied first because readFont gets m_titleFont as its output and needs a separate fallback.
    const CFxNewsFont titleDefault = m_titleFont;
    node.readFont("Font", m_titleFont, titleDefault);
    m_title = opaque(node.readInteger("CommonTitle", colourNumber(m_title)));
    m_important = opaque(node.readInteger("ImportantTitle", colourNumber(m_important)));
    m_bodyBackground = opaque(node.readInteger("BackgroundBody", colourNumber(m_bodyBackground)));
    const CFxNewsFont bodyDefault = m_bodyFont;
    node.readFont("FontBody", m_bodyFont, bodyDefault);
    m_bodyColor = opaque(node.readInteger("ColorBody", colourNumber(m_bodyColor)));
    // Families follow the interface language, not the settings file.
    m_titleFont.setFamily(familyOf(font::NewsSecond));
    m_bodyFont.setFamily(familyOf(font::NewsFirst));
}

QColor CNewsSkin::extractColor(const QString& text)
{
    // Empty parts are skipped, text that is no number counts as 0 and each part is clamped: "10,
    // 300,x" gives (10, 255, 0), while "10,20" has too few parts and gives black.
    const QStringList parts = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (parts.size() < 3)
        return QColor(0, 0, 0);
    return QColor(qBound(0, parts[0].trimmed().toInt(), 255), qBound(0, parts[1].trimmed().toInt(), 255),
                  qBound(0, parts[2].trimmed().toInt(), 255));
}

} // namespace fx_news
