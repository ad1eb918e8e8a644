#pragma once

#include <QList>
#include <QString>
#include <QUrl>

// Finds web links in natural text, in the order they stand: "http://" and "https://" links,
// "www." links and bare host names followed by a path (both read as http). Other schemes and
// mail addresses are not links here.
namespace LinkDetector {

[[nodiscard]] QList<QUrl> links(const QString &text);

} // namespace LinkDetector
