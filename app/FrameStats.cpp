/*
 * Turns a run's recorded frame times into percentiles and writes them out as JSON. Summarise sorts
 * a copy of the samples and reads the ranks from it; Write calls it, fills the file and logs the
 * same figures. PeakResidentMiB is independent of the samples and asks the operating system.
 */
#include "app/FrameStats.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/resource.h>
#endif

#include <engine/Log.h>
#include <engine/Str.h>

FrameStats::Summary FrameStats::Summarise() const {
    Summary s;
    s.frames = m_ms.size();
    if (m_ms.empty()) return s;
    std::vector<double> v = m_ms;
    std::sort(v.begin(), v.end());
    // Takes the sample at position ceil(p * n), counted from 1. With 4 frames the median is the
    // 2nd smallest, while p90 (3.6) and p99 (3.96) both round up to the 4th, the maximum.
    const auto rank = [&](double p) {
        const auto k = static_cast<std::size_t>(std::ceil(p * static_cast<double>(v.size())));
        return v[std::clamp<std::size_t>(k, 1, v.size()) - 1];
    };
    s.medianMs = rank(0.5);
    s.p90Ms = rank(0.9);
    s.p99Ms = rank(0.99);
    s.maxMs = v.back();
    return s;
}

bool FrameStats::Write(const std::string& path, double peakMiB, const std::string& mode) const {
    const Summary s = Summarise();
    std::ofstream out(path, std::ios::trunc);
    if (out) {
        // Keeps three decimals: 16.6667 becomes 16667 and then 16.667.
        const auto ms = [](double v) { return std::round(v * 1000.0) / 1000.0; };
        out << "{\n  \"mode\": \"" << mode << "\",\n  \"frames\": " << s.frames
            << ",\n  \"median_ms\": " << ms(s.medianMs) << ",\n  \"p90_ms\": " << ms(s.p90Ms)
            << ",\n  \"p99_ms\": " << ms(s.p99Ms) << ",\n  \"max_ms\": " << ms(s.maxMs)
            << ",\n  \"peak_mib\": " << std::round(peakMiB * 10.0) / 10.0 << "\n}\n";
        // Pushes the buffered text out now, so a failed write shows in the stream state tested
        // next.
        out.flush();
    }
    if (!out) {
        eng::LogError("Frame stats \"", path, "\" could not be written");
        return false;
    }
    eng::LogInfo("Frame stats: ", s.frames, " frames, median ", eng::Fixed(s.medianMs, 2), " ms, p90 ",
                 eng::Fixed(s.p90Ms, 2), " ms, p99 ", eng::Fixed(s.p99Ms, 2), " ms, max ", eng::Fixed(s.maxMs, 2),
                 " ms, peak ", eng::Fixed(peakMiB, 1), " MiB");
    return true;
}

double FrameStats::PeakResidentMiB() {
#if defined(__APPLE__)
    // ru_maxrss is in bytes on macOS.
    rusage u{};
    return getrusage(RUSAGE_SELF, &u) == 0 ? static_cast<double>(u.ru_maxrss) / (1024.0 * 1024.0) : 0.0;
#elif defined(__unix__)
    // Here ru_maxrss is in KiB, hence the single division.
    rusage u{};
    return getrusage(RUSAGE_SELF, &u) == 0 ? static_cast<double>(u.ru_maxrss) / 1024.0 : 0.0;
#else
    return 0.0;
#endif
}
