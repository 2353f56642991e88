#pragma once

#include "plugins/file_selector/file_selector.h"

#include <QPointer>
#include <QWidget>

namespace pictarra::plugins {

// QFileDialog opened window-modal and awaited, so the event loop keeps running underneath
// (no nested exec()).
class QtFileSelector final : public FileSelector
{
public:
    explicit QtFileSelector(QWidget *parent);

    QCoro::Task<std::optional<QString>> saveFile(QString suggestedName) override;
    QCoro::Task<std::optional<QString>> pickFolder(std::optional<QString> start) override;

private:
    QPointer<QWidget> m_parent;
};

} // namespace pictarra::plugins
