// The animated background on a real X server, drawn both ways: on the CPU (what the program does
// here, where OpenGL is Mesa's software rasteriser) and with OpenGL.
#include "app/controls/hero/gl_hero_renderer.h"
#include "app/controls/hero/hero_picture.h"
#include "app/controls/chrome/liquid_background.h"
#include "app/theme/motion_preference.h"
#include "app/theme/theme_brightness.h"
#include "plugins/assets/asset_path.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

namespace pictarra::testing {
namespace {

using app::LiquidBackground;
using plugins::Brightness;

// The fallback picture at a given size, used to tell whether a background shows the gradient or
// the shader's result.
QImage gradientOf(QSize size, bool light)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    app::paintHeroGradient(p, QRectF(image.rect()), light);
    return image;
}

// The largest colour difference between two pictures, over a grid of points.
int largestDifference(const QImage &a, const QImage &b)
{
    // Takes the worst single channel, so (10, 20, 30) against (12, 20, 25) gives 5. A 240 by 200
    // picture is sampled at 24 times 20 points, and where sizes differ just the common area is
    // compared.
    int largest = 0;
    for (int y = 5; y < qMin(a.height(), b.height()); y += 10) {
        for (int x = 5; x < qMin(a.width(), b.width()); x += 10) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            largest = qMax(largest,
                           qMax(qAbs(qRed(p) - qRed(q)),
                                qMax(qAbs(qGreen(p) - qGreen(q)), qAbs(qBlue(p) - qBlue(q)))));
        }
    }
    return largest;
}

