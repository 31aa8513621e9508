/*
 * Loads images and pixmaps through one template, which sends compiled-in paths straight to Qt and
 * reads other paths through the bounded file reader before decoding the bytes.
 */
#include "modkit/gui/picturefile.h"

#include <QImage>
#include <QPixmap>

namespace fx {
namespace {
bool compiledIn(const QString& path)
{
    // Both spellings of a resource path count; these never touch the disk, so the file rules don't
    // apply.
    return path.startsWith(QLatin1Char(':')) || path.startsWith(QLatin1String("qrc:"));
}

template <typename Picture> bool load(Picture& picture, const QString& path, const char* format, LinkRule links)
{
    if (path.isEmpty())
        return false;
    if (compiledIn(path))
        return picture.load(path, format);
    const FileRead read = ReadFileSafely(path, kLargestPictureFile, links, CutSaves::Leave);
    if (read.outcome != ReadOutcome::Read)
        return false;
    // Decoded into a separate picture, so bytes that fail to decode leave the caller's picture
    // unchanged.
    Picture loaded;
    if (!loaded.loadFromData(read.bytes, format))
        return false;
    picture = loaded;
    return true;
}
} // namespace

bool LoadPictureFile(QImage& image, const QString& path, const char* format, LinkRule links)
{
    return load(image, path, format, links);
}

bool LoadPictureFile(QPixmap& picture, const QString& path, const char* format, LinkRule links)
{
    return load(picture, path, format, links);
}

QImage PictureFileImage(const QString& path, LinkRule links)
{
    QImage image;
    // The result is not needed: after a failure the picture is still null, which is the answer.
    LoadPictureFile(image, path, nullptr, links);
    return image;
}

QPixmap PictureFilePixmap(const QString& path, LinkRule links)
{
    QPixmap picture;
    LoadPictureFile(picture, path, nullptr, links);
    return picture;
}

} // namespace fx
