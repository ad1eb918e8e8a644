#pragma once

#include "maintenance/Diagnostics.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// One presentation of the problem report: the user's description, the technical report built
// once as the sheet appears, and the hand-off to the mail client. A new one for each opening.
class ReportProblemModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString desc READ desc WRITE setDesc NOTIFY descChanged)
    Q_PROPERTY(QString diagnostics READ diagnostics NOTIFY diagnosticsChanged)
    Q_PROPERTY(bool copied READ copied NOTIFY copiedChanged)
    Q_PROPERTY(QString notice READ notice NOTIFY noticeChanged)

public:
    explicit ReportProblemModel(QObject *parent = nullptr);
    ~ReportProblemModel() override;

    [[nodiscard]] QString desc() const { return m_desc; }
    void setDesc(const QString &desc);
    [[nodiscard]] QString diagnostics() const { return m_diagnostics; }
    [[nodiscard]] bool copied() const { return m_copied; }
    // Why the mail client did not get the report, and that it is on the clipboard instead.
    [[nodiscard]] QString notice() const { return m_notice; }

    // Starts building the report, once, from the recorder's status line at this moment.
    Q_INVOKABLE void appeared();
    // The description (or "(nessuna descrizione)") above the report as it stands now.
    Q_INVOKABLE [[nodiscard]] QString full() const;
    // Puts full() on the clipboard.
    Q_INVOKABLE void copy();
    // Hands the message to the mail client and closes the sheet. A message too long for the
    // system to pass as one argument, or one no mail client took, is copied to the clipboard
    // instead, and the sheet stays open with a notice: the user's text is never lost.
    Q_INVOKABLE void sendEmail();

    // Where reports read their facts: the application installs its own (problemReportSources),
    // tests theirs; without any, only this process's version and system are known.
    static void setSources(Diagnostics::Sources sources);
    [[nodiscard]] static Diagnostics::Sources sources();

Q_SIGNALS:
    void descChanged();
    void diagnosticsChanged();
    void copiedChanged();
    void noticeChanged();
    void closeRequested();

private:
    static QCoro::Task<> build(QPointer<ReportProblemModel> self, QString status);

    QString m_desc;
    QString m_diagnostics;
    bool m_copied = false;
    QString m_notice;
    bool m_started = false;
};
