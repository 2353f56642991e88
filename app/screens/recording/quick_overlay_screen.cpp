/*
 * Shows a panel of tiles and recording options over a blurred, darkened picture and turns clicks
 * and keys into callbacks. The constructor builds the widgets once; update() then takes new inputs
 * and refresh() pushes them into those widgets and places the panel again. A changed setting goes
 * out through change() and does not touch the stored inputs, which wait for the next update(). The
 * background is worked out again only for a new picture or a new size, and both paintEvent() and
 * backdropPicture() use that result.
 */
#include "app/screens/recording/quick_overlay_screen.h"

#include "app/controls/chrome/brand_wordmark.h"
#include "app/controls/chrome/glass_container.h"
#include "app/controls/chrome/styled_text.h"
#include "app/controls/recording/ink_button.h"
#include "app/controls/recording/quick_menu.h"
#include "app/controls/recording/quick_toggle.h"
#include "app/controls/recording/recording_options.h"
#include "app/theme/app_fonts.h"
#include "app/theme/image_filters.h"
#include "app/theme/vesper_style.h"
#include "plugins/assets/asset_path.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace pictarra::app {

namespace {

constexpr QRgb kScrim = 0xFF04141A;
constexpr qreal kScrimOpacity = 0.55;
constexpr qreal kBlurSigma = 18;
// The background is blurred at a quarter of the window's size, where sigma 18 is 4.5 pixels.
constexpr qreal kBackgroundScale = 0.25;
// With a window 1080 high and a panel of 400, 680 is free, so the panel starts at 153 and 527 is
// left below it.
constexpr qreal kSpaceAbove = 0.225; // of the free height; the rest goes below the panel

// A large square button of the overlay: icon, label and an optional subtitle, centred.
class Tile : public InkButton
{
public:
    struct Inputs
    {
        QString icon;
        QString label;
        std::function<void()> onPressed;
        std::optional<QColor> iconColor; // none: the accent colour
        std::optional<QString> subtitle;
    };

    // The label doubles as the accessible name and, behind "tile:", as the object name, so
    // renaming a tile changes all three.
    explicit Tile(Inputs inputs)
        : InkButton(std::move(inputs.onPressed), 18)
        , m_inputs(std::move(inputs))
    {
        setFixedSize(116, 124);
        setText(m_inputs.label);
        setAccessibleName(m_inputs.label);
        setObjectName(QStringLiteral("tile:") + m_inputs.label);
    }
    void setSubtitle(std::optional<QString> subtitle)
    {
        m_inputs.subtitle = std::move(subtitle);
        update();
    }
    const std::optional<QString> &subtitle() const { return m_inputs.subtitle; }

protected:
    void paintBackground(QPainter &p, const VesperPalette &colors) override
    {
        // Inset by half a pixel, the outline's centre line runs through the middle of the edge
        // pixels, so the 1 pixel pen stays inside the widget and is not cut off.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(colors.outline, 1));
        p.setBrush(colors.faintFill);
        p.drawRoundedRect(box, 18, 18);
    }
    void paintFace(QPainter &p, const VesperPalette &colors) override
    {
        const QFont label = urbanistFont(13, 600);
        const QFont subtitle = urbanistFont(10.5);
        const qreal labelHeight = QFontMetricsF(label).height();
        const qreal subtitleHeight = QFontMetricsF(subtitle).height();
        // Icon 34, gap 10 and label, plus a gap of 3 and the subtitle if there is one, are centred
        // as one block. With a label 16 high and no subtitle the block is 60 and starts at (124 -
        // 60) / 2 = 32; a subtitle 13 high makes it 76 and moves the start up to 24.
        qreal total = 34 + 10 + labelHeight;
        if (m_inputs.subtitle)
            total += 3 + subtitleHeight;
        qreal y = (height() - total) / 2;
        drawIcon(p, QRectF(0, y, width(), 34), m_inputs.icon, 34,
                 m_inputs.iconColor.value_or(colors.accent));
        y += 34 + 10;
        p.setPen(colors.text);
        p.setFont(label);
        p.drawText(QRectF(4, y, width() - 8, labelHeight), Qt::AlignCenter, m_inputs.label);
        if (m_inputs.subtitle) {
            y += labelHeight + 3;
            p.setPen(colors.textMuted);
            p.setFont(subtitle);
            // A hotkey name can be longer than the tile is wide, so it is shortened with an
            // ellipsis to the width left between the 4 pixel margins.
            p.drawText(QRectF(4, y, width() - 8, subtitleHeight), Qt::AlignCenter,
                       QFontMetricsF(subtitle).elidedText(*m_inputs.subtitle, Qt::ElideRight,
                                                          width() - 8));
        }
    }

private:
    Inputs m_inputs;
};

// The app logo at 28 × 28 with its corners rounded by 7.
class RoundedLogo : public QWidget
{
public:
    RoundedLogo()
        : m_source(plugins::assetPath(QStringLiteral("assets/images/app_logo.png")))
    {
        setFixedSize(28, 28);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // An image that failed to load leaves the space blank; the widget keeps its size, so the
        // header does not shift.
        if (m_source.isNull())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 7, 7);
        p.setClipPath(clip);
        p.drawImage(QRectF(rect()), m_source);
    }

private:
    QImage m_source;
};

