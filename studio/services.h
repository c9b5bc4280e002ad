#pragma once

// The platform services the studio's actions use, behind small interfaces so
// that the host provides the real ones and tests replace what cannot be real
// in a test (native dialogs, injected failures).

#include "codec/memory_budget.h"
#include "pipeline/bake_job.h"
#include "pipeline/bake_result.h"

#include <QByteArray>
#include <QFuture>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QThreadPool;

namespace corvane {

/// The file dialogs. Each answers a path, or nothing when the user cancels.
/// A failure of the dialog itself is reported as a failed future.
class DialogService {
public:
    virtual ~DialogService() = default;
    /// One existing image file.
    virtual QFuture<std::optional<QString>> openImage() = 0;
    /// A path to save to, suggesting `suggestedName`.
    virtual QFuture<std::optional<QString>> saveImage(const QString& title, const QString& suggestedName) = 0;
    /// An existing folder.
    virtual QFuture<std::optional<QString>> chooseFolder() = 0;
    /// One existing settings file (a recipe, "*.corvane.json").
    virtual QFuture<std::optional<QString>> openSettings() = 0;
    /// A path to save a settings file to, suggesting `suggestedName`.
    virtual QFuture<std::optional<QString>> saveSettings(const QString& suggestedName) = 0;
};

/// The application's own data files, read by their asset path
/// ("assets/examples/2d/brick_colour.png"). Safe to call from any thread.
class AssetStore {
public:
    virtual ~AssetStore() = default;
    /// The whole file; raises std::runtime_error when there is no such asset.
    virtual QByteArray read(const QString& path) const = 0;
};

/// Runs bake jobs away from the interface thread, one at a time as the caller sends them.
class BakeWorker {
public:
    virtual ~BakeWorker() = default;
    virtual QFuture<BakeResult> run(BakeJob job) = 0;
};

/// One-shot timers.
class Scheduler {
public:
    virtual ~Scheduler() = default;
    /// Calls `action` once after `delay`, unless `context` is gone by then.
    virtual void singleShot(std::chrono::milliseconds delay, QObject* context, std::function<void()> action) = 0;
};

/// The lit-preview shader, checked to compile and link. The preview makes its
/// own program instances from the source, in its own GL context.
struct LitProgram {
    QByteArray fragmentSource;
};

/// Loads and checks a fragment shader asset; nothing when it is missing or does not build.
class ShaderLoader {
public:
    virtual ~ShaderLoader() = default;
    virtual std::optional<LitProgram> load(const AssetStore& assets, const QString& path) = 0;
};

/// Everything the studio state needs from its host.
struct StudioServices {
    std::shared_ptr<DialogService> dialogs;
    std::shared_ptr<AssetStore> assets;
    std::shared_ptr<BakeWorker> worker;
    std::shared_ptr<Scheduler> scheduler;
    std::shared_ptr<ShaderLoader> shaders;
    /// Threads for file and codec work; the global pool when null.
    QThreadPool* pool = nullptr;
    /// The memory a load may plan with, given what the studio keeps per pixel.
    std::function<MemoryBudget(std::uint64_t keptBytesPerPixel)> memoryBudget = &MemoryBudget::ofSystem;
};

/// The real services, with the given dialogs (the host's native ones). The
/// shader check needs OpenGL, which the interface owns: it sets `shaders`.
StudioServices defaultStudioServices(std::shared_ptr<DialogService> dialogs);

}  // namespace corvane
