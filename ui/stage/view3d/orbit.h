#pragma once

#include <QMatrix4x4>
#include <QPointF>
#include <QVector3D>

namespace corvane::stage {

/// The 3D view's camera: it turns about the shape's centre on a sphere of
/// `distance`, looking at the centre with y up. A drag of the pointer turns
/// it (across: round the y axis, up and down: over the top, stopping short
/// of the poles), the wheel moves it in and out.
class OrbitCamera {
public:
    /// Degrees turned per interface pixel of drag.
    static constexpr double kDegreesPerPixel = 0.4;

    void turnBy(QPointF dragged);
    /// Positive notches (the wheel turned away from the user) move closer.
    void zoomBy(double notches);
    void reset() { *this = OrbitCamera(); }
    /// Looks from `yaw` degrees round y (0: from +z, the shape's front) and `pitch` degrees above the equator.
    void lookFrom(double yaw, double pitch);

    QVector3D eye() const;
    QMatrix4x4 view() const;
    /// The perspective for a viewport of `aspect` = width / height.
    static QMatrix4x4 projection(double aspect);

    double yaw() const { return yaw_; }
    double pitch() const { return pitch_; }
    double distance() const { return distance_; }

private:
    // A three-quarter view from a little above: a cube shows three faces,
    // the sphere's seam stays round the back.
    double yaw_ = -25;   ///< degrees round y; 0 looks at the shape's front (+z)
    double pitch_ = 15;  ///< degrees above the equator
    double distance_ = 3.9;
};

/// The direction the directional light comes from, fixed to the shape (the
/// camera turns, the light stays). A drag moves it as the camera's own
/// drag would move a point on the sky.
class LightRig {
public:
    void turnBy(QPointF dragged);
    /// Sets the light's direction: degrees round y from +z (positive to +x), degrees above the horizon.
    void setAngles(double azimuth, double elevation);
    void reset() { *this = LightRig(); }
    /// Unit vector from the surface towards the light.
    QVector3D towardsLight() const;

private:
    double azimuth_ = -75;  // from the upper left, about 50 degrees off the camera: relief casts its shading
    double elevation_ = 40;
};

}  // namespace corvane::stage
