#pragma once

#include <QCoreApplication>
#include <QSet>
#include <QString>
#include <QUrl>

#include "Core/net/NetworkCall.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

// A pasted web link to a public audio or video file: made into a downloadable address (the share
// links of Dropbox and Google Drive become direct downloads), checked to lead to a file rather
// than a web or sign-in page, and downloaded with progress under a size limit into a folder of
// its own.
namespace MediaLink {

inline constexpr qint64 sizeLimit = 3221225472; // 3 GiB; a size is too big when strictly greater
inline constexpr qint64 mebibyte = 1048576;

// The media extensions a link or a suggested name may carry, lower case.
[[nodiscard]] const QSet<QString> &known();

struct Error {
    Q_DECLARE_TR_FUNCTIONS(MediaLink)

public:
    enum class Kind {
        isAWebPage, // `host`
        httpStatus, // `status`
        tooBig, // `mb`
        notALink,
        notPublic,
        youTube,
        transfer, // the network's failure; `text` says which
        fileSystem, // the download could not be stored; `text` is the system's text
        cancelled, // stopped by the user
    };
    Kind kind = Kind::transfer;
    QString host;
    int status = 0;
    qint64 mb = 0;
    QString text;

    [[nodiscard]] QString message() const;
    bool operator==(const Error &) const = default;
};

// The downloaded file and the folder made for it. The caller owns both; `discard` removes them.
struct Download {
    QString file;
    QString folder;
};

struct Options {
    qint64 limit = sizeLimit;
    // Where the folder of each download is made; empty: "Norvane/downloads" in the cache folder.
    QString root;
    std::chrono::milliseconds timeout{60000}; // the longest pause without data
    // The longest a whole download may take: a server that drips just under the pause never ends.
    std::chrono::milliseconds deadline{std::chrono::hours(2)};
    // Stops the download under way (the import sheet's cancel); the result is `cancelled`.
    std::shared_ptr<NetworkCall::Stop> stop;
};

// Receives the fraction downloaded, from 0 to 1, or none when the size is not announced.
using Progress = std::function<void(std::optional<double> fraction)>;

// A web address from pasted text, or none when the text is no usable web address.
[[nodiscard]] std::optional<QUrl> normalized(const QString &text);

// Probes the address, downloads it and names the file. Refusals carry their message; a file
// never survives a refusal.
[[nodiscard]] QCoro::Task<std::expected<Download, Error>> download(QUrl url, Progress progress, Options options = {});

// Removes a download's file and its folder, and nothing else.
void discard(const Download &download);

// The name the download is kept under: the server's suggested name, else the link's last path
// component, when it carries a known extension, reduced to a safe base name; else host + ".m4a".
[[nodiscard]] QString suggestedName(const QUrl &asked, const QString &responseName);

// The file name a Content-Disposition header suggests, as sent (not yet made safe); empty if none.
[[nodiscard]] QString dispositionName(const QByteArray &header);

} // namespace MediaLink
