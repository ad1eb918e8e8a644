/*
 * Turns the manager's provider, model, template and detail choices into label lists and indexes
 * for pickers, and a picked index back into a manager call. The getters over the manager work out
 * their answer at each call, and the setters of those four choices emit nothing themselves: the
 * view hears of the change through the manager's signal, passed on as stateChanged. An index is a
 * position in the list as it stands at that call, so a label list and its ids must keep the same
 * order. Without a manager the lists and indexes fall back to fixed values and the setters do
 * nothing. The recorder is only written to, with whether the current provider has a key.
 */
#include "ui/settings/AISectionModel.h"

#include "Core/ai/AIManager.h"
#include "Core/ai/NoteTemplate.h"
#include "Core/ai/SummaryDetail.h"
#include "Core/base/TextKit.h"
#include "Core/recorder/RecorderModel.h"

#include <QCoreApplication>
#include <QDesktopServices>

namespace {

// The built-in model labels that read differently in English; any other label, the fetched
// ones included, shows as written.
[[maybe_unused]] constexpr const char *s_modelLabels[] = {
    QT_TRANSLATE_NOOP("AIModel", "Qualità consigliata"),
    QT_TRANSLATE_NOOP("AIModel", "Claude Opus 4.8 (max qualità)"),
    QT_TRANSLATE_NOOP("AIModel", "Claude Sonnet 5 (consigliato)"),
    QT_TRANSLATE_NOOP("AIModel", "Claude Haiku 4.5 (veloce ed economico)"),
    QT_TRANSLATE_NOOP("AIModel", "GPT-4.1 (max qualità)"),
    QT_TRANSLATE_NOOP("AIModel", "GPT-4o mini (economico)"),
    QT_TRANSLATE_NOOP("AIModel", "Gemini 2.5 Pro (max qualità)"),
    QT_TRANSLATE_NOOP("AIModel", "Gemini 2.5 Flash (consigliato)"),
};

// The label itself is the lookup key in the "AIModel" context; translate returns its source text
// when no translation is found, which is how fetched labels pass through unchanged.
QString modelLabel(const QString &label)
{
    // Named so that the bytes outlive the pointer handed to translate.
    const QByteArray source = label.toUtf8();
    return QCoreApplication::translate("AIModel", source.constData());
}

} // namespace

AISectionModel::AISectionModel(QObject *parent)
    : QObject(parent)
    , m_manager(&AIManager::shared())
    , m_recorder(RecorderModel::shared())
    , m_opener([](const QUrl &url) { QDesktopServices::openUrl(url); })
{
    // Signals are connected but no models are fetched yet, since the page starts as not shown.
    connectManager();
}

AISectionModel::~AISectionModel() = default;

void AISectionModel::setManager(AIManager *manager)
{
    if (manager == m_manager)
        return;
    // Must be set before connectManager, which connects to whatever m_manager holds.
    m_manager = manager;
    connectManager();
    Q_EMIT managerChanged();
    // Nearly every property is read from the manager, so a new one makes all of them stale at
    // once.
    Q_EMIT stateChanged();
}

void AISectionModel::setRecorder(RecorderModel *recorder)
{
    if (recorder == m_recorder)
        return;
    m_recorder = recorder;
    Q_EMIT recorderChanged();
}

void AISectionModel::connectManager()
{
    // The old connections go first, or a replaced manager that is still alive would keep driving
    // this page. On the first call both handles are empty and disconnecting them does nothing.
    disconnect(m_managerChanged);
    disconnect(m_providerChanged);
    if (!m_manager)
        return;
    // Keys are not cached: every change the manager announces (a key stored or deleted among
    // them) makes the view read them again.
    m_managerChanged = connect(m_manager, &AIManager::changed, this, &AISectionModel::stateChanged);
    // Shown and manager are tested when the signal arrives, not when it is connected, so one
    // connection serves through every show and hide.
    m_providerChanged = connect(m_manager, &AIManager::providerChanged, this, [this] {
        if (!m_shown || !m_manager)
            return;
        m_manager->refreshModels(m_manager->provider());
        syncKeyState();
    });
}

void AISectionModel::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    Q_EMIT shownChanged();
    // Reached only on a real change, so setting true twice fetches once; hiding fetches nothing.
    if (m_shown && m_manager)
        m_manager->refreshModels(m_manager->provider());
}