// Both sides of a comparison get the same pixel format here, so equal pictures compare equal.
QImage shot(QWidget *w)
{
    return w->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// The parameter: whether OpenGL draws even though it runs on the CPU here.
class LiquidBackgroundGl : public ::testing::TestWithParam<bool>
{
protected:
    // The environment is prepared before a test creates its background. The motion preference and
    // the brightness are process-wide, so they are set to known values as well.
    void SetUp() override
    {
        qunsetenv("PICTARRA_NO_OPENGL");
        if (GetParam())
            qputenv("PICTARRA_BACKGROUND_OPENGL", "1");
        else
            qunsetenv("PICTARRA_BACKGROUND_OPENGL");
        // Each test starts with motion allowed, whatever an earlier one left behind.
        app::motionPreference().setAnimationsDisabled(false);
        app::appBrightness().setValue(Brightness::light);
    }
    void TearDown() override
    {
        app::motionPreference().setAnimationsDisabled(false);
        app::appBrightness().setValue(Brightness::light);
        qunsetenv("PICTARRA_BACKGROUND_OPENGL");
    }

    // Shows a background and waits until OpenGL is set up and its first picture is shown (or,
    // for a shader that cannot work, until the set-up has had time to fail).
    std::unique_ptr<LiquidBackground> shown(QString shaderPath = {}, bool expectShader = true)
    {
        // Without a path the widget is built by its default constructor and so picks its own
        // shader.
        auto background = shaderPath.isEmpty()
            ? std::make_unique<LiquidBackground>()
            : std::make_unique<LiquidBackground>(nullptr, shaderPath);
        // Several tests rely on this size: the centre they expect is (120, 100).
        background->resize(240, 200);
        // Away from the pointer: only the events a test sends move it.
        QCursor::setPos(QPoint(1500, 900));
        background->move(0, 0);
        background->show();
        // Expectations rather than assertions, because gtest's fatal assertions cannot be used in
        // a function that returns a value.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(background.get()));
        if (!expectShader) {
            // For a set-up that should fail there is no picture to wait for, so a fixed time has
            // to do.
            QTest::qWait(300);
            return background;
        }
        int frames = 0;
        const QMetaObject::Connection counting =
            QObject::connect(background.get(), &LiquidBackground::frameChanged, [&] { ++frames; });
        // Both conditions are needed: a shader may be ready before its first picture has arrived.
        EXPECT_TRUE(QTest::qWaitFor([&] { return background->hasShader() && frames > 0; }, 5000))
            << "no OpenGL on the test desktop?";
        // The lambda refers to a local counter, so it must be disconnected before this function
        // returns.
        QObject::disconnect(counting);
        return background;
    }
};

TEST_P(LiquidBackgroundGl, DrawsTheShaderAndTicksWhileShown)
{
    auto background = shown();
    ASSERT_TRUE(background->hasShader()) << "no OpenGL on the test desktop?";
    ASSERT_TRUE(background->isTicking());
    // The test desktop's OpenGL is a software rasteriser: the CPU draws unless told otherwise.
    EXPECT_EQ(background->drawsOnCpu(), !GetParam());
    int frames = 0;
    int ticks = 0;
    QObject::connect(background.get(), &LiquidBackground::frameChanged, [&] { ++frames; });
    QObject::connect(background.get(), &LiquidBackground::ticked, [&] { ++ticks; });
    const double before = background->timeValue();
    QTest::qWait(1000);
    // The wide range of 20 to 40 around 30 leaves room for a slow or busy machine.
    EXPECT_GE(ticks, 20) << "ticks about 30 times a second";
    EXPECT_LE(ticks, 40);
    // On the CPU a new picture comes with every third tick: each repaints the whole window.
    const int ticksPerFrame = GetParam() ? 1 : 3;
    // For 30 ticks this expects about 30 pictures with OpenGL and about 10 on the CPU, each give
    // or take 2.
    EXPECT_NEAR(frames, ticks / ticksPerFrame, 2);
    EXPECT_NE(background->timeValue(), before);
    // A difference above 10 in some channel shows that the shader's output is on screen, since the
    // fallback stays within 1 of the gradient.
    EXPECT_GT(largestDifference(shot(background.get()), gradientOf(background->size(), true)), 10)
        << "the shader's picture, not the fallback";
}

TEST_P(LiquidBackgroundGl, ReducedMotionShowsTheStillFrameAndNoTimer)
{
    auto background = shown();
    ASSERT_TRUE(background->isTicking());
    int frames = 0;
    QObject::connect(background.get(), &LiquidBackground::frameChanged, [&] { ++frames; });
    // The background is already running here, so this covers the switch in mid-animation; the
    // second half covers starting with it set.
    app::motionPreference().setAnimationsDisabled(true);
    EXPECT_FALSE(background->isTicking());
    EXPECT_EQ(background->timeValue(), LiquidBackground::kStillTime);
    QTest::qWait(100); // the still frame arrives from the drawing thread
    // Cleared after the late still frame, so that from here on any picture counts as unwanted
    // movement.
    frames = 0;
    const QImage first = shot(background.get());
    QTest::qWait(200);
    EXPECT_EQ(shot(background.get()), first) << "nothing moves";
    EXPECT_EQ(frames, 0);

    // The same still frame when the setting is on from the start.
    auto still = shown();
    EXPECT_TRUE(still->hasShader());
    EXPECT_FALSE(still->isTicking());
    EXPECT_EQ(still->timeValue(), LiquidBackground::kStillTime);
    // Equality with the first widget's picture shows that the still frame does not depend on how
    // far an animation had run.
    EXPECT_EQ(shot(still.get()), first);

    app::motionPreference().setAnimationsDisabled(false);
    // Both widgets follow the shared preference without being told individually.
    EXPECT_TRUE(background->isTicking());
    EXPECT_TRUE(still->isTicking());
}

TEST_P(LiquidBackgroundGl, StopsWhenHiddenOrTurnedOffAndLetsGoOfOpenGl)
{
    auto background = shown();
    ASSERT_TRUE(background->isTicking());
    QTest::qWait(100);
    background->setAnimationsEnabled(false);
    EXPECT_FALSE(background->isTicking());
    // The time kept here is compared twice: it must stand still while paused and move past this
    // value once shown again.
    const double paused = background->timeValue();
    EXPECT_NE(paused, LiquidBackground::kStillTime) << "paused, not the still frame";
    QTest::qWait(100);
    EXPECT_EQ(background->timeValue(), paused);
    background->setAnimationsEnabled(true);
    EXPECT_TRUE(background->isTicking());

    background->hide();
    EXPECT_FALSE(background->isTicking());
    EXPECT_FALSE(background->hasShader()) << "no OpenGL context while hidden";
    background->show();
    // Starting again after show() may take a while, so the test waits for the ticking instead of
    // checking at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return background->isTicking(); }, 5000));
    EXPECT_TRUE(background->hasShader());
    QTest::qWait(100);
    EXPECT_GT(background->timeValue(), paused) << "the animation resumes where it stopped";
}

TEST_P(LiquidBackgroundGl, StopsWhileTheWindowManagerHasItsWindowMinimised)
{
    auto background = shown();
    ASSERT_TRUE(background->isTicking());
    QWindow *window = background->windowHandle();
    background->showMinimized();
    // Minimising withdraws the exposure while the widget remains visible, so the window is what
    // has to be watched.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isExposed(); }, 5000));
    EXPECT_TRUE(background->isVisible()) << "still shown as far as the widgets know";
    EXPECT_FALSE(background->isTicking());
    int frames = 0;
    QObject::connect(background.get(), &LiquidBackground::frameChanged, [&] { ++frames; });
    QTest::qWait(200);
    // Frames are counted from the moment the window is off screen, so pictures drawn before that
    // do not matter.
    EXPECT_EQ(frames, 0);

    background->showNormal();
    background->activateWindow();
    // Being exposed again is up to the window manager, hence the wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return background->isTicking(); }, 5000))
        << "animates again once back on screen";
}

TEST_P(LiquidBackgroundGl, MissingOrBrokenShaderShowsTheGradient)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString broken = dir.filePath(QStringLiteral("broken.frag"));
    {
        // The inner scope closes the file, so its text is on disk before a background reads it.
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("void main() { this is not GLSL }");
    }
    // One path does not exist and the other holds text that cannot compile, so reading and
    // compiling each get to fail once.
    for (const QString &path : { dir.filePath(QStringLiteral("missing.frag")), broken }) {
        SCOPED_TRACE(path.toStdString());
        auto background = shown(path, false);
        EXPECT_FALSE(background->hasShader());
        EXPECT_FALSE(background->isTicking());
        // One step per channel is allowed for rounding between the widget's drawing and the
        // reference.
        EXPECT_LE(largestDifference(shot(background.get()), gradientOf(background->size(), true)),
                  1);
    }
}

