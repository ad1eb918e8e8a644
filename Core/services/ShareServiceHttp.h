#pragma once

#include "Core/store/ShareService.h"

#include <QByteArray>
#include <QJsonObject>
#include <QNetworkReply>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <expected>
#include <optional>

class QNetworkAccessManager;

// The web share service over HTTPS. A note is sealed with AES-256-GCM on this computer under
// a random 256-bit key that never leaves it except in the fragment of the link the user hands
// out; an edit proof derived from the key lets only its holder replace or withdraw the page.
// Calls share nothing: each makes its own connection manager, so several may run at once.
class ShareServiceHttp : public ShareService
{
public:
    struct Publication {
        QString id; // the page id chosen by the service
        QString url; // the link: the page's address, "#" and the key text
        QString key; // the key text (43 characters), kept as "publishedKey"
    };

    struct Options {
        std::chrono::milliseconds timeout{30000};
        std::chrono::milliseconds retryDelay{1500};
    };

    ShareServiceHttp();
    explicit ShareServiceHttp(Options options);

    // Publishes the note, or replaces the page of `existingId` (under `existingKey` when
    // it decodes, so the link stays the same).
    QCoro::Task<std::expected<Publication, ShareError>> publish(QString markdown,
        std::optional<QString> transcript = std::nullopt,
        std::optional<QString> existingId = std::nullopt,
        std::optional<QString> existingKey = std::nullopt);
    QCoro::Task<std::expected<void, ShareError>> unpublish(QString id, std::optional<QString> key) override;

    // HMAC-SHA256 of the fixed label under the key, as 64 lowercase hex digits.
    [[nodiscard]] static QString editProof(const QByteArray &key);
    // Base64url without padding: 43 characters for a key.
    [[nodiscard]] static QString keyText(const QByteArray &key);
    // The key of a key text: none unless it is valid Base64url giving exactly 32 bytes.
    [[nodiscard]] static std::optional<QByteArray> decodeKey(const QString &keyText);
    // Paragraphs (split at blank lines) of escaped text, line breaks as <br>.
    [[nodiscard]] static QString transcriptHTML(const QString &text);
    // The configured endpoint when it is a usable address: https, or http to a loopback host.
    [[nodiscard]] static std::optional<QUrl> endpointUrl();
    // The sealed content: the JSON of the note and, when given and not blank, the transcript.
    [[nodiscard]] static QByteArray content(const QString &markdown, const std::optional<QString> &transcript);

    // Whether a request that failed with this error is worth one more attempt.
    [[nodiscard]] static bool isTransient(QNetworkReply::NetworkError error);
    // The reason a network failure shows to the user; `description` (a fixed text, never Qt's, which names the address)
    // for the errors without a text of ours.
    [[nodiscard]] static QString friendly(QNetworkReply::NetworkError error, const QString &description);

private:
    struct Exchange {
        QNetworkReply::NetworkError error = QNetworkReply::NoError;
        QString errorText;
        std::optional<int> status; // none when no HTTP answer arrived
        QByteArray body;
    };

    QCoro::Task<std::expected<QJsonObject, ShareError>> post(QUrl url, QJsonObject payload);
    QCoro::Task<Exchange> sendWithRetry(QUrl url, QByteArray body);
    QCoro::Task<Exchange> send(QNetworkAccessManager &manager, QUrl url, QByteArray body);

    Options m_options;
};
