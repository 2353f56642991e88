#pragma once

#include "app/controls/annotation/annotation_session.h"
#include "app/controls/chrome/backdrop.h"
#include "app/controls/cover/pointer_drag.h"
#include "app/controls/cover/selection_handles.h"
#include "app/controls/recording/record_setup_bar.h"
#include "app/models/recording_settings.h"
#include "app/screens/capture/annotating_surface.h"
#include "app/screens/capture/capture_text_edit.h"
#include "app/screens/capture/capture_toolbar_host.h"
#include "app/screens/screen.h"
#include "app/models/selection_state.h"

#include <QImage>
#include <QPointer>
#include <QRectF>
#include <functional>
#include <optional>

QT_BEGIN_NAMESPACE
class QScreen;
class QWindow;
QT_END_NAMESPACE

namespace pictarra::app {

class AnnotationToolbar;
class CaptureHint;
class InlineTextField;

// The capture editor over one frozen monitor. It shows the picture edge to edge and pixel for
// pixel, lets the user drag out a region, then move and resize it; in screenshot mode the region
// is annotated and delivered, in record mode it is the area handed to the record set-up bar.
//
// Layers, bottom to top: the picture; the scrim, which dims all but the shown region; the
// annotations, clipped to the region; the pointer input (the whole window while selecting, only
// the region while annotating); the hint while no region is shown; the resize handles while
// annotating; then the record set-up bar, the text field and the toolbar. The pointer over the
// region is AnnotatingSurface's, the text field CaptureTextEdit's and the toolbar
// CaptureToolbarHost's.
//
// The glass of the toolbar and its panels sees the frozen picture, dimmed as the scrim dims it.
class QuickclipCaptureScreen : public Screen, public BackdropSource
{
    Q_OBJECT
public:
    struct Inputs
    {
        std::optional<QImage> image; // none: an empty black screen
        RecordingSettings recording;
    };
    struct Actions
    {
        std::function<void()> close;
        // Present only in record mode: records the given area (logical pixels of the window).
        std::function<void(const QRectF &)> recordArea;
        std::function<void(const RecordingSettings &)> recordingSettingsChanged;
        // The toolbar's outputs in screenshot mode; each composes its own picture from what the
        // editor shows when it runs. Absent: the button does nothing.
        std::function<void()> copy;
        std::function<void()> save;
        std::function<void()> upload;
    };
    // What the record set-up bar is given while a record area is picked.
    using RecordSetupBarInputs = RecordSetupBar::Inputs;

    QuickclipCaptureScreen(Inputs inputs, Actions actions, QWidget *parent = nullptr);
    ~QuickclipCaptureScreen() override;
    void update(const Inputs &inputs);

    bool recordMode() const { return bool(m_actions.recordArea); }
    // The frozen picture in physical pixels; none while the screen is empty.
    const std::optional<QImage> &image() const { return m_inputs.image; }

    // True while an upload runs: the toolbar's Upload link spins and ignores presses.
    bool uploading() const { return m_uploading; }
    void setUploading(bool uploading);
    // The window's logical size, the bounds of every move and resize.
    QSizeF screenSize() const { return QSizeF(size()); }
    // The window has the picture's size in device pixels, as on the monitor it was taken from.
    bool coversPicture() const;
    // The monitor's exact logical size: the picture's size divided by the device pixel ratio
    // while the window covers the picture (the window's own size is rounded to whole logical
    // pixels), else the window's size.
    QSizeF monitorSize() const;

    // The region.
    const SelectionState &selectionState() const { return m_selection; }
    Phase phase() const { return m_selection.phase(); }
    const std::optional<QRectF> &selection() const { return m_selection.selection(); }
    std::optional<QRectF> shownRect() const { return m_selection.shownRect(); }
    void moveSelection(QPointF delta);
    void resizeSelection(ResizeHandlePosition handle, QPointF delta);
    // Record mode's "Full screen".
    void selectFullScreen();
    QPointF clampToSelection(QPointF local) const { return m_selection.clampToSelection(local); }
    QPointF localToAbsolute(QPointF local) const { return m_selection.localToAbsolute(local); }

    // The annotations, their tools and their history.
    AnnotationSession &annotationSession() { return m_session; }
    const AnnotationSession &annotationSession() const { return m_session; }

    // The text field's place while one is open, in window coordinates.
    const std::optional<QPointF> &textEditPosition() const { return m_textEdit.position(); }
    void openTextEdit(QPointF position);
    void commitTextEdit() { m_textEdit.commit(); }
    void cancelTextEdit() { m_textEdit.cancel(); }
    // The open text field; null or hidden while none is open.
    InlineTextField *textField() const;
    // The toolbar while annotating in screenshot mode; null otherwise.
    AnnotationToolbar *toolbar() const;

    // The editor's keyboard; true when the key was handled.
    bool handleKey(QKeyEvent *event);

    // Present while annotating in record mode.
    std::optional<RecordSetupBarInputs> recordSetupBarInputs() const;
    // The bar itself while it is shown; null otherwise.
    RecordSetupBar *recordSetupBar() const;

    QWidget *backdropWidget() override { return this; }
    Picture backdropPicture() override;
    void paintOverBackdrop(QPainter &painter) const override;

    CaptureHint *hint() const { return m_hint; }
    const SelectionHandles &handles() const { return m_handles; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    // Nothing here looks different with or without the keyboard focus, and Qt's default would
    // repaint the whole monitor-sized window each time the cover is activated.
    void focusInEvent(QFocusEvent *) override { }
    void focusOutEvent(QFocusEvent *) override { }

private:
    bool hasImage() const { return m_inputs.image && !m_inputs.image->isNull(); }
    // Runs a change of the region, then repaints what it changed and lays out the layers.
    template<class Change> void changeSelection(Change &&change);
    void layoutLayers();
    void updateCursor(QPointF position);
    void refreshToolbar();
    void refreshSetupBar();
    void runAction(std::function<void()> Actions::*action);
    // Where a selection drag at `position` reaches: inside the window, and up to its far edges
    // from their last device pixels.
    QPointF clampToWindow(QPointF position) const;
    // Ends the capture when the monitor the editor is on changes its geometry or goes away.
    void watchMonitor();
    void monitorChanged();
    // A handle's drag, from the region at its press.
    void dragHandle(ResizeHandlePosition handle, QPointF offset, QPointF pointer);
    // One device pixel in logical pixels.
    double devicePixel() const;

    Inputs m_inputs;
    Actions m_actions;
    SelectionState m_selection;
    AnnotationSession m_session;
    AnnotatingSurface m_surface;
    PointerDrag m_selectDrag;
    PointerDrag m_annotateDrag;
    bool m_uploading = false;
    QPointer<QWindow> m_watchedWindow;
    QPointer<QScreen> m_watchedScreen; // the monitor the editor is on
    bool m_monitorLost = false; // that monitor changed or went away: the capture is ending
    // Changes whenever the picture changes, or the scrim over it where the toolbar's glass sees.
    quint64 m_backdropVersion = 1;
    QPointF m_lastPointer { -1, -1 }; // where the pointer was last seen over the editor
    std::optional<QRectF> m_resizeStart; // the region when a handle's drag began
    CaptureHint *m_hint = nullptr;
    SelectionHandles m_handles;
    QPointer<RecordSetupBar> m_setupBar;
    // Last, so that they go first: the field and the toolbar reach the parts above.
    CaptureTextEdit m_textEdit;
    CaptureToolbarHost m_toolbarHost;
};

} // namespace pictarra::app
