#pragma once

#include "Core/base/Notices.h"

// Notices as desktop notifications on the session D-Bus, posted as "Norvane".
class NoticesDBus final : public Notices
{
public:
    [[nodiscard]] bool post(const QString &title, const QString &body) override;
};
