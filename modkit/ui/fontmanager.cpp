/*
 * Looks up font families for screen elements in a map filled by each manager's constructor, and
 * keeps settings fonts with a logical and an applied size. Both setters of CFxFont end in
 * applySize(), which derives the applied size from the logical one.
 */
#include "modkit/ui/fontmanager.h"

#include "modkit/module/module.h"

namespace font {

QString Manager::GetFont(elementCode element) const
{
    const auto it = m_fonts.find(element);
    return it == m_fonts.end() ? QString("Arial") : it->second.family();
}

DefaultManager::DefaultManager()
{
    // Indexed by elementCode, so its order and length must follow the enum. A null makes no entry:
    // ChartAreas (9) gets "Arial" from GetFont().
    const char* const families[] = {nullptr,  "Tahoma", "Arial",  "Courier New", "Tahoma", "Tahoma", "Tahoma",
                                    "Arial",  "Arial",  nullptr,  "Arial",       "Arial",  "Arial",  "Arial",
                                    "Tahoma", "Tahoma", "Tahoma", "Tahoma",      "Arial"};
    for (int code = 0; code <= ReportRequest; ++code)
        if (families[code])
            m_fonts[elementCode(code)] = Element(families[code]);
}

ChinaManager::ChinaManager()
{
    for (int code = QuoteTableRows; code <= ReportRequest; ++code)
        m_fonts[elementCode(code)] = Element("SimSun");
}

// The caller owns the manager returned.
Manager* CreateManager(const QString& language)
{
    if (language == QLatin1String("Chinese (Simplified)"))
        return new ChinaManager();
    return new DefaultManager();
}

QFont GetOperationSystemFont(const QFont& font)
{
    return font;
}

void FontOperationSystemFactory::Insert(const QFont& from, const QFont& to)
{
    // For an equal font already entered, emplace keeps the first substitute.
    m_fonts.emplace(from, to);
}

QFont FontOperationSystemFactory::GetFont(const QFont& font) const
{
    if (font.pointSize() < 1)
        return font;
    // Weight and style stay out of the key: a bold font finds the entry of its plain form and
    // stays bold.
    QFont key;
    key.setFamily(font.family());
    key.setPointSize(font.pointSize());
    const auto it = m_fonts.find(key);
    if (it == m_fonts.end())
        return font;
    QFont result(font);
    result.setFamily(it->second.family());
    result.setPointSize(it->second.pointSize());
    return result;
}

} // namespace font

CFxFont::CFxFont()
{
    m_module = GetModule();
}

CFxFont::CFxFont(const QFont& font, const CModule* module)
{
    // The size given counts as applied already; the module's table comes in at the next
    // setFamily() or setPointSize().
    m_font = font;
    m_module = module ? module : GetModule();
    m_logicalSize = m_font.pointSize();
    m_appliedSize = m_font.pointSize();
    OperationSystemFontInvertCorrection();
    m_logicalSize = m_font.pointSize();
    m_useTable = true;
}

int CFxFont::applySize()
{
    // Starting from the logical size keeps calls from adding up: where the table turns 10 into 12,
    // a second setFamily() gives 12 again.
    const int size = (m_useTable && m_module) ? m_module->getFontSize(m_logicalSize) : m_logicalSize;
    if (size > 0)
        m_font.setPointSize(size);
    OperationSystemFontCorrection();
    m_appliedSize = m_font.pointSize();
    return m_appliedSize;
}

int CFxFont::setPointSize(int size)
{
    m_logicalSize = size;
    return applySize();
}

int CFxFont::setFamily(const QString& family)
{
    m_font.setFamily(family);
    return applySize();
}

CFxFontMetrics::CFxFontMetrics(const QFont& font) : m_metrics(font)
{
}

CFxFontMetrics::CFxFontMetrics(const QFont& font, QPaintDevice* device) : m_metrics(font, device)
{
}

CFxFontMetrics::CFxFontMetrics(const QFontMetrics& metrics) : m_metrics(metrics)
{
}

int CFxFontMetrics::width(QChar character) const
{
    return CorrectWidth(m_metrics.horizontalAdvance(character));
}

int CFxFontMetrics::width(const QString& text, int length) const
{
    return CorrectWidth(m_metrics.horizontalAdvance(text, length));
}
