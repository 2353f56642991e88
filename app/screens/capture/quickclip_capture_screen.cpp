#include "app/screens/capture/quickclip_capture_screen.h"

#include "app/controls/annotation/annotation_layer_painter.h"
#include "app/controls/toolbar/annotation_toolbar.h"
#include "app/controls/cover/capture_hint.h"
#include "app/controls/cover/frozen_image_painter.h"
#include "app/controls/chrome/glass_container.h"
#include "app/controls/cover/inline_text_field.h"
#include "app/controls/cover/scrim_painter.h"
#include "app/screens/capture/capture_keys.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <cmath>

namespace pictarra::app {

QuickclipCaptureScreen::QuickclipCaptureScreen(Inputs inputs, Actions actions, QWidget *parent)
    : Screen(parent)
    , m_inputs(std::move(inputs))
    , m_actions(std::move(actions))
    , m_surface(m_selection, m_session,
                { .screenSize = [this] { return screenSize(); },
                  .openTextEdit = [this](QPointF position) { openTextEdit(position); } })
    , m_selectDrag({
          .start = [this](QPointF p) { changeSelection([&] { m_selection.dragStart(p); }); },
          .update = [this](QPointF p,
                           QPointF) { changeSelection([&] { m_selection.dragUpdate(p); }); },
          .end = [this] { changeSelection([&] { m_selection.dragEnd(); }); },
          .cancel = [this] { changeSelection([&] { m_selection.dragCancel(); }); },
          .tap = {},
      })
    , m_annotateDrag({
          .start = [this](QPointF p) { changeSelection([&] { m_surface.panStart(p); }); },
          .update = [this](QPointF p,
                           QPointF d) { changeSelection([&] { m_surface.panUpdate(p, d); }); },
          .end = [this] { changeSelection([&] { m_surface.panEnd(); }); },
          .cancel = [this] { changeSelection([&] { m_surface.panEnd(); }); },
          .tap = [this](QPointF p) { m_surface.tapUp(p); },
      })
    , m_hint(new CaptureHint(recordMode() ? std::function<void()>([this] { selectFullScreen(); })
                                          : std::function<void()>(),
                             this))
    , m_handles(this,
                { .start = [this](ResizeHandlePosition) { m_resizeStart = selection(); },
                  .update = [this](ResizeHandlePosition handle, QPointF offset,
                                   QPointF pointer) { dragHandle(handle, offset, pointer); } })
    , m_textEdit(*this, m_session)
    , m_toolbarHost(*this, m_session,
                    { .copy = [this] { runAction(&Actions::copy); },
                      .save = [this] { runAction(&Actions::save); },
                      .upload = [this] { runAction(&Actions::upload); },
                      .close = [this] { runAction(&Actions::close); } })
{
    setFocusPolicy(Qt::StrongFocus);
    // Every pixel is painted: the picture (or black) covers the whole window.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    // The annotations are clipped to the region: a change repaints only the region.
    connect(&m_session, &AnnotationSession::changed, this, [this] {
        if (const std::optional<QRectF> shown = shownRect())
            QWidget::update(shown->toAlignedRect());
        m_textEdit.refresh();
        refreshToolbar();
        // A tool chosen while the pointer rests over the region shows its shape at once.
        updateCursor(m_lastPointer);
    });
    layoutLayers();
}

QuickclipCaptureScreen::~QuickclipCaptureScreen() = default;

InlineTextField *QuickclipCaptureScreen::textField() const
{
    return m_textEdit.field();
}

AnnotationToolbar *QuickclipCaptureScreen::toolbar() const
{
    return m_toolbarHost.toolbar();
}

void QuickclipCaptureScreen::openTextEdit(QPointF position)
{
    m_textEdit.open(position);
    // The toolbar stays the top layer, over the field.
    if (AnnotationToolbar *bar = toolbar())
        bar->raise();
}

void QuickclipCaptureScreen::runAction(std::function<void()> Actions::*action)
{
    // A copy: the action may end the capture and with it this screen's actions.
    if (const std::function<void()> call = m_actions.*action)
        call();
}

void QuickclipCaptureScreen::refreshToolbar()
{
    const bool shown = !recordMode() && hasImage() && phase() == Phase::annotating;
    m_toolbarHost.refresh({ .region = shown ? selection() : std::nullopt,
                            .screenSize = screenSize(),
                            .busy = m_uploading });
}

void QuickclipCaptureScreen::refreshSetupBar()
{
    std::optional<RecordSetupBarInputs> inputs = recordSetupBarInputs();
    if (!inputs) {
        if (m_setupBar)
            m_setupBar->hide();
        return;
    }
    if (!m_setupBar) {
        m_setupBar = new RecordSetupBar(std::move(*inputs), this);
        m_setupBar->show();
    } else {
        m_setupBar->update(std::move(*inputs));
        m_setupBar->show();
    }
    // Over the handles, under the text field and the toolbar (neither is shown in record mode).
    m_setupBar->raise();
}

RecordSetupBar *QuickclipCaptureScreen::recordSetupBar() const
{
    return m_setupBar && m_setupBar->isVisibleTo(this) ? m_setupBar.data() : nullptr;
}

void QuickclipCaptureScreen::setUploading(bool uploading)
{
    if (m_uploading == uploading)
        return;
    m_uploading = uploading;
    layoutLayers();
}

void QuickclipCaptureScreen::update(const Inputs &inputs)
{
    const bool sameImage = inputs.image.has_value() == m_inputs.image.has_value() &&
        (!inputs.image || inputs.image->cacheKey() == m_inputs.image->cacheKey());
    m_inputs = inputs;
    if (!sameImage) {
        ++m_backdropVersion;
        QWidget::update();
        layoutLayers();
    } else {
        refreshSetupBar(); // changed recording settings
    }
}

template<class Change> void QuickclipCaptureScreen::changeSelection(Change &&change)
{
    const std::optional<QRectF> before = shownRect();
    change();
    const std::optional<QRectF> after = shownRect();
    // Annotations keep their window positions, so what a move or resize changes of them lies
    // inside exactly one of the two rectangles, which the scrim's changed region holds.
    if (before != after) {
        const QRegion changed = ScrimPainter::changedRegion(before, after, screenSize());
        QWidget::update(changed);
        // The toolbar's glass blurs what lies within its blur's reach (and a cell of the reduced
        // copy it blurs): it is made again, all of it, only when the scrim changed there. A
        // toolbar that moves is made again anyway.
        if (AnnotationToolbar *bar = toolbar()) {
            const int reach = int(std::ceil(3 * bar->bar()->options().blur)) + 8;
            if (changed.intersects(bar->geometry().adjusted(-reach, -reach, reach, reach))) {
                ++m_backdropVersion;
                bar->update();
            }
        }
    }
    layoutLayers();
}

void QuickclipCaptureScreen::layoutLayers()
{
    const std::optional<QRectF> shown = shownRect();
    const bool annotating = phase() == Phase::annotating;
    const bool showHint = hasImage() && !shown;
    if (showHint)
        m_hint->placeInParent();
    m_hint->setVisible(showHint);
    m_handles.setRegion(annotating ? selection() : std::nullopt);
    if (!annotating)
        setCursor(Qt::CrossCursor);
    refreshToolbar();
    refreshSetupBar();
}

void QuickclipCaptureScreen::moveSelection(QPointF delta)
{
    changeSelection([&] { m_selection.moveSelection(delta, screenSize()); });
}

void QuickclipCaptureScreen::resizeSelection(ResizeHandlePosition handle, QPointF delta)
{
    changeSelection([&] { m_selection.resizeSelection(handle, delta, screenSize()); });
}

void QuickclipCaptureScreen::dragHandle(ResizeHandlePosition handle, QPointF offset,
                                        QPointF pointer)
{
    if (!m_resizeStart)
        return;
    // On the last column or row the edge goes to the window's edge, wherever on the handle the
    // drag took hold of it.
    const QSizeF monitor = monitorSize();
    const QPointF reached = SelectionState::reachFarEdges(pointer, monitor, devicePixel());
    if (reached.x() != pointer.x() && movesRightEdge(handle))
        offset.setX(std::max(offset.x(), monitor.width() - m_resizeStart->right()));
    if (reached.y() != pointer.y() && movesBottomEdge(handle))
        offset.setY(std::max(offset.y(), monitor.height() - m_resizeStart->bottom()));
    changeSelection(
        [&] { m_selection.resizeSelectionFrom(*m_resizeStart, handle, offset, screenSize()); });
}

void QuickclipCaptureScreen::selectFullScreen()
{
    m_selectDrag.cancel();
    changeSelection([&] { m_selection.selectFullScreen(screenSize()); });
}

bool QuickclipCaptureScreen::handleKey(QKeyEvent *event)
{
    const CaptureKeyContext context {
        .textFieldOpen = textEditPosition().has_value(),
        .panelOpen = m_session.panel() != ToolbarPanel::none,
        .annotating = phase() == Phase::annotating,
    };
    const CaptureKeyAction action =
        captureKeyAction(event->key(), event->modifiers(), event->isAutoRepeat(), context);
    switch (action.command) {
    case CaptureKeyCommand::none:
        return false;
    case CaptureKeyCommand::cancelTextEdit:
        cancelTextEdit();
        break;
    case CaptureKeyCommand::close:
        if (m_actions.close)
            m_actions.close();
        break;
    case CaptureKeyCommand::closePanel:
        m_session.closePanel();
        break;
    case CaptureKeyCommand::undo:
        m_session.undo();
        break;
    case CaptureKeyCommand::redo:
        m_session.redo();
        break;
    case CaptureKeyCommand::moveSelection:
        moveSelection(action.delta);
        break;
    case CaptureKeyCommand::resizeSelection:
        // The right and bottom edges move, so the region grows and shrinks from its top-left.
        resizeSelection(action.delta.x() != 0 ? ResizeHandlePosition::right
                                              : ResizeHandlePosition::bottom,
                        action.delta);
        break;
    }
    return true;
}

std::optional<QuickclipCaptureScreen::RecordSetupBarInputs>
QuickclipCaptureScreen::recordSetupBarInputs() const
{
    if (!recordMode() || phase() != Phase::annotating || !selection())
        return std::nullopt;
    const QRectF area = *selection();
    return RecordSetupBarInputs {
        .selection = area,
        .screenSize = screenSize(),
        .settings = m_inputs.recording,
        .onSettingsChanged = m_actions.recordingSettingsChanged,
        .onRecord = [recordArea = m_actions.recordArea, area] { recordArea(area); },
        .onCancel = m_actions.close,
    };
}

void QuickclipCaptureScreen::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    if (m_monitorLost) {
        // Until the capture has ended: black rather than a picture that no longer fits.
        painter.fillRect(rect(), Qt::black);
        return;
    }
    const QSizeF canvas = screenSize();
    FrozenImagePainter(hasImage() ? *m_inputs.image : QImage())
        .paint(painter, canvas, event->region());
    if (!hasImage())
        return;
    const std::optional<QRectF> shown = shownRect();
    ScrimPainter(shown).paint(painter, canvas);
    if (shown)
        AnnotationLayerPainter(*shown, m_session.annotations(), m_session.inProgress())
            .paint(painter);
}

