// The look of one news panel: the four headline pictures, six colours, the
// headline and body fonts and how many headlines stay on show. The panel
// makes it and shares it with everything that draws headlines.
#pragma once

#include "modkit/ui/fontmanager.h"

#include <QColor>
#include <QPixmap>
#include <QString>

#include <memory>

class CXMLWorkData;

namespace fx_news {

class News;

// A picture that remembers its built-in source and falls back to it.
class CFxPixmap : public QPixmap
{
public:
    explicit CFxPixmap(const QString& source);
    ~CFxPixmap() override;

    // A path that names an existing file (and not a folder ending in "/")
    // replaces the picture; anything else brings the built-in one back.
    void loadSource(const QString& path);
    const QString& source() const { return m_source; }

private:
    QString m_source;
};

} // namespace fx_news

// A font that follows the news module's font table.
class CFxNewsFont : public CFxFont
{
public:
    CFxNewsFont() { setUseTable(true); }
};

namespace fx_news {

class CNewsSkin
{
public:
    static const char* const HAS_BODY;
    static const char* const HAS_BODY_READ;
    static const char* const HAS_NO_BODY;
    static const char* const HAS_NO_BODY_READ;
    enum { MIN_ON_SHOW = 30, MAX_ON_SHOW = 1000, MAX_STORED_ON_SHOW = 1000 };

    CNewsSkin();
    CNewsSkin(const CNewsSkin&) = delete;
    CNewsSkin& operator=(const CNewsSkin&) = delete;

    void reset();
    void resetColors();
    void resetFonts();
    void loadDefaultPixmaps();

    const std::shared_ptr<CFxPixmap>& choosePixmap(bool hasBody, bool read) const;
    const CFxPixmap& getPixmapIcon(bool hasBody, bool read) const { return *choosePixmap(hasBody, read); }
    const CFxPixmap& getPixmapForNews(const News& news) const;
    const CFxPixmap& getPixmapForNews(const std::shared_ptr<News>& news) const { return getPixmapForNews(*news); }
    void setPixmapSource(bool hasBody, bool read, const QString& path);

    const QColor& getBackgroundColor(bool main) const { return main ? m_background : m_background2; }
    const QColor& getColorFor(const std::shared_ptr<News>& news) const;
    const QColor& titleColor() const { return m_title; }
    const QColor& importantColor() const { return m_important; }
    const QColor& bodyBackground() const { return m_bodyBackground; }
    const QColor& bodyColor() const { return m_bodyColor; }
    void setBackgroundColor(bool main, const QColor& colour) { (main ? m_background : m_background2) = colour; }
    void setTitleColor(const QColor& colour) { m_title = colour; }
    void setImportantColor(const QColor& colour) { m_important = colour; }
    void setBodyBackground(const QColor& colour) { m_bodyBackground = colour; }
    void setBodyColor(const QColor& colour) { m_bodyColor = colour; }

    const CFxNewsFont& titleFont() const { return m_titleFont; }
    const CFxNewsFont& bodyFont() const { return m_bodyFont; }
    CFxNewsFont& titleFont() { return m_titleFont; }
    CFxNewsFont& bodyFont() { return m_bodyFont; }

    unsigned getNewsToDisplayCount() const { return m_onShow; }
    // Kept within 30..1000.
    void setNewsToDisplayCount(unsigned count);

    void serialize(CXMLWorkData& node) const;
    void deSerialize(CXMLWorkData& node);

    // Three comma-separated decimal numbers (red, green, blue); fewer give black.
    static QColor extractColor(const QString& text);

private:
    std::shared_ptr<CFxPixmap> m_hasBody;
    std::shared_ptr<CFxPixmap> m_hasBodyRead;
    std::shared_ptr<CFxPixmap> m_noBody;
    std::shared_ptr<CFxPixmap> m_noBodyRead;
    QColor m_background;
    QColor m_background2;
    QColor m_title;
    QColor m_important;
    QColor m_bodyBackground;
    QColor m_bodyColor;
    CFxNewsFont m_titleFont;
    CFxNewsFont m_bodyFont;
    unsigned m_onShow = MIN_ON_SHOW;
};

} // namespace fx_news
