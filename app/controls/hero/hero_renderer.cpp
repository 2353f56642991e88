/*
 * Chooses which renderer draws a shader and remembers what failed. start checks the environment,
 * the shader's past failures and its text, then whether the CPU form should be used, and only then
 * tries OpenGL. A set-up that fails later is recorded in this file's shared state, so the next
 * start takes another path; the failed renderer itself is not replaced here.
 */
#include "app/controls/hero/hero_renderer.h"

#include "app/controls/hero/cpu_hero_renderer.h"
#include "app/controls/hero/gl_hero_renderer.h"
#include "app/controls/hero/software_opengl.h"
#include "plugins/assets/asset_path.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <optional>

namespace pictarra::app {

namespace {

// The shader file's text, read once per path for the life of the process; none when unreadable.
std::optional<QByteArray> shaderSource(const QString &path)
{
    // A failed read is kept as an empty optional too, so neither a file that appears later nor an
    // edit to one is noticed.
    static QHash<QString, std::optional<QByteArray>> sources;
    auto it = sources.find(path);
    if (it == sources.end()) {
        QFile file(path);
        std::optional<QByteArray> text;
        if (file.open(QIODevice::ReadOnly))
            text = file.readAll();
        it = sources.insert(path, text);
    }
    return *it;
}

QSet<QString> &failedShaders()
{
    static QSet<QString> failed;
    return failed;
}

// Neither comes back within a process.
bool openGlFailed = false;
bool softwareRasteriserSeen = false;

// The CPU draws the program's own shader (hero_picture.h follows it), not any other.
bool isBundledShader(const QString &path)
{
    static const QString bundled =
        QFileInfo(plugins::assetPath(QStringLiteral("shaders/hero.frag"))).canonicalFilePath();
    // Canonical paths make links to the same file compare equal. They are empty for a missing
    // file, and the first test keeps two missing files from matching.
    return !bundled.isEmpty() && QFileInfo(path).canonicalFilePath() == bundled;
}

} // namespace

bool HeroRenderer::disabledByEnvironment()
{
    return qEnvironmentVariableIntValue("PICTARRA_NO_OPENGL") != 0;
}

void HeroRenderer::setState(State state)
{
    if (state == m_state)
        return;
    // Stored before the signal, so a slot that calls request at once finds the renderer ready.
    m_state = state;
    if (state == State::ready)
        emit ready();
    else if (state == State::failed)
        emit failed();
}

std::unique_ptr<HeroRenderer> HeroRenderer::start(const QString &shaderPath)
{
    if (disabledByEnvironment() || failedShaders().contains(shaderPath))
        return nullptr;
    const std::optional<QByteArray> source = shaderSource(shaderPath);
    if (!source) {
        failedShaders().insert(shaderPath);
        return nullptr;
    }
    const bool cpuForm = isBundledShader(shaderPath);
    if (cpuForm && !openGlForcedByEnvironment() &&
        (openGlFailed || softwareRasteriserSeen || openGlRunsOnCpu()))
        return std::make_unique<CpuHeroRenderer>();
    if (openGlFailed)
        return nullptr;
    // A software rasteriser is refused only where the CPU form can take over.
    std::unique_ptr<GlHeroRenderer> renderer =
        GlHeroRenderer::start(*source, cpuForm && !openGlForcedByEnvironment());
    if (!renderer) {
        openGlFailed = true;
        return cpuForm ? std::make_unique<CpuHeroRenderer>() : nullptr;
    }
    GlHeroRenderer *gl = renderer.get();
    // Connected before the caller gets the renderer, so this runs ahead of the caller's own slots:
    // one that calls start again on failure already meets the updated flags.
    connect(gl, &HeroRenderer::failed, gl, [gl, shaderPath] {
        switch (gl->outcome().value_or(GlHeroRenderer::Outcome::ready)) {
        case GlHeroRenderer::Outcome::noOpenGl:
            openGlFailed = true;
            break;
        case GlHeroRenderer::Outcome::notCompiled:
            failedShaders().insert(shaderPath);
            break;
        case GlHeroRenderer::Outcome::softwareRasteriser:
            softwareRasteriserSeen = true;
            break;
        case GlHeroRenderer::Outcome::ready:
            break;
        }
    });
    return renderer;
}

} // namespace pictarra::app
