// Printing to a PDF file on a full disk, as a trader meets it: the pages
// printed first with writes limited as on a full disk, then with room again.
#pragma once

#include "modkit/testing/fxtestfiles.h"
#include "modkit/testing/scripteddialogs.h"
#include "modkit/ui/desktophelpers.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QString>
#include <QStringList>
#include <QtTest>

#include <functional>

namespace fxtest {

// print() prints to the PDF file pdf, alone in its folder, which holds
// before when that is not empty (an older file being replaced). With writes
// limited to limit bytes the trader is told once, by the file's name, no cut
// file is left under the name or beside it, and an older file keeps its
// bytes; with room again the whole file is written and nothing else.
inline void printToFileOnAFullDisk(const QString& pdf, const QByteArray& before, rlim_t limit,
                                   const std::function<void()>& print)
{
    const QString name = QFileInfo(pdf).fileName();
    const QDir here = QFileInfo(pdf).absoluteDir();
    if (!before.isEmpty())
        writeFile(pdf, before);
    CScriptedDialogs dialogs;
    dialogs.queueBox(CScriptedDialogs::press(QMessageBox::Ok));
    const auto saved = DesktopLauncher::printerChooser();
    DesktopLauncher::printerChooser() = [pdf](QPrinter& printer, QWidget*) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    {
        FileSizeLimit fullDisk(limit);
        print();
    }
    const QStringList cut = here.entryList(QDir::Files | QDir::Hidden | QDir::System);
    const QByteArray kept = readFile(pdf);
    const int toldOnAFullDisk = dialogs.boxes().size();
    print();
    DesktopLauncher::printerChooser() = saved;
    QCOMPARE(toldOnAFullDisk, 1);
    QCOMPARE(dialogs.boxes().size(), 1);
    QVERIFY2(dialogs.boxes().first().text.contains(QDir::toNativeSeparators(pdf)),
             qPrintable(dialogs.boxes().first().text));
    if (!before.isEmpty()) {
        QCOMPARE(kept, before);
        QCOMPARE(cut, QStringList{name});
    } else {
        QCOMPARE(cut, QStringList());
    }
    const QByteArray whole = readFile(pdf);
    QVERIFY(whole.size() > qint64(limit));
    QVERIFY(whole.startsWith("%PDF"));
    QVERIFY(whole.trimmed().endsWith("%%EOF"));
    QCOMPARE(here.entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{name});
}

} // namespace fxtest
