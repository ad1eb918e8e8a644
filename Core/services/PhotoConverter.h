#pragma once

#include <QByteArray>

#include <optional>

// Turns the bytes of an image file of any format into PNG. The core has no image decoder;
// the application hands in one.
class PhotoConverter
{
public:
    virtual ~PhotoConverter() = default;

    // None when the bytes are not an image that can be written as PNG.
    [[nodiscard]] virtual std::optional<QByteArray> pngData(const QByteArray &image) const = 0;
};
