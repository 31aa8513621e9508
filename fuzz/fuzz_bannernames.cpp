// The advertising banner's picture files: whatever Location the server
// answers a view request with, the picture's file lies directly inside the
// banner folder, under a plain name or a name made from its address.
#include "fuzz/fuzzsupport.h"
#include "modkit/module/module.h"
#include "modules/dealing/banner/banner.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <cstddef>
#include <cstdint>

CModule* GetModule()
{
    return nullptr;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::scratchFolder();
    new QCoreApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString folder = fuzz::scratchFolder() + QStringLiteral("/Temp/Action");
    static banner::Action* action = new banner::Action(nullptr, nullptr, folder, nullptr);
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9._-]{1,64}$"));
    static const QUrl view(QStringLiteral("http://127.0.0.1/adview.php?what=Login"));

    const QByteArray raw(reinterpret_cast<const char*>(data), int(size));
    const QUrl location = QUrl::fromEncoded(raw.trimmed(), QUrl::StrictMode);
    const QString picture = location.isEmpty() ? QString() : view.resolved(location).toString();
    const QString file = action->GetFileName(picture);
    const QFileInfo info(file);
    FUZZ_REQUIRE(info.absolutePath() == QFileInfo(folder).absoluteFilePath());
    FUZZ_REQUIRE(plain.match(info.fileName()).hasMatch());
    FUZZ_REQUIRE(info.fileName() != QLatin1String(".") && info.fileName() != QLatin1String(".."));
    FUZZ_REQUIRE(!info.fileName().startsWith(QLatin1Char('.')));
    return 0;
}
