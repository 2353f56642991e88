/*
 * Asks for a line of text in a modal dialog and completes with it trimmed. An empty field that is
 * confirmed gives an empty string, not none.
 */
#include "app/controls/recording/add_text_dialog.h"

#include "app/controls/chrome/modal_dialog.h"
#include "app/theme/app_fonts.h"

#include <QLineEdit>
#include <QPointer>

namespace pictarra::app {

QCoro::Task<std::optional<QString>> showAddTextDialog(QWidget *host)
{
    auto *field = new QLineEdit;
    field->setObjectName(QStringLiteral("addTextField"));
    field->setFont(urbanistFont(16));
    field->setMinimumWidth(320);
    auto *dialog = new ModalDialog(QStringLiteral("Add text"), field, QStringLiteral("Cancel"),
                                   QStringLiteral("Add"), host);
    QObject::connect(field, &QLineEdit::returnPressed, dialog, [dialog] { dialog->answer(true); });
    // The field may be destroyed while the coroutine is suspended, so it is read through a guarded
    // pointer afterwards.
    QPointer<QLineEdit> alive(field);
    // Started here but awaited only below, so that the scrim can be looked up and hidden in
    // between.
    auto shown = showModalDialog(dialog);
    // The desktop behind a recording stays as it is: a dimmed window would be dimmed in the
    // video too.
    if (QWidget *scrim = host->window()->findChild<QWidget *>(QStringLiteral("dialogScrim")))
        scrim->hide();
    const std::optional<bool> answer = co_await shown;
    if (!answer.value_or(false) || !alive)
        co_return std::nullopt;
    co_return alive->text().trimmed();
}

} // namespace pictarra::app
