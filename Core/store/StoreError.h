#pragma once

#include <QMetaType>
#include <QString>

#include <expected>

// Why a change of the library was not made. A change that could not be saved carries the
// notice the user was shown (through the shared Notices), so that a caller can say it again in
// its own place or stop what it was doing; with no title nothing was shown, and the body, when
// there is one, is the reason a caller may show. One whose meeting or line is gone shows
// nothing, and so does one refused for what it was asked (an empty or taken name, a meeting not
// in the trash).
struct StoreError {
    enum class Kind { notSaved, notFound, refused };

    Kind kind = Kind::notSaved;
    QString title;
    QString body;

    static StoreError notFound() { return StoreError{.kind = Kind::notFound, .title = {}, .body = {}}; }
    static StoreError refused() { return StoreError{.kind = Kind::refused, .title = {}, .body = {}}; }
    // Not saved, with no notice of its own (the log says why).
    static StoreError notSaved() { return StoreError{.kind = Kind::notSaved, .title = {}, .body = {}}; }
    // Shows the notice through the shared Notices and returns it.
    static StoreError shown(const QString &title, const QString &body);

    friend bool operator==(const StoreError &, const StoreError &) = default;
};

// A change of the library: done, or why not.
using StoreResult = std::expected<void, StoreError>;

// The same result, where a failure to save that showed nothing is now shown with this notice.
[[nodiscard]] StoreResult withNotice(StoreResult result, const QString &title, const QString &body);

Q_DECLARE_METATYPE(StoreError)
