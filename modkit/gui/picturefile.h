// Pictures from files of the user's folders (skins, previews, pictures the
// program fetched): read as a settings file is, so that a pipe, a device or
// a link to either standing where a picture is named never holds the window
// and is never read without end.
#pragma once

#include "modkit/settings/safefile.h"

#include <QString>

class QImage;
class QPixmap;

namespace fx {

// The largest picture file read: a skin part or a preview is far smaller.
constexpr qint64 kLargestPictureFile = 32 * 1024 * 1024;

// Loads the picture at the path: only from a plain file (or, where the rule
// allows, a link to one), without waiting on what stands there, within the
// bound. A compiled-in picture (":/...") is loaded as it is. False, with the
// picture left as it was, when nothing could be loaded.
bool LoadPictureFile(QImage& image, const QString& path, const char* format = nullptr,
                     LinkRule links = LinkRule::FollowToPlainFile);
bool LoadPictureFile(QPixmap& picture, const QString& path, const char* format = nullptr,
                     LinkRule links = LinkRule::FollowToPlainFile);

// The same, answering the picture itself (null when nothing was loaded).
QImage PictureFileImage(const QString& path, LinkRule links = LinkRule::FollowToPlainFile);
QPixmap PictureFilePixmap(const QString& path, LinkRule links = LinkRule::FollowToPlainFile);

} // namespace fx
