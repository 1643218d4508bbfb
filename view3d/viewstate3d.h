#pragma once
// C3DViewState: how the 3D view looks at its scene and how the user moves it, apart from
// the GL canvas: the fit that sets up the perspective from the layout's extent, the
// projection kept across resizes, the keys, the rotation drag, the zoom box and the pan.
// It yields the projection and model-view matrices (column-major, as GL loads them),
// computed in double precision so that large layout coordinates cancel exactly.
//
// Angles are degrees; distances are user units; client sizes and band points are pixels
// with y growing downward. Every result stays finite, whatever the extent, the depth or
// the client size (a minimised window has none).

class C3DViewState {
public:
    // --- what the user changes
    float pitch = 0.0f;   // rotation about the x axis
    float yaw = 0.0f;     // rotation about the y axis
    float zoom = 1.0f;    // scale of x and y
    float zScale = 1.0f;  // scale of z
    bool lighting = true;
    bool smooth = false;
    bool rotateAboutOrigin = false;  // pivot (0, 0, 0) instead of the extent's centre

    // --- set by the fit
    double centreX = 0.0, centreY = 0.0;  // centre of the active extent
    float depth = 1.0f;                    // scene depth the fit allows for
    double fov = 45.0;                     // vertical field of view
    double nearDist = 1.0;
    double farDist = 2.0;                  // scene far distance; the clipping plane is at 2 far - near
    int fitW = 0, fitH = 0;                // client size at the fit
    bool fitted = false;

    // --- the client area and the GL viewport
    int clientW = 0, clientH = 0;
    int vpX = 0, vpY = 0, vpW = 0, vpH = 0;

    // Fits the extent (xmin, ymin, xmax, ymax; null: a 2 x 2 square at (0, 0)) into a
    // client area of cw x ch.
    void Fit(const double* extent, int cw, int ch);
    // New client size: the viewport covers it again (which also undoes a pan).
    void Resize(int cw, int ch);
    // The canvas's keys: L/l lighting, S/s shading, Z/z zoom, V/v z-scale, f fit, r reset,
    // d, arrows (314-317). True when the key was one of them (the canvas repaints).
    bool Key(int code);
    // Rotation with the left button held: one degree per pixel. True when the view turned.
    bool Drag(bool leftDown, int x, int y);
    // The zoom box from (sx, sy) to (ex, ey) in zoom-in mode; a click (start = end) zooms
    // by a box of half the client size around it. The zoom stays about the window's middle.
    void ZoomBox(int sx, int sy, int ex, int ey);
    // The pan from (sx, sy) to (ex, ey): the picture follows the mouse until the next
    // resize, fit key or zoom box.
    void Pan(int sx, int sy, int ex, int ey);

    // Width over height of the client area (1 without one).
    double Aspect() const;
    double FarClip() const { return 2.0 * farDist - nearDist; }
    void Projection(double m[16]) const;
    // The model-view matrix, then a translation by (ox, oy, oz) model units: the scene
    // stores its points relative to its own origin.
    void ModelView(double m[16], double ox = 0.0, double oy = 0.0, double oz = 0.0) const;

private:
    bool m_dragging = false;
    int m_lastX = 0, m_lastY = 0;
};