QHBoxLayout *row(QWidget *holder, int spacing)
{
    auto *layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// A label of "Ctrl+F1" gives "Ctrl+F1 or Esc to close". Without a hotkey there is no hint at all,
// though Esc still closes the screen.
std::optional<QString> closeHint(const std::optional<QString> &overlayHotKeyLabel)
{
    if (!overlayHotKeyLabel)
        return std::nullopt;
    return *overlayHotKeyLabel + QStringLiteral(" or Esc to close");
}

} // namespace

QuickOverlayScreen::QuickOverlayScreen(Inputs inputs, Actions actions, QWidget *parent)
    : Screen(parent)
    , m_inputs(std::move(inputs))
    , m_actions(std::move(actions))
{
    setFocusPolicy(Qt::StrongFocus);
    // Qt then does not clear the widget before painting, so paintEvent() has to cover the whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QWidget;
    QHBoxLayout *headerRow = row(header, 0);
    headerRow->addWidget(new RoundedLogo, 0, Qt::AlignVCenter);
    headerRow->addSpacing(10);
    headerRow->addWidget(new BrandWordmark(18), 0, Qt::AlignVCenter);
    headerRow->addSpacing(18);
    m_hint = new StyledText(QString(), { .font = outfitFont(11, 600, 1.6),
                                         .color = themeColor(&VesperPalette::textMuted) });
    m_hint->setObjectName(QStringLiteral("closeHint"));
    headerRow->addWidget(m_hint, 0, Qt::AlignVCenter);
    headerRow->addStretch(1);
    column->addWidget(header);
    column->addSpacing(22);

    auto *tiles = new QWidget;
    QHBoxLayout *tileRow = row(tiles, 12);
    auto tile = [&](Tile::Inputs tileInputs) {
        auto *t = new Tile(std::move(tileInputs));
        tileRow->addWidget(t);
        return t;
    };
    // Each tile has 6 pixels of its own on either side.
    tileRow->setContentsMargins(6, 0, 6, 0);
    tile({ QStringLiteral("crop"), QStringLiteral("Screenshot"),
           [this] { run(&Actions::onScreenshot); }, std::nullopt, std::nullopt });
    // Kept in a member because its subtitle, the record hotkey, can change later; the other tiles
    // are fixed once built.
    m_recordScreenTile = tile({ QStringLiteral("fiber_manual_record"),
                                QStringLiteral("Record screen"),
                                [this] { run(&Actions::onRecordScreen); },
                                QColor::fromRgba(vesper::red), m_inputs.recordHotKeyLabel });
    tile({ QStringLiteral("highlight_alt"), QStringLiteral("Record area"),
           [this] { run(&Actions::onRecordArea); }, std::nullopt, std::nullopt });
    tile({ QStringLiteral("video_collection"), QStringLiteral("Recordings"),
           [this] { run(&Actions::onOpenRecordings); }, std::nullopt, std::nullopt });
    tile({ QStringLiteral("settings"), QStringLiteral("Settings"),
           [this] { run(&Actions::onOpenSettings); }, std::nullopt, std::nullopt });
    column->addWidget(tiles);
    column->addSpacing(18);

    QFrame *divider = makeDivider();
    divider->setObjectName(QStringLiteral("divider"));
    // The same width as the tile row: five tiles of 116, four gaps of 12 and 6 at either side make
    // 580 + 48 + 12 = 640. Changing a tile's size or the number of tiles means changing this as
    // well.
    divider->setFixedSize(640, 1);
    column->addWidget(divider, 0, Qt::AlignHCenter);
    column->addSpacing(12);

    // These values are only the starting ones. refresh() sets them again after each update(), so
    // an option added here needs a line there too.
    const RecordingSettings &s = m_inputs.settings;
    m_resolution = new QuickMenu({
        .icon = QStringLiteral("high_quality"),
        .label = RecordingSettings::outputHeightLabel(s.outputHeight()),
        .tooltip = QStringLiteral("Resolution"),
        .values = outputHeightOptions(),
        .labelFor = &RecordingSettings::outputHeightLabel,
        .onChosen = [this](int height) { change({ .outputHeight = height }); },
    });
    m_resolution->setObjectName(QStringLiteral("resolution"));
    m_fps = new QuickMenu({
        .icon = QStringLiteral("speed"),
        .label = fpsLabel(s.fps()),
        .tooltip = QStringLiteral("Frame rate"),
        .values = fpsOptions(),
        .labelFor = &fpsLabel,
        .onChosen = [this](int fps) { change({ .fps = fps }); },
    });
    m_fps->setObjectName(QStringLiteral("fps"));
    m_systemAudio = new QuickToggle({
        .onIcon = QStringLiteral("volume_up"),
        .offIcon = QStringLiteral("volume_off"),
        .label = QStringLiteral("Computer audio"),
        .value = s.systemAudio(),
        .onChanged = [this](bool on) { change({ .systemAudio = on }); },
    });
    m_systemAudio->setObjectName(QStringLiteral("systemAudio"));
    m_microphone = new QuickToggle({
        .onIcon = QStringLiteral("mic"),
        .offIcon = QStringLiteral("mic_off"),
        .label = QStringLiteral("Microphone"),
        .value = s.microphone(),
        .onChanged = [this](bool on) { change({ .microphone = on }); },
    });
    m_microphone->setObjectName(QStringLiteral("microphone"));
    auto *options = new QWidget;
    QHBoxLayout *optionRow = row(options, 8);
    optionRow->addStretch(1);
    for (QWidget *w : std::initializer_list<QWidget *> { m_resolution, m_fps, m_systemAudio,
                                                         m_microphone })
        optionRow->addWidget(w);
    optionRow->addStretch(1);
    column->addWidget(options);

    m_panel = new GlassContainer(content, { .padding = QMargins(24, 22, 24, 18), .radius = 28 },
                                 this);
    m_panel->setObjectName(QStringLiteral("panel"));
    // refresh() comes last because it reaches into the widgets built above and places the panel by
    // its size.
    prepareBackground();
    refresh();
}

