#pragma once

#include <QMetaType>
#include <QString>

// Why a change of the library was not made. A change that could not be saved carries the
// notice the user was shown (through the shared Notices), so that a caller can say it again in
// its own place or stop what it was doing; one whose meeting or line is gone shows nothing.
struct StoreError {
    enum class Kind { notSaved, notFound };

    Kind kind = Kind::notSaved;
    QString title;
    QString body;

    static StoreError notFound() { return StoreError{.kind = Kind::notFound, .title = {}, .body = {}}; }

    friend bool operator==(const StoreError &, const StoreError &) = default;
};

Q_DECLARE_METATYPE(StoreError)
