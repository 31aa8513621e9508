// The language menu: the interface languages the core offers, the current
// one checked. Choosing another closes the main window, which applies the
// language and starts the terminal anew.
#pragma once

#include "modkit/records/corerecords.h"

#include <QMenu>

#include <vector>

class QAction;

// What the language menu needs of the main window.
class CLanguageHost
{
public:
    virtual ~CLanguageHost() = default;
    virtual void setChosenLanguage(const coreLanguageItem* language) = 0;
    virtual void setCloseReason(int reason) = 0;
    // Closes the window; false when it refused.
    virtual bool closeForLanguage() = 0;
};

class CMenuListLang : public QMenu
{
    Q_OBJECT

public:
    static constexpr int FirstActionData = 9000;
    static constexpr int CloseForLanguage = 1;

    CMenuListLang(QWidget* parent, const char* name, CLanguageHost* host);
    ~CMenuListLang() override;

    void InitListMenu();
    QAction* currentAction() const { return m_current; }
    int languageCount() const { return int(m_languages.size()); }

public slots:
    void selectItem(QAction* action);

private:
    CLanguageHost* m_host;
    std::vector<coreLanguageItem> m_languages;
    QAction* m_current = nullptr;
};
