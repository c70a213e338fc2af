/*
 * Adjusts the render scale from the median work time of each window of frames, one step at a time,
 * and takes back a step down that saved too little.
 */
#include "engine/render/RenderScale.h"

#include <algorithm>

namespace eng {

float RenderScaleController::AddFrame(double workMs) {
    if (m_forced) return m_scale;
    const int window = std::clamp(m_rule.window, 1, 256);
    m_times[m_count++] = workMs;
    if (m_count < window) return m_scale;
    m_count = 0;
    std::nth_element(m_times, m_times + window / 2, m_times + window);
    const double median = m_times[window / 2];
    // Counted down before the test below, so a hold of 3 blocks two windows and the third may
    // lower again.
    if (m_hold > 0) --m_hold;
    if (m_beforeStep > 0.) {
        const double before = m_beforeStep;
        m_beforeStep = 0.;
        // With mustSave 0.9, a drop from 10 ms to 9.5 ms is undone.
        if (median > before * m_rule.mustSave) {  // the smaller scene did not pay: back, and wait
            m_scale = std::min(1.f, m_scale + m_rule.step);
            m_hold = m_rule.holdWindows;
            return m_scale;
        }
    }
    if (median > m_rule.lowerAboveMs && m_hold == 0 && m_scale > m_rule.minScale) {
        m_beforeStep = median;
        m_scale = std::max(m_rule.minScale, m_scale - m_rule.step);
    } else if (median < m_rule.raiseBelowMs) {
        m_scale = std::min(1.f, m_scale + m_rule.step);
    }
    return m_scale;
}

// From here on AddFrame ignores its timings.
void RenderScaleController::Force(float scale) {
    m_forced = true;
    m_scale = std::clamp(scale, m_rule.minScale, 1.f);
}

}  // namespace eng