AIProvider AISectionModel::provider() const
{
    // Without a manager this looks the same as the hosted provider being selected, so callers that
    // must tell the two apart also ask providerChosen.
    return m_manager ? m_manager->provider() : AIProvider::norvane;
}

QStringList AISectionModel::providerLabels()
{
    QStringList labels;
    for (AIProvider provider : AIProviders::allCases())
        labels.append(providerLabel(provider));
    return labels;
}

QList<AIProvider> AISectionModel::offered() const
{
    // The provider index counts in this list, not in the enum. If the manager offers anthropic,
    // openai and gemini in that order, index 1 is openai.
    return m_manager ? m_manager->offeredProviders() : AIProviders::allCases();
}

QStringList AISectionModel::offeredLabels() const
{
    QStringList labels;
    for (AIProvider provider : offered())
        labels.append(providerLabel(provider));
    return labels;
}

bool AISectionModel::providerChosen() const
{
    return m_manager && m_manager->providerChosen();
}

QString AISectionModel::choiceNote() const
{
    // The note needs a manager that has no usable provider chosen; with no manager at all it stays
    // empty.
    if (providerChosen() || !m_manager)
        return {};
    return tr("Questa versione di Norvane non include un servizio AI: scegli qui sotto il provider di cui hai una "
              "chiave API e incollala, poi le note si scrivono da sole dopo ogni registrazione.");
}

QString AISectionModel::providerLabel(AIProvider provider)
{
    // No default branch, so a compiler that checks enum switches can point out a provider added
    // later; the return after it covers values outside the enum.
    switch (provider) {
    case AIProvider::norvane:
        return tr("Norvane AI (incluso)");
    case AIProvider::anthropic:
        return QStringLiteral("Claude (Anthropic)");
    case AIProvider::openai:
        return QStringLiteral("OpenAI");
    case AIProvider::gemini:
        return QStringLiteral("Google Gemini");
    }
    return {};
}

QUrl AISectionModel::keyPage(AIProvider provider)
{
    switch (provider) {
    case AIProvider::norvane:
        return {};
    case AIProvider::anthropic:
        return QUrl(QStringLiteral("https://console.anthropic.com/settings/keys"));
    case AIProvider::openai:
        return QUrl(QStringLiteral("https://platform.openai.com/api-keys"));
    case AIProvider::gemini:
        return QUrl(QStringLiteral("https://aistudio.google.com/apikey"));
    }
    return {};
}

int AISectionModel::providerIndex() const
{
    // Nothing is selected while no provider the build can use is chosen.
    return providerChosen() ? int(offered().indexOf(provider())) : -1;
}

void AISectionModel::setProviderIndex(int index)
{
    // Read once, so that the range check and the pick below use the same list. A -1 from a picker
    // with nothing selected is dropped by that check.
    const QList<AIProvider> all = offered();
    if (!m_manager || index < 0 || index >= all.size())
        return;
    m_manager->setProvider(all.at(index));
}

QString AISectionModel::providerLabel() const
{
    return providerLabel(provider());
}

bool AISectionModel::needsKey() const
{
    // With no provider chosen the key field is in view all the same: a key is what is missing.
    return provider() != AIProvider::norvane || !providerChosen();
}

bool AISectionModel::hasKey() const
{
    return m_manager && providerChosen() && m_manager->hasKey(provider());
}

bool AISectionModel::loadingModels() const
{
    // The manager's set holds raw values, so the provider is converted before the lookup.
    return m_manager && m_manager->loadingModels().contains(AIProviders::rawValue(provider()));
}

QStringList AISectionModel::modelLabels() const
{
    QStringList labels;
    if (m_manager)
        for (const AIModel &model : m_manager->models(provider()))
            labels.append(modelLabel(model.label));
    return labels;
}

QStringList AISectionModel::modelIDs() const
{
    // Walks the same models in the same order as modelLabels, so a row picked by label finds its
    // id at the same index.
    QStringList ids;
    if (m_manager)
        for (const AIModel &model : m_manager->models(provider()))
            ids.append(model.id);
    return ids;
}

int AISectionModel::modelIndex() const
{
    return m_manager ? int(modelIDs().indexOf(m_manager->model())) : -1;
}

