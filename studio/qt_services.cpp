#include "studio/services.h"

#include "studio/background.h"
#include "studio/background_pools.h"

#include <QFile>
#include <QTimer>

#include <stdexcept>

namespace corvane {

namespace {

// Assets are compiled into the application as Qt resources under their asset path.
class ResourceAssetStore final : public AssetStore {
public:
    QByteArray read(const QString& path) const override {
        QFile file(QStringLiteral(":/") + path);
        if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("no such asset: " + path.toStdString());
        return file.readAll();
    }
};

// The compute pool: one thread, so jobs can only ever run one after the other.
class PoolBakeWorker final : public BakeWorker {
public:
    QFuture<BakeResult> run(BakeJob job) override {
        return runInBackground(compute_.get(), [job = std::move(job)] { return bakeTask(job); });
    }

private:
    SerialPool compute_;
};

class TimerScheduler final : public Scheduler {
public:
    void singleShot(std::chrono::milliseconds delay, QObject* context, std::function<void()> action) override {
        QTimer::singleShot(delay, context, std::move(action));
    }
};

}  // namespace

StudioServices defaultStudioServices(std::shared_ptr<DialogService> dialogs) {
    StudioServices services;
    services.dialogs = std::move(dialogs);
    services.assets = std::make_shared<ResourceAssetStore>();
    services.worker = std::make_shared<PoolBakeWorker>();
    services.scheduler = std::make_shared<TimerScheduler>();
    return services;
}

}  // namespace corvane
