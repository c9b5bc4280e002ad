// The lit preview on platforms other than this one, emulated by running this
// test binary again in a child process: one without OpenGL, and Mesa
// restricted to what macOS offers (OpenGL 4.1 core, no explicit uniform
// locations, no binding layouts).

#include "ui/stage/lit/lit_shader.h"
#include "tests/ui/stage/stage_fixture.h"
#include "ui/stage/lit/lit_painter.h"
#include "ui/stage/lit/lit_preview.h"
#include "ui/stage/stage_surface.h"
#include "ui/stage/view3d/view3d_preview.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QOpenGLWidget>
#include <QProcess>

namespace corvane::test {
namespace {

struct ChildRun {
    int exitCode = -1;
    QString output;
};

/// Runs the one (disabled) test `name` of this binary in a child process with `variables` added.
ChildRun runChild(const QString& name, const QList<std::pair<QString, QString>>& variables) {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto& [key, value] : variables) environment.insert(key, value);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=") + name});
    if (!child.waitForFinished(60000)) child.kill();
    return {child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1, QString::fromLocal8Bit(child.readAll())};
}

/// A shader "loader" that checks nothing: a platform without GL cannot check a shader,
/// and the preview must refuse to show it anyway.
class UncheckedShaders : public ShaderLoader {
public:
    std::optional<LitProgram> load(const AssetStore& assets, const QString& path) override { return LitProgram{assets.read(path)}; }
};

class NoOpenGl : public StageTest {};

TEST_F(NoOpenGl, DISABLED_UnavailableTextInsteadOfAGlView) {
    ASSERT_EQ(QGuiApplication::platformName(), "offscreen");
    services.shaders = std::make_shared<UncheckedShaders>();
    boot();
    ASSERT_TRUE(state().litProgram().has_value());
    state().setView(StageView::lit);
    stage::LitPreview* preview = surface().litPreview();
    EXPECT_EQ(preview->placeholder(), "Lit preview unavailable on this build.");
    EXPECT_EQ(preview->shadedView(), nullptr);
    EXPECT_TRUE(area().findChildren<QOpenGLWidget*>().isEmpty());
    area().grab();  // paints without crashing
    // The 3D view says why it is missing, in one line, in place of its picture.
    state().setView(StageView::view3d);
    EXPECT_EQ(surface().view3dPreview()->reason(), "3D view unavailable: OpenGL cannot start on this system.");
    EXPECT_EQ(surface().view3dPreview()->view(), nullptr);
    area().grab();
}

TEST(LitPlatforms, OffscreenPlatformShowsTheUnavailableText) {
    const ChildRun run = runChild(QStringLiteral("NoOpenGl.DISABLED_UnavailableTextInsteadOfAGlView"),
                                  {{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")}});
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QLatin1String("[  PASSED  ] 1 test"))) << run.output.toStdString();
}

// In the child: a context as the application asks for it, under the macOS-like limits.
TEST(MacCore, DISABLED_RealShaderBuildsUnderOpenGl41Core) {
    QOpenGLContext context;
    ASSERT_TRUE(context.create());
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    ASSERT_TRUE(context.makeCurrent(&surface));
    const QString version = QString::fromLatin1(reinterpret_cast<const char*>(context.functions()->glGetString(GL_VERSION)));
    EXPECT_TRUE(version.startsWith(QLatin1String("4.1"))) << version.toStdString();
    EXPECT_EQ(context.format().profile(), QSurfaceFormat::CoreProfile);

    // The limits bite: what macOS rejects is rejected here too.
    {
        QOpenGLShaderProgram probe;
        EXPECT_FALSE(probe.addShaderFromSourceCode(QOpenGLShader::Fragment,
                                                   "#version 330 core\nlayout(location = 0) uniform float x;\nout vec4 c;\n"
                                                   "void main() { c = vec4(x); }\n"));
    }

    QFile file(QStringLiteral(":/shaders/lit_preview.frag"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray fragment = file.readAll();
    {
        QOpenGLShaderProgram program;
        EXPECT_TRUE(program.addShaderFromSourceCode(QOpenGLShader::Vertex, stage::litVertexShaderSource())) << program.log().toStdString();
        EXPECT_TRUE(program.addShaderFromSourceCode(QOpenGLShader::Fragment, fragment)) << program.log().toStdString();
        EXPECT_TRUE(program.link()) << program.log().toStdString();
        EXPECT_GE(program.uniformLocation("u"), 0);
        for (const char* sampler : {"colourImage", "reliefImage", "occlusionImage"}) EXPECT_GE(program.uniformLocation(sampler), 0) << sampler;
    }
    EXPECT_TRUE(stage::LitPainter(fragment).isValid());
    // The 3D view's two stages, with every uniform and sampler it sets by name.
    {
        const stage::View3DShaders view3d = stage::builtInView3DShaders();
        QOpenGLShaderProgram program;
        EXPECT_TRUE(program.addShaderFromSourceCode(QOpenGLShader::Vertex, view3d.vertex)) << program.log().toStdString();
        EXPECT_TRUE(program.addShaderFromSourceCode(QOpenGLShader::Fragment, view3d.fragment)) << program.log().toStdString();
        EXPECT_TRUE(program.link()) << program.log().toStdString();
        for (const char* name : {"viewProjection", "uvScale", "heightLevel", "displacement", "eye", "towardsLight", "metalness", "greenSign",
                                 "useCavity", "baseColourMap", "normalMap", "roughnessMap", "occlusionMap", "cavityMap", "heightMap"}) {
            EXPECT_GE(program.uniformLocation(name), 0) << name;
        }
    }
    context.doneCurrent();
}

TEST(LitPlatforms, ShaderBuildsUnderMacOsLimits) {
    if (!glAvailable()) GTEST_SKIP() << "no OpenGL on this platform";
    const ChildRun run = runChild(QStringLiteral("MacCore.DISABLED_RealShaderBuildsUnderOpenGl41Core"),
                                  {{QStringLiteral("MESA_GL_VERSION_OVERRIDE"), QStringLiteral("4.1")},
                                   {QStringLiteral("MESA_GLSL_VERSION_OVERRIDE"), QStringLiteral("410")},
                                   {QStringLiteral("MESA_EXTENSION_OVERRIDE"),
                                    QStringLiteral("-GL_ARB_explicit_uniform_location -GL_ARB_shading_language_420pack")}});
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QLatin1String("[  PASSED  ] 1 test"))) << run.output.toStdString();
}

// The start-up check builds the real shader and refuses a broken one, saying
// why in the log: the compiler's own message, not just that it failed.
TEST(ShaderCheck, RefusesABrokenShaderAndLogsItsCompileLog) {
    if (!glAvailable()) GTEST_SKIP() << "no OpenGL on this platform";
    class OneShader : public AssetStore {
    public:
        explicit OneShader(QByteArray source) : source_(std::move(source)) {}
        QByteArray read(const QString&) const override { return source_; }

    private:
        QByteArray source_;
    };
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtWarningMsg) warnings << text;
    });
    stage::OffscreenShaderLoader loader;
    QFile real(QStringLiteral(":/shaders/lit_preview.frag"));
    ASSERT_TRUE(real.open(QIODevice::ReadOnly));
    const std::optional<LitProgram> built = loader.load(OneShader(real.readAll()), QStringLiteral("shaders/lit_preview.frag"));
    const std::optional<LitProgram> broken =
        loader.load(OneShader("#version 330 core\nthis is not glsl\n"), QStringLiteral("shaders/lit_preview.frag"));
    qInstallMessageHandler(previous);
    EXPECT_TRUE(built.has_value());
    EXPECT_FALSE(broken.has_value());
    // Qt warns about the compile too; ours names the asset and carries the log.
    const QStringList ours = warnings.filter(QStringLiteral("The lit preview shader shaders/lit_preview.frag does not build: "));
    ASSERT_EQ(ours.size(), 1) << warnings.join('\n').toStdString();
    EXPECT_TRUE(ours[0].contains(QLatin1String("error"), Qt::CaseInsensitive)) << ours[0].toStdString();
}

}  // namespace
}  // namespace corvane::test
