#pragma once

#include "Core/base/Clock.h"
#include "Core/store/ActionItem.h"
#include "Core/store/MeetingStore.h"
#include "ui/actions/OffThread.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

// What a page derives from a store's whole list of actions to open (a pass over every action),
// worked out ahead on a worker after each change of the list and kept for the list as it is, so
// that opening the page over a large library takes it at once. `Value` holds the `day` it was
// worked out for; positions it holds are into the list of its version only.
template <typename Value> class ActionsAhead : public QObject
{
public:
    using Compute = std::function<Value(const QList<ActionItem> &, const QDate &)>;

    // The one of this kind that follows `store` (made on first use; it goes with the store).
    // Lists shorter than `offThreadFrom` (the last one asked) are not worked out ahead: a
    // page's own pass over them is short.
    static ActionsAhead &of(MeetingStore &store, const Compute &compute, qsizetype offThreadFrom)
    {
        static QHash<MeetingStore *, QPointer<ActionsAhead>> followed;
        QPointer<ActionsAhead> &found = followed[&store];
        if (!found)
            found = new ActionsAhead(store, compute, offThreadFrom);
        found->m_offThreadFrom = offThreadFrom;
        return *found;
    }

    // The value for the list as it is now, when it has been worked out for `day`.
    [[nodiscard]] std::optional<Value> current(const QDate &day) const
    {
        if (m_value && m_value->day == day)
            return m_value;
        return std::nullopt;
    }
    // Whether a worker is working out the value for the list as it is now.
    [[nodiscard]] bool workingOut() const { return m_working; }
    // `ready` runs on this thread once a worker's value for the list as it is then has come,
    // or once the list is too short to be worked out ahead; never after `context` went.
    void whenReady(QObject *context, std::function<void()> ready)
    {
        m_waiting.append({QPointer<QObject>(context), std::move(ready)});
        if (!m_working)
            wake();
    }
    // A value the page worked out itself for the list as it is now.
    void keep(const Value &value) { m_value = value; }
    // The value for `day`: the one worked out ahead, else worked out now and kept.
    [[nodiscard]] Value take(const QDate &day)
    {
        if (std::optional<Value> ready = current(day))
            return *std::move(ready);
        Value made = m_compute(m_store.actions(), day);
        keep(made);
        return made;
    }

private:
    ActionsAhead(MeetingStore &store, const Compute &compute, qsizetype offThreadFrom)
        : QObject(&store)
        , m_store(store)
        , m_compute(compute)
        , m_offThreadFrom(offThreadFrom)
    {
        // Every change of the list is published with this signal.
        connect(&store, &MeetingStore::actionsChanged, this, &ActionsAhead::changed);
        changed();
    }

    void changed()
    {
        const quint64 version = ++*m_version;
        m_value.reset();
        const QList<ActionItem> all = m_store.actions();
        m_working = all.size() >= m_offThreadFrom;
        if (!m_working) {
            wake();
            return;
        }
        offThread(
            this,
            [all, compute = m_compute, day = Clock::shared().now().toLocalTime().date()] { return compute(all, day); },
            [this, version](const Value &value) {
                if (*m_version != version)
                    return;
                m_value = value;
                m_working = false;
                wake();
            });
    }

    void wake()
    {
        for (auto &[context, ready] : std::exchange(m_waiting, {}))
            if (context)
                ready();
    }

    MeetingStore &m_store;
    Compute m_compute;
    qsizetype m_offThreadFrom;
    std::optional<Value> m_value;
    bool m_working = false;
    QList<std::pair<QPointer<QObject>, std::function<void()>>> m_waiting;
    // Each change of the list; a worker's value is kept only for the version it was made of.
    std::shared_ptr<quint64> m_version = std::make_shared<quint64>(0);
};
