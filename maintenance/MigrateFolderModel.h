#pragma once

#include "maintenance/StorageMigrator.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>

class FolderRevealer;
class MeetingStore;

// The migrate-folder sheet: a plan's summary, the run's progress and its outcome, all read from
// the migrator's phase. The plan is the one the sheet was given; a retry runs it again.
class MigrateFolderModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant plan READ plan WRITE setPlan NOTIFY planChanged)
    Q_PROPERTY(bool hasPlan READ hasPlan NOTIFY planChanged)
    Q_PROPERTY(QString summaryText READ summaryText NOTIFY planChanged)
    Q_PROPERTY(QString sourceText READ sourceText NOTIFY planChanged)
    Q_PROPERTY(QString destinationText READ destinationText NOTIFY planChanged)
    Q_PROPERTY(QString copyNote READ copyNote NOTIFY planChanged)
    Q_PROPERTY(QString successNote READ successNote NOTIFY planChanged)
    Q_PROPERTY(StorageMigrationPhase phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(Page page READ page NOTIFY phaseChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY phaseChanged)
    Q_PROPERTY(QString failureMessage READ failureMessage NOTIFY phaseChanged)
    Q_PROPERTY(QString phaseText READ phaseText NOTIFY phaseChanged)
    Q_PROPERTY(double progress READ progress NOTIFY phaseChanged)
    Q_PROPERTY(QString successText READ successText NOTIFY phaseChanged)

public:
    enum class Page { summary, working, success };
    Q_ENUM(Page)

    explicit MigrateFolderModel(QObject *parent = nullptr);

    [[nodiscard]] QVariant plan() const;
    void setPlan(const QVariant &plan);
    [[nodiscard]] bool hasPlan() const { return m_plan.has_value(); }
    // The shared migrator and store unless others are handed in (tests).
    void setMigrator(StorageMigrator *migrator);
    void setStore(MeetingStore *store) { m_store = store; }
    static void setRevealer(std::shared_ptr<FolderRevealer> revealer);

    // "<b>N registrazioni</b> · size", styled from escaped runs.
    [[nodiscard]] QString summaryText() const;
    [[nodiscard]] QString sourceText() const;
    [[nodiscard]] QString destinationText() const;
    [[nodiscard]] QString copyNote() const;
    [[nodiscard]] QString successNote() const;

    [[nodiscard]] StorageMigrator::Phase phase() const;
    [[nodiscard]] Page page() const;
    [[nodiscard]] bool busy() const { return phase().busy(); }
    [[nodiscard]] QString failureMessage() const;
    [[nodiscard]] QString phaseText() const;
    // The bar's fraction; negative when there is none (verifying, a total of 0, other phases).
    [[nodiscard]] double progress() const;
    [[nodiscard]] QString successText() const;

    // "Copia le note": runs the plan; the sheet stays open.
    Q_INVOKABLE void start();
    QCoro::Task<> runPlan();
    // "Interrompi": asks the run to stop between items.
    Q_INVOKABLE void stop();
    // "Annulla" and "Fine": the migrator goes back to idle before the sheet closes.
    Q_INVOKABLE void finish();
    // "Mostra la vecchia cartella".
    Q_INVOKABLE void showOldFolder();

Q_SIGNALS:
    void planChanged();
    void phaseChanged();

private:
    [[nodiscard]] StorageMigrator &migrator() const;

    std::optional<StorageMigrator::Plan> m_plan;
    QPointer<StorageMigrator> m_migrator;
    MeetingStore *m_store = nullptr; // tests; the shared store otherwise
    QMetaObject::Connection m_phaseConnection;
};
