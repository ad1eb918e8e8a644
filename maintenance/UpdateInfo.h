#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// One update manifest ("version.json"), as signed by the maker.
struct UpdateInfo {
    // One member of the package's "Norvane/" folder, as the maker packed it.
    struct File {
        enum class Type { file, folder, link };
        QString path; // below "Norvane/": "bin/norvane"
        Type type = Type::file;
        qint64 size = 0; // a file's
        QString sha256; // a file's, lower-case hexadecimal
        QString target; // a link's

        friend bool operator==(const File &, const File &) = default;
    };

    QString version; // numbers separated by dots
    QString dmgURL; // the full package; empty when the manifest names none
    std::optional<QString> notes;
    std::optional<QString> patchURL;
    std::optional<QString> patchSHA256;
    std::optional<QString> sha256; // of the full package
    std::optional<QString> modelSha256; // of the speech model the package carries or keeps
    std::optional<qint64> size; // of the full package, in bytes
    std::optional<qint64> patchSize;
    // Every member of the packages; none when the manifest has no list, or a malformed one
    // (a manifest of an older packaging: its packages cannot be checked member by member).
    std::optional<QList<File>> files;

    friend bool operator==(const UpdateInfo &, const UpdateInfo &) = default;

    // The manifest's fields by their JSON types; none when the bytes are not an object with a
    // "version" string. Other keys, and values of another type, are ignored.
    [[nodiscard]] static std::optional<UpdateInfo> parse(const QByteArray &json);

    // The full package can be fetched and verified: an address, its signed digest and size, and
    // the list of its members.
    [[nodiscard]] bool hasVerifiableFullPackage() const;
    // The same for the patch.
    [[nodiscard]] bool hasVerifiablePatch() const;
};
