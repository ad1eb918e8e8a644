// RTF attachments, whole files and the body of a document group: the reader never fails on
// any bytes and never gives half of a surrogate pair.
#include "Core/files/documents/RtfText.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

namespace {

void check(const QByteArray &rtf)
{
    const std::optional<QString> text = RtfText::toPlain(rtf);
    if (text && !Fuzz::isWellFormed(*text))
        Fuzz::fail("rtf", "half of a surrogate pair in the text", *text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = Fuzz::bytes(data, size);
    check(bytes);
    check("{\\rtf1\\ansi " + bytes + '}');
    return 0;
}
