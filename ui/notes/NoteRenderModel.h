#pragma once

#include "ui/notes/NoteRow.h"

#include <QAbstractListModel>
#include <QQmlParserStatus>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// The rows of the note renderer and its view state: which to-do the pointer is over, which
// one has the owner or the date popover open, which one awaits the delete confirmation.
// Lines are the 0-based positions in the text split at "\n"; -1 stands for none.
class NoteRenderModel : public QAbstractListModel, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QStringList highlight READ highlight WRITE setHighlight NOTIFY highlightChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(int hoveredLine READ hoveredLine NOTIFY hoveredLineChanged)
    Q_PROPERTY(int ownerPickerLine READ ownerPickerLine NOTIFY ownerPickerLineChanged)
    Q_PROPERTY(int dateLine READ dateLine NOTIFY dateLineChanged)
    Q_PROPERTY(int deleteConfirmLine READ deleteConfirmLine NOTIFY deleteConfirmLineChanged)

public:
    enum Role {
        LineRole = Qt::UserRole + 1,
        KindRole,
        DoneRole,
        StyledRole,
        HasTimeRole,
        TimeRole,
        TimeLabelRole,
        IsActionRole,
        HasDueRole,
        DueRole,
        DueHasTimeRole,
        DueLabelRole,
        OverdueRole,
        StateRole,
        StateLabelRole,
        StateSymbolRole,
        OwnerRole,
        HasOwnerRole,
    };

    explicit NoteRenderModel(QObject *parent = nullptr);

    const QString &text() const { return m_text; }
    void setText(const QString &text);
    const QStringList &highlight() const { return m_highlight; }
    void setHighlight(const QStringList &terms);
    int count() const { return int(m_rows.size()); }
    const QList<NoteRow> &rows() const { return m_rows; }

    int hoveredLine() const { return m_hoveredLine; }
    int ownerPickerLine() const { return m_ownerPickerLine; }
    int dateLine() const { return m_dateLine; }
    int deleteConfirmLine() const { return m_deleteConfirmLine; }

    // The row showing a line; -1 when the line is blank or past the end.
    Q_INVOKABLE int rowOfLine(int line) const;

    // The pointer entered or left a to-do row; a leave clears only the row's own line, so
    // the order of leave and enter between two rows does not matter.
    Q_INVOKABLE void enterRow(int line);
    Q_INVOKABLE void leaveRow(int line);
    Q_INVOKABLE void openOwnerPicker(int line);
    Q_INVOKABLE void closeOwnerPicker();
    Q_INVOKABLE void openDatePicker(int line);
    Q_INVOKABLE void closeDatePicker();
    Q_INVOKABLE void askDelete(int line);
    // "Sposta nel cestino": asks for the line's deletion, then closes the confirmation.
    Q_INVOKABLE void confirmDelete();
    Q_INVOKABLE void cancelDelete();

    // The chip of a time: its label without the brackets.
    [[nodiscard]] static QString timeLabel(double seconds);
    // "hourglass" or "arrowshape.turn.up.right"; empty for no state.
    [[nodiscard]] static QString stateSymbol(ActionState state);

    // Made in QML, the rows are built once the text and the terms are both set.
    void classBegin() override;
    void componentComplete() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void textChanged();
    void highlightChanged();
    void countChanged();
    void hoveredLineChanged();
    void ownerPickerLineChanged();
    void dateLineChanged();
    void deleteConfirmLineChanged();
    void deleteRequested(int line);

private:
    void rebuild();
    static void setLine(int &field, int line, void (NoteRenderModel::*changed)(), NoteRenderModel *self);

    QString m_text;
    QStringList m_highlight;
    bool m_building = false;
    QList<NoteRow> m_rows;
    int m_hoveredLine = -1;
    int m_ownerPickerLine = -1;
    int m_dateLine = -1;
    int m_deleteConfirmLine = -1;
};
