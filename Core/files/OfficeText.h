#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The plain text of Office Open XML (.docx) and OpenDocument (.odt) files, read as a zip
// archive holding XML. Paragraphs end with a line feed.
namespace OfficeText {

// The XML part is never inflated beyond this many bytes: a larger part reads as no text.
inline constexpr qint64 defaultMaxXmlBytes = 32 * 1024 * 1024;

[[nodiscard]] std::optional<QString> docx(const QByteArray &archive, qint64 maxXmlBytes = defaultMaxXmlBytes);
[[nodiscard]] std::optional<QString> odt(const QByteArray &archive, qint64 maxXmlBytes = defaultMaxXmlBytes);

} // namespace OfficeText