TEST_P(LiquidBackgroundGl, OpenGlCanBeTurnedOffFromTheEnvironment)
{
    // Set before the background is created, and tested with both parameter values, so it has to
    // win over the variable that asks for OpenGL.
    qputenv("PICTARRA_NO_OPENGL", "1");
    auto background = shown({}, false);
    EXPECT_FALSE(background->hasShader());
    EXPECT_FALSE(background->isTicking());
    qunsetenv("PICTARRA_NO_OPENGL");
}

TEST_P(LiquidBackgroundGl, ThemeSwitchRedrawsWithTheNewFlagAtOnce)
{
    // Set before the background appears, so any picture counted later has to come from the theme
    // switch.
    app::motionPreference().setAnimationsDisabled(true); // no ticks to wait for
    auto background = shown();
    ASSERT_TRUE(background->hasShader());
    int frames = 0;
    QObject::connect(background.get(), &LiquidBackground::frameChanged, [&] { ++frames; });
    // The mean grey level, from 0 to 255, of every fourth pixel in each direction. At 240 by 200
    // that is 60 times 50, or 3000 samples, which matches the divisor.
    auto brightness = [&] {
        const QImage image = shot(background.get());
        qint64 sum = 0;
        for (int y = 0; y < image.height(); y += 4) {
            for (int x = 0; x < image.width(); x += 4)
                sum += qGray(image.pixel(x, y));
        }
        return sum / ((image.height() / 4) * (image.width() / 4));
    };
    EXPECT_GT(brightness(), 170);
    app::appBrightness().setValue(Brightness::dark);
    // A single new picture is expected; the limits of 170 and 80 on either side leave a wide gap
    // between the themes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return frames == 1; }, 1000))
        << "redrawn right away, without waiting for a tick";
    EXPECT_LT(brightness(), 80);
}

