/*
 * Drives a modal dialog through the real event loop and checks what the code awaiting it receives.
 * Each test starts a coroutine that awaits showModalDialog(), lets settle() run the pending
 * events, acts on the dialog or on the window behind it, and settles again so that the coroutine
 * can resume and store its result. That result has two layers: the outer optional tells whether
 * the coroutine resumed at all, the inner one whether the answer was yes, no or none.
 */
#include "app/controls/chrome/modal_dialog.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using pictarra::app::ModalDialog;
using pictarra::app::showModalDialog;

namespace {

// The middle call is needed because a plain processEvents() does not carry out deleteLater(); only
// the explicit DeferredDelete dispatch destroys such objects. The last pass delivers what those
// deletions posted. The checks for a leftover dialog rely on this.
void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// A window with a button behind the dialog, counting its clicks.
struct Behind
{
    // The click handler captures `this`, so a Behind has to stay where it was built. The window
    // owns the button as its child and deletes it.
    Behind()
    {
        button = new QPushButton(QStringLiteral("Behind"), &window);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        window.resize(400, 300);
        window.show();
    }
    QWidget window;
    QPushButton *button = nullptr;
    int clicks = 0;
};

} // namespace

TEST(ModalDialogBlock, AnyContentAndItsStateReadableRightAfterTheAnswer)
{
    Behind behind;
    auto *field = new QLineEdit(QStringLiteral("Ada"));
    auto *dialog = new ModalDialog(QStringLiteral("Your name"), field, QStringLiteral("Cancel"),
                                   QStringLiteral("Save"), &behind.window);
    // The content decides when it is done, as a text field's Enter does.
    QObject::connect(field, &QLineEdit::returnPressed, dialog, [dialog] { dialog->answer(true); });
    EXPECT_EQ(dialog->body(), field);
    EXPECT_EQ(field->parentWidget(), dialog);

    std::optional<std::optional<bool>> answer;
    QString readAfterwards;
    // The closure holds references and the coroutine reads them through the closure, so `ask` and
    // these locals must outlive the running task. It also means that the second run below uses the
    // new `field` and `dialog`.
    auto ask = [&]() -> QCoro::Task<> {
        auto task = showModalDialog(dialog);
        answer = co_await task;
        // Read after the await, so the content must still exist when the coroutine resumes.
        readAfterwards = field->text();
    };
    auto running = ask();
    settle();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->isWindow());

    QTest::mouseClick(behind.button, Qt::LeftButton); // no answer, and the button stays still
    settle();
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(answer->has_value());
    EXPECT_EQ(behind.clicks, 0);
    EXPECT_EQ(readAfterwards, "Ada");

    // Once answered, the window behind works again.
    QTest::mouseClick(behind.button, Qt::LeftButton);
    EXPECT_EQ(behind.clicks, 1);

    // Enter in the field answers yes; the text typed is still there to read.
    field = new QLineEdit;
    dialog = new ModalDialog(QStringLiteral("Your name"), field, QStringLiteral("Cancel"),
                             QStringLiteral("Save"), &behind.window);
    QObject::connect(field, &QLineEdit::returnPressed, dialog, [dialog] { dialog->answer(true); });
    // Without this the first run's answer would satisfy has_value() even if the second run never
    // finished.
    answer.reset();
    running = ask();
    settle();
    QTest::keyClicks(field, QStringLiteral("Grace"));
    QTest::keyClick(field, Qt::Key_Return);
    settle();
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, true);
    EXPECT_EQ(readAfterwards, "Grace");
    EXPECT_EQ(behind.window.findChild<ModalDialog *>(), nullptr);
}

TEST(ModalDialogBlock, ActionsAnswerAndAnEmptyLabelLeavesAnActionOut)
{
    Behind behind;
    const struct
    {
        const char *name;
        ModalDialog::Content content;
        const char *press; // "confirm", "dismiss", "enter-in-field", "escape"
        std::optional<bool> expected;
    } cases[] = {
        { "OK only", { "Couldn't record", "The recorder stopped.", {}, "OK" }, "confirm", true },
        { "Cancel only",
          { "Press a shortcut", "Waiting for keys", "Cancel", {} },
          "dismiss",
          false },
        { "two actions",
          { "Shortcut unavailable", "Taken.", "Later", "Change shortcut" },
          "dismiss",
          false },
        { "Esc",
          { "Shortcut unavailable", "Taken.", "Later", "Change shortcut" },
          "escape",
          std::nullopt },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<std::optional<bool>> answer;
        auto ask = [&]() -> QCoro::Task<> {
            auto task = showModalDialog(&behind.window, c.content);
            answer = co_await task;
        };
        auto running = ask();
        settle();
        auto *dialog = behind.window.findChild<ModalDialog *>();
        ASSERT_NE(dialog, nullptr);
        // An empty label must give a null button, so a case may only press a button whose label it
        // sets.
        EXPECT_EQ(dialog->confirmButton() != nullptr, !c.content.confirmLabel.isEmpty());
        EXPECT_EQ(dialog->dismissButton() != nullptr, !c.content.dismissLabel.isEmpty());
        EXPECT_EQ(dialog->text(), c.content.text);
        const QString press = QString::fromLatin1(c.press);
        if (press == "confirm")
            dialog->confirmButton()->click();
        else if (press == "dismiss")
            dialog->dismissButton()->click();
        else
            QTest::keyClick(dialog, Qt::Key_Escape);
        settle();
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(*answer, c.expected);
        EXPECT_EQ(behind.window.findChild<ModalDialog *>(), nullptr) << "the dialog is gone";
    }
}

TEST(ModalDialogBlock, TheWindowBehindGoingAwayIsNoAnswer)
{
    std::optional<std::optional<bool>> answer;
    auto behind = std::make_unique<Behind>();
    auto ask = [&]() -> QCoro::Task<> {
        auto task = showModalDialog(&behind->window, { "Title", "Text", "Cancel", "OK" });
        answer = co_await task;
    };
    auto running = ask();
    settle();
    // Destroys the parent window while the question is open. The coroutine must still resume, with
    // the outer value set and the inner one empty, rather than wait for ever.
    behind.reset();
    settle();
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(answer->has_value());
}
