/*
 * Implements C3DViewState on small double-precision 4x4 helpers that right-multiply a column-major
 * matrix, as GL's matrix stack does. Fit derives the centre, the near and far distances and the
 * field of view from the extent and the depth. Key, Drag, ZoomBox and Pan change only the
 * user-held fields and the viewport. Projection and ModelView turn those fields into matrices at
 * paint time, so Fit has to run before the matrices mean anything. Resize resets the viewport
 * origin, and with it any pan.
 */
#include "view3d/viewstate3d.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr double kPi = 3.14159265358979323846;
// Zoom and z-scale stay within these, so that no key press overflows them.
constexpr float kMinScale = 1e-9f;
constexpr float kMaxScale = 1e9f;

void Identity(double m[16])
{
    std::memset(m, 0, 16 * sizeof(double));
    m[0] = m[5] = m[10] = m[15] = 1.0;
}

// m := m * b (column-major).
void Multiply(double m[16], const double b[16])
{
    // The product goes into a temporary because m is both an operand and the result; element (row,
    // column) sits at column * 4 + row.
    double r[16];
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            double s = 0;
            for (int k = 0; k < 4; ++k)
                s += m[k * 4 + row] * b[c * 4 + k];
            r[c * 4 + row] = s;
        }
    std::memcpy(m, r, sizeof r);
}

void Translate(double m[16], double x, double y, double z)
{
    double t[16];
    Identity(t);
    // A column-major translation sits in the fourth column, at elements 12 to 14.
    t[12] = x;
    t[13] = y;
    t[14] = z;
    Multiply(m, t);
}

void Scale(double m[16], double x, double y, double z)
{
    double s[16];
    Identity(s);
    s[0] = x;
    s[5] = y;
    s[10] = z;
    Multiply(m, s);
}

// Rotation by `deg` about the unit axis (x, y, z), as glRotate makes it.
void Rotate(double m[16], double deg, double x, double y, double z)
{
    // The axis must be a unit vector; this file passes only (0, 1, 0) and (1, 0, 0).
    const double a = deg * kPi / 180.0, c = std::cos(a), s = std::sin(a), t = 1 - c;
    double r[16];
    Identity(r);
    r[0] = x * x * t + c;
    r[1] = y * x * t + z * s;
    r[2] = x * z * t - y * s;
    r[4] = x * y * t - z * s;
    r[5] = y * y * t + c;
    r[6] = y * z * t + x * s;
    r[8] = x * z * t + y * s;
    r[9] = y * z * t - x * s;
    r[10] = z * z * t + c;
    Multiply(m, r);
}

double Finite(double v, double fallback)
{
    return std::isfinite(v) ? v : fallback;
}

float ClampScale(double v)
{
    // The negated test also sends NaN to the minimum.
    if (!(v > kMinScale))
        return kMinScale;
    return v < kMaxScale ? float(v) : kMaxScale;
}

}  // namespace

void C3DViewState::Fit(const double* extent, int cw, int ch)
{
    // Without an extent, the view fits the square from (0, 0) to (2, 2), whose centre is (1, 1).
    double w = 2, h = 2, cx = 1, cy = 1;
    if (extent) {
        w = std::fabs(extent[2] - extent[0]);
        h = std::fabs(extent[3] - extent[1]);
        // Using min means swapped corners give the same centre: xmin 10 and xmax 0 give w 10 and
        // cx 5.
        cx = std::min(extent[0], extent[2]) + w / 2;
        cy = std::min(extent[1], extent[3]) + h / 2;
    }
    // An extent beyond the double range leaves nothing sensible to look at: the view then
    // looks at the origin rather than at infinity.
    w = Finite(w, 0);
    h = Finite(h, 0);
    centreX = Finite(cx, 0);
    centreY = Finite(cy, 0);
    Resize(cw, ch);
    fitW = clientW;
    fitH = clientH;
    const double d = std::isfinite(depth) ? double(depth) : 0.0;
    // The largest of width, height and depth sets the distances: w 100, h 50 and d 10 give m 100.
    double m = std::max(std::max(w, h), d);
    // When m is not positive (an empty extent and no depth), it becomes 1. When four times m
    // overflows, it becomes 1e300, which keeps farDist and FarClip finite.
    if (!(m > 0) || !std::isfinite(m * 4))
        m = (m > 0) ? 1e300 : 1.0;
    // A depth of zero or less (the dialog allows it) would put the near plane at the eye.
    nearDist = d > 0 ? std::min(0.001 * m, d) : 0.001 * m;
    // With m 100 and near 0.1, far is 200 and the clipping plane is at 399.9.
    farDist = 2 * m;
    // With w 100, the angle is 2 * atan2(100, 100.05), which is about 89.97 degrees.
    fov = 2 * std::atan2(std::max(w, h), (farDist + nearDist) / 2) * 180.0 / kPi;
    // A zero-size extent gives an angle of 0, so the default of 45 degrees is used.
    if (!(fov > 0))
        fov = 45.0;
    fitted = true;
}

