// The tool-bar pictures of the tool kinds, by picture name.
#pragma once

#include <QByteArray>
#include <QString>

// The picture's encoded bytes; empty for a name the plug-in does not carry.
QByteArray toolPicture(const QString& name);
