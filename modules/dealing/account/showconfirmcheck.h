// A settings item of the dealing module that the page does not build: it
// adds no entry to the page and takes nothing back.
#pragma once

#include "modkit/gui/propertywork.h"

class CIdsProperty;

class CShowConfirmCheck : public COneProperty
{
public:
    CShowConfirmCheck(CPropertyWork* page, int tag, int group, CIdsProperty& settings, const QString& name,
                      const QString& hint);

    void changeValue(QVariant& value, stateChangeProperty& state) override;
    int AddProperty(const QString& name, const QString& hint) override;
    int SetProperty() override;
    // The settings record it is bound to; it reads nothing of it.
    CIdsProperty& settings() const { return m_settings; }

private:
    CIdsProperty& m_settings;
};
