#pragma once

#include <QString>

// The random identifier of this installation towards the Norvane AI service: "dev-" and an
// upper-case UUID, made on first use and kept in the user defaults. Not derived from the
// machine, and no secret.
namespace NorvaneDevice {

[[nodiscard]] QString token();

} // namespace NorvaneDevice
