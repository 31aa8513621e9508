// Which classes of the sheet layout, its pickers, panels and dialogs a widget
// is: the count that shows the running terminal builds none of them. A class
// without a meta-object of its own is invisible to QObject::inherits (which
// answers for its Qt base only), so those are recognised by their type.
#pragma once

#include "modules/mainwindow/legacy/dialogs/alerttable.h"
#include "modules/mainwindow/legacy/dialogs/menubar.h"
#include "modules/mainwindow/legacy/dialogs/rmtoolbutton.h"
#include "modules/mainwindow/legacy/layout/componentmirror.h"
#include "modules/mainwindow/legacy/layout/graphpanel.h"
#include "modules/mainwindow/legacy/layout/infopages.h"
#include "modules/mainwindow/legacy/layout/newsplitter.h"
#include "modules/mainwindow/legacy/layout/tradetabledock.h"
#include "modules/mainwindow/legacy/pickers/instrumentwidget.h"
#include "modules/mainwindow/legacy/pickers/selecttypebox.h"
#include "modules/mainwindow/legacy/pickers/tableinterval.h"
#include "modules/mainwindow/legacy/pickers/typeshowcombobox.h"

#include <QApplication>
#include <QStringList>
#include <QWidget>

namespace legacytest {
// The classes with a meta-object, by their Qt class names.
inline const char* const* metaLayoutClasses(int& count)
{
    static const char* const names[] = {
        "CNewTabWidget", "CSplitFrame", "fxComponent", "CLocatorDockWidget", "mirrorWidget",
        // the pickers and chart tool strips
        "instrumentWidget", "fxInterval", "tableInterval", "sourceComboBox", "fastFindBox", "indicatorsWidget",
        "indicatorTab", "listIndicators", "CTimeFramePanel", "CViewFramePanel",
        // the legacy panels, menus and dialogs
        "CMenuListFile", "CMenuToolBarData", "CHistPanel", "ReloadForm", "CLsPanel", "CLsItem", "CAlertTable",
        "CAuthorizeIds", "CFxComboBox", "CFxMainLineEdit", "gui::LabelAction", "SaveQuestionDlg", "CopyDesktopDlg",
        "CHelpLabel_old", "CSuggestConvertionDialog"};
    count = int(sizeof(names) / sizeof(names[0]));
    return names;
}

template <typename T>
void addIfA(const QWidget* widget, const char* name, QStringList& found)
{
    if (dynamic_cast<const T*>(widget))
        found << QString::fromLatin1(name);
}

// The layout classes the widget is or derives from.
inline QStringList layoutClassesOf(const QWidget* widget)
{
    QStringList found;
    int count = 0;
    const char* const* names = metaLayoutClasses(count);
    for (int i = 0; i < count; ++i)
        if (widget->inherits(names[i]))
            found << QString::fromLatin1(names[i]);
    addIfA<CNewSplitter>(widget, "CNewSplitter", found);
    addIfA<CInfoPages>(widget, "CInfoPages", found);
    addIfA<CTabInfo>(widget, "CTabInfo", found);
    addIfA<CTradeTablePos>(widget, "CTradeTablePos", found);
    addIfA<CGraphPanel>(widget, "CGraphPanel", found);
    addIfA<ItemMirror>(widget, "ItemMirror", found);
    addIfA<backWidget>(widget, "backWidget", found);
    addIfA<CScrollInstrument>(widget, "CScrollInstrument", found);
    addIfA<selectTypeBox>(widget, "selectTypeBox", found);
    addIfA<selectWidgetItem>(widget, "selectWidgetItem", found);
    addIfA<typeShowComboBox>(widget, "typeShowComboBox", found);
    addIfA<CAlertWidget>(widget, "CAlertWidget", found);
    addIfA<CMenuBar>(widget, "CMenuBar", found);
    addIfA<CRmToolButton>(widget, "CRmToolButton", found);
    return found;
}

// The layout widgets of the application.
inline int countLayoutWidgets()
{
    int found = 0;
    for (QWidget* widget : QApplication::allWidgets())
        if (!layoutClassesOf(widget).isEmpty())
            ++found;
    return found;
}
} // namespace legacytest