BackdropSource::Picture QuickclipCaptureScreen::backdropPicture()
{
    if (!hasImage() || width() <= 0)
        return {};
    // The picture itself, shared, not copied: the glass takes only the part under it.
    return { *m_inputs.image, QPointF(0, 0), m_inputs.image->width() / double(width()),
             m_backdropVersion };
}

void QuickclipCaptureScreen::paintOverBackdrop(QPainter &painter) const
{
    if (hasImage())
        ScrimPainter(shownRect()).paint(painter, screenSize());
}

void QuickclipCaptureScreen::keyPressEvent(QKeyEvent *event)
{
    if (handleKey(event)) {
        event->accept();
        return;
    }
    Screen::keyPressEvent(event);
}

QPointF QuickclipCaptureScreen::clampToWindow(QPointF position) const
{
    // With several monitors the pointer can leave the window mid-drag; the region stays on the
    // monitor that was frozen.
    const QPointF inside(std::clamp(position.x(), 0.0, screenSize().width()),
                         std::clamp(position.y(), 0.0, screenSize().height()));
    return SelectionState::reachFarEdges(inside, monitorSize(), devicePixel());
}

double QuickclipCaptureScreen::devicePixel() const
{
    return 1.0 / devicePixelRatioF();
}

void QuickclipCaptureScreen::mousePressEvent(QMouseEvent *event)
{
    if (!hasImage() || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const QPointF position = event->position();
    if (phase() == Phase::selecting)
        m_selectDrag.press(clampToWindow(position));
    else if (selection() && selection()->contains(position))
        m_annotateDrag.press(position);
    else
        event->ignore(); // outside the region nothing reacts
}

void QuickclipCaptureScreen::mouseMoveEvent(QMouseEvent *event)
{
    if (m_selectDrag.pressed())
        m_selectDrag.move(clampToWindow(event->position()));
    else if (m_annotateDrag.pressed())
        m_annotateDrag.move(event->position());
    else
        updateCursor(event->position());
    m_lastPointer = event->position();
}

void QuickclipCaptureScreen::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (m_selectDrag.pressed())
        m_selectDrag.release(clampToWindow(event->position()));
    else if (m_annotateDrag.pressed())
        m_annotateDrag.release(event->position());
    updateCursor(event->position());
}

