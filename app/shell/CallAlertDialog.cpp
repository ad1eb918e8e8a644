/*
 * Asks the question in a message box without blocking the caller, and passes the answer to a
 * callback once the box finishes.
 */
#include "app/shell/CallAlertDialog.h"

#include <QMessageBox>
#include <QPushButton>

void CallAlertDialog::ask(const Texts &texts, std::function<void(bool record)> answered)
{
    auto *box = new QMessageBox(QMessageBox::Question, u"Norvane"_qs, texts.message);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setInformativeText(texts.informativeText);
    QPushButton *record = box->addButton(texts.recordButton, QMessageBox::AcceptRole);
    box->addButton(texts.ignoreButton, QMessageBox::RejectRole);
    box->setDefaultButton(record);
    // Only a click on the record button answers true; dismissing the box, as with Escape, answers
    // false.
    QObject::connect(box, &QMessageBox::finished, box, [box, record, answered = std::move(answered)] {
        answered(box->clickedButton() == record);
    });
    box->open();
    box->raise();
    box->activateWindow();
}
