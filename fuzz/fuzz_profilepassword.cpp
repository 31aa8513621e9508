// A profile's stored password text, as read from "userFolder.cfg": the
// reader never asks for more rounds than its ceiling nor keeps a salt or key
// of another length, and what it accepts writes back to the same text.
#include "fuzz/fuzzsupport.h"
#include "modules/mainwindow/startup/profilepassword.h"

#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));
    const ProfilePassword::Stored stored = ProfilePassword::parse(text);
    FUZZ_REQUIRE((stored.kind == ProfilePassword::Stored::Empty) == text.isEmpty());
    if (stored.kind != ProfilePassword::Stored::Hashed)
        return 0;
    FUZZ_REQUIRE(stored.rounds >= 1 && stored.rounds <= ProfilePassword::kMaxRounds);
    FUZZ_REQUIRE(stored.salt.size() == ProfilePassword::kSaltBytes);
    FUZZ_REQUIRE(stored.key.size() == ProfilePassword::kKeyBytes);
    const QString written = QString("pbkdf2-sha256$%1$%2$%3")
                                .arg(stored.rounds)
                                .arg(QString::fromLatin1(stored.salt.toBase64()))
                                .arg(QString::fromLatin1(stored.key.toBase64()));
    FUZZ_REQUIRE(written == text);
    return 0;
}
