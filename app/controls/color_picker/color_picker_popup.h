#pragma once

#include "app/controls/chrome/backdrop.h"

#include <QColor>
#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <optional>

namespace pictarra::app {

class ColorPickerPanel;
class GlassContainer;

// The colour picker as a modal layer inside the window that opens it: a black barrier at half
// alpha over the whole window and the picker centred on glass. While it is open nothing behind it
// reacts to the pointer or the keys and keyboard focus stays inside it. "Use" and Enter answer
// with the colour; "Cancel", Esc, a click on the barrier and the window going away answer none.
class ColorPickerPopup : public QWidget, public BackdropSource
{
    Q_OBJECT
public:
    // Opens the picker over the window of `over`, starting from `color`, and completes with the
    // colour the user chose or none. Completes at once with none when `over` is null.
    static QCoro::Task<std::optional<QColor>> show(QWidget *over, QColor color);

    // Opens the picker without awaiting it; `answered` tells the outcome and the popup deletes
    // itself afterwards. Null when `over` is null.
    static ColorPickerPopup *open(QWidget *over, QColor color);

    ~ColorPickerPopup() override;

    ColorPickerPanel *picker() const { return m_picker; }
    GlassContainer *panel() const { return m_panel; }

    // Ends the picker with `color` (none: cancelled). Only the first answer counts.
    void answer(std::optional<QColor> color);

    QWidget *backdropWidget() override { return this; }
    Picture backdropPicture() override { return m_backdrop; }

signals:
    void answered(std::optional<QColor> color);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ColorPickerPopup(QWidget *window, const QColor &color);
    void begin();
    void layOut();
    void captureBackdrop();
    bool isInside(const QObject *object) const;
    bool isBehind(const QObject *object) const;
    void keepFocusInside();

    QPointer<QWidget> m_window;
    QPointer<QWidget> m_focusBefore;
    GlassContainer *m_panel;
    ColorPickerPanel *m_picker;
    Picture m_backdrop;
    bool m_open = false;
    bool m_done = false;
    bool m_awaited = false;
    bool m_refocusQueued = false;
};

} // namespace pictarra::app
