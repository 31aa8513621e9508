#include "modules/dealing/deal/accounttexts.h"

#include "modkit/text/helpers.h"
#include "modules/dealing/dealinghost.h"
#include "modules/dealing/idsproperty.h"
#include "modules/dealing/session/idsobject.h"

QString& ShowNameAccount(const CIdsObject& session, QString& out, const QString& mask)
{
    const CIdsProperty* settings = session.settings();
    if (session.GetStateIds() != CIdsObject::StateWorking || !settings || !settings->showNumAccount) {
        out = mask;
        return out;
    }
    out = session.login() + QLatin1Char(' ');
    static const char* const keys[4][2] = {{"EX0024", "Live account"},
                                           {"EX0023", "Demo account"},
                                           {"EX0025", "Contest account"},
                                           {"EX0026", "Incentive account"}};
    const int kind = session.GetTypeAccount();
    if (kind >= 0 && kind < 4)
        out += QLatin1Char('(') + dealing::Text(keys[kind][0], keys[kind][1]) + QLatin1Char(')');
    return out;
}

QString& ShowDeposit(const CIdsObject& session, QString& out, const QString& mask)
{
    const CIdsProperty* settings = session.settings();
    if (session.GetStateIds() != CIdsObject::StateWorking || !settings || !settings->showStateAccount) {
        out = mask;
        return out;
    }
    IDealingHost* host = dealing::Host();
    const int position = host ? host->LanguageKind() : 0;
    GetDecimalValueMoney(out, session.userInfo().balance, 2, VormiMoneyPosition(position), QStringLiteral("$"));
    return out;
}