void AISectionModel::setModelIndex(int index)
{
    const QStringList ids = modelIDs();
    if (!m_manager || index < 0 || index >= ids.size())
        return;
    (void)m_manager->setModel(ids.at(index));
}

QStringList AISectionModel::templateNames()
{
    QStringList names;
    for (const NoteTemplate &noteTemplate : NoteTemplate::all())
        names.append(noteTemplate.name);
    return names;
}

int AISectionModel::templateIndex() const
{
    if (!m_manager)
        return -1;
    const QList<NoteTemplate> &all = NoteTemplate::all();
    // Matched by id, not by name; an id that no template carries gives -1, which selects nothing.
    for (qsizetype i = 0; i < all.size(); ++i)
        if (all.at(i).id == m_manager->templateID())
            return int(i);
    return -1;
}

void AISectionModel::setTemplateIndex(int index)
{
    const QList<NoteTemplate> &all = NoteTemplate::all();
    if (!m_manager || index < 0 || index >= all.size())
        return;
    m_manager->setTemplateID(all.at(index).id);
}

QStringList AISectionModel::detailLabels()
{
    QStringList labels;
    for (SummaryDetail detail : SummaryDetails::allCases())
        labels.append(SummaryDetails::label(detail));
    return labels;
}

int AISectionModel::detailIndex() const
{
    return m_manager ? int(SummaryDetails::allCases().indexOf(m_manager->summaryDetail())) : -1;
}

void AISectionModel::setDetailIndex(int index)
{
    const QList<SummaryDetail> all = SummaryDetails::allCases();
    if (!m_manager || index < 0 || index >= all.size())
        return;
    m_manager->setSummaryDetail(all.at(index));
}

void AISectionModel::setKeyInput(const QString &text)
{
    // Stops a two-way binding from echoing the same text back and forth.
    if (text == m_keyInput)
        return;
    m_keyInput = text;
    Q_EMIT keyInputChanged();
}

bool AISectionModel::canSaveKey() const
{
    return providerChosen() && !TextKit::trimSpacesAndTabs(m_keyInput).isEmpty();
}

QString AISectionModel::keyPlaceholder() const
{
    if (!providerChosen())
        return tr("Scegli prima il provider qui sopra");
    return tr("Chiave API di %1").arg(providerLabel());
}

QString AISectionModel::configuredText() const
{
    return tr("Chiave configurata per %1").arg(providerLabel());
}

QUrl AISectionModel::keyPage() const
{
    return keyPage(provider());
}

QString AISectionModel::keyNote()
{
    return tr("Ogni provider ha la sua chiave: puoi configurarne più d'uno e scegliere quale usare. Le chiavi sono "
              "salvate nel servizio delle password del desktop (Secret Service) quando c'è, altrimenti cifrate in un "
              "file sul tuo computer.");
}

void AISectionModel::syncKeyState()
{
    // Asks the manager afresh instead of trusting the caller, so the recorder gets the real
    // outcome of a save or removal, failed ones included.
    if (m_recorder && m_manager)
        m_recorder->setApiKeyConfigured(m_manager->hasKey(m_manager->provider()));
}

void AISectionModel::saveKey()
{
    // No provider chosen: the key would belong to none.
    if (!m_manager || !providerChosen())
        return;
    // Held in a local so that the key and the model fetch go to the same provider, even if a slot
    // run during the save changes the selection.
    const AIProvider selected = m_manager->provider();
    // The manager trims line breaks too and stores nothing that ends up empty; a failure to
    // store shows through hasKey below.
    (void)m_manager->saveKey(m_keyInput, selected);
    // Emptied whether or not the key was stored, so the typed key does not linger in the field.
    setKeyInput(QString());
    syncKeyState();
    m_manager->refreshModels(selected);
}

void AISectionModel::removeKey()
{
    if (!m_manager)
        return;
    (void)m_manager->deleteKey(m_manager->provider());
    syncKeyState();
}

void AISectionModel::openKeyPage()
{
    const QUrl url = keyPage();
    // The hosted provider's empty address is not valid, so nothing opens for it. Calling an empty
    // std::function would throw, hence the second test.
    if (url.isValid() && m_opener)
        m_opener(url);
}