void QuickOverlayScreen::update(const Inputs &inputs)
{
    // The cache key tells whether two images share the same content without comparing pixels, so a
    // mere settings change does not cost another blur. The has_value() comparison comes first,
    // which makes it certain that the old image exists when its key is read.
    const bool sameImage = inputs.image.has_value() == m_inputs.image.has_value() &&
        (!inputs.image || inputs.image->cacheKey() == m_inputs.image->cacheKey());
    m_inputs = inputs;
    if (!sameImage) {
        prepareBackground();
        QWidget::update();
    }
    refresh();
}

void QuickOverlayScreen::refresh()
{
    const RecordingSettings &s = m_inputs.settings;
    m_resolution->setLabel(RecordingSettings::outputHeightLabel(s.outputHeight()));
    m_fps->setLabel(fpsLabel(s.fps()));
    m_systemAudio->setValue(s.systemAudio());
    m_microphone->setValue(s.microphone());
    // The tile is held as a plain QWidget because its class is local to this source file; the
    // pointer must only ever be set to a Tile for this cast to hold.
    static_cast<Tile *>(m_recordScreenTile)->setSubtitle(m_inputs.recordHotKeyLabel);
    const std::optional<QString> hint = closeHint(m_inputs.overlayHotKeyLabel);
    m_hint->setText(hint.value_or(QString()));
    m_hint->setVisible(hint.has_value());
    // New texts or a hint that appears or vanishes can change the panel's size, so it is placed
    // again after all of them are set.
    placePanel();
}

void QuickOverlayScreen::placePanel()
{
    m_panel->adjustSize();
    const QSize size = m_panel->sizeHint();
    // Negative when the panel is taller than the window. It is then taken as 0, which keeps the
    // panel's top in view and lets the bottom run out.
    const int free = height() - size.height();
    m_panel->setGeometry(QRect(QPoint((width() - size.width()) / 2,
                                      int(std::lround(std::max(0, free) * kSpaceAbove))),
                               size));
}

