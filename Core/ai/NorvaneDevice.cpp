/*
 * Returns the stored token, or makes one when it is absent or empty and saves it first, so that
 * later calls find the same value.
 */
#include "Core/ai/NorvaneDevice.h"

#include "Core/base/Defaults.h"

#include <QUuid>

namespace NorvaneDevice {

QString token()
{
    const QString key = QStringLiteral("norvaneDeviceToken");
    if (const std::optional<QString> stored = Defaults::shared().string(key); stored && !stored->isEmpty())
        return *stored;
    const QString made = QStringLiteral("dev-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    Defaults::shared().set(key, made);
    return made;
}

} // namespace NorvaneDevice
