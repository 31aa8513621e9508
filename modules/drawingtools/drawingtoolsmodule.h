// The drawing-tools plug-in: answers the charts' interface "LineStudies",
// keeps the live tools and routes the core's save, copy, paste and undo
// requests, the property-page replies and the alerts service's requests to
// the addressed tool. A tool's handle is its address; a handle is accepted
// only while the tool is live.
#pragma once

#include "modkit/module/module.h"
#include "modkit/records/linestudyrecords.h"
#include "modkit/records/xmlrecords.h"

#include <QSet>
#include <QString>

#include <vector>

class CBaseClassLS;
class CXMLWorkData;
class QWidget;

// The main window's and the alerts service's interface handles, for the tools.
extern void* pGloabalMainWindow;
extern void* pGlobalAlert;

class LineStudiesException : public std::exception
{
public:
    const char* what() const noexcept override { return "LineStudiesException"; }
};

class CDrawingToolsModule : public CModule
{
public:
    enum LSSymbols { SymbolCount = 25 };

    CDrawingToolsModule();
    ~CDrawingToolsModule() override;

    // The module object of this plug-in (null before it is made).
    static CDrawingToolsModule* Instance() { return s_instance; }

    int getNumLS(const void* handle) const;
    CBaseClassLS* findTool(const void* handle) const;
    int toolCount() const { return int(m_tools.size()); }
    void* alertsHandle() const { return m_alerts; }
    bool symbolsFontInUse() const { return m_symbolsFont; }

    CXMLWorkData* getDefaultXml();
    void saveDefaultXml(CXMLWorkData* data);
    QWidget* getMainWindow();
    void getPictureLS(lsName& out, const QString& text, const QString& name, const QString& picture,
                      bool hasSubItems);
    QString soundFolder();
    QString getSymbolsFontFamily() const;
    int GetSymbolCode(int kind) const;
    static int GetTimeT(int32_t t) { return t > 0 ? t : 1; }

    // The calculation entry handed to the core (LS_GET_CALC_FUNCTION).
    static int CalcFunction(void* tool, int32_t kind);

protected:
    int OnCreateInterfaces(int argc, char** argv) override;
    int OnStart(int argc, char** argv) override;
    int OnStop() override;
    int OnMessage(void* object, int message, FX_WPARAM wparam, FX_LPARAM lparam) override;

private:
    void createObject(lsCreateObject* request);
    void deleteObject(void* handle);
    void refuseInCreateMode(CBaseClassLS* tool);
    int getNames(lsGetName* request);
    void addTranslations();
    int routeAlert(int message, alertItem* record);
    int withNode(int message, CBaseClassLS* tool, const coreSzNode* node, lsListControlPoints* positions);
    void deleteAllTools();

    static CDrawingToolsModule* s_instance;
    std::vector<CBaseClassLS*> m_tools;
    // The same tools for the lookups of the hot paths.
    QSet<const void*> m_live;
    void* m_alerts = nullptr;
    bool m_symbolsFont = false;
};
