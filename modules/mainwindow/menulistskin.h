// The style menu: "Default" (the terminal's own style) and every style Qt
// offers at run time; a choice is installed at once, for this run only.
#pragma once

#include <QMenu>
#include <QStringList>

class CMenuListSkin : public QMenu
{
    Q_OBJECT

public:
    CMenuListSkin(QWidget* parent, const char* name);
    ~CMenuListSkin() override = default;

    void InitListMenu();
    const QStringList& names() const { return m_names; }
    QAction* defaultAction() const { return m_default; }

public slots:
    void selectItem(QAction* action);

private:
    QStringList m_names;
    QAction* m_default = nullptr;
};
