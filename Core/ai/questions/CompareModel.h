#pragma once

#include "Core/ai/AIManager.h"
#include "Core/ai/AIService.h"
#include "Core/store/Meeting.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

// The comparison of two meetings: the two chosen, the last result and error, and whether a
// comparison is awaited. Lives as long as the main window; nothing of it is written to disk.
// Main thread only.
class CompareModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString idA READ idAText WRITE setIdAText NOTIFY idAChanged)
    Q_PROPERTY(QString idB READ idBText WRITE setIdBText NOTIFY idBChanged)
    Q_PROPERTY(QString result READ result NOTIFY resultChanged)
    Q_PROPERTY(bool comparing READ comparing NOTIFY comparingChanged)
    Q_PROPERTY(QString error READ errorText NOTIFY errorChanged)
    Q_PROPERTY(int errorRemedy READ errorRemedy NOTIFY errorChanged)

public:
    // What each meeting gives the request, and how much of it.
    static constexpr int textLimit = 4000;

    explicit CompareModel(QObject *parent = nullptr);
    ~CompareModel() override;

    [[nodiscard]] const std::optional<QString> &idA() const { return m_idA; }
    void setIdA(const std::optional<QString> &id);
    [[nodiscard]] const std::optional<QString> &idB() const { return m_idB; }
    void setIdB(const std::optional<QString> &id);
    // QML's side: an empty text is none.
    [[nodiscard]] QString idAText() const { return m_idA.value_or(QString()); }
    void setIdAText(const QString &id) { setIdA(id.isEmpty() ? std::nullopt : std::optional<QString>(id)); }
    [[nodiscard]] QString idBText() const { return m_idB.value_or(QString()); }
    void setIdBText(const QString &id) { setIdB(id.isEmpty() ? std::nullopt : std::optional<QString>(id)); }
    [[nodiscard]] const QString &result() const { return m_result; }
    [[nodiscard]] bool comparing() const { return m_comparing; }
    [[nodiscard]] const std::optional<QString> &error() const { return m_error; }
    [[nodiscard]] QString errorText() const { return m_error.value_or(QString()); }
    // 0 nothing, 1 a retry, 2 the AI settings first.
    [[nodiscard]] int errorRemedy() const { return m_error ? m_remedy : 0; }
    // "Annulla" of the comparison under way; false when none runs.
    Q_INVOKABLE bool cancel();

    // Where the provider, the model and the key are read (by default AIManager::shared()).
    void setManager(AIManager *manager) { m_manager = manager; }

    // Starts comparing; returns at once. Missing meetings, the same one twice, or a comparison
    // under way do nothing; without a usable key only the error is set.
    void compare(const std::optional<Meeting> &a, const std::optional<Meeting> &b, const AIService &ai);
    // The result, the error and both choices; a comparison under way goes on.
    Q_INVOKABLE void clear();

    // The text a meeting gives: "notes.md" as strict UTF-8, the transcript when the notes are
    // unreadable or empty, the first 4,000 characters of it. Reads files.
    [[nodiscard]] static QString meetingText(const Meeting &meeting);
    // "RIUNIONE A — title (date):\n\ntext\n\n---\n\nRIUNIONE B — …".
    [[nodiscard]] static QString userText(const Meeting &a, const Meeting &b);
    // The system text: the comparison's prompt and the answer's language.
    [[nodiscard]] static QString systemText();

Q_SIGNALS:
    void idAChanged();
    void idBChanged();
    void resultChanged();
    void comparingChanged();
    void errorChanged();

private:
    void setResult(const QString &result);
    void setComparing(bool comparing);
    void setError(const std::optional<QString> &error, int remedy = 0);
    AIManager &manager() const;

    std::optional<QString> m_idA;
    std::optional<QString> m_idB;
    QString m_result;
    bool m_comparing = false;
    std::optional<QString> m_error;
    int m_remedy = 0;
    AIService::StopHandle m_stop;
    QPointer<AIManager> m_manager;
};
