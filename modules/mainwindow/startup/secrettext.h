// Typed passwords are overwritten where the dialog held them once it ends,
// so that its copy does not linger in freed memory.
#pragma once

#include <QString>

inline void wipeText(QString& text)
{
    // Only an unshared buffer is overwritten in place; a shared one is left
    // to its other holder.
    if (text.isDetached())
        text.fill(QChar(0));
    text.clear();
}
