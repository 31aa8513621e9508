// The menu of the workspace files used last, newest on top, kept in the
// workspace under "ListFiles"; choosing an entry opens that workspace.
#pragma once

#include "modules/mainwindow/shared/elist.h"

#include <QMenu>
#include <QString>

class CXMLWorkData;
class QAction;

class CItemFile : public fxlist::baseItemElementForList
{
public:
    CItemFile(const QString& fullName, const QString& shownName) : m_fullName(fullName), m_shownName(shownName) {}
    bool isMyfullName(const QString& text) const { return m_fullName == text; }
    const QString& fullName() const { return m_fullName; }
    const QString& shownName() const { return m_shownName; }

private:
    QString m_fullName;
    QString m_shownName;
};

class CListNameMenuFiles : public fxlist::CEList
{
public:
    explicit CListNameMenuFiles(int maxCount) : m_maxCount(maxCount) {}
    fxlist::BaseList* findNodeForName(const QString& fullName) const;
    // On top; a listed name moves there with its old shown name.
    void addNameFile(const QString& fullName, const QString& shownName);
    int maxCount() const { return m_maxCount; }

private:
    int m_maxCount;
};

class CMenuListFile : public QMenu
{
    Q_OBJECT

public:
    enum { kFirstData = 10000 };

    CMenuListFile(int maxCount, QWidget* parent, const char* name);

    int addToListFile(const QString& fullName, const QString& shownName);
    void writeListData(CXMLWorkData* parent);
    void readListData(CXMLWorkData* parent);
    const CListNameMenuFiles& list() const { return m_list; }

public slots:
    void selectItem(QAction* action);

private:
    CListNameMenuFiles m_list;
};
