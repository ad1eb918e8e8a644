#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The plain text of Office Open XML (.docx) and OpenDocument (.odt) files, read as a zip
// archive holding XML. Paragraphs end with a line feed.
namespace OfficeText {

// The XML part is never inflated beyond this many bytes: a larger part reads as no text.
inline constexpr qint64 defaultMaxXmlBytes = 32 * 1024 * 1024;
// Reading stops once the text holds this many UTF-16 code units, and the text gathered so far is
// the result: a few bytes of XML can stand for a thousand spaces, so the XML size alone does not
// bound the text. Callers that keep less pass their own, smaller bound.
inline constexpr qsizetype defaultMaxTextLength = 1024 * 1024;

[[nodiscard]] std::optional<QString> docx(
    const QByteArray &archive, qint64 maxXmlBytes = defaultMaxXmlBytes, qsizetype maxTextLength = defaultMaxTextLength);
[[nodiscard]] std::optional<QString> odt(
    const QByteArray &archive, qint64 maxXmlBytes = defaultMaxXmlBytes, qsizetype maxTextLength = defaultMaxTextLength);

} // namespace OfficeText
