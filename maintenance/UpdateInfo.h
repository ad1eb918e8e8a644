#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// One update manifest ("version.json"), as signed by the maker.
struct UpdateInfo {
    QString version; // numbers separated by dots
    QString dmgURL; // the full package; empty when the manifest names none
    std::optional<QString> notes;
    std::optional<QString> patchURL;
    std::optional<QString> patchSHA256;
    std::optional<QString> sha256; // of the full package
    std::optional<QString> modelSha256; // of the speech model the package carries or keeps

    friend bool operator==(const UpdateInfo &, const UpdateInfo &) = default;

    // The manifest's fields by their JSON types; none when the bytes are not an object with a
    // "version" string. Other keys, and values of another type, are ignored.
    [[nodiscard]] static std::optional<UpdateInfo> parse(const QByteArray &json);

    // The full package can be fetched and verified: an address and its signed digest.
    [[nodiscard]] bool hasVerifiableFullPackage() const;
};
