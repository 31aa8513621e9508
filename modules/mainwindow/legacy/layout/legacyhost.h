// What the sheet layout asks of the main window, in one small interface so
// that the layout classes build and run without it. The main window installs
// its own form; a caller that installs none gets a host that knows nothing.
#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

class QDockWidget;
class QWidget;
class CSplitFrame;
struct INDICATOR_DESCRIPTION;
class CStartUpParameters;
struct mwiListLastLogin;
struct mwiLoginItem;

class CLegacyHost
{
public:
    virtual ~CLegacyHost();

    // True while a main window stands behind this host: the layout sends its
    // workspace-changed notices and asks the mirror only then.
    virtual bool hasMainWindow() const { return false; }
    virtual CSplitFrame* getFocusFrame() const { return nullptr; }
    virtual bool isItMultiUsers() const { return false; }
    virtual void changeShowStatus(const char* /*text*/) {}
    virtual QWidget* messageParent() const { return nullptr; }
    // The interface handle of the component an empty frame is given.
    virtual void* defaultComponentHandle() const { return nullptr; }
    // The chart's window-component interface: its frames keep their strip mode.
    virtual void* chartComponentHandle() const { return nullptr; }
    // The dealing window's and the trade table's window-component interfaces.
    virtual void* dealingComponentHandle() const { return nullptr; }
    virtual void* tradeTableComponentHandle() const { return nullptr; }
    // The skin's text colour for the panels' painted captions.
    virtual QColor skinTextColour() const { return QColor(Qt::black); }
    // The quote provider's interface: the data source of the ready-made chart sheets.
    virtual void* quoteProviderHandle() const { return nullptr; }
    virtual QWidget* componentMirror() const { return nullptr; }
    // Name and picture the mirror lists for an interface; false when it has none.
    virtual bool mirrorNameIcon(void* /*handle*/, QString& /*name*/, QPixmap& /*picture*/) const { return false; }
    virtual QDockWidget* informationPagesDock() const { return nullptr; }
    virtual bool lastIndicator(int /*index*/, INDICATOR_DESCRIPTION& /*out*/) const { return false; }
    virtual void SaveLastIndicators(const INDICATOR_DESCRIPTION& /*description*/) {}
    virtual void OpenDesktop(const QString& /*file*/) {}
    // The skin's tool-bar background; null when the skin has none.
    virtual QPixmap toolBarPicture() const { return QPixmap(); }
    // The remembered dealing logins, as the main-window module keeps them;
    // a host without a module leaves the records as they are.
    virtual int GetLastLogin(mwiLoginItem* /*item*/) const { return 1; }
    virtual int getCountListLastLogin(mwiListLastLogin* /*list*/) const { return 1; }
    virtual int getListLastLogin(mwiListLastLogin* /*list*/) const { return 1; }
    // The page on which a new trading account is opened.
    virtual QString GetAccountNew() const { return QString(); }
    // The outside alerts service; null when none is registered.
    virtual void* alertsServiceHandle() const { return nullptr; }
    // The start-up data's suggest-conversion flag (true by default), its
    // setter, and the write of the start-up parameters.
    virtual bool suggestConvertion(const CStartUpParameters* /*data*/) const { return true; }
    virtual void SetSuggestConvertion(CStartUpParameters* /*data*/, bool /*on*/, bool /*refresh*/) {}
    virtual void SaveStartUpParameters(CStartUpParameters* /*data*/) {}
};

namespace legacy {
// Never null.
CLegacyHost& Host();
// Null puts back the host that knows nothing. Not owned.
void SetHost(CLegacyHost* host);
} // namespace legacy
