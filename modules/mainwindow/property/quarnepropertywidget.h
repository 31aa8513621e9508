// The main window's floating property window: a small dialog that holds the
// task panel (and so the Properties page), shown when a page is raised.
#pragma once

#include <QDialog>

class CPropertyHead;
struct PROPERTY_PAGE;

class CQuarnePropertyWidget : public QDialog
{
    Q_OBJECT

public:
    CQuarnePropertyWidget(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags = {});

    // -1 while hidden; the main window sets 0 before the terminal page and 1
    // before the proxy page.
    int pageKind() const { return m_pageKind; }
    void setPageKind(int kind) { m_pageKind = kind; }
    // Shows and focuses the window while it is open for a command (kind 0 or
    // 1); otherwise does nothing.
    void setPropertyPage(CPropertyHead* head, PROPERTY_PAGE* page, bool rebuild);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int m_pageKind = -1;
};
