#include "ui/stage/view3d/orbit.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace corvane::stage {

namespace {

constexpr double kRadiansPerDegree = std::numbers::pi / 180;
// Short of straight above or below, where "up" would stop meaning anything.
constexpr double kSteepest = 85;

QVector3D onSphere(double azimuth, double elevation) {
    const double a = azimuth * kRadiansPerDegree, e = elevation * kRadiansPerDegree;
    return QVector3D(static_cast<float>(std::cos(e) * std::sin(a)), static_cast<float>(std::sin(e)),
                     static_cast<float>(std::cos(e) * std::cos(a)));
}

}  // namespace

void OrbitCamera::turnBy(QPointF dragged) {
    // The shape follows the pointer, as on a turntable: dragging right turns
    // its front to the right, dragging down tips its top towards the viewer.
    yaw_ = std::remainder(yaw_ - dragged.x() * kDegreesPerPixel, 360.0);
    pitch_ = std::clamp(pitch_ + dragged.y() * kDegreesPerPixel, -kSteepest, kSteepest);
}

void OrbitCamera::lookFrom(double yaw, double pitch) {
    yaw_ = std::remainder(yaw, 360.0);
    pitch_ = std::clamp(pitch, -kSteepest, kSteepest);
}

void OrbitCamera::zoomBy(double notches) { distance_ = std::clamp(distance_ * std::pow(0.9, notches), 1.6, 12.0); }

QVector3D OrbitCamera::eye() const { return static_cast<float>(distance_) * onSphere(yaw_, pitch_); }

QMatrix4x4 OrbitCamera::view() const {
    QMatrix4x4 matrix;
    matrix.lookAt(eye(), QVector3D(0, 0, 0), QVector3D(0, 1, 0));
    return matrix;
}

QMatrix4x4 OrbitCamera::projection(double aspect) {
    // 35° across the view's shorter side: a view taller than wide (beside a
    // map) frames the shape as a wide one does, instead of cutting its sides.
    constexpr double kShorterSideDegrees = 35.0;
    const double safeAspect = std::max(aspect, 1e-3);
    double vertical = kShorterSideDegrees;
    if (safeAspect < 1) {
        const double halfAcross = std::tan(kShorterSideDegrees / 2 * kRadiansPerDegree);
        vertical = 2 * std::atan(halfAcross / safeAspect) / kRadiansPerDegree;
    }
    QMatrix4x4 matrix;
    matrix.perspective(static_cast<float>(vertical), static_cast<float>(safeAspect), 0.1f, 50.0f);
    return matrix;
}

void LightRig::turnBy(QPointF dragged) {
    azimuth_ = std::remainder(azimuth_ + dragged.x() * OrbitCamera::kDegreesPerPixel, 360.0);
    elevation_ = std::clamp(elevation_ - dragged.y() * OrbitCamera::kDegreesPerPixel, -kSteepest, kSteepest);
}

void LightRig::setAngles(double azimuth, double elevation) {
    azimuth_ = azimuth;
    elevation_ = std::clamp(elevation, -kSteepest, kSteepest);
}

QVector3D LightRig::towardsLight() const { return onSphere(azimuth_, elevation_); }

}  // namespace corvane::stage
