/*
 * Holds what differs between the follow-up actions: stored name, button text, hint and AI prompt,
 * each picked by a switch over the kind. The switches have no default, so a compiler can warn when
 * a new kind is not handled; the empty return after each covers a value outside the enum.
 */
#include "Core/ai/questions/FollowUpKind.h"

#include "Core/ai/AIService.h"

#include <QCoreApplication>

namespace FollowUpKinds {

QList<FollowUpKind> allCases()
{
    // `fromRaw` searches this list, so a kind left out here cannot be read back from its name.
    return {FollowUpKind::email, FollowUpKind::decide, FollowUpKind::missing};
}

// These names are the ones `fromRaw` matches, so they stay untranslated, unlike the labels.
QString rawValue(FollowUpKind kind)
{
    switch (kind) {
    case FollowUpKind::email:
        return QStringLiteral("email");
    case FollowUpKind::decide:
        return QStringLiteral("decide");
    case FollowUpKind::missing:
        return QStringLiteral("missing");
    }
    return {};
}

// Compares exactly, case included: "email" gives a kind, "Email" gives none.
std::optional<FollowUpKind> fromRaw(const QString &raw)
{
    for (FollowUpKind kind : allCases()) {
        if (rawValue(kind) == raw)
            return kind;
    }
    return std::nullopt;
}

QString label(FollowUpKind kind)
{
    switch (kind) {
    case FollowUpKind::email:
        return QCoreApplication::translate("FollowUpKind", "Prepara email");
    case FollowUpKind::decide:
        return QCoreApplication::translate("FollowUpKind", "Aiutami a decidere");
    case FollowUpKind::missing:
        return QCoreApplication::translate("FollowUpKind", "Controlla cosa manca");
    }
    return {};
}

QString resultHint(FollowUpKind kind)
{
    switch (kind) {
    case FollowUpKind::email:
        return QCoreApplication::translate("FollowUpKind",
            "Bozza pronta da rivedere e copiare. Controlla sempre prima di inviare.");
    case FollowUpKind::decide:
        return QCoreApplication::translate("FollowUpKind",
            "Un ragionamento sulle opzioni. Norvane aiuta, la scelta resta tua.");
    case FollowUpKind::missing:
        return QCoreApplication::translate("FollowUpKind",
            "Cosa conviene chiarire prima di considerare chiusa la riunione.");
    }
    return {};
}

QString systemPrompt(FollowUpKind kind)
{
    switch (kind) {
    case FollowUpKind::email:
        return AIService::followUpEmailPrompt();
    case FollowUpKind::decide:
        return AIService::followUpDecidePrompt();
    case FollowUpKind::missing:
        return AIService::followUpMissingPrompt();
    }
    return {};
}

} // namespace FollowUpKinds
