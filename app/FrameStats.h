#pragma once
// Frame-time figures of a run (`--frame-stats FILE`): each frame's work time (input, game, rendering,
// present; not the wait that holds the frame rate) from the main scene on, and the peak resident
// memory of the process.
#include <cstddef>
#include <string>
#include <vector>

class FrameStats {
public:
    struct Summary {
        std::size_t frames = 0;
        double medianMs = 0, p90Ms = 0, p99Ms = 0, maxMs = 0;
    };

    void Add(double ms) { m_ms.push_back(ms); }
    std::size_t count() const { return m_ms.size(); }
    // Nearest-rank percentiles over the recorded frames; all zero when there are none.
    Summary Summarise() const;
    // Writes the summary and `peakMiB` as a small JSON object. False (with a log line) on failure.
    bool Write(const std::string& path, double peakMiB, const std::string& mode) const;

    // The process's peak resident set in MiB (0 where the platform does not say).
    static double PeakResidentMiB();

private:
    std::vector<double> m_ms;
};
