// The trader's settings of the dealing module: what the dealing window shows
// of the account, the remembered login, the profit and loss colours, banners
// and the notification sounds. Node "IDSQUARNE_PROP".
#pragma once

#include "modules/dealing/account/listsound.h"

#include <QColor>
#include <QString>
#include <QStringList>

class CXMLWorkData;

class CIdsProperty
{
public:
    enum : int32_t { DefaultProfit = -16269804, DefaultLoss = -65536 };
    // The sound paths start with this folder (the module's sound folder).
    explicit CIdsProperty(const QString& soundFolder = QString());
    CIdsProperty(const CIdsProperty& other);
    CIdsProperty& operator=(const CIdsProperty& other);

    void ReadData(CXMLWorkData* parent);
    void WriteData(CXMLWorkData* parent);
    // Appends the main window's remembered logins (3537, 3538).
    void GetListLastLogin(QStringList& list) const;
    void SaveInListLastLogin(const QString& login) const;
    // Asks the main window to empty its remembered logins (3539); it saves
    // its start-up parameters at once.
    static void ClearListLastLogin();
    void ApplySkinData(const CSkinTerminalData* skin) { sounds.ApplySkinData(skin); }

    bool showNumAccount = true;
    bool showStateAccount = true;
    bool memNumAccount = true;
    QString lastLogin;
    // When lastLogin logged in (milliseconds since the epoch; 0: not known).
    // The workspace holds the login of its last Exit, the settings document
    // the login of every successful login: whichever is newer is shown.
    qint64 lastLoginAt = 0;
    // Takes login and its time when they are newer than the ones held.
    void takeLastLogin(const QString& login, qint64 at);
    QStringList lastLogins;
    bool savePlaceWin = true;
    int32_t colorProfit = DefaultProfit;
    int32_t colorLoss = DefaultLoss;
    bool showBanner = true;
    bool showWizard = true;
    // The execution mode the trader chose last (-1 before any choice; 0
    // request quote, 1 instant execution) and its accepted price range (-1
    // any price): a server that starts the account in another mode is asked
    // for it again after the login.
    int32_t dealType = -1;
    int32_t marketRange = -1;
    CListSound sounds;
};
