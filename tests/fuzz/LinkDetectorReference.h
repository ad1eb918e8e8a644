#pragma once

#include <QList>
#include <QString>
#include <QUrl>

// The link detector that counted a link's brackets again at every character it trimmed.
namespace LinkDetectorReference {

[[nodiscard]] QList<QUrl> links(const QString &text);

} // namespace LinkDetectorReference
