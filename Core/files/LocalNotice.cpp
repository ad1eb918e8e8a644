#include "Core/files/LocalNotice.h"

#include "Core/files/Log.h"

namespace LocalNotice {

void show(const QString &title, const QString &body)
{
    Log::line(Log::Area::norvane, title + QStringLiteral(": ") + body);
}

} // namespace LocalNotice
