// Helpers for the desktop around a module: usable file names and temporary
// files, folders the core and the main window know, copying folder trees, the
// environment, web and mail links, printing a report, and small jobs on
// widgets, palettes and menu actions.
#pragma once

#include "modkit/records/corerecords.h"

#include <QList>
#include <QPalette>
#include <QPrinter>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class CModule;
class QAction;
class QComboBox;
class QGroupBox;
class QPainter;
class QPixmap;
class QPushButton;
class QWidget;

// Files.
bool IsValidFileName(const QString& name);
QString GetForbiddenFileNameSymbols();
bool CheckFileName(const QString& path);
// CheckFileName without its rule on the folder: the form of the path and the
// file's name only. A folder that is gone (removed while a file dialog stood
// open) is no fault of the name the user typed; the write then fails and is
// told as such.
bool CheckFileNameForm(const QString& path);
bool MakePath(const QString& path);
// Both create the returned file (empty) so that nobody else can take the
// name; "" when no file could be created.
QString GetTempFileName(const QString& folder, const QString& base);
QString GetTempFileName(const QString& folder, const QString& base, const QString& extension);
void CopyDir(const QString& source, const QString& target, const QStringList& filters, bool recursive);

// Folders.
QString GetPathByFolderType(FX_MESSAGE_CALLBACK callback, void* core, int folderType);
QString GetPathByFolderType(CModule& module, void* core, int folderType);
QString GetWorkFolderFromMain(CModule* module, void* mainWindow);
QString GetWorkFolderFromMain(CModule& module, void* mainWindow);
QString GetUserDir(CModule* module);
QString GetUserDir(FX_MESSAGE_CALLBACK callback, void* mainWindow);

// Environment.
bool CheckTimeZone();
QString GetInfoOS();

// Web and mail links. Links are opened only for the schemes http, https and
// mailto (one address, with at most a subject and a body: another field may
// attach a file or send a copy elsewhere), and as local pages (.htm, .html
// files that exist); anything else a server text or a banner might carry is
// refused.
bool IsOpenableUrl(const QUrl& url);
// Whether a mail link names one address, its escapes read: no field, part
// or second address hides in it ('?', '&', '#', a comma, a semicolon, a
// second '@'), since a mail program reads the address decoded.
bool NamesOneMailAddress(const QUrl& url);
void OpenUrl(const QUrl& url);
void OpenBrowser(const QString& text);
void OpenEmail(const QString& address);
int SendMailTo(const QString& address, const QString& text);
// The browser programs tried when the desktop cannot open a link.
QStringList BrowserPrograms();

// How links are handed to the desktop and programs are started; tests replace
// them so that nothing outside is started.
struct DesktopLauncher
{
    static std::function<bool(const QUrl&)>& desktopOpener();
    static std::function<bool(const QString& program, const QStringList& arguments)>& programStarter();
    // Lets the user pick and set up the printer (the print dialog); false
    // when the user cancels.
    static std::function<bool(QPrinter& printer, QWidget* parent)>& printerChooser();
};

// Enter in a window closes it or presses its plain default button; it never
// opens a page or starts a program. A button that does (a link, a help or
// web button) is pressed by a click or Space only, and is never the button
// a dialog hands Enter to, even when it has the focus.
void KeepOffEnter(QPushButton* button);
// A text whose links open pages (a QLabel, a QTextEdit or QTextBrowser):
// its links answer the mouse only, so Tab passes the text by and Enter in
// it goes on to the window. A QTextEdit resets its links on setReadOnly:
// call this after it.
void KeepLinksOffEnter(QWidget* text);

// Printing. A printer that writes a file (PDF) gets it whole or not at
// all; a failure is told to the user once.
// Runs draw on the chosen printer's pages (false when they could not be
// made); true when they reached the printer or its file.
bool printWhole(QPrinter& printer, QWidget* parent, const std::function<bool(QPagedPaintDevice& pages)>& draw);
void printReport(const QString& text, QWidget* parent, QPrinter::Orientation orientation, bool html);
// Lays the text out on the printer's pages; answers the number of pages, 0
// when the pages could not be made.
int printReportTo(QPagedPaintDevice& printer, const QString& text, QPrinter::Orientation orientation, bool html);

// Widgets.
void TileBackData(QPainter& painter, const QRect& area, const QPixmap& pixmap);
void setCenterCoord(const QRect& outer, QRect& inner, bool horizontal, bool vertical);
bool MoveWidgetToRectangleCenter(QWidget* widget, const QRect& r, const QPoint& offset);
bool MoveWidgetToAnotherCenter(QWidget* widget, QWidget* other, const QPoint& offset);
void ComputeMinmimumDropDown(QComboBox* combo, int extra, int min, int max);
void SetPosFromStr(QWidget* label, QWidget* next, const QString& text);

// Palettes and menu actions.
void SetColorGroupToOthers(QPalette& palette, QPalette::ColorRole role, QPalette::ColorGroup group);
void MakeAllColorsLikeColorGroup(QWidget* widget, QPalette::ColorGroup group);
void SetGroupBoxWithoutFrame(QGroupBox* box, const QColor& color);
QAction* FindAction(const QList<QAction*>& actions, int id);
bool SetActionChecked(const QList<QAction*>& actions, int id, bool on);