void C3DViewState::Resize(int cw, int ch)
{
    clientW = std::max(0, cw);
    clientH = std::max(0, ch);
    // The viewport origin goes back to (0, 0), which drops any pan.
    vpX = vpY = 0;
    vpW = clientW;
    vpH = clientH;
}

// A window of zero height answers 1 instead of dividing by zero.
double C3DViewState::Aspect() const
{
    // The picture keeps the layout's proportions in any window shape.
    return clientW > 0 && clientH > 0 ? double(clientW) / double(clientH) : 1.0;
}

bool C3DViewState::Key(int code)
{
    switch (code) {
    case 'L':
    case 'l': lighting = !lighting; break;
    case 'S':
    case 's': smooth = !smooth; break;
    // The factors are 1.2 and 0.8, so Z followed by z leaves 0.96, not 1.
    case 'Z': zoom = ClampScale(zoom * 1.2); break;
    case 'z': zoom = ClampScale(zoom * 0.8); break;
    case 'V': zScale = ClampScale(zScale * 1.2); break;
    case 'v': zScale = ClampScale(zScale * 0.8); break;
    // 'r' also clears the rotation. 'f' resets zoom, z-scale and the viewport, but it does not
    // rerun Fit.
    case 'r':
        yaw = pitch = 0;
        [[fallthrough]];
    case 'f':
        zoom = zScale = 1;
        Resize(clientW, clientH);
        break;
    // 'd' is accepted, so the canvas repaints, but it changes nothing.
    case 'd': break;
    // Arrow keys turn the view in steps of 15 degrees.
    case 314: yaw -= 15; break;
    case 315: pitch += 15; break;
    case 316: yaw += 15; break;
    case 317: pitch -= 15; break;
    default: return false;
    }
    return true;
}

bool C3DViewState::Drag(bool leftDown, int x, int y)
{
    // Releasing the button ends the drag, so the next press starts without a jump.
    if (!leftDown) {
        m_dragging = false;
        return false;
    }
    bool turned = false;
    // The first event only records the position. A press at (100, 50) followed by a move to (110,
    // 45) gives yaw +10 and pitch -5.
    if (m_dragging) {
        yaw += float(x - m_lastX);
        pitch += float(y - m_lastY);
        turned = true;
    }
    m_dragging = true;
    m_lastX = x;
    m_lastY = y;
    return turned;
}

void C3DViewState::ZoomBox(int sx, int sy, int ex, int ey)
{
    const int cw = clientW, ch = clientH;
    if (cw <= 0 || ch <= 0)
        return;
    if (sx == ex && sy == ey) {
        // A click widens by a quarter of the client on each side: cw 800 and x 400 give a box from
        // 200 to 600.
        sx = std::max(sx - cw / 4, 0);
        ex += cw / 4;
        sy = std::max(sy - ch / 4, 0);
        ey += ch / 4;
    }
    // The +1 keeps a zero-width drag from dividing by zero.
    const double bw = std::abs(ex - sx) + 1.0, bh = std::abs(ey - sy) + 1.0;
    // With an 800 x 600 client and a 401 x 301 box, the factor is min(1.995, 1.993) * 0.8, about
    // 1.59.
    zoom = ClampScale(zoom * 0.8 * std::min(cw / bw, ch / bh));
    Resize(cw, ch);
}

void C3DViewState::Pan(int sx, int sy, int ex, int ey)
{
    vpX += ex - sx;
    // Window y grows downward but GL viewport y grows upward, so the y term is reversed.
    vpY += sy - ey;
}

void C3DViewState::Projection(double m[16]) const
{
    Identity(m);
    // f is the cotangent of half the field of view.
    const double f = 1.0 / std::tan(fov * kPi / 360.0);
    const double n = nearDist, fc = FarClip();
    // With unusable values, the projection stays the identity.
    if (!(f > 0) || !std::isfinite(f) || !(fc > n) || !(n > 0))
        return;
    m[0] = f / Aspect();
    m[5] = f;
    m[10] = (fc + n) / (n - fc);
    m[11] = -1;
    m[14] = 2 * fc * n / (n - fc);
    m[15] = 0;
}

void C3DViewState::ModelView(double m[16], double ox, double oy, double oz) const
{
    Identity(m);
    Translate(m, 0, 0, -0.9 * farDist);
    const double z = zoom;
    // Matrices apply right to left. Here the rotation turns about model (0, 0) and the centring
    // shift follows it. Otherwise the shift comes first, so the view turns about the extent's
    // centre. The centre is multiplied by zoom because the scale acts before the shift.
    if (rotateAboutOrigin)
        Translate(m, -z * centreX, -z * centreY, 0);
    Rotate(m, yaw, 0, 1, 0);
    Rotate(m, pitch, 1, 0, 0);
    if (!rotateAboutOrigin)
        Translate(m, -z * centreX, -z * centreY, 0);
    Scale(m, z, z, zScale);
    // The offset acts first on the scene's relative points, so zoom and zScale scale it too.
    Translate(m, ox, oy, oz);
}
