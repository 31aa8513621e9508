// Font families by screen element and interface language, and the fonts the
// program keeps in settings with the size the user asked for.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QString>

#include <map>

class CModule;
class QPaintDevice;

namespace font {

// Screen elements that choose a font family.
enum elementCode : int {
    NoElement = 0,
    QuoteTableRows = 1,
    QuoteTablePrint = 2,
    NewsFirst = 3,
    NewsSecond = 4,
    MainWindow = 5,
    LoginForm = 6,
    LoginNumbers = 7,
    PropertyEditors = 8,
    ChartAreas = 9,
    ChartDrawing = 10,
    DealingDialogs = 11,
    DealConfirmation = 12,
    DealingLogin = 13,
    DealingLoginSecond = 14,
    DealingLoginThird = 15,
    PositionForm = 16,
    PositionFormSecond = 17,
    ReportRequest = 18
};

class Element
{
public:
    Element() = default;
    explicit Element(const QString& family) : m_family(family) {}
    const QString& family() const { return m_family; }

private:
    QString m_family;
};

class Manager
{
public:
    Manager() = default;
    virtual ~Manager() = default;
    // The family of the element; "Arial" for an element without an entry.
    QString GetFont(elementCode element) const;
    virtual int getFontSize(int size) const { return size; }

protected:
    std::map<elementCode, Element> m_fonts;
};

class DefaultManager : public Manager
{
public:
    DefaultManager();
    int getFontSize(int size) const override { return size; }
};

class ChinaManager : public Manager
{
public:
    ChinaManager();
    int getFontSize(int size) const override { return size + 2; }
};

// A ChinaManager for "Chinese (Simplified)" (exact case), else a DefaultManager.
Manager* CreateManager(const QString& language);

// The platform's substitute of a font; the font itself on this system.
QFont GetOperationSystemFont(const QFont& font);

class FontOperationSystemFactory
{
public:
    void Insert(const QFont& from, const QFont& to);
    QFont GetFont(const QFont& font) const;

private:
    std::map<QFont, QFont> m_fonts;
};

} // namespace font

// A font kept in settings: the size the program asked for (logical) and the
// size the font got after the module's font table (applied).
class CFxFontBase
{
public:
    CFxFontBase() = default;
    virtual ~CFxFontBase() = default;
    virtual int setFamily(const QString& family) = 0;
    virtual int setPointSize(int size) = 0;

    void OperationSystemFontCorrection() {}
    void OperationSystemFontInvertCorrection() {}

    const QFont& font() const { return m_font; }
    // Weight, style and decorations are set on the font itself.
    QFont& font() { return m_font; }
    int logicalPointSize() const { return m_logicalSize; }
    int appliedPointSize() const { return m_appliedSize; }
    bool usesTable() const { return m_useTable; }
    void setUseTable(bool use) { m_useTable = use; }

protected:
    QFont m_font;
    int m_logicalSize = 0;
    int m_appliedSize = 0;
    const CModule* m_module = nullptr;
    bool m_useTable = true;
};

class CFxFont : public CFxFontBase
{
public:
    // The current module's table applies.
    CFxFont();
    explicit CFxFont(const QFont& font, const CModule* module = nullptr);
    int setFamily(const QString& family) override;
    int setPointSize(int size) override;

private:
    int applySize();
};

class CFxFontMetrics
{
public:
    explicit CFxFontMetrics(const QFont& font);
    CFxFontMetrics(const QFont& font, QPaintDevice* device);
    explicit CFxFontMetrics(const QFontMetrics& metrics);
    CFxFontMetrics(const CFxFontMetrics& other) = default;
    CFxFontMetrics& operator=(const CFxFontMetrics& other) = default;

    int width(QChar character) const;
    int width(const QString& text, int length = -1) const;
    int CorrectWidth(int width) const { return width; }
    const QFontMetrics& metrics() const { return m_metrics; }

private:
    QFontMetrics m_metrics;
};