TEST_P(LiquidBackgroundGl, SmoothsThePointerATenthOfTheWayPerTick)
{
    auto background = shown();
    ASSERT_TRUE(background->isTicking());
    // Pointer outside: the target is the centre.
    QTest::qWait(100);
    ASSERT_TRUE(background->smoothedPointer());
    // Exact equality works because the pointer rests on its target and smoothing has nothing left
    // to move.
    EXPECT_EQ(*background->smoothedPointer(), QPointF(120, 100));

    QPointF previous;
    QPointF next;
    int ticks = 0;
    QObject::connect(background.get(), &LiquidBackground::ticked, [&] {
        // Keeps the position after the first tick alone, since each later tick moves it further
        // and would spoil the comparison. Setting ticks back to 0 arms it again.
        if (ticks++ == 0)
            next = *background->smoothedPointer();
    });
    // Read right before the event is sent, with no event loop running in between, so no tick can
    // slip in.
    previous = *background->smoothedPointer();
    QWindow *window = background->windowHandle();
    ASSERT_NE(window, nullptr);
    QMouseEvent move(QEvent::MouseMove, QPointF(20, 30), QPointF(20, 30),
                     window->mapToGlobal(QPointF(20, 30)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    // Delivered to the native window directly, so the real pointer, parked far away, plays no
    // part.
    QCoreApplication::sendEvent(window, &move);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks > 0; }, 1000));
    // From (120, 100) towards (20, 30) one tick covers a tenth of (-100, -70) and ends at (110,
    // 93).
    const QPointF expected = previous + (QPointF(20, 30) - previous) * 0.1;
    EXPECT_NEAR(next.x(), expected.x(), 1e-9);
    EXPECT_NEAR(next.y(), expected.y(), 1e-9);

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(window, &leave);
    const QPointF atLeave = *background->smoothedPointer();
    ticks = 0;
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks > 0; }, 1000));
    // The same step in the other direction: from (110, 93) the first tick back would give (111,
    // 93.7).
    const QPointF back = atLeave + (QPointF(120, 100) - atLeave) * 0.1;
    EXPECT_NEAR(next.x(), back.x(), 1e-9) << "heads back to the centre once the pointer left";
}

// Runs each test of the fixture twice and names the runs by the way of drawing, so a failure tells
// which one broke.
INSTANTIATE_TEST_SUITE_P(Ways, LiquidBackgroundGl, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "OpenGl" : "Cpu"; });

// The CPU's picture is the shader's: drawn with OpenGL and on the CPU from the same uniforms,
// the two agree up to rounding, in both themes, at several times and pointer positions.
TEST(HeroPicture, IsTheShadersPictureDrawnOnTheCpu)
{
    QFile file(plugins::assetPath(QStringLiteral("shaders/hero.frag")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    auto renderer = app::GlHeroRenderer::start(file.readAll(), false);
    ASSERT_NE(renderer, nullptr);
    // The renderer sets itself up asynchronously, so the test waits for it to leave the starting
    // state, whichever way that ends, and then insists on ready.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return renderer->state() != app::HeroRenderer::State::starting; }, 10000));
    ASSERT_EQ(renderer->state(), app::HeroRenderer::State::ready);

    const QSize size(160, 120);
    // The cases vary the time, the pointer and the theme flag; the last one puts the pointer
    // outside the picture, at (-40, 200).
    const app::HeroRenderer::Uniforms cases[] = {
        { 160, 120, 12.0f, 80, 60, 1 },  { 160, 120, 12.0f, 80, 60, 0 },
        { 160, 120, 47.3f, 20, 100, 1 }, { 160, 120, 301.9f, 150, 10, 0 },
        { 160, 120, 0.5f, -40, 200, 1 },
    };
    for (const auto &uniforms : cases) {
        SCOPED_TRACE(::testing::PrintToString(uniforms));
        QImage drawn;
        // Connected before the request so that the answer cannot be missed, and disconnected below
        // because the lambda refers to an image that lives for one round.
        QObject::connect(renderer.get(), &app::HeroRenderer::rendered,
                         [&](const QImage &image) { drawn = image; });
        renderer->request(size, uniforms);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !drawn.isNull(); }, 5000));
        QObject::disconnect(renderer.get(), &app::HeroRenderer::rendered, nullptr, nullptr);
        QImage onCpu(size, QImage::Format_RGB32);
        app::paintHeroPicture(onCpu, uniforms);
        int largest = 0;
        // Compares every pixel rather than a grid, so a deviation in a single spot is found as
        // well.
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                const QRgb p = drawn.pixel(x, y), q = onCpu.pixel(x, y);
                largest = qMax(largest,
                               qMax(qAbs(qRed(p) - qRed(q)),
                                    qMax(qAbs(qGreen(p) - qGreen(q)), qAbs(qBlue(p) - qBlue(q)))));
            }
        }
        // Two steps out of 255 per channel cover the different rounding of the two ways.
        EXPECT_LE(largest, 2);
        // Not a flat picture that would agree with anything.
        EXPECT_NE(onCpu.pixel(0, 0), onCpu.pixel(size.width() - 1, size.height() - 1));
    }
}

} // namespace
} // namespace pictarra::testing
