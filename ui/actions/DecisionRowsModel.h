#pragma once

#include "ui/actions/KeyedListModel.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

// One line of the decisions page's list as it is kept: a month header or a meeting's card,
// keyed by the month or the meeting. Texts are the store's own, shared; the dates are formatted
// and the colours looked up when a delegate asks.
struct DecisionLine {
    bool isMonth = false;
    QString key; // "M:" and the month for a header; the meeting's id for a card
    QDateTime date; // the meeting's (a header: its first card's)
    QString title;
    QString folderName; // empty: no chip
    QStringList decisions; // in note order

    friend bool operator==(const DecisionLine &, const DecisionLine &) = default;
};

// The decisions page as one flat list for a lazy list view: a month header, then the cards
// of that month's meetings, and so on. Applied by keys, so that a change moves only its rows.
class DecisionRowsModel : public KeyedListModel<DecisionLine>
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by DecisionsViewModel")

public:
    enum Role {
        KindRole = Qt::UserRole + 1,
        MonthRole,
        MeetingIDRole,
        TitleRole,
        DateTextRole,
        FolderNameRole,
        HasFolderColorRole,
        FolderColorRole,
        DecisionsRole,
    };
    Q_ENUM(Role)

    // A row as the delegates read it (for tests).
    struct Row {
        bool isMonth = false;
        QString month; // the header's label
        QString meetingID;
        QString title;
        QString dateText;
        QString folderName; // empty: no chip
        bool hasFolderColor = false;
        QColor folderColor;
        QStringList decisions; // in note order

        friend bool operator==(const Row &, const Row &) = default;
    };
    using ColorOf = std::function<std::optional<QColor>(const QString &project)>;

    using KeyedListModel::KeyedListModel;

    // How a project's chip is tinted.
    void setColorOf(ColorOf colorOf) { m_colorOf = std::move(colorOf); }

    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] QList<Row> rows() const;
    [[nodiscard]] const QList<DecisionLine> &lines() const { return m_rows; }
    // The whole list, when the rows shown are its first ones: the rest is inserted after them,
    // so their delegates stay. Otherwise applied by keys.
    void extend(QList<DecisionLine> whole);
    // The chips' colours changed.
    void refreshColors();

    // A header's label: the month and year, capitalised.
    [[nodiscard]] static QString monthLabel(const QDateTime &date);

private:
    ColorOf m_colorOf;
};
