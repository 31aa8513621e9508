// A dialog provider for tests that runs every message box for real, through
// the program's own provider: shown, in its own nested event loop. Once the box is on
// screen and laid out the test's look runs on it, from inside that loop,
// and the box is then answered with its escape button (else its default
// one). What the box shows is read from what its text label paints: the
// label's laid-out lines, where they fall, and the box's picture.
#pragma once

#include "modkit/gui/dialogprovider.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>

namespace fxtest {

class CShownBoxes : public CRealDialogProvider
{
public:
    // What one box showed.
    struct Shown
    {
        QString text;      // the box's text as the program gave it
        QRect screen;      // the available area of the box's screen
        QRect frame;       // the box on the screen
        QImage picture;    // the box grabbed
        QStringList lines; // the lines the label lays out, as shown
        // Lines, or pieces of them, that fall outside the label's visible part
        // (outside the box or off the screen), or that the picture lacks.
        QStringList cut;
        bool laidOut = false; // the label's lines could be read
    };

    CShownBoxes();
    ~CShownBoxes() override;

    const QList<Shown>& shown() const { return m_shown; }

    int execMessageBox(QMessageBox& box) override;
    int execDialog(QDialog& dialog) override;
    QString getSaveFileName(QWidget*, const QString&, const QString&, const QString&) override { return QString(); }
    QString getOpenFileName(QWidget*, const QString&, const QString&, const QString&) override { return QString(); }
    QColor getColor(const QColor&, QWidget*, const QString&) override { return QColor(); }
    QString getExistingDirectory(QWidget*, const QString&, const QString&) override { return QString(); }

private:
    QList<Shown> m_shown;
};

} // namespace fxtest
