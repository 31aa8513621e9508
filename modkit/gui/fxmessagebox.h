// Modal message boxes shown like Qt's static message-box functions, with the
// text label widened to its longest line and word wrapping off, so that the
// line breaks the text asks for are the only ones. A line wider than the
// screen leaves room for wraps within the screen instead, and an unbroken run
// wider than that (a long path) may break anywhere, so that no box cuts a
// line off. Every box runs through the dialog provider (dialogprovider.h).
#pragma once

#include <QMessageBox>

class CFxMessageBox
{
public:
    // Older button codes (QMessageBox::Ok | QMessageBox::Default, ...): what
    // the box answers.
    static int ShowMessage(QMessageBox::Icon icon, QWidget* parent, const QString& title, const QString& text,
                           int button0, int button1, int button2);
    // The clicked standard button; Cancel when the box closed without one.
    static QMessageBox::StandardButton ShowMessage(QMessageBox::Icon icon, QWidget* parent, const QString& title,
                                                   const QString& text, QMessageBox::StandardButtons buttons,
                                                   QMessageBox::StandardButton defaultButton);
    static QMessageBox::StandardButton ShowMessage(QMessageBox::Icon icon, QWidget* parent, const QString& title,
                                                   const QString& text, QMessageBox::StandardButton button,
                                                   QMessageBox::StandardButton defaultButton);
    // Up to three buttons by text (an empty first text gives "OK"): the number
    // of the clicked button in the order added, -1 when closed without one.
    static int ShowMessage(QMessageBox::Icon icon, QWidget* parent, const QString& title, const QString& text,
                           const QString& button0Text, const QString& button1Text, const QString& button2Text,
                           int defaultButtonNumber, int escapeButtonNumber);

    static void ResizeWidgets(QMessageBox& box);

#define FX_MESSAGE_BOX_WRAPPERS(name)                                                                           \
    static int name(QWidget* parent, const QString& title, const QString& text, int button0, int button1 = 0,   \
                    int button2 = 0);                                                                           \
    static QMessageBox::StandardButton name(QWidget* parent, const QString& title, const QString& text,         \
                                            QMessageBox::StandardButtons buttons,                               \
                                            QMessageBox::StandardButton defaultButton = QMessageBox::NoButton); \
    static QMessageBox::StandardButton name(QWidget* parent, const QString& title, const QString& text,         \
                                            QMessageBox::StandardButton button,                                 \
                                            QMessageBox::StandardButton defaultButton);                         \
    static int name(QWidget* parent, const QString& title, const QString& text, const QString& button0Text,     \
                    const QString& button1Text = QString(), const QString& button2Text = QString(),             \
                    int defaultButtonNumber = 0, int escapeButtonNumber = -1);
    FX_MESSAGE_BOX_WRAPPERS(information)
    FX_MESSAGE_BOX_WRAPPERS(warning)
    FX_MESSAGE_BOX_WRAPPERS(critical)
    FX_MESSAGE_BOX_WRAPPERS(question)
#undef FX_MESSAGE_BOX_WRAPPERS
};
