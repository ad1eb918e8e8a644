#pragma once

#include "Core/services/PhotoConverter.h"

// Any image format Qt's image plugins read, written as PNG.
class PhotoConverterQImage final : public PhotoConverter
{
public:
    [[nodiscard]] std::optional<QByteArray> pngData(const QByteArray &image) const override;
};
