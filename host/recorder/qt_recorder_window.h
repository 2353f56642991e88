#pragma once

#include "host/recorder/recorder_window.h"

#include <QPointer>
#include <QWidget>

namespace pictarra::recorder {

// The host's top-level widget as the recorder sees it, through Qt's own X11 connection. Off X11
// (the offscreen platform of the tests) it reports Qt's geometry and passes input as usual.
class QtRecorderWindow : public RecorderWindow
{
public:
    explicit QtRecorderWindow(QWidget *window);

    WindowMetrics Metrics() const override;
    void SetExcludedFromCapture(bool excluded) override;
    bool IsInputTransparent() const override;
    void SetInputTransparent(bool transparent) override;
    std::optional<ScreenPoint> Pointer() const override;

private:
    QPointer<QWidget> window;
};

} // namespace pictarra::recorder
