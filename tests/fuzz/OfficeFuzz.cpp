// .docx and .odt attachments: the bytes as a whole archive, and as the XML inside a sound
// one. The text stays within the length asked for and is well formed.
#include "Core/files/documents/OfficeText.h"
#include "tests/fuzz/FuzzSupport.h"

#include <zip.h>

#include <cstddef>
#include <cstdint>

namespace {

constexpr qsizetype kMaxText = 4096;
constexpr qint64 kMaxXml = 1 << 20;

// A stored (not deflated) archive of one member.
QByteArray zipOf(const char *name, const QByteArray &member)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *out = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t *archive = out ? zip_open_from_source(out, ZIP_TRUNCATE, &error) : nullptr;
    QByteArray bytes;
    if (archive) {
        // zip_open_from_source takes over one reference to out and a successful zip_close gives it
        // up. This second reference keeps the buffer alive, so the finished archive can be read
        // after the close; zip_source_free below drops it.
        zip_source_keep(out);
        // The last argument, 0, leaves the memory with member: libzip neither copies nor frees it,
        // so member must outlive zip_close, which reads it.
        zip_source_t *source = zip_source_buffer(archive, member.constData(), zip_uint64_t(member.size()), 0);
        const zip_int64_t index = zip_file_add(archive, name, source, ZIP_FL_ENC_UTF_8);
        if (index >= 0)
            zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
        zip_stat_t stat;
        // The archive reaches out only during zip_close, so its size and bytes are asked for
        // afterwards. If one of these steps fails, bytes stays empty and the readers are given an
        // empty array.
        if (zip_close(archive) == 0 && zip_source_stat(out, &stat) == 0 && zip_source_open(out) == 0) {
            bytes.resize(qsizetype(stat.size));
            if (zip_source_read(out, bytes.data(), stat.size) != zip_int64_t(stat.size))
                bytes.clear();
            zip_source_close(out);
        }
    }
    if (out)
        zip_source_free(out);
    zip_error_fini(&error);
    return bytes;
}

void check(const char *what, const std::optional<QString> &text)
{
    if (!text)
        return;
    // size() counts UTF-16 units: a character beyond U+FFFF uses two of the 4096.
    if (text->size() > kMaxText)
        Fuzz::fail("office", what, QStringLiteral("longer than asked: %1").arg(text->size()));
    if (!Fuzz::isWellFormed(*text))
        Fuzz::fail("office", what, *text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = Fuzz::bytes(data, size);
    check("docx archive", OfficeText::docx(bytes, kMaxXml, kMaxText));
    check("odt archive", OfficeText::odt(bytes, kMaxXml, kMaxText));
    check("docx XML", OfficeText::docx(zipOf("word/document.xml", bytes), kMaxXml, kMaxText));
    check("odt XML", OfficeText::odt(zipOf("content.xml", bytes), kMaxXml, kMaxText));
    return 0;
}
