// The sheet layout's view of this main window, which builds none of the
// layout: no focused frame, one user, no mirror and no information-pages dock.
#pragma once

#include "modules/mainwindow/legacy/layout/legacyhost.h"

// Lets the sheet layout work with this main window through the CLegacyHost interface: the
// overrides pass questions and commands on to the main window module, or to the start-up
// parameters given in the call. The class adds no data of its own, so the answers follow the
// module's state at the moment of the call. What is not overridden here keeps the base class's
// answer.
class CMainWindowLegacyHost : public CLegacyHost
{
public:

    bool hasMainWindow() const override;
    void changeShowStatus(const char* text) override;
    QWidget* messageParent() const override;
    void* defaultComponentHandle() const override;
    void* chartComponentHandle() const override;
    void* quoteProviderHandle() const override;
    void* dealingComponentHandle() const override;
    void* tradeTableComponentHandle() const override;
    QColor skinTextColour() const override;
    // Read out only after a true result.
    bool lastIndicator(int index, INDICATOR_DESCRIPTION& out) const override;
    void SaveLastIndicators(const INDICATOR_DESCRIPTION& description) override;
    void OpenDesktop(const QString& file) override;
    QPixmap toolBarPicture() const override;
    int GetLastLogin(mwiLoginItem* item) const override;
    int getCountListLastLogin(mwiListLastLogin* list) const override;
    int getListLastLogin(mwiListLastLogin* list) const override;
    QString GetAccountNew() const override;
    void* alertsServiceHandle() const override;
    // Null data answers true.
    bool suggestConvertion(const CStartUpParameters* data) const override;
    void SetSuggestConvertion(CStartUpParameters* data, bool on, bool refresh) override;
    void SaveStartUpParameters(CStartUpParameters* data) override;
};
