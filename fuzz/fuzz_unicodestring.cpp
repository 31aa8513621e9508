// UTF-16 texts of the message records: counted strings and fixed,
// terminated unit fields as other modules fill them, converted to QString
// and back, copied into fields of every size, and upper-cased.
#include "fuzz/fuzzsupport.h"
#include "modkit/text/helpers.h"
#include "modkit/text/unicodestring.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const unsigned char unitSize = input.ConsumeIntegralInRange<unsigned char>(1, 4);
    const long fieldUnits = input.ConsumeIntegralInRange<long>(0, 300);
    std::vector<uint8_t> bytes = input.ConsumeRemainingBytes<uint8_t>();

    // A counted string: the count never claims more than the record carries.
    coreUncStringType counted;
    counted.count = uint32_t(bytes.size() / unitSize);
    counted.unitSize = unitSize;
    counted.data = bytes.empty() ? nullptr : bytes.data();
    CUnicodeString fromCounted(&counted);
    coreUncStringType copy = {};
    if (copyInicodeStr(&counted, &copy) == 0)
        std::free(copy.data);

    // A terminated field as UTF-16 units.
    std::vector<unsigned short> units(bytes.size() / 2 + 1, 0);
    if (bytes.size() >= 2)
        std::memcpy(units.data(), bytes.data(), bytes.size() / 2 * 2);
    CUnicodeString fromField;
    fromField = units.data();
    const QString asUnits(reinterpret_cast<const QChar*>(units.data()), int(uslen(units.data())));
    FUZZ_REQUIRE(fromField.string == asUnits);
    FUZZ_REQUIRE(fromUnicodeField(units.data(), int(units.size())) == fromField.string);

    // A field of fieldUnits units; the unit behind it only stops the checks.
    std::vector<unsigned short> field(size_t(fieldUnits) + 1, 0xffff);
    field.back() = 0;
    const int full = fromField.toUnicodeC(field.data(), fieldUnits);
    FUZZ_REQUIRE(full == (fieldUnits > 0 ? fromField.string.size() : 0));
    if (full > 0)
        FUZZ_REQUIRE(uslen(field.data()) < (unsigned long)fieldUnits);
    eStrCpyUni(field.data(), int(fieldUnits), units.data());
    if (fieldUnits > 0)
        FUZZ_REQUIRE(uslen(field.data()) < (unsigned long)fieldUnits);
    fromCounted.toUnicode();
    fromCounted.toUnicodeC();

    // Upper case: the result is read by its terminator afterwards.
    std::vector<unsigned short> text(units);
    const unsigned short* upper = Strupr(text.data());
    FUZZ_REQUIRE(upper != nullptr);
    const QString upperText(reinterpret_cast<const QChar*>(upper), int(uslen(upper)));
    // Without surrogates Qt's own mapping of the whole text is the answer.
    bool surrogates = false;
    for (QChar c : asUnits)
        surrogates = surrogates || c.isSurrogate();
    if (!surrogates)
        FUZZ_REQUIRE(upperText == asUnits.toUpper());
    return 0;
}
