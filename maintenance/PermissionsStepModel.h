#pragma once

#include <QAbstractListModel>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class CalendarStore;

// The onboarding's permissions page: one row per permission with the control its state calls
// for, and the calendars to show once there are two or more.
class PermissionsStepModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList calendars READ calendars NOTIFY calendarsChanged)
    Q_PROPERTY(bool showCalendarPicker READ showCalendarPicker NOTIFY calendarsChanged)

public:
    // unavailable: nothing to grant and nothing there to use (no sound server, no notification service).
    enum class State { granted, denied, notDetermined, unavailable };
    Q_ENUM(State)
    enum Role { KeyRole = Qt::UserRole + 1, SymbolRole, TitleRole, DetailRole, StateRole, HintRole, MissingRole };

    // Where the states come from and where requests go; the application installs its own.
    struct Source {
        std::function<State()> microphone;
        std::function<State()> screen;
        std::function<State()> reminders;
        // None when no system speech engine is installed: the row is left out.
        std::function<std::optional<State>()> speech;
        std::function<void(QObject *context, std::function<void(State)>)> notifications;
        std::function<void(QObject *context, std::function<void()> answered)> requestNotifications;
        std::function<void(const QString &pane)> openSettings;
    };
    static void setDefaultSource(Source source);
    [[nodiscard]] static Source defaultSource();

    explicit PermissionsStepModel(QObject *parent = nullptr);
    PermissionsStepModel(Source source, CalendarStore &calendar, QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] QStringList keys() const;
    [[nodiscard]] std::optional<State> state(const QString &key) const;
    // "Concesso", "Apri Impostazioni", "Consenti", or what is missing when there is nothing to grant.
    [[nodiscard]] QString control(const QString &key) const;

    [[nodiscard]] QVariantList calendars() const;
    [[nodiscard]] bool showCalendarPicker() const;
    Q_INVOKABLE bool isCalendarSelected(const QString &id) const;
    Q_INVOKABLE void toggleCalendar(const QString &id);

    // Re-reads every state; the notification state arrives later on its own.
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void grant(const QString &key);
    Q_INVOKABLE void openSettings(const QString &key);

Q_SIGNALS:
    void calendarsChanged();

private:
    struct Row {
        QString key;
        QString symbol;
        QString title;
        QString detail;
        State state = State::notDetermined;
        bool hint = false;
    };
    void rebuild();
    [[nodiscard]] State calendarState() const;
    void setState(const QString &key, State state);

    Source m_source;
    QPointer<CalendarStore> m_calendar;
    QList<Row> m_rows;
    State m_mic = State::notDetermined;
    State m_screen = State::notDetermined;
    std::optional<State> m_speech;
    State m_notif = State::notDetermined;
    State m_reminders = State::notDetermined;
    bool m_screenRequested = false;
};
