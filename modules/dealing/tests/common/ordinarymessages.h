// The ordinary messages a dealer sends, of every kind of markup the server
// text keeps: the dealing tests check that each looks as it looked when the
// text classes read the markup themselves, and the dealer message benchmark
// gives each as the first text of a fresh program.
#pragma once

#include <QString>
#include <QVector>

namespace dealingtest {

struct OrdinaryMessage
{
    const char* row; // the name of its row in a test's table
    QString picture; // the name its pictures are kept under, where they are
    QString text;
};

// Each character's look and each line's format compared with the text
// classes' own reading.
QVector<OrdinaryMessage> OrdinaryMessagesLookedAt();
// The window's picture compared with the text classes' own reading.
QVector<OrdinaryMessage> OrdinaryMessagesPictured();

} // namespace dealingtest
