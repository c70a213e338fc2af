#pragma once
// How much of the screen's resolution the 3D scene is drawn at. The overlay (HUD, menus, text) is
// always drawn at full resolution; only the scene behind it is drawn smaller and stretched.
//
//   RenderScaleController ctl;
//   for (;;) { ...; display->SetRenderScale(ctl.AddFrame(workMs)); }
//
// The rule, per window of `window` frames: a median work time above `lowerAboveMs` lowers the scale a
// step (never below `minScale`); one below `raiseBelowMs` raises it a step (never above 1). The gap
// between the two thresholds keeps the scale from flipping back and forth; fast frames keep it at 1.
// A step down is judged by the next window: unless it saved `mustSave` of the time (a renderer not
// bound by pixels gains nothing and pays for the stretch) it is taken back and no step down is tried
// for `holdWindows` windows.
namespace eng {

class RenderScaleController {
public:
    struct Rule {
        int window = 30;              // frames per decision
        double lowerAboveMs = 16.6;   // a frame's work no longer fits a 60 Hz refresh
        double raiseBelowMs = 11.0;   // enough headroom for the ~1.4x more pixels of a step up
        float step = 0.125f;
        float minScale = 0.5f;        // the scene stays recognisable; the HUD is unaffected anyway
        double mustSave = 0.95;       // a step down must bring the median under this share of before
        int holdWindows = 20;         // ~10 s at 60 Hz before a useless step down is tried again
    };
    RenderScaleController() = default;
    explicit RenderScaleController(const Rule& rule) : m_rule(rule) {}

    // One frame's work time (input, game, drawing; not the wait for the display). Returns the scale
    // to draw the next frame at.
    float AddFrame(double workMs);
    float scale() const { return m_scale; }
    // Fixes the scale (clamped to [minScale, 1]); frame times are then ignored.
    void Force(float scale);
    bool forced() const { return m_forced; }
    const Rule& rule() const { return m_rule; }

private:
    Rule m_rule;
    float m_scale = 1.f;
    bool m_forced = false;
    double m_times[256] = {};
    int m_count = 0;
    double m_beforeStep = 0.;  // median of the window that stepped down, until the next one judges it
    int m_hold = 0;
};

}  // namespace eng