void QuickOverlayScreen::prepareBackground()
{
    // Raised even when no picture results, so that a user of backdropPicture() can tell that what
    // it got earlier is out of date.
    ++m_backgroundVersion;
    m_background = QImage();
    if (!m_inputs.image || m_inputs.image->isNull() || width() <= 0 || height() <= 0)
        return;
    // A window of 1920 x 1080 gives 480 x 270. At least one pixel is kept each way, as a very
    // small window would otherwise round to an empty image.
    const QSize reduced(std::max(1, int(std::lround(width() * kBackgroundScale))),
                        std::max(1, int(std::lround(height() * kBackgroundScale))));
    m_background = m_inputs.image->scaled(reduced, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The sigma shrinks with the picture: 18 x 0.25 = 4.5 here looks like 18 once paintEvent()
    // stretches the result back to the window's size.
    gaussianBlur(m_background, kBlurSigma * kBackgroundScale);
}

BackdropSource::Picture QuickOverlayScreen::backdropPicture()
{
    if (m_background.isNull()) {
        // Black under the scrim.
        QImage black(1, 1, QImage::Format_ARGB32_Premultiplied);
        black.fill(Qt::black);
        // The third value is picture pixels per window pixel. For a window 1920 x 1080 it is 1 /
        // 1920, so the single black pixel stretches over the longer side and covers the shorter
        // one too.
        return { black, QPointF(0, 0), 1.0 / std::max(1, std::max(width(), height())),
                 m_backgroundVersion };
    }
    // Taken from the real widths, not from kBackgroundScale, because rounding can make them
    // differ: a window 1001 wide has a picture of 250, a ratio slightly under 0.25.
    return { m_background, QPointF(0, 0), m_background.width() / double(std::max(1, width())),
             m_backgroundVersion };
}

void QuickOverlayScreen::paintOverBackdrop(QPainter &painter) const
{
    // The constant's own alpha is opaque and is replaced by the scrim's opacity. paintEvent()
    // darkens the window through this same method, so a backdrop painted with it matches the
    // surroundings.
    QColor scrim = QColor::fromRgba(kScrim);
    scrim.setAlphaF(float(kScrimOpacity));
    painter.fillRect(rect(), scrim);
}

void QuickOverlayScreen::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Black shows through the scrim when there is no picture.
    p.fillRect(rect(), Qt::black);
    if (!m_background.isNull()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(rect()), m_background);
    }
    paintOverBackdrop(p);
}

void QuickOverlayScreen::resizeEvent(QResizeEvent *event)
{
    Screen::resizeEvent(event);
    // The reduced picture is sized from the window, so it has to be made again for the new size.
    prepareBackground();
    placePanel();
}

void QuickOverlayScreen::showEvent(QShowEvent *event)
{
    Screen::showEvent(event);
    // Without the focus, Esc would not reach keyPressEvent().
    setFocus(Qt::OtherFocusReason);
}

bool QuickOverlayScreen::handleKey(QKeyEvent *event)
{
    if (event->type() != QEvent::KeyPress || event->key() != Qt::Key_Escape)
        return false;
    // No member is used after this, since the action may replace the screen.
    run(&Actions::onClose);
    return true;
}

void QuickOverlayScreen::keyPressEvent(QKeyEvent *event)
{
    if (handleKey(event)) {
        event->accept();
        return;
    }
    Screen::keyPressEvent(event);
}

void QuickOverlayScreen::mousePressEvent(QMouseEvent *event)
{
    // The scrim: everything outside the panel's controls.
    m_pressed = event->button() == Qt::LeftButton;
    // Other buttons are passed on to the parent widget.
    event->setAccepted(m_pressed);
}

void QuickOverlayScreen::mouseReleaseEvent(QMouseEvent *event)
{
    // Closing takes a left press and release that both arrive here, with the release inside the
    // window but off the panel. Dragging out of the window before letting go cancels it, and so
    // does letting go over the panel.
    const bool click = m_pressed && event->button() == Qt::LeftButton &&
        rect().contains(event->position().toPoint());
    // Reset before the action runs, as this screen may be gone afterwards.
    m_pressed = false;
    if (click && !m_panel->geometry().contains(event->position().toPoint()))
        run(&Actions::onClose);
}

void QuickOverlayScreen::run(std::function<void()> Actions::*action)
{
    // A copy: the action may replace this screen.
    if (const std::function<void()> call = m_actions.*action)
        call();
}

// Reports a full copy of the settings with just the given fields replaced. Choosing a frame rate,
// for example, sends the present resolution and audio choices along with it. The callback is
// copied for the same reason as in run().
void QuickOverlayScreen::change(const RecordingSettings::Changes &changes)
{
    if (const auto report = m_actions.onSettingsChanged)
        report(m_inputs.settings.copyWith(changes));
}

} // namespace pictarra::app
