#pragma once

#include "maintenance/Diagnostics.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// One presentation of the problem report: the user's description, the technical report built
// once as the sheet appears, and the hand-off to the mail client, or where the build has no
// support address, the report copied or saved to a file. A new one for each opening.
class ReportProblemModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString desc READ desc WRITE setDesc NOTIFY descChanged)
    Q_PROPERTY(QString diagnostics READ diagnostics NOTIFY diagnosticsChanged)
    Q_PROPERTY(bool copied READ copied NOTIFY copiedChanged)
    Q_PROPERTY(QString notice READ notice NOTIFY noticeChanged)
    Q_PROPERTY(bool canMail READ canMail CONSTANT)
    Q_PROPERTY(QUrl saveFolder READ saveFolder CONSTANT)

public:
    explicit ReportProblemModel(QObject *parent = nullptr);
    ~ReportProblemModel() override;

    [[nodiscard]] QString desc() const { return m_desc; }
    void setDesc(const QString &desc);
    [[nodiscard]] QString diagnostics() const { return m_diagnostics; }
    [[nodiscard]] bool copied() const { return m_copied; }
    // Why the mail client did not get the report, and that it is on the clipboard instead; or
    // where the report was saved, or why it was not.
    [[nodiscard]] QString notice() const { return m_notice; }
    // Whether the build has a support address to write to (else the sheet offers no mail).
    [[nodiscard]] bool canMail() const { return m_canMail; }
    // Where the save panel opens: the documents folder, else the home.
    [[nodiscard]] static QUrl saveFolder();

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
    // Writes full() as a text file where the save panel chose; the notice says where, or why not.
    Q_INVOKABLE void save(const QUrl &location);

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
    void setNotice(const QString &notice);
    static QCoro::Task<> build(QPointer<ReportProblemModel> self, QString status);

    QString m_desc;
    QString m_diagnostics;
    bool m_copied = false;
    QString m_notice;
    bool m_started = false;
    bool m_canMail = false;
};
