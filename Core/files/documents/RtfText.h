#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The plain text of an RTF document: paragraphs become line feeds, table cells tabs; fonts,
// styles, pictures, fields' instructions and other hidden destinations are dropped.
namespace RtfText {

// None when the bytes are not an RTF document or nest groups beyond reason.
[[nodiscard]] std::optional<QString> toPlain(const QByteArray &rtf);

} // namespace RtfText
