#pragma once

#include <QAbstractListModel>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class MeetingStore;

// The rows of the owner picker: the names in the given order, each with its avatar letter,
// whether it is the user and whether it is the current owner. A name typed into the picker's
// field narrows the rows to the names that hold it, and can itself be picked when no name is
// that one.
class OwnerPickerModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList names READ names WRITE setNames NOTIFY namesChanged)
    Q_PROPERTY(QString current READ current WRITE setCurrent NOTIFY currentChanged)
    Q_PROPERTY(bool hasCurrent READ hasCurrent WRITE setHasCurrent NOTIFY currentChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(int count READ count NOTIFY rowsChanged)
    Q_PROPERTY(QString typedName READ typedName NOTIFY queryChanged)
    Q_PROPERTY(bool offersTyped READ offersTyped NOTIFY queryChanged)
    Q_PROPERTY(QString typedLetter READ typedLetter NOTIFY queryChanged)

public:
    enum Role { NameRole = Qt::UserRole + 1, LetterRole, IsMeRole, IsCurrentRole };

    using Matcher = std::function<bool(const QString &)>;

    // Rows shown while nothing is typed; typing searches every name.
    static constexpr qsizetype shownUntyped = 40;
    static constexpr qsizetype shownTyped = 12;

    explicit OwnerPickerModel(QObject *parent = nullptr);

    const QStringList &names() const { return m_names; }
    int count() const { return int(m_rows.size()); }
    void setNames(const QStringList &names);
    QString current() const { return m_current; }
    void setCurrent(const QString &current);
    bool hasCurrent() const { return m_hasCurrent; }
    void setHasCurrent(bool hasCurrent);
    const QString &query() const { return m_query; }
    void setQuery(const QString &query);
    // The typed name as it would be written: trimmed, on one line, without Markdown's stars.
    [[nodiscard]] QString typedName() const;
    [[nodiscard]] QString typedLetter() const { return avatarLetter(typedName()); }
    // A name is typed that none of the names is.
    [[nodiscard]] bool offersTyped() const;
    // What Return in the field picks: the offered name the typed one is, else the typed one;
    // empty when nothing is typed.
    Q_INVOKABLE [[nodiscard]] QString pickedForTyped() const;

    // By default the user's profile decides.
    void setMatcher(Matcher matchesMe);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The first visible character of the name in upper case; empty for a blank name.
    [[nodiscard]] static QString avatarLetter(const QString &name);
    // Equal without regard to case and diacritics.
    [[nodiscard]] static bool isSameOwner(const QString &name, const QString &current);

    // The names a picker of an action of that meeting offers: the project's known names, the
    // owners named in the meeting's own notes, then everyone the people page lists, each once.
    [[nodiscard]] static QStringList choices(
        const MeetingStore &store, const std::optional<QString> &project, const QString &meetingFolder);

Q_SIGNALS:
    void namesChanged();
    void currentChanged();
    void queryChanged();
    void rowsChanged();

private:
    void refreshRows();
    void rebuildRows();
    [[nodiscard]] std::optional<QString> offeredAs(const QString &typed) const;

    QStringList m_names;
    QStringList m_rows;
    QString m_current;
    QString m_query;
    bool m_hasCurrent = false;
    Matcher m_matchesMe;
};
