#include "plugins/file_selector/qt_file_selector.h"

#include <QCoroSignal>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>

#include <QPointer>

namespace pictarra::plugins {

namespace {

// At its own size (about 630 x 460) the dialog can be taller than a small monitor or one at a
// high scale (a 1280 x 720 monitor at 200 % has room for 360 rows): the desktop would centre it
// with its top and bottom rows, and so its buttons, beyond the monitor's edges. It is made to fit
// the monitor it opens on.
void fitToScreen(QFileDialog *dialog, const QWidget *owner)
{
    const QScreen *screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QSize room = screen->availableGeometry().size() * 0.9;
    dialog->resize(dialog->sizeHint().boundedTo(room).expandedTo(dialog->minimumSizeHint()));
}

QCoro::Task<std::optional<QString>> run(QFileDialog *dialog)
{
    // The parent window owns the dialog and may take it down while we wait.
    QPointer<QFileDialog> guard(dialog);
    QPointer<QWidget> owner = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    fitToScreen(dialog, owner);
    dialog->open();
    const int result = co_await qCoro(dialog, &QFileDialog::finished);
    // Some window managers leave the hidden dialog (or its overwrite question) active, so the
    // keyboard would not reach the window the user came from: hand it back explicitly.
    if (owner && owner->isVisible())
        owner->activateWindow();
    if (!guard)
        co_return std::nullopt;
    guard->deleteLater();
    const QStringList files = guard->selectedFiles();
    if (result != QDialog::Accepted || files.isEmpty() || files.first().isEmpty())
        co_return std::nullopt;
    co_return files.first();
}

} // namespace

QtFileSelector::QtFileSelector(QWidget *parent)
    : m_parent(parent)
{ }

QCoro::Task<std::optional<QString>> QtFileSelector::saveFile(QString suggestedName)
{
    auto *dialog = new QFileDialog(m_parent.data());
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    if (QFileInfo(suggestedName).isRelative()) {
        const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        if (!pictures.isEmpty())
            dialog->setDirectory(pictures);
    }
    if (suggestedName.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)) {
        dialog->setNameFilter(QStringLiteral("PNG image (*.png)"));
        dialog->setDefaultSuffix(QStringLiteral("png"));
    }
    dialog->selectFile(suggestedName);
    co_return co_await run(dialog);
}

QCoro::Task<std::optional<QString>> QtFileSelector::pickFolder(std::optional<QString> start)
{
    auto *dialog = new QFileDialog(m_parent.data());
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    if (start && !start->isEmpty())
        dialog->setDirectory(*start);
    co_return co_await run(dialog);
}

} // namespace pictarra::plugins