void QuickclipCaptureScreen::updateCursor(QPointF position)
{
    Qt::CursorShape shape = Qt::CrossCursor;
    if (phase() == Phase::annotating) {
        shape = selection() && selection()->contains(position)
            ? AnnotatingSurface::cursorShape(m_session.tool())
            : Qt::ArrowCursor;
    }
    if (cursor().shape() != shape)
        setCursor(shape);
}

bool QuickclipCaptureScreen::coversPicture() const
{
    if (!hasImage())
        return false;
    const QSizeF device = screenSize() * devicePixelRatioF();
    return std::abs(device.width() - m_inputs.image->width()) <= 1 &&
        std::abs(device.height() - m_inputs.image->height()) <= 1;
}

QSizeF QuickclipCaptureScreen::monitorSize() const
{
    return coversPicture() ? QSizeF(m_inputs.image->size()) / devicePixelRatioF() : screenSize();
}

void QuickclipCaptureScreen::resizeEvent(QResizeEvent *event)
{
    Screen::resizeEvent(event);
    layoutLayers();
}

void QuickclipCaptureScreen::watchMonitor()
{
    QWindow *handle = window()->windowHandle();
    QScreen *screen = handle ? handle->screen() : nullptr;
    if (handle && !m_watchedWindow) {
        m_watchedWindow = handle;
        // The window is put on its monitor after the editor is shown: follow it there.
        connect(handle, &QWindow::screenChanged, this, [this] { watchMonitor(); });
        connect(qGuiApp, &QGuiApplication::screenRemoved, this, [this](QScreen *removed) {
            if (removed == m_watchedScreen)
                monitorChanged();
        });
    }
    if (screen == m_watchedScreen)
        return;
    if (m_watchedScreen)
        disconnect(m_watchedScreen, &QScreen::geometryChanged, this, nullptr);
    m_watchedScreen = screen;
    if (screen)
        connect(screen, &QScreen::geometryChanged, this, [this] { monitorChanged(); });
}

void QuickclipCaptureScreen::monitorChanged()
{
    // The monitors were rearranged under the capture: the window is resized to the new layout,
    // which would stretch the picture, and a region would no longer be what the user saw. The
    // capture ends, once the signal that told of it is over.
    if (m_monitorLost)
        return;
    m_monitorLost = true;
    m_selectDrag.cancel();
    m_annotateDrag.cancel();
    QWidget::update();
    QMetaObject::invokeMethod(
        this, [this] { runAction(&Actions::close); }, Qt::QueuedConnection);
}

void QuickclipCaptureScreen::showEvent(QShowEvent *event)
{
    Screen::showEvent(event);
    watchMonitor();
    setFocus(Qt::OtherFocusReason);
}

void QuickclipCaptureScreen::hideEvent(QHideEvent *event)
{
    // A drag cannot finish once the editor is gone from the screen.
    m_selectDrag.cancel();
    m_annotateDrag.cancel();
    Screen::hideEvent(event);
}

} // namespace pictarra::app
